// Drags of a view's selection and drops of text into it: what a drag
// carries, what a drop at a position would do, and the drop made as one
// undo step.

#pragma once

#include <QtGlobal>
#include <qnamespace.h>

class QDropEvent;
class QMimeData;
class QWidget;
class TextDocument;

class TextDragDrop
{
public:
    // The drags and drops of view, which shows document.
    TextDragDrop(const QWidget *view, TextDocument &document);

    // What a drag of the selection carries: its text, and a mark of the
    // view, so that dropping it back there moves it (or, with Ctrl,
    // copies it).
    QMimeData *createDragData() const;
    // Drags the selection out of source (the view): QDrag's loop runs until
    // it is dropped. Moved to another program, the text leaves this one.
    void dragSelection(QWidget *source);

    // What dropping event at position does: a move, a copy or nothing.
    Qt::DropAction actionFor(const QDropEvent *event, qint64 position) const;
    // Drops event's text at position and selects it; a move of the view's
    // own selection takes it out of its place in the same undo step.
    // Returns the action made (IgnoreAction for none).
    Qt::DropAction drop(const QDropEvent *event, qint64 position);

private:
    // This view and process, as a drag from here carries them.
    QByteArray sourceMark() const;
    bool isOwnDrag(const QMimeData *data) const;

    const QWidget *m_view;
    TextDocument &m_document;
    bool m_movedHere = false; // the drag out ended in a move within this view
};
