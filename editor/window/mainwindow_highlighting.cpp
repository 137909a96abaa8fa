// The reserved words of config.ini and the highlighting pass.

#include "mainwindow.h"

#include "textdocument.h"
#include "errorbox.h"
#include "reservewords.h"
#include "wordcoloring.h"
#include "textview.h"

#include <QApplication>
#include <QToolBar>

void TForm1::setUpHighlighting()
{
    onTextChanged([this] { EditorChange(Editor); });
}

void TForm1::colorWords()
{
    m_wordColoring = std::make_shared<WordColoring>(m_reserveWords);
    Editor->setLineColoring(
        [coloring = m_wordColoring](QStringView text, std::vector<ColorRun> *runs) { coloring->color(text, runs); },
        m_wordColoring->context());
}

void TForm1::loadReserveWords()
{
    const QString message = LoadReserveWords(ProgramDir, &m_reserveWords);
    // The words loaded before a failure are coloured all the same.
    if (m_reserveWords.ReserveWordCount > 0)
        colorWords();
    if (!message.isNull())
        showErrorBox(this, message);
}

// The words are coloured line by line as lines are shown (the editor's
// line colouring); what is left here is the end state of a pass: scheme colours as
// they are now, no selection, the focus in the editor. A change the find bar
// made (a replacement) leaves the focus in the bar, where the user goes on.
void TForm1::EditorChange(QObject *sender)
{
    Q_UNUSED(sender);
    if (m_wordColoring && m_wordColoring->refreshColors())
        Editor->recolor();
    if (m_document->hasSelection())
        m_document->setPosition(m_document->selectionStart());
    if (!m_findToolBar || !m_findToolBar->isAncestorOf(QApplication::focusWidget()))
        Editor->setFocus();
}
