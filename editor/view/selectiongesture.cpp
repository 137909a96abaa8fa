#include "selectiongesture.h"

#include "textdocument.h"

void SelectionGesture::press(Unit unit, qint64 position, bool extend)
{
    m_unit = unit;
    m_origin = position;
    m_active = true;
    select(position, extend);
}

void SelectionGesture::dragTo(qint64 position)
{
    if (m_active)
        select(position, true);
}

std::pair<qint64, qint64> SelectionGesture::unitAt(qint64 position) const
{
    if (m_unit == Unit::Word)
        return m_document.wordAt(position);
    const TextBuffer &buffer = m_document.buffer();
    const TextBuffer::Cursor cursor = buffer.cursor(position);
    const qint64 lineStart = position - cursor.column;
    const qint64 lineEnd = lineStart + buffer.lineLength(cursor.line);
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
    if (!extend || position >= origin.first)
        m_document.setSelection(origin.first, qMax(origin.second, here.second));
    else
        m_document.setSelection(origin.second, here.first);
}
