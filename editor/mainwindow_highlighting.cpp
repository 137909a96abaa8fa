// The reserved words of config.ini and the highlighting pass.

#include "mainwindow.h"

#include "errorbox.h"
#include "reservewords.h"
#include "wordhighlighter.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void TForm1::setUpHighlighting()
{
    connect(Editor, &QPlainTextEdit::textChanged, this, [this] { EditorChange(Editor); });
}

void TForm1::loadReserveWords()
{
    const QString message = LoadReserveWords(ProgramDir, &m_reserveWords);
    // The words loaded before a failure are coloured all the same.
    if (m_reserveWords.ReserveWordCount > 0)
        m_highlighter = new WordHighlighter(Editor, m_reserveWords);
    if (!message.isNull())
        showErrorBox(this, message);
}

// The words are coloured line by line as the text changes and as lines are
// first shown (WordHighlighter); what is left here is the end state of a pass:
// scheme colours as they are now, no selection, the focus in the editor.
void TForm1::EditorChange(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_highlighter)
        m_highlighter->refreshColors();
    QTextCursor cursor = Editor->textCursor();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart());
        Editor->setTextCursor(cursor);
    }
    Editor->setFocus();
}
