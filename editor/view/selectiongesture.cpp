/*
 * Turns the left button's events into selections through a small state: either a selection is
 * being dragged out, or a press on the selected text is waiting, or neither. A press or double
 * click fixes the unit and the origin, and each move selects again from that origin to the
 * pointer. The third click is recognised by time and distance from the last double click.
 */
#include "selectiongesture.h"

#include "textdocument.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace {

bool isNear(QPointF a, QPointF b)
{
    return (a - b).manhattanLength() < QGuiApplication::styleHints()->startDragDistance();
}

} // namespace

void SelectionGesture::press(qint64 position, QPointF point, bool shift, bool overSelection)
{
    // Tested first: the double click has left a word selected, so the third press is usually over
    // the selection and would otherwise wait for a drag.
    if (m_sinceDoubleClick.isValid()
        && m_sinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && isNear(point, m_doubleClickPoint)) {
        // Used up, so that the next press is not taken for another third click.
        m_sinceDoubleClick.invalidate();
        start(Unit::Line, position);
    } else if (!shift && overSelection) {
        m_selecting = false;
        m_dragPending = true;
        m_pressPoint = point;
        m_pressPosition = position;
    } else {
        start(Unit::Character, position, shift);
    }
}

void SelectionGesture::doubleClick(qint64 position, QPointF point)
{
    m_dragPending = false;
    start(Unit::Word, position);
    m_sinceDoubleClick.start();
    m_doubleClickPoint = point;
}

bool SelectionGesture::move(qint64 position, QPointF point)
{
    if (m_dragPending && !isNear(point, m_pressPoint)) {
        // With both flags now false, a later release leaves the caret alone.
        m_dragPending = false;
        return true;
    }
    if (m_selecting)
        select(position, true);
    return false;
}

void SelectionGesture::release()
{
    // The pending flag is cleared even while the document loads; only the caret's move is left
    // out.
    m_selecting = false;
    // A click on the selection.
    if (std::exchange(m_dragPending, false) && !m_document.isLoading())
        m_document.setPosition(m_pressPosition);
}

void SelectionGesture::start(Unit unit, qint64 position, bool extend)
{
    m_unit = unit;
    m_origin = position;
    m_selecting = true;
    select(position, extend);
}

std::pair<qint64, qint64> SelectionGesture::unitAt(qint64 position) const
{
    if (m_unit == Unit::Word)
        return m_document.wordAt(position);
    const TextBuffer &buffer = m_document.buffer();
    const TextBuffer::Cursor cursor = buffer.cursor(position);
    const qint64 lineStart = position - cursor.column;
    const qint64 lineEnd = lineStart + buffer.lineLength(cursor.line);
    // The break belongs to the line, except on the last line, which has none: in "ab\ncd",
    // position 1 gives 0 to 3 and position 4 gives 3 to 5.
    return {lineStart, qMin(lineEnd + 1, buffer.size())};
}

void SelectionGesture::select(qint64 position, bool extend)
{
    if (m_unit == Unit::Character) {
        m_document.model().setPosition(position, extend);
        return;
    }
    const std::pair<qint64, qint64> origin = unitAt(m_origin);
    const std::pair<qint64, qint64> here = unitAt(position);
    // The starting unit stays selected both ways. From a word at 10 to 15, dragging into a word at
    // 28 to 33 gives 10 to 33; dragging back into one at 2 to 6 gives 15 to 2.
    if (!extend || position >= origin.first)
        m_document.setSelection(origin.first, qMax(origin.second, here.second));
    else
        m_document.setSelection(origin.second, here.first);
}
