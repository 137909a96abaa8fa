/*
 * Shows the markup check's findings as a flat table in a dock under the editor and reports which
 * one the user picks. showMessages() replaces the model's whole list, and the view reads it back
 * through data(). A click or Enter goes through choose(), which turns the row into a text position
 * and emits it; moving the caret is left to the receiver.
 */
#include "markuppanel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

// The rows of the panel; with no findings, the one row that says so.
class MarkupListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The order is that of the columns on screen; ColumnCount stays last, so that it equals their
    // number, 3.
    enum Column { Line, Column, Message, ColumnCount };

    void setMessages(const QList<MarkupMessage> &messages)
    {
        beginResetModel();
        m_messages = messages;
        m_checked = true;
        endResetModel();
    }
    // The finding of a row, or null for the row of none.
    const MarkupMessage *message(const QModelIndex &index) const
    {
        // Points into m_messages, so it holds only until the next setMessages(). With an empty
        // list row 0 fails the test, 0 < 0, and gives null.
        return index.isValid() && index.row() < m_messages.size() ? &m_messages[index.row()] : nullptr;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Before the first check there are no rows at all, so that the panel doesn't claim a clean
        // page too early.
        if (parent.isValid() || !m_checked)
            return 0;
        return m_messages.isEmpty() ? 1 : int(m_messages.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const MarkupMessage *m = message(index);
        if (!m) {
            if (role == Qt::DisplayRole && index.column() == Message)
                return QStringLiteral("Ошибок не найдено");
            return {};
        }
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == Line)
                return m->line;
            if (index.column() == Column)
                return m->column;
            return m->text;
        case Qt::DecorationRole:
            if (index.column() == Message)
                return QApplication::style()->standardIcon(m->error ? QStyle::SP_MessageBoxCritical
                                                                    : QStyle::SP_MessageBoxWarning);
            return {};
        case Qt::ToolTipRole:
            return (m->error ? QStringLiteral("Ошибка") : QStringLiteral("Предупреждение")) + QStringLiteral(" (")
                + m->key + QLatin1Char(')');
        case Qt::AccessibleTextRole:
            // Says in words what the row itself shows only as an icon.
            return (m->error ? QStringLiteral("Ошибка: ") : QStringLiteral("Предупреждение: ")) + m->text;
        case Qt::UserRole:
            return m->error;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        switch (section) {
        case Line:
            return QStringLiteral("Строка");
        case Column:
            return QStringLiteral("Столбец");
        default:
            return QStringLiteral("Сообщение");
        }
    }

private:
    QList<MarkupMessage> m_messages;
    // Set by the first setMessages() and never cleared; it tells "not checked yet" from "checked,
    // nothing found".
    bool m_checked = false;
};

namespace {

const QString kTitle = QStringLiteral("Проверка разметки");

} // namespace

MarkupPanel::MarkupPanel(QWidget *parent) : QDockWidget(kTitle, parent)
{
    setObjectName(QStringLiteral("MarkupPanel"));
    // Closable only: without the movable and floatable features the panel stays docked at the
    // bottom.
    setFeatures(QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::BottomDockWidgetArea);
    m_model = new MarkupListModel(this);
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("MarkupList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true); // long lists stay quick
    m_list->setAllColumnsShowFocus(true);
    m_list->setModel(m_model);
    // Widths set once: fitting them to a list of many thousand rows would
    // measure every row.
    QHeaderView *header = m_list->header();
    header->setStretchLastSection(true);
    const QFontMetrics metrics = m_list->fontMetrics();
    // Measured on the heading plus a run of digits, so both the heading and a number of that
    // length fit; the message column stretches over the rest.
    header->resizeSection(MarkupListModel::Line, metrics.horizontalAdvance(QStringLiteral("Строка 000000")));
    header->resizeSection(MarkupListModel::Column, metrics.horizontalAdvance(QStringLiteral("Столбец 0000")));
    setWidget(m_list);
    connect(m_list, &QTreeView::activated, this, &MarkupPanel::choose);
    connect(m_list, &QTreeView::clicked, this, &MarkupPanel::choose);
}

void MarkupPanel::showMessages(const QList<MarkupMessage> &messages)
{
    // Read before setMessages(), whose model reset clears the current index. It is -1 when nothing
    // was chosen. With row 4 chosen and only 3 findings left, 4 < 3 fails and no row is chosen.
    // Setting the current index emits neither activated nor clicked, so the caret stays where the
    // user is typing.
    const int row = m_list->currentIndex().row();
    m_model->setMessages(messages);
    // The row the user was on stays chosen as the list follows the text.
    if (row >= 0 && row < m_model->rowCount())
        m_list->setCurrentIndex(m_model->index(row, 0));
}

void MarkupPanel::setFollowing(bool following)
{
    // The 4 MB is fixed text; the limit itself is kFollowLength in mainwindow_markupcheck.cpp, so
    // the two have to change together.
    setWindowTitle(following ? kTitle
                             : kTitle + QStringLiteral(": текст длиннее 4 МБ, список обновляется только по Shift+F9"));
}

void MarkupPanel::choose(const QModelIndex &index)
{
    // Null for the row that says there are no errors: choosing it emits nothing.
    if (const MarkupMessage *m = m_model->message(index))
        emit positionChosen(m->position);
}

void MarkupPanel::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    // Hiding the panel with hide() sends no close event and so no signal; the window answers this
    // one by stopping its timer and storing the panel as off.
    emit closedByUser();
}
