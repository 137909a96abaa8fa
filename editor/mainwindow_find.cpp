// The find bar at the bottom of the window, and Go to line.

#include "mainwindow.h"

#include "findbar.h"
#include "linelist.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

namespace {

// A slice of the count of matches: long enough to make progress, short
// enough to keep typing smooth.
constexpr int kCountSliceMs = 8;

} // namespace

void TForm1::createFindBar()
{
    m_findToolBar = new QToolBar(this);
    m_findToolBar->setObjectName(QStringLiteral("FindToolBar"));
    m_findToolBar->setMovable(false);
    m_findToolBar->setFloatable(false);
    m_findToolBar->setAllowedAreas(Qt::BottomToolBarArea);
    m_findToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_findToolBar->toggleViewAction()->setVisible(false);
    m_findBar = new FindBar(m_findToolBar);
    m_findBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_findToolBar->addWidget(m_findBar);
    addToolBar(Qt::BottomToolBarArea, m_findToolBar);
    m_findToolBar->hide();

    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &TForm1::countSome);

    connect(m_findBar, &FindBar::findNextRequested, this, &TForm1::findNext);
    connect(m_findBar, &FindBar::findPreviousRequested, this, &TForm1::findPrevious);
    connect(m_findBar, &FindBar::replaceRequested, this, &TForm1::replaceOne);
    connect(m_findBar, &FindBar::replaceAllRequested, this, &TForm1::replaceAll);
    connect(m_findBar, &FindBar::closeRequested, this, &TForm1::closeFindBar);
    connect(m_findBar, &FindBar::optionsChanged, this, [this] {
        m_findBar->setMessage(QString());
        restartCount();
    });
    // Typing goes on while the count waits for a pause.
    auto *recount = new QTimer(this);
    recount->setSingleShot(true);
    recount->setInterval(250);
    connect(recount, &QTimer::timeout, this, &TForm1::restartCount);
    // The text as last searched follows each change, so a search after
    // typing does not take the whole document again.
    connect(Editor->document(), &QTextDocument::contentsChange, this,
            [this, recount](int position, int removed, int added) {
                m_countTimer->stop();
                m_countMatches = QRegularExpressionMatchIterator();
                m_shownMatch = {};
                Editor->setExtraSelections({});
                if (m_findToolBar->isVisible())
                    recount->start();
                followChange(position, removed, added);
            });
}

void TForm1::followChange(int position, int removed, int added)
{
    if (m_searchText.isNull())
        return;
    if (position < 0 || removed < 0 || added < 0 || position + removed > m_searchText.size()) {
        m_searchText = QString(); // taken anew at the next search
        return;
    }
    QTextCursor range(Editor->document());
    range.setPosition(position);
    range.setPosition(qMin(position + added, Editor->document()->characterCount() - 1), QTextCursor::KeepAnchor);
    // Line breaks as documentText() gives them.
    m_searchText.replace(position, removed, LineList::withLf(range.selectedText()));
}

void TForm1::showFindBar(bool withReplace)
{
    // The selection, when it lies on one line, is what the user looks for.
    const QString selected = Editor->textCursor().selectedText();
    const bool oneLine = !selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)
        && !selected.contains(QChar::LineSeparator);
    m_findToolBar->show();
    m_findBar->open(oneLine ? selected : QString(), withReplace);
    restartCount();
}

void TForm1::closeFindBar()
{
    m_countTimer->stop();
    m_findToolBar->hide();
    Editor->setExtraSelections({});
    if (const TextSearch::Match match = shownMatch(); match.found()) {
        QTextCursor cursor = Editor->textCursor();
        cursor.setPosition(int(match.start));
        cursor.setPosition(int(match.start + match.length), QTextCursor::KeepAnchor);
        Editor->setTextCursor(cursor);
    }
    m_shownMatch = {};
    Editor->setFocus();
}

TextSearch::Match TForm1::shownMatch() const
{
    const QTextCursor cursor = Editor->textCursor();
    if (m_shownMatch.found() && !cursor.hasSelection() && cursor.position() == m_shownMatch.start + m_shownMatch.length)
        return m_shownMatch;
    return {};
}

QStringView TForm1::searchText()
{
    if (m_searchText.isNull()) {
        m_countTimer->stop();
        m_countMatches = QRegularExpressionMatchIterator();
        m_searchText = documentText();
    }
    return m_searchText;
}

QRegularExpression TForm1::searchExpression()
{
    QString error;
    QRegularExpression re = TextSearch::compile(m_findBar->options(), &error);
    if (!re.isValid())
        m_findBar->setMessage(QStringLiteral("Ошибка в выражении: ") + error);
    return re;
}

void TForm1::showMatch(const TextSearch::Match &match, bool backward)
{
    if (!match.found()) {
        m_findBar->setMessage(QStringLiteral("Не найдено"));
        Editor->setExtraSelections({});
        return;
    }
    QTextCursor range = Editor->textCursor();
    range.setPosition(int(match.start));
    range.setPosition(int(match.start + match.length), QTextCursor::KeepAnchor);
    if (Editor->hasFocus()) {
        Editor->setTextCursor(range);
        m_shownMatch = {};
    } else {
        // The editor shows its selection only while it has the focus: the
        // caret waits at the match's end, and the match is marked instead.
        QTextCursor caret = range;
        caret.clearSelection();
        Editor->setTextCursor(caret);
        m_shownMatch = match;
    }
    Editor->ensureCursorVisible();
    QTextEdit::ExtraSelection shown;
    shown.cursor = range;
    shown.format.setBackground(palette().color(QPalette::Active, QPalette::Highlight));
    shown.format.setForeground(palette().color(QPalette::Active, QPalette::HighlightedText));
    Editor->setExtraSelections({shown});
    m_findBar->setMessage(match.wrapped ? (backward ? QStringLiteral("Поиск продолжен с конца")
                                                    : QStringLiteral("Поиск продолжен с начала"))
                                        : QString());
}

