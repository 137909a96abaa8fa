// A document's text and the system's clipboards: Copy, Cut and Paste, the
// middle button's paste, and the selection offered as the primary
// selection (X11) once it has settled.

#pragma once

#include <QClipboard>

class TextDocument;

class TextClipboard
{
public:
    // context: the object whose life bounds the offers still pending.
    TextClipboard(QObject *context, TextDocument &document) : m_context(context), m_document(document) { }

    void copy() const;
    void cut();
    // Types the text of that clipboard over the selection.
    void paste(QClipboard::Mode mode = QClipboard::Clipboard);
    // Offers the selection as the primary selection once the event loop
    // comes round: dragging or Shift+Ctrl+End over a large text copies it
    // once, not at every step.
    void offerSelection();

private:
    QObject *m_context;
    TextDocument &m_document;
    bool m_offerPending = false;
};
