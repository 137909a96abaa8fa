/*
 * Converts between buffer positions, document-wide row numbers and viewport pixels, and moves the
 * top of the view. The top is stored as a line and a row in it; topRow() turns that pair into a
 * row number anew at each call, and the conversions build on it. Scrolling and edits end in
 * setTop(), which clamps the pair. setLayout() has to come first, since m_layout starts null.
 */
#include "viewportrows.h"

#include "documentlayout.h"

#include <QWidget>

#include <cmath>

void ViewportRows::setLayout(DocumentLayout *layout, qreal rowHeight)
{
    m_layout = layout;
    m_rowHeight = rowHeight;
    setTop(m_topLine, m_topRowInLine);
}

void ViewportRows::setTop(qsizetype line, qsizetype rowInLine)
{
    // The line is clamped first, because the row's limit comes from the clamped line. Both counts
    // must be at least 1.
    m_topLine = qBound<qsizetype>(0, line, m_layout->buffer().lineCount() - 1);
    m_topRowInLine = qBound<qsizetype>(0, rowInLine, m_layout->rowsOfLine(m_topLine) - 1);
}

qint64 ViewportRows::topRow() const
{
    return m_layout->firstRow(m_topLine) + m_topRowInLine;
}

int ViewportRows::visibleRows() const
{
    return qMax(1, int(m_viewport->height() / m_rowHeight));
}

qint64 ViewportRows::maxTop() const
{
    return qMax<qint64>(0, m_layout->rowCount() - visibleRows());
}

qint64 ViewportRows::positionAt(QPointF point) const
{
    // floor, not a plain cast: with rows 20 high, y = -5 gives -1, the row above the top, where a
    // cast would give 0.
    const qint64 row = topRow() + qint64(std::floor(point.y() / m_rowHeight));
    if (row < 0)
        return 0;
    if (row >= m_layout->rowCount())
        return m_layout->buffer().size();
    return m_layout->positionAt(row, point.x() - m_leftMargin);
}

QRect ViewportRows::caretRect(qint64 position, int width) const
{
    const qreal x = qMin<qreal>(m_leftMargin + m_layout->x(position), m_viewport->width() - width);
    return QRect(int(x), int(y(m_layout->rowOf(position))), width, int(m_rowHeight));
}

QRect ViewportRows::characterRect(qint64 position, qreal lastWidth) const
{
    const qint64 row = m_layout->rowOf(position);
    if (!isShown(row))
        return QRect();
    const qreal x = m_leftMargin + m_layout->x(position);
    const qreal next = position + 1 < m_layout->rowEnd(row) ? m_leftMargin + m_layout->x(position + 1) : x + lastWidth;
    return QRectF(qMin(x, next), y(row), qMax<qreal>(1, qAbs(next - x)), m_rowHeight).toAlignedRect();
}

QRect ViewportRows::rowsRect(qint64 from, qint64 to) const
{
    const qint64 top = topRow();
    const qint64 first = qMax<qint64>(from - top, 0);
    // One row more than visibleRows(), for the row cut by the bottom edge: a height of 105 with
    // rows of 20 fits 5, and part of a sixth shows.
    const qint64 last = qMin<qint64>(to - top, visibleRows() + 1);
    if (first >= last)
        return QRect();
    return QRect(0, int(qreal(first) * m_rowHeight), m_viewport->width(),
                 int(std::ceil(qreal(last - first) * m_rowHeight)));
}

std::pair<qint64, QPointF> ViewportRows::autoScroll(QPointF pointer) const
{
    const bool up = pointer.y() < 0;
    if (!up && pointer.y() < m_viewport->height())
        return {0, pointer};
    const qreal past = up ? -pointer.y() : pointer.y() - m_viewport->height();
    // At the bottom edge itself the distance is 0, so the minimum of 1 keeps the scroll going; 45
    // pixels past with rows of 20 gives 3.
    const qint64 rows = qMax<qint64>(1, qint64(std::ceil(past / m_rowHeight)));
    const qreal y = up ? 0 : (visibleRows() - 0.5) * m_rowHeight;
    return {up ? -rows : rows, QPointF(pointer.x(), y)};
}

bool ViewportRows::scrollToRow(qint64 row)
{
    const DocumentLayout::RowLocation top = m_layout->locate(qBound<qint64>(0, row, maxTop()));
    if (top.line == m_topLine && top.rowInLine == m_topRowInLine)
        return false;
    setTop(top.line, top.rowInLine);
    return true;
}

bool ViewportRows::show(qint64 position)
{
    const qint64 row = m_layout->rowOf(qBound<qint64>(0, position, m_layout->buffer().size()));
    const qint64 top = topRow();
    if (row < top)
        return scrollToRow(row);
    if (row < top + visibleRows())
        return false;
    // The row at the bottom. The top is found by walking up from the row's
    // line with each line laid out, not by subtracting rows: the lines
    // above may only be estimated, and the paint lays them out.
    const DocumentLayout::RowLocation shown = m_layout->locate(row);
    qsizetype line = shown.line;
    qsizetype rowInLine = shown.rowInLine;
    qint64 above = visibleRows() - 1;
    while (above > rowInLine && line > 0) {
        above -= rowInLine + 1;
        --line;
        rowInLine = m_layout->rowsOfLine(line) - 1;
    }
    setTop(line, above <= rowInLine ? rowInLine - qsizetype(above) : 0);
    return true;
}

void ViewportRows::toStart()
{
    m_topLine = 0;
    m_topRowInLine = 0;
}

void ViewportRows::follow(const TextBuffer::Change &change)
{
    const qsizetype removedEnd = change.firstLine + change.linesRemoved;
    qsizetype line = m_topLine;
    if (line >= removedEnd)
        line += change.linesInserted - change.linesRemoved;
    else if (line >= change.firstLine + change.linesInserted)
        line = change.firstLine + change.linesInserted - 1;
    setTop(line, m_topRowInLine);
}

void ViewportRows::clamp()
{
    // Comes before topRow(), which would otherwise add a row index the line may no longer have.
    setTop(m_topLine, m_topRowInLine);
    if (topRow() > maxTop()) {
        const DocumentLayout::RowLocation top = m_layout->locate(maxTop());
        setTop(top.line, top.rowInLine);
    }
}
