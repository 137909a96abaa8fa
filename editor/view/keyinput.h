// What a key pressed in the text view means: text typed as it is, a
// command the view runs itself, or a key left to the widgets around it;
// and the keys that only edit the document, applied to it.

#pragma once

class QKeyEvent;
class TextDocument;

namespace KeyInput {

// A key's text that is typed as it is: no control characters, and no Ctrl
// or Alt held (AltGr, which some systems report as Ctrl+Alt, is let through).
bool isTypedText(const QKeyEvent *event);
// Ctrl+Y and Ctrl+Shift+Z as well as the platform's Redo.
bool isRedo(const QKeyEvent *event);
// Ctrl+Return, Ctrl+Enter and Ctrl+Tab type nothing: they are left to the
// widgets around the view, as QPlainTextEdit leaves them.
bool isCtrlBreakOrTab(const QKeyEvent *event);
// Keys the view acts on itself, which are then no shortcut of the window
// while it has the focus: typing, moves, deletions, breaks, Tab, and the
// undo, clipboard and select-all keys.
bool isViewKey(const QKeyEvent *event);

// Applies a key that edits the document by itself (undo, redo, select all,
// deletions, a line break, Tab, typed text) and says whether it was one.
bool applyEdit(const QKeyEvent *event, TextDocument &document);

} // namespace KeyInput
