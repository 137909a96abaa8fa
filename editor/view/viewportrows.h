// Which rows of a laid-out document a view shows. The top is kept as a line
// and a row inside it, so that it stays on its text while the lines above
// it are laid out anew and their row counts change; rows are counted by the
// DocumentLayout, which lays lines out lazily.

#pragma once

#include "textbuffer.h"

#include <QPointF>
#include <QRect>
#include <QtGlobal>

#include <utility>

class DocumentLayout;
class QWidget;

class ViewportRows
{
public:
    // The layout shown, its rows rowHeight pixels high: the top is kept on
    // its line, inside the line's rows.
    void setLayout(DocumentLayout *layout, qreal rowHeight);
    // Shows the rows in viewport, as many as its height takes, the text
    // leftMargin pixels from its left edge.
    ViewportRows(const QWidget *viewport, qreal leftMargin) : m_viewport(viewport), m_leftMargin(leftMargin) { }

    qint64 topRow() const;
    // The rows that fit in the viewport, at least one.
    int visibleRows() const;
    // The lowest top: the last row at the bottom of the viewport.
    qint64 maxTop() const;
    qreal rowHeight() const { return m_rowHeight; }
    // The y of a row in the viewport.
    qreal y(qint64 row) const { return qreal(row - topRow()) * m_rowHeight; }
    bool isShown(qint64 row) const { return row >= topRow() && row < topRow() + visibleRows(); }
    // The buffer position nearest to a point of the viewport.
    qint64 positionAt(QPointF point) const;
    // Where a caret width pixels wide stands at position: after blanks
    // that hang past the right edge, at the edge.
    QRect caretRect(qint64 position, int width) const;
    // The box of the character at position, up to the next one on its row
    // (on its left in right-to-left text) or lastWidth wide at the row's
    // end; a null one when its row is not shown.
    QRect characterRect(qint64 position, qreal lastWidth) const;

    // The strip of the viewport that rows [from, to) take, those shown; a
    // null rectangle when none is.
    QRect rowsRect(qint64 from, qint64 to) const;
    // For a pointer past the top or the bottom edge while a selection is
    // dragged: the rows to scroll (negative upwards), one for each row's
    // height of the distance, and the point on the edge row the selection
    // follows to; no rows while the pointer is inside.
    std::pair<qint64, QPointF> autoScroll(QPointF pointer) const;

    // Puts the top at row, clamped to [0, maxTop()]; false when it was there.
    bool scrollToRow(qint64 row);
    // Scrolls as little as needed for the row of position to be shown;
    // false when it was.
    bool show(qint64 position);
    // The top back on the first row.
    void toStart();
    // Keeps the top on its text after an edit (on the line before an
    // edit that removed it), inside its line's rows.
    void follow(const TextBuffer::Change &change);
    // The top inside its line's rows and above the lowest top, after the
    // rows were laid out again (a new width).
    void clamp();

private:
    void setTop(qsizetype line, qsizetype rowInLine);

    DocumentLayout *m_layout = nullptr;
    qreal m_rowHeight = 1;
    const QWidget *m_viewport;
    qreal m_leftMargin;
    qsizetype m_topLine = 0;
    qsizetype m_topRowInLine = 0;
};
