// The menu of the right button over the text: Undo, Redo, Cut, Copy, Paste,
// Delete and Select All, named as Qt names them in the language loaded, each
// with its key.

#pragma once

#include <functional>

class QMenu;
class QWidget;
class TextDocument;

struct EditCommands {
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    // Runs a command of the menu: where its failures are kept.
    std::function<void(const std::function<void()> &)> run;
};

// A menu for document, whose items are enabled as its state allows (Paste
// while the clipboard holds text).
QMenu *createEditContextMenu(TextDocument &document, const EditCommands &commands, QWidget *parent);
