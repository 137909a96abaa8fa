// Typing text into the editor as keystrokes, one character at a time.

#include "mainwindow.h"

#include "editorsurface.h"
#include "snippetnotation.h"

void TForm1::TypeText(const QString &text)
{
    // One key event per character, so the highlighting sees each; one Undo
    // takes the whole text back.
    m_surface->typeText(text);
    m_surface->ensureCaretVisible();
}

void TForm1::TypeSnippet(const QString &snippet)
{
    const ExpandedSnippet expanded = ExpandSnippet(snippet);
    const qint64 start = m_surface->selectionStart();
    TypeText(expanded.text);
    if (expanded.caret < 0)
        return;
    m_surface->setPosition(qMin(start + expanded.caret, m_surface->length()));
}
