// The reserved words of config.ini and the highlighting pass.

#include "mainwindow.h"

#include "editorsurface.h"
#include "errorbox.h"
#include "reservewords.h"
#include "textview.h"

#include <QApplication>
#include <QToolBar>

void TForm1::setUpHighlighting()
{
    m_surface->onTextChanged(this, [this] { EditorChange(Editor); });
}

void TForm1::loadReserveWords()
{
    const QString message = LoadReserveWords(ProgramDir, &m_reserveWords);
    // The words loaded before a failure are coloured all the same.
    if (m_reserveWords.ReserveWordCount > 0)
        m_surface->colorWords(m_reserveWords);
    if (!message.isNull())
        showErrorBox(this, message);
}

// The words are coloured line by line as lines are shown (the surface's
// colouring); what is left here is the end state of a pass: scheme colours as
// they are now, no selection, the focus in the editor. A change the find bar
// made (a replacement) leaves the focus in the bar, where the user goes on.
void TForm1::EditorChange(QObject *sender)
{
    Q_UNUSED(sender);
    m_surface->refreshWordColors();
    if (m_surface->hasSelection())
        m_surface->setPosition(m_surface->selectionStart());
    if (!m_findToolBar || !m_findToolBar->isAncestorOf(QApplication::focusWidget()))
        Editor->setFocus();
}
