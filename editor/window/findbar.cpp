/*
 * Builds the bar's widgets and turns clicks, toggles, typing and keys into signals; the widgets
 * themselves hold all its state. The receiver reads the input through options() and replacement()
 * and reports back through setCount() and setMessage(). Enter and Escape in the two text fields
 * are caught by eventFilter() before the fields see them, while Escape elsewhere in the bar
 * arrives in keyPressEvent() once the focused child has ignored it.
 */
#include "findbar.h"

#include "elidedlabel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));

    // Returns a plain QWidget pointer, so each call casts back to the type it has just created;
    // the two must match.
    const auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    m_find = static_cast<QLineEdit *>(named(new QLineEdit(this), "FindText"));
    m_find->setPlaceholderText(QStringLiteral("Найти"));
    m_find->setClearButtonEnabled(true);
    m_previous = static_cast<QToolButton *>(named(new QToolButton(this), "FindPrevious"));
    m_previous->setText(QStringLiteral("Назад"));
    m_previous->setToolTip(QStringLiteral("Найти ранее (Shift+F3)"));
    m_next = static_cast<QToolButton *>(named(new QToolButton(this), "FindNext"));
    m_next->setText(QStringLiteral("Далее"));
    m_next->setToolTip(QStringLiteral("Найти далее (F3)"));
    m_case = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("С учётом регистра"), this), "FindCase"));
    m_words = static_cast<QCheckBox *>(named(new QCheckBox(QStringLiteral("Целые слова"), this), "FindWholeWords"));
    m_regex = static_cast<QCheckBox *>(
        named(new QCheckBox(QStringLiteral("Регулярное выражение"), this), "FindRegularExpression"));
    m_count = static_cast<ElidedLabel *>(named(new ElidedLabel(this), "FindCount"));
    m_message = static_cast<ElidedLabel *>(named(new ElidedLabel(this), "FindMessage"));
    // A count cut short would show another number: it keeps the room its
    // text needs, and the message takes what is left.
    m_count->setSizePolicy(QSizePolicy::Minimum, m_count->sizePolicy().verticalPolicy());
    auto *close = static_cast<QToolButton *>(named(new QToolButton(this), "FindClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("Закрыть (Escape)"));
    close->setAutoRaise(true);

    // A widget of its own, not just a layout, so that open() can show or hide the field and both
    // buttons with one call.
    m_replaceRow = new QWidget(this);
    m_replace = static_cast<QLineEdit *>(named(new QLineEdit(m_replaceRow), "ReplaceText"));
    m_replace->setPlaceholderText(QStringLiteral("Заменить на"));
    m_replaceOne =
        static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Заменить"), m_replaceRow), "Replace"));
    m_replaceAll =
        static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("Заменить все"), m_replaceRow), "ReplaceAll"));
    auto *replaceLayout = new QHBoxLayout(m_replaceRow);
    replaceLayout->setContentsMargins(0, 0, 0, 0);
    replaceLayout->addWidget(m_replace, 1);
    replaceLayout->addWidget(m_replaceOne);
    replaceLayout->addWidget(m_replaceAll);

    auto *findRow = new QHBoxLayout;
    findRow->addWidget(m_find, 1);
    findRow->addWidget(m_previous);
    findRow->addWidget(m_next);
    findRow->addWidget(close);
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_case);
    statusRow->addWidget(m_words);
    statusRow->addWidget(m_regex);
    statusRow->addSpacing(8);
    statusRow->addWidget(m_count);
    statusRow->addSpacing(12);
    statusRow->addWidget(m_message, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(findRow);
    layout->addWidget(m_replaceRow);
    layout->addLayout(statusRow);

    connect(m_next, &QToolButton::clicked, this, &FindBar::findNextRequested);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPreviousRequested);
    connect(m_replaceOne, &QPushButton::clicked, this, &FindBar::replaceRequested);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAllRequested);
    connect(close, &QToolButton::clicked, this, &FindBar::closeRequested);
    // This fires for setText() as well as for typing, so open() with a new text also emits
    // optionsChanged; setting the same text again does not.
    connect(m_find, &QLineEdit::textChanged, this, &FindBar::optionsChanged);
    for (QCheckBox *box : {m_case, m_words, m_regex})
        connect(box, &QCheckBox::toggled, this, &FindBar::optionsChanged);
    // From the search text, Tab goes on to the replacement.
    setTabOrder(m_find, m_replace);
    // Each pair begins with the widget the last one ended with, so the calls have to stay in this
    // order to form one chain.
    setTabOrder(m_replace, m_replaceOne);
    setTabOrder(m_replaceOne, m_replaceAll);
    setTabOrder(m_replaceAll, m_previous);
    // The constructor's last step: both fields send their events through eventFilter() from here
    // on.
    m_find->installEventFilter(this);
    m_replace->installEventFilter(this);
}

TextSearch::Options FindBar::options() const
{
    // Read from the widgets at each call, so the result is a snapshot that later typing does not
    // change.
    TextSearch::Options o;
    o.text = m_find->text();
    o.caseSensitive = m_case->isChecked();
    o.wholeWords = m_words->isChecked();
    o.regularExpression = m_regex->isChecked();
    return o;
}

QString FindBar::replacement() const
{
    return m_replace->text();
}

void FindBar::open(const QString &text, bool withReplace)
{
    // Null and empty differ here: a null text keeps the last search in the field, an empty one
    // that is not null would clear it.
    if (!text.isNull())
        m_find->setText(text);
    // Hiding the row leaves the text in m_replace, so the replacement is still there when the row
    // is shown again.
    m_replaceRow->setVisible(withReplace);
    m_find->setFocus(Qt::ShortcutFocusReason);
    // Needed even when the field already has the focus, where setFocus() changes nothing: the next
    // key typed then replaces the old text.
    m_find->selectAll();
}

void FindBar::setCount(const QString &text)
{
    m_count->setText(text);
}

void FindBar::setMessage(const QString &text)
{
    m_message->setText(text);
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit closeRequested();
        // Returning without the base class leaves the event accepted, so Escape does not travel on
        // to the bar's parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter in the search field finds the next match (Shift+Enter the previous
// one), in the replace field it replaces.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Key_Return is the main key and Key_Enter the one on the keypad; both have to be tested.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Tested before Shift, so Shift+Enter in the replace field replaces too.
            if (watched == m_replace)
                emit replaceRequested();
            else if (key->modifiers() & Qt::ShiftModifier)
                emit findPreviousRequested();
            else
                emit findNextRequested();
            // True ends the event here: the field does not handle the key, and it does not reach
            // keyPressEvent(), which would emit closeRequested a second time for Escape below.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
