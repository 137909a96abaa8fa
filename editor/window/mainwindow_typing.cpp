// Typing text into the editor as keystrokes, one character at a time.

#include "mainwindow.h"

#include "keystrokes.h"
#include "textdocument.h"
#include "textview.h"
#include "snippetnotation.h"

void TForm1::TypeText(const QString &text)
{
    // One key event per character, so the highlighting sees each; one Undo
    // takes the whole text back.
    typeKeystrokes(Editor, text);
    Editor->ensureCaretVisible();
}

void TForm1::TypeSnippet(const QString &snippet)
{
    const ExpandedSnippet expanded = ExpandSnippet(snippet);
    const qint64 start = m_document->selectionStart();
    TypeText(expanded.text);
    if (expanded.caret < 0)
        return;
    m_document->setPosition(qMin(start + expanded.caret, m_document->length()));
}