bool TForm1::readyToSearch(QRegularExpression *re)
{
    // F3 with nothing to look for opens the bar instead.
    if (!m_findToolBar->isVisible() || m_findBar->options().text.isEmpty()) {
        showFindBar(false);
        if (m_findBar->options().text.isEmpty())
            return false;
    }
    *re = searchExpression();
    return re->isValid();
}

void TForm1::findNext()
{
    QRegularExpression re;
    if (!readyToSearch(&re))
        return;
    const QTextCursor cursor = Editor->textCursor();
    const QStringView text = searchText();
    TextSearch::Match match = TextSearch::findNext(text, re, cursor.selectionEnd());
    // An empty match where the caret already is: look past it.
    if (match.found() && match.length == 0 && match.start == cursor.position() && !match.wrapped)
        match = TextSearch::findNext(text, re, cursor.position() + 1);
    showMatch(match, false);
}

void TForm1::findPrevious()
{
    QRegularExpression re;
    if (!readyToSearch(&re))
        return;
    const TextSearch::Match shown = shownMatch();
    const qsizetype before = shown.found() ? shown.start : Editor->textCursor().selectionStart();
    showMatch(TextSearch::findPrevious(searchText(), re, before), true);
}

void TForm1::replaceOne()
{
    const QRegularExpression re = searchExpression();
    if (!re.isValid())
        return;
    QTextCursor cursor = Editor->textCursor();
    if (const TextSearch::Match shown = shownMatch(); shown.found()) {
        cursor.setPosition(int(shown.start));
        cursor.setPosition(int(shown.start + shown.length), QTextCursor::KeepAnchor);
    }
    // Replaces the selection or the shown match when it is a match, then
    // goes on to the next.
    if (cursor.hasSelection()) {
        const QStringView text = searchText();
        const QRegularExpressionMatch m = re.match(text, cursor.selectionStart(), QRegularExpression::NormalMatch,
                                                   QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedEnd() == cursor.selectionEnd()) {
            const QString replacement =
                TextSearch::replacementFor(m, m_findBar->replacement(), m_findBar->options().regularExpression);
            cursor.insertText(replacement);
            Editor->setTextCursor(cursor);
        }
    }
    findNext();
}

void TForm1::replaceAll()
{
    const QRegularExpression re = searchExpression();
    if (!re.isValid())
        return;
    const std::vector<TextSearch::Edit> edits =
        TextSearch::replacements(searchText(), re, m_findBar->replacement(), m_findBar->options().regularExpression);
    if (edits.empty()) {
        m_findBar->setMessage(QStringLiteral("Не найдено"));
        return;
    }
    // Last to first, so the positions before each edit hold; one edit block
    // makes it one undo step.
    QTextCursor cursor(Editor->document());
    cursor.beginEditBlock();
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        cursor.setPosition(int(e->start));
        cursor.setPosition(int(e->start + e->length), QTextCursor::KeepAnchor);
        cursor.insertText(e->text);
    }
    cursor.endEditBlock();
    Editor->setTextCursor(cursor);
    Editor->ensureCursorVisible();
    m_findBar->setMessage(QStringLiteral("Заменено: %1").arg(edits.size()));
}

void TForm1::restartCount()
{
    m_countTimer->stop();
    m_counted = 0;
    m_countMatches = QRegularExpressionMatchIterator();
    if (!m_findToolBar->isVisible() || m_findBar->options().text.isEmpty()) {
        m_findBar->setCount(QString());
        return;
    }
    const QRegularExpression re = TextSearch::compile(m_findBar->options());
    if (!re.isValid()) {
        m_findBar->setCount(QString());
        return;
    }
    m_countMatches = re.globalMatch(searchText());
    m_findBar->setCount(QStringLiteral("Совпадений: …"));
    m_countTimer->start();
}

void TForm1::countSome()
{
    QElapsedTimer clock;
    clock.start();
    while (m_countMatches.hasNext()) {
        m_countMatches.next();
        ++m_counted;
        if ((m_counted & 255) == 0 && clock.elapsed() >= kCountSliceMs) {
            m_findBar->setCount(QStringLiteral("Совпадений: %1…").arg(m_counted));
            return;
        }
    }
    m_countTimer->stop();
    m_findBar->setCount(QStringLiteral("Совпадений: %1").arg(m_counted));
}

void TForm1::goToLine()
{
    const int lines = Editor->document()->blockCount();
    const int current = Editor->textCursor().blockNumber() + 1;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("GoToLine"));
    dialog.setWindowTitle(QStringLiteral("Перейти к строке"));
    dialog.setLabelText(QStringLiteral("Номер строки (1–%1):").arg(lines));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(1, lines);
    dialog.setIntValue(current);
    // Room for the whole title: the dialog sizes itself to its field otherwise.
    if (QLayout *layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog.resize(320, dialog.sizeHint().height());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    Editor->setFocus();
    if (!accepted)
        return;
    QTextCursor cursor(Editor->document()->findBlockByNumber(dialog.intValue() - 1));
    Editor->setTextCursor(cursor);
    Editor->ensureCursorVisible();
}
