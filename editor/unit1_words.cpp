#include "unit1.h"

#include "errorbox.h"
#include "reservewords.h"
#include "wordhighlighter.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

struct TForm1::Words {
    ReserveWordTable table;
    QPointer<WordHighlighter> highlighter;
};

void TForm1::setUpHighlighting()
{
    m_words = new Words;
    connect(Editor, &QPlainTextEdit::textChanged, this, [this] { EditorChange(Editor); });
}

void TForm1::loadReserveWords()
{
    const QString message = LoadReserveWords(ProgramDir, &m_words->table);
    // The words loaded before a failure are coloured all the same.
    if (m_words->table.ReserveWordCount > 0)
        m_words->highlighter = new WordHighlighter(Editor, m_words->table);
    if (!message.isNull())
        showErrorBox(this, message);
}

void TForm1::tearDownHighlighting()
{
    if (m_words)
        delete m_words->highlighter.data();
    delete m_words;
    m_words = nullptr;
}

// The words are coloured line by line as the text changes and as lines are
// first shown (WordHighlighter); what is left here is the end state of a pass:
// scheme colours as they are now, no selection, the focus in the editor.
void TForm1::EditorChange(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_words && m_words->highlighter)
        m_words->highlighter->refreshColors();
    QTextCursor cursor = Editor->textCursor();
    if (cursor.hasSelection()) {
        cursor.setPosition(cursor.selectionStart());
        Editor->setTextCursor(cursor);
    }
    Editor->setFocus();
}
