// Typing text into the editor as keystrokes, one character at a time.

#include "mainwindow.h"

#include "snippetnotation.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextCursor>

namespace {

// One character as the keyboard would deliver it: Enter for a line break,
// Tab for a TAB, the character's own key otherwise. A character that no key
// types (a control character) arrives the way an input method commits text.
void sendKeystroke(QWidget *target, const QString &character)
{
    const QChar first = character.at(0);
    int key = 0;
    if (first == QLatin1Char('\r') || first == QLatin1Char('\n'))
        key = Qt::Key_Return;
    else if (first == QLatin1Char('\t'))
        key = Qt::Key_Tab;
    else if (character.size() == 2)
        key = int(QChar::toUpper(QChar::surrogateToUcs4(first, character.at(1))));
    else if (first.isPrint() || first.category() == QChar::Other_Format || first.category() == QChar::Other_PrivateUse)
        key = int(QChar::toUpper(first.unicode()));

    if (key == 0) {
        QInputMethodEvent commit;
        commit.setCommitString(character);
        QCoreApplication::sendEvent(target, &commit);
        return;
    }
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : character;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// Qt's plain-text layout walks every block of the document to find the
// widest line again whenever the block it holds for the widest gets narrower,
// which a wrapping line does each time a word moves on to its next line; in a
// long document those walks are most of the cost of typing. Loading a text
// leaves the widest width at that of the widest line laid out so far; a
// change of the editor's width sets it to the full text width, which no
// wrapped line exceeds, so typing into a line no longer starts walks (until
// Qt lays out the block it last held for the widest again). The width only
// sizes a horizontal scroll range, which a wrapping editor does not have. Qt
// offers no call for this other than the resize.
void pinWidestLine(QPlainTextEdit *editor)
{
    if (editor->lineWrapMode() != QPlainTextEdit::WidgetWidth)
        return;
    QWidget *viewport = editor->viewport();
    const QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    if (layout->documentSize().width() >= viewport->width())
        return;
    QResizeEvent resize(viewport->size(), QSize(-1, -1));
    QCoreApplication::sendEvent(viewport, &resize);
}

} // namespace

void TForm1::TypeText(const QString &text)
{
    // Each keystroke is its own edit block, so the text changes, and the
    // highlighting runs, once per character; the blocks after the first
    // join it, so one Undo takes the whole text back.
    pinWidestLine(Editor);
    QTextCursor group(Editor->document());
    bool first = true;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        if (first)
            group.beginEditBlock();
        else
            group.joinPreviousEditBlock();
        first = false;
        sendKeystroke(Editor, text.mid(i, length));
        group.endEditBlock();
        i += length;
    }
    Editor->ensureCursorVisible();
}

void TForm1::TypeSnippet(const QString &snippet)
{
    const ExpandedSnippet expanded = ExpandSnippet(snippet);
    const int start = Editor->textCursor().selectionStart();
    TypeText(expanded.text);
    if (expanded.caret < 0)
        return;
    QTextCursor cursor = Editor->textCursor();
    cursor.setPosition(qMin(start + expanded.caret, Editor->document()->characterCount() - 1));
    Editor->setTextCursor(cursor);
}
