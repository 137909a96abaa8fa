/*
 * Sorts key presses by tests that keep no state, and applies those that edit the document alone.
 * isViewKey claims more than applyEdit carries out: caret moves and clipboard keys are the
 * caller's to run. The clipboard keys have to be tried before applyEdit, which takes Delete
 * whatever Shift says: Shift+Delete, Cut on some platforms, would otherwise delete without
 * copying.
 */
#include "keyinput.h"

#include "textdocument.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>

namespace KeyInput {

namespace {

// Keys keyPressEvent acts on without Alt: moves, deletions, breaks, Tab.
bool isEditingKey(const QKeyEvent *event)
{
    if (event->modifiers() & Qt::AltModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // Shift does not matter here: Shift+Return is still an editing key, while
        // Ctrl+Shift+Return is not.
        return !isCtrlBreakOrTab(event);
    default:
        return false;
    }
}

} // namespace

bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (ctrl != alt)
        return false;
    // The text of Return, Backspace or Tab can be a control character; it is refused here, and
    // applyEdit takes those keys by their code. Surrogates are of another category, so characters
    // beyond U+FFFF pass.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isRedo(const QKeyEvent *event)
{
    // The modifiers are compared whole, so the keypad flag has to go first; Ctrl+Alt+Y is not
    // taken for Ctrl+Y.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->matches(QKeySequence::Redo) || (mods == Qt::ControlModifier && event->key() == Qt::Key_Y)
        || (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z);
}

bool isCtrlBreakOrTab(const QKeyEvent *event)
{
    const int key = event->key();
    return (event->modifiers() & Qt::ControlModifier)
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab);
}

bool isViewKey(const QKeyEvent *event)
{
    return event->matches(QKeySequence::Undo) || isRedo(event) || event->matches(QKeySequence::Copy)
        || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::SelectAll) || isEditingKey(event) || isTypedText(event);
}

bool applyEdit(const QKeyEvent *event, TextDocument &document)
{
    EditingModel &model = document.model();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Has to come before the switch, which goes by the key alone and would insert a break or a
    // tab.
    if (isCtrlBreakOrTab(event))
        return false;
    // Undo and Redo are matched before the switch so that a platform's Alt+Backspace for Undo does
    // not delete instead.
    if (event->matches(QKeySequence::Undo)) {
        document.undo();
        return true;
    }
    if (isRedo(event)) {
        document.redo();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        document.selectAll();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        if (ctrl)
            model.deletePreviousWord();
        else
            model.deletePrevious();
        return true;
    case Qt::Key_Delete:
        if (ctrl)
            model.deleteNextWord();
        else
            model.deleteNext();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        document.insertText(u"\n");
        return true;
    case Qt::Key_Tab:
        document.insertText(u"\t");
        return true;
    default:
        // Keys without text, such as the arrows, and combinations with Ctrl or Alt alone end here
        // unhandled.
        if (!isTypedText(event))
            return false;
        document.insertText(event->text());
        return true;
    }
}

} // namespace KeyInput
