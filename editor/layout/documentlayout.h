#pragma once

#include "blockindex.h"
#include "charwidths.h"
#include "textbuffer.h"
#include "wraplayout.h"

#include <QtGlobal>

#include <map>
#include <vector>

// The visual rows of a whole TextBuffer word-wrapped at one width: which
// rows each logical line takes, and the way between rows, positions and x.
// No widget: a view asks it what to paint and where the caret goes.
//
// Each line has a row count, a uint32 kept in blocks of lines; a Fenwick tree
// over the blocks sums lines and rows, so the first row of a line, the line of
// a row and the total answer in O(log blocks) plus a walk inside one block.
// Where a line wraps (its starts) is not kept for every line: a line of at
// least KeptLayoutLength characters keeps its LineLayout, updated edit by edit; a
// shorter one is wrapped again when asked (a few µs), the last one asked for
// kept at hand.
//
// Lazy layout: a line that has not been laid out yet counts as an estimate,
// its length times the average advance over the width (at least one row).
// Building the layout and setWidth() only estimate, one pass over the line
// lengths, so opening never wraps the whole document. A line is laid out
// (made exact) the first time a query needs its starts or asks for one of its
// rows: every row a view locates to paint, every position the caret goes to.
// So the rows shown and the caret's are exact; the total and the rows far
// from anything shown may be estimates, and they change (from the line made
// exact on) as lines are laid out. A view should therefore remember its top
// as a line and a row inside it, not as a row number. layoutAll() makes
// every line exact.
//
// The buffer must outlive the layout, and every edit of it must be passed to
// apply() before the next query.
class DocumentLayout
{
public:
    // Lines of at least this many characters keep their LineLayout.
    static constexpr qsizetype KeptLayoutLength = 4096;
    static constexpr qsizetype MaxBlockLines = 512;
    static constexpr qsizetype FillBlockLines = 256;

    // The rows an edit replaced: [firstRow, firstRow + oldCount) before it,
    // [firstRow, firstRow + newCount) now; the rows after them only moved.
    struct RowChange {
        qint64 firstRow = 0;
        qint64 oldCount = 0;
        qint64 newCount = 0;
    };
    // A row as a line and the row inside it.
    struct RowLocation {
        qsizetype line = 0;
        qsizetype rowInLine = 0;
    };

    // `buffer` and `widths` must outlive the layout. `width` is the
    // viewport's width and `rowHeight` the height of a row, in pixels.
    DocumentLayout(const TextBuffer &buffer, const CharWidths &widths, qreal width, qreal rowHeight);

    const TextBuffer &buffer() const { return m_buffer; }

    qreal width() const { return m_width; }
    qreal rowHeight() const { return m_rowHeight; }
    // Every line estimated again for the new width; laid out when asked for.
    void setWidth(qreal width);

    // After an edit of the buffer: lays the changed lines out (a one-line
    // edit of a long line incrementally) and says which rows changed.
    RowChange apply(const TextBuffer::Change &change);

    // Rows of the document: exact where laid out, estimated elsewhere.
    qint64 rowCount() const;
    qreal height() const { return qreal(rowCount()) * m_rowHeight; }
    // The rows before `line`, with the estimates of those not laid out.
    qint64 firstRow(qsizetype line) const;
    // The rows of `line`, laid out if it was not.
    qsizetype rowsOfLine(qsizetype line);
    bool isExact(qsizetype line) const;
    void layoutAll();

    // The line of `row` (clamped to the rows there are) and the row inside
    // it; the line is laid out, and the row found again if that moved it.
    RowLocation locate(qint64 row);
    qsizetype lineOfRow(qint64 row) { return locate(row).line; }
    // The row showing `position`: where a line wraps, the position between
    // two rows shows at the start of the second.
    qint64 rowOf(qint64 position);
    // The buffer positions where `row` starts and ends; the end of a row
    // that is not its line's last is the next row's start.
    qint64 rowStart(qint64 row);
    qint64 rowEnd(qint64 row);

    // The x in pixels of `position` on its row.
    qreal x(qint64 position);
    // The row laid out by Qt's text engine when it needs it (LineLayout::
    // shape), its columns counted from the row's start; else null.
    const ShapedRow *shapedRow(qint64 row, const QList<QTextLayout::FormatRange> &formats = {});
    bool isShaped(qint64 row);
    // Whether the row's paragraph runs right to left.
    bool isRightToLeft(qint64 row);
    // The cluster boundary on `row` nearest to x; on a row that the next one
    // continues, before its last cluster (the end shows on the next row).
    qint64 positionAt(qint64 row, qreal x);
    // Up, Down, Page Up and Page Down: the position `delta` rows from the
    // row of `position`, nearest to desiredX there. Before the first row it
    // is 0, past the last the end of the document.
    qint64 nextRowPosition(qint64 position, qreal desiredX, qint64 delta);
    // Home and End of the visual row showing `position`. End of a row that
    // the next continues is before the blank it breaks after, or, where it
    // breaks inside a word, the next row's start (as in QPlainTextEdit).
    qint64 rowStartPosition(qint64 position);
    qint64 rowEndPosition(qint64 position);

    // The heap the layout holds, in bytes (estimate).
    qint64 memoryUsed() const;

private:
    // A row count with this bit set is an estimate.
    static constexpr quint32 Estimated = 0x80000000u;
    static constexpr quint32 CountMask = 0x7fffffffu;

    struct Block {
        std::vector<quint32> rows; // per line, never empty
        qint64 rowSum = 0;
    };
    struct Counts {
        qint64 lines = 0;
        qint64 rows = 0;
        Counts &operator+=(const Counts &o)
        {
            lines += o.lines;
            rows += o.rows;
            return *this;
        }
        Counts &operator-=(const Counts &o)
        {
            lines -= o.lines;
            rows -= o.rows;
            return *this;
        }
    };
    struct LineRef {
        qsizetype block = 0;
        qsizetype index = 0;
    };

    static quint32 countOf(quint32 entry) { return entry & CountMask; }
    quint32 estimate(qsizetype length) const;
    // The exact row count of `line`, laying it out (and keeping a long
    // line's layout).
    quint32 layOut(qsizetype line);
    // The layout of `line`, laid out when needed.
    const LineLayout &lineLayout(qsizetype line);
    void makeExact(qsizetype line);
    void setEntry(qsizetype line, quint32 entry);
    qint64 lineStart(qsizetype line) const { return m_buffer.position({line, 0}); }

    LineRef findLine(qsizetype line) const;
    // The last block whose preceding blocks sum to at most target in field.
    qsizetype findBlock(qint64 Counts::*field, qint64 target, Counts &before) const;
    Counts totals() const { return m_index.prefix(m_index.size()); }
    // Sums every block again and rebuilds the index.
    void rebuildIndex();
    // Every line's count estimated again, in fresh blocks.
    void estimateAll();
    // Replaces the entries of `removed` lines from `first` on by `entries`.
    void replaceEntries(qsizetype first, qsizetype removed, const std::vector<quint32> &entries);
    // Moves the kept layouts after an edit that replaced lines.
    void shiftKept(qsizetype first, qsizetype removed, qsizetype inserted);

    const TextBuffer &m_buffer;
    const CharWidths &m_widths;
    qreal m_width;
    qreal m_rowHeight;
    qint64 m_averageAdvance = 1; // units, for estimates
    std::vector<Block> m_blocks;
    BlockIndex<Counts> m_index; // over m_blocks
    std::map<qsizetype, LineLayout> m_kept; // the long lines laid out
    qsizetype m_cachedLine = -1; // a short line laid out in m_cached
    LineLayout m_cached;
};
