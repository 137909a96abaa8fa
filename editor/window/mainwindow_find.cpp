// The find bar at the bottom of the window, and Go to line.

#include "mainwindow.h"

#include "textdocument.h"
#include "findbar.h"
#include "findcontroller.h"
#include "textview.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QToolBar>

void TForm1::createFindBar()
{
    m_findToolBar = new QToolBar(this);
    m_findToolBar->setObjectName(QStringLiteral("FindToolBar"));
    m_findToolBar->setMovable(false);
    m_findToolBar->setFloatable(false);
    m_findToolBar->setAllowedAreas(Qt::BottomToolBarArea);
    m_findToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    // QMainWindow lists its toolbars in its context menu through these actions; an invisible one
    // keeps the find bar out of that list.
    m_findToolBar->toggleViewAction()->setVisible(false);
    auto *bar = new FindBar(m_findToolBar);
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_findToolBar->addWidget(bar);
    addToolBar(Qt::BottomToolBarArea, m_findToolBar);
    m_findToolBar->hide();
    // The controller is handed the document and the editor, so both must be created before this
    // runs. The find commands and keyPressEvent() use m_find without a null check, so they depend
    // on this having run.
    m_find = new FindController(m_document, Editor, bar, m_findToolBar, this);
    connect(m_find, &FindController::outOfMemory, this, [this] { fail(QStringLiteral("Out of memory")); });
}

void TForm1::showFindBar(bool withReplace)
{
    m_find->open(withReplace);
}

void TForm1::findNext()
{
    m_find->findNext();
}

void TForm1::findPrevious()
{
    m_find->findPrevious();
}

void TForm1::replaceOne()
{
    m_find->replaceOne();
}

void TForm1::replaceAll()
{
    m_find->replaceAll();
}

// Escape that the editor leaves alone closes the find bar, as it does in
// the bar itself.
void TForm1::keyPressEvent(QKeyEvent *e)
{
    // Escape with a modifier held, or while the bar is closed, goes on to QMainWindow.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && m_find->isOpen()) {
        m_find->close();
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TForm1::goToLine()
{
    const int lines = m_document->lineCount();
    // The document counts lines from 0 and the dialog from 1: a caret on line index 4 is offered
    // as 5, and an answer of 12 becomes lineStart(11).
    const int current = m_document->lineOf(m_document->position()) + 1;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("GoToLine"));
    dialog.setWindowTitle(QStringLiteral("Перейти к строке"));
    dialog.setLabelText(QStringLiteral("Номер строки (1–%1):").arg(lines));
    dialog.setInputMode(QInputDialog::IntInput);
    // These limits keep the index passed to lineStart() between 0 and lines - 1.
    dialog.setIntRange(1, lines);
    dialog.setIntValue(current);
    // Room for the whole title: the dialog sizes itself to its field otherwise.
    if (QLayout *layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog.resize(320, dialog.sizeHint().height());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Done before the answer is looked at, so that cancelling also puts the focus in the editor.
    Editor->setFocus();
    if (!accepted)
        return;
    m_document->setPosition(m_document->lineStart(dialog.intValue() - 1));
    Editor->ensureCaretVisible();
}
