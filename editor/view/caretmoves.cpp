#include "caretmoves.h"

#include "documentlayout.h"
#include "textdocument.h"

#include <QKeyEvent>

bool CaretMoves::apply(const QKeyEvent *event, DocumentLayout &layout, qint64 pageRows)
{
    EditingModel &model = m_document.model();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    using Move = EditingModel::Move;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // In a right-to-left paragraph, Left goes on in the text: the way
        // its letters run.
        const bool forward = (event->key() == Qt::Key_Right) != layout.isRightToLeft(layout.rowOf(model.position()));
        if (forward)
            model.move(ctrl ? Move::NextWord : Move::NextCharacter, shift);
        else
            model.move(ctrl ? Move::PreviousWord : Move::PreviousCharacter, shift);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        moveRows(event->key() == Qt::Key_Down ? 1 : -1, shift, layout);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        moveRows(event->key() == Qt::Key_PageDown ? pageRows : -pageRows, shift, layout);
        return true;
    case Qt::Key_Home:
        model.setPosition(ctrl ? 0 : layout.rowStartPosition(model.position()), shift);
        return true;
    case Qt::Key_End:
        model.setPosition(ctrl ? m_document.length() : layout.rowEndPosition(model.position()), shift);
        return true;
    case Qt::Key_Insert:
        return true;
    default:
        return false;
    }
}

void CaretMoves::moveRows(qint64 delta, bool keepAnchor, DocumentLayout &layout)
{
    EditingModel &model = m_document.model();
    const qint64 position = model.position();
    // The x the moves aim at holds until the caret is set otherwise.
    const qreal x = m_desiredX && m_desiredXCaret == model.caretSets() ? *m_desiredX : layout.x(position);
    // Up on the first row and Page Up on the first page keep the column on
    // that row (Down and Page Down at the end likewise); with Shift they
    // select to the start or the end of the document, as in QPlainTextEdit.
    if (!keepAnchor) {
        const qint64 row = layout.rowOf(position);
        delta = qBound(-row, delta, qMax<qint64>(0, layout.rowCount() - 1 - row));
    }
    model.setPosition(layout.nextRowPosition(position, x, delta), keepAnchor);
    m_desiredX = x;
    m_desiredXCaret = model.caretSets();
}
