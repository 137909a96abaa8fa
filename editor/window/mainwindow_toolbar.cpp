// The snippet toolbar: MenuInsert holds the catalogue's tree, ToolBar1 shows
// its top level as a row of buttons with drop-downs.

#include "mainwindow.h"

#include "snippetcatalogue.h"
#include "textview.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QToolBar>

namespace {

// Menus read "&" as the mark of an access key; catalogue captions are shown
// as they stand.
QString literalCaption(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// The toolbar's row of buttons never enters the keyboard mode of a menu bar
// (on Alt, or on Escape in a drop-down), which would take the focus from the
// editor.
class NoKeyboardModeStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Left or Right in an open drop-down moves along the row; on a leaf of the
// row itself ("PHP-Tag") no drop-down opens, the leaf is only highlighted,
// and the keys go back to the editor. While that leaf stays highlighted,
// Enter runs it as a click would, Escape lets it go, and Left or Right move
// on along the row; any other key lets it go and reaches the editor.
class RowKeys : public QObject
{
public:
    RowKeys(QMenuBar *row, QWidget *editor) : QObject(row), m_row(row)
    {
        editor->installEventFilter(this);
        for (QAction *action : row->actions()) {
            if (QMenu *menu = action->menu())
                menu->installEventFilter(this);
        }
        connect(row, &QMenuBar::hovered, this,
                [this](QAction *action) { m_leaf = m_byKey && !action->menu() ? action : nullptr; });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            if (key != Qt::Key_Left && key != Qt::Key_Right)
                return false;
            // The drop-down moves the row's highlight itself; this notes
            // that the keyboard did it.
            QScopedValueRollback<bool> byKey(m_byKey, true);
            return static_cast<QObject *>(menu)->event(event);
        }
        if (!m_leaf || m_row->activeAction() != m_leaf)
            return false;
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            QAction *leaf = m_leaf;
            release();
            leaf->trigger();
            return true;
        }
        case Qt::Key_Left:
        case Qt::Key_Right:
            moveAlong(key == Qt::Key_Right ? 1 : -1);
            return true;
        case Qt::Key_Escape:
            release();
            return true;
        default:
            release();
            return false;
        }
    }

private:
    // Unhighlights the leaf as the row does when the pointer leaves it, which
    // also ends the row's drop-down state.
    void release()
    {
        m_leaf = nullptr;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(m_row, &leave);
    }

    void moveAlong(int step)
    {
        QList<QAction *> row;
        for (QAction *action : m_row->actions()) {
            if (action->isVisible() && !action->isSeparator())
                row.append(action);
        }
        const qsizetype at = row.indexOf(m_leaf);
        QAction *next = row.at((at + step + row.size()) % row.size());
        QScopedValueRollback<bool> byKey(m_byKey, true);
        m_row->setActiveAction(next);
    }

    QMenuBar *m_row;
    QPointer<QAction> m_leaf;
    bool m_byKey = false;
};

} // namespace

void TForm1::createToolBar()
{
    // MenuInsert holds the catalogue's tree; menus[d] is the menu that takes
    // the next entry of depth d.
    MenuInsert = new QMenu(this);
    MenuInsert->setObjectName(QStringLiteral("MenuInsert"));
    QList<QMenu *> menus{MenuInsert};
    for (const CatalogueEntry &entry : snippetCatalogue()) {
        QMenu *parent = menus.at(entry.depth);
        if (entry.isGroup) {
            auto *group = new QMenu(literalCaption(entry.caption), parent);
            parent->addMenu(group);
            menus.resize(entry.depth + 1);
            menus.append(group);
        } else {
            QAction *leaf = parent->addAction(literalCaption(entry.caption));
            leaf->setData(entry.snippet);
            connect(leaf, &QAction::triggered, this, [this, leaf] { InsertCaption(leaf); });
        }
    }

    // A menu bar as the toolbar's one widget: it drops a group down below its
    // button and, while one is down, switches groups as the pointer moves.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setAllowedAreas(Qt::TopToolBarArea);
    // 29 pixels high, or as high as its buttons need in the desktop's font:
    // a menu bar squeezed below its buttons' height moves every one of them
    // into its "more" pop-up.
    ToolBar1->setMinimumHeight(29);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setVisible(false);

    auto *buttons = new QMenuBar(ToolBar1);
    buttons->setObjectName(QStringLiteral("ToolBar1Buttons"));
    buttons->setNativeMenuBar(false);
    buttons->setFocusPolicy(Qt::NoFocus);
    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *style = new NoKeyboardModeStyle(QApplication::style()->name());
    style->setParent(buttons);
    buttons->setStyle(style);
    buttons->addActions(MenuInsert->actions());
    new RowKeys(buttons, Editor);
    ToolBar1->addWidget(buttons);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

void TForm1::InsertCaption(QAction *sender)
{
    // A group's button or entry has nothing to type.
    if (!sender || sender->menu())
        return;
    withinMemory([&] {
        TypeSnippet(sender->data().toString());
        return true;
    });
}
