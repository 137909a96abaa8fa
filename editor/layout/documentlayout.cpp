/*
 * Maps between document positions, lines and the rows that wrapped lines take on screen. Each line
 * has an entry, its row count with a flag for an estimate; entries lie in blocks, and m_index sums
 * lines and rows over them, so a lookup skips whole blocks. makeExact() replaces an estimate by
 * laying the line out when it is needed, which can renumber the rows after it. Long lines keep
 * their layout in m_kept, the others share m_cached. After an edit of the buffer, apply() must run
 * before other queries, which combine entries with the buffer's text.
 */
#include "documentlayout.h"

#include "clusters.h"

#include <algorithm>

namespace {

// Inserted lines beyond this many are estimated, but for the first and the
// last (where the caret goes): a paste of a whole file does not lay it out.
constexpr qsizetype ExactInsertedLines = 1000;

} // namespace

DocumentLayout::DocumentLayout(const TextBuffer &buffer, const CharWidths &widths, qreal width, qreal rowHeight)
    : m_buffer(buffer), m_widths(widths), m_width(width), m_rowHeight(rowHeight), m_cached(widths, width)
{
    const int average = widths.isMonospace() ? widths.monospaceAdvance() : widths.advance(u'n');
    m_averageAdvance = std::max(1, average);
    estimateAll();
}

void DocumentLayout::setWidth(qreal width)
{
    m_width = width;
    m_kept.clear();
    m_cached = LineLayout(m_widths, width);
    m_cachedLine = -1;
    estimateAll();
}

quint32 DocumentLayout::estimate(qsizetype length) const
{
    if (length == 0)
        return 1; // exact: an empty line has one row
    const qint64 width = CharWidths::toUnits(m_width);
    // Length times average advance, rounded up to whole rows: 130 characters of 512 units in a
    // width of 25600 units (400 pixels) give (66560 + 25599) / 25600 = 3 rows. Without a width,
    // one row per character. Word breaks are not looked at, so the real count may differ.
    const qint64 rows = width > 0 ? (qint64(length) * m_averageAdvance + width - 1) / width : qint64(length);
    return quint32(std::clamp<qint64>(rows, 1, CountMask)) | Estimated;
}

void DocumentLayout::estimateAll()
{
    m_blocks.clear();
    Block block;
    block.rows.reserve(size_t(FillBlockLines));
    m_buffer.forEachLine([&](QStringView line) {
        if (qsizetype(block.rows.size()) == FillBlockLines) {
            m_blocks.push_back(std::move(block));
            block = Block();
            block.rows.reserve(size_t(FillBlockLines));
        }
        block.rows.push_back(estimate(line.size()));
    });
    // Pushed even when part full, so there is at least one block, as findBlock() needs for its
    // size() - 1.
    m_blocks.push_back(std::move(block));
    rebuildIndex();
}

// Lays the line out and returns its exact count without storing it: the caller puts it into the
// entry. A line of KeptLayoutLength or more gets a layout of its own in m_kept; a line not kept
// overwrites m_cached.
quint32 DocumentLayout::layOut(qsizetype line)
{
    const QString &text = m_buffer.line(line);
    auto kept = m_kept.find(line);
    if (kept == m_kept.end() && text.size() >= KeptLayoutLength)
        kept = m_kept.emplace(line, LineLayout(m_widths, m_width)).first;
    LineLayout *layout = &m_cached;
    if (kept != m_kept.end())
        layout = &kept->second;
    else
        m_cachedLine = line;
    layout->layout(text);
    return quint32(std::min<qint64>(layout->visualLineCount(), CountMask));
}

const LineLayout &DocumentLayout::lineLayout(qsizetype line)
{
    makeExact(line);
    const auto kept = m_kept.find(line);
    if (kept != m_kept.end())
        return kept->second;
    // The entry may be exact from an earlier visit while m_cached now holds another line. For the
    // same reason the returned reference is good only until another line is laid out.
    if (m_cachedLine != line)
        layOut(line);
    return m_cached;
}

void DocumentLayout::makeExact(qsizetype line)
{
    const LineRef at = findLine(line);
    if (m_blocks[size_t(at.block)].rows[size_t(at.index)] & Estimated)
        setEntry(line, layOut(line));
}

void DocumentLayout::setEntry(qsizetype line, quint32 entry)
{
    const LineRef at = findLine(line);
    Block &block = m_blocks[size_t(at.block)];
    quint32 &old = block.rows[size_t(at.index)];
    // An estimate of 3 rows that turns out as 5 adds 2 to the block's sum and to the index; the
    // three must agree. With a delta of 0 the entry is still replaced, which clears its Estimated
    // flag.
    const qint64 delta = qint64(countOf(entry)) - qint64(countOf(old));
    old = entry;
    block.rowSum += delta;
    if (delta != 0)
        m_index.add(size_t(at.block), {0, delta});
}

qint64 DocumentLayout::rowCount() const
{
    return totals().rows;
}

qint64 DocumentLayout::firstRow(qsizetype line) const
{
    // The lines counted are the layout's own: inside apply() the buffer has
    // already changed.
    if (line >= totals().lines)
        return rowCount();
    line = std::max<qsizetype>(0, line);
    Counts before;
    const qsizetype block = findBlock(&Counts::lines, line, before);
    const std::vector<quint32> &rows = m_blocks[size_t(block)].rows;
    qint64 row = before.rows;
    for (qsizetype i = 0; i < line - before.lines; ++i)
        row += countOf(rows[size_t(i)]);
    return row;
}

qsizetype DocumentLayout::rowsOfLine(qsizetype line)
{
    makeExact(line);
    const LineRef at = findLine(line);
    return countOf(m_blocks[size_t(at.block)].rows[size_t(at.index)]);
}

bool DocumentLayout::isExact(qsizetype line) const
{
    const LineRef at = findLine(line);
    return !(m_blocks[size_t(at.block)].rows[size_t(at.index)] & Estimated);
}

void DocumentLayout::layoutAll()
{
    qsizetype line = 0;
    for (Block &block : m_blocks) {
        for (quint32 &entry : block.rows) {
            // Stored without setEntry(), so the block sums and the index are out of date until
            // rebuildIndex() below.
            if (entry & Estimated)
                entry = layOut(line);
            ++line;
        }
    }
    rebuildIndex();
}

DocumentLayout::RowLocation DocumentLayout::locate(qint64 row)
{
    for (;;) {
        const qint64 target = std::clamp<qint64>(row, 0, rowCount() - 1);
        Counts before;
        const qsizetype block = findBlock(&Counts::rows, target, before);
        const std::vector<quint32> &rows = m_blocks[size_t(block)].rows;
        qint64 left = target - before.rows;
        size_t i = 0;
        while (left >= countOf(rows[i])) {
            left -= countOf(rows[i]);
            ++i;
        }
        const qsizetype line = qsizetype(before.lines) + qsizetype(i);
        if (!(rows[i] & Estimated))
            return {line, qsizetype(left)};
        // The exact count may put the row elsewhere: if row 10 fell on a line estimated at rows 8
        // to 11 and the line takes only 2, row 10 belongs to a later line. Each pass makes one
        // more line exact, so the search ends.
        makeExact(line);
    }
}

// Lines before this one may still be estimates, so the number holds until one of them is laid out
// or the text is edited.
qint64 DocumentLayout::rowOf(qint64 position)
{
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const qsizetype rowInLine = lineLayout(at.line).visualLineOf(at.column);
    return firstRow(at.line) + rowInLine;
}

qint64 DocumentLayout::rowStart(qint64 row)
{
    const RowLocation at = locate(row);
    return lineStart(at.line) + lineLayout(at.line).start(at.rowInLine);
}

qint64 DocumentLayout::rowEnd(qint64 row)
{
    const RowLocation at = locate(row);
    return lineStart(at.line) + lineLayout(at.line).end(at.rowInLine);
}

qreal DocumentLayout::x(qint64 position)
{
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const LineLayout &layout = lineLayout(at.line);
    return layout.x(m_buffer.line(at.line), layout.visualLineOf(at.column), at.column);
}

const ShapedRow *DocumentLayout::shapedRow(qint64 row, const QList<QTextLayout::FormatRange> &formats)
{
    const RowLocation at = locate(row);
    return lineLayout(at.line).shape(m_buffer.line(at.line), at.rowInLine, formats);
}

bool DocumentLayout::isShaped(qint64 row)
{
    const RowLocation at = locate(row);
    return lineLayout(at.line).isShaped(m_buffer.line(at.line), at.rowInLine);
}

bool DocumentLayout::isRightToLeft(qint64 row)
{
    return lineLayout(locate(row).line).isRightToLeft();
}

qint64 DocumentLayout::positionAt(qint64 row, qreal x)
{
    const RowLocation at = locate(row);
    return lineStart(at.line) + lineLayout(at.line).column(m_buffer.line(at.line), at.rowInLine, x);
}

qint64 DocumentLayout::nextRowPosition(qint64 position, qreal desiredX, qint64 delta)
{
    const qint64 row = rowOf(position) + delta;
    if (row < 0)
        return 0;
    // Done before the comparison with rowCount(): with 20 rows counted, row 20 seems past the end
    // until the last line is laid out and turns out longer.
    const RowLocation at = locate(row);
    if (row >= rowCount())
        return m_buffer.size();
    return lineStart(at.line) + lineLayout(at.line).column(m_buffer.line(at.line), at.rowInLine, desiredX);
}

qint64 DocumentLayout::rowStartPosition(qint64 position)
{
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const LineLayout &layout = lineLayout(at.line);
    return lineStart(at.line) + layout.start(layout.visualLineOf(at.column));
}

qint64 DocumentLayout::rowEndPosition(qint64 position)
{
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const LineLayout &layout = lineLayout(at.line);
    const qsizetype row = layout.visualLineOf(at.column);
    qsizetype column = layout.end(row);
    // A row that the next continues ends before the blank it breaks after;
    // broken inside a word, it ends where the next row starts.
    if (row + 1 < layout.visualLineCount()) {
        const QString &text = m_buffer.line(at.line);
        // The row "the cat " ends at column 8 with a blank, so the position returned is column 7;
        // with a letter there it would stay 8.
        const qsizetype last = Clusters::previous(text, column);
        if (text[last] == u' ' || text[last] == u'\t')
            column = last;
    }
    return lineStart(at.line) + column;
}

DocumentLayout::RowChange DocumentLayout::apply(const TextBuffer::Change &change)
{
    if (change.linesRemoved == 0 && change.linesInserted == 0)
        return {};
    const qsizetype first = change.firstLine;
    const qint64 firstRowOfEdit = firstRow(first);
    // Lines from here on may have new text or new numbers.
    if (m_cachedLine >= first)
        m_cachedLine = -1;

    if (change.linesRemoved == 1 && change.linesInserted == 1) {
        const LineRef at = findLine(first);
        const qint64 oldCount = countOf(m_blocks[size_t(at.block)].rows[size_t(at.index)]);
        const QString &text = m_buffer.line(first);
        const auto kept = m_kept.find(first);
        // A kept line stays kept down to half of KeptLayoutLength, so a length moving around the
        // limit does not drop and rebuild its layout each time.
        if (kept != m_kept.end() && text.size() >= KeptLayoutLength / 2) {
            // Inside a long line: only the rows around the edit change.
            const qsizetype column = qsizetype(change.position - lineStart(first));
            const LineLayout::Change rows =
                kept->second.update(text, column, qsizetype(change.removedLength), qsizetype(change.insertedLength));
            setEntry(first, quint32(kept->second.visualLineCount()));
            return {firstRowOfEdit + rows.firstLine, rows.oldCount, rows.newCount};
        }
        // Dropped first, or layOut() would go on using the kept layout for a line now short.
        if (kept != m_kept.end())
            m_kept.erase(kept);
        const quint32 count = layOut(first);
        setEntry(first, count);
        return {firstRowOfEdit, oldCount, count};
    }

    Q_ASSERT(change.linesRemoved >= 1);
    // Counted while the entries still describe the old lines; firstRow() answers with the total
    // when the removal reaches the end.
    const qint64 oldRows = firstRow(first + change.linesRemoved) - firstRowOfEdit;
    // Done before layOut() below, which looks up m_kept by the new line numbers and would
    // overwrite layouts that belong to other lines.
    shiftKept(first, change.linesRemoved, change.linesInserted);
    std::vector<quint32> entries;
    entries.reserve(size_t(change.linesInserted));
    qint64 newRows = 0;
    for (qsizetype i = 0; i < change.linesInserted; ++i) {
        // Of 5000 inserted lines, 2 are laid out and 4998 estimated.
        const bool exact = change.linesInserted <= ExactInsertedLines || i == 0 || i == change.linesInserted - 1;
        const quint32 entry = exact ? layOut(first + i) : estimate(m_buffer.lineLength(first + i));
        entries.push_back(entry);
        newRows += countOf(entry);
    }
    replaceEntries(first, change.linesRemoved, entries);
    return {firstRowOfEdit, oldRows, newRows};
}

void DocumentLayout::replaceEntries(qsizetype first, qsizetype removed, const std::vector<quint32> &entries)
{
    const LineRef from = findLine(first);
    const LineRef to = findLine(first + removed - 1);
    const qsizetype inserted = qsizetype(entries.size());
    if (from.block == to.block) {
        Block &block = m_blocks[size_t(from.block)];
        const qsizetype size = qsizetype(block.rows.size()) - removed + inserted;
        // A block must not become empty or exceed MaxBlockLines here; if it would, or if the edit
        // spans blocks, they are cut anew below.
        if (size >= 1 && size <= MaxBlockLines) {
            const auto begin = block.rows.begin() + from.index;
            qint64 rows = 0;
            for (auto it = begin; it != begin + removed; ++it)
                rows -= countOf(*it);
            for (quint32 entry : entries)
                rows += countOf(entry);
            block.rows.erase(begin, begin + removed);
            block.rows.insert(block.rows.begin() + from.index, entries.begin(), entries.end());
            block.rowSum += rows;
            m_index.add(size_t(from.block), {inserted - removed, rows});
            return;
        }
    }
    // The blocks the edit touches are cut again into blocks of FillBlockLines.
    std::vector<quint32> flat(m_blocks[size_t(from.block)].rows.begin(),
                              m_blocks[size_t(from.block)].rows.begin() + from.index);
    flat.insert(flat.end(), entries.begin(), entries.end());
    const std::vector<quint32> &last = m_blocks[size_t(to.block)].rows;
    flat.insert(flat.end(), last.begin() + to.index + 1, last.end());
    std::vector<Block> blocks;
    // Rounded up, and at least one so that m_blocks is never left empty. Cutting at size * i /
    // pieces spreads the entries evenly: 10 in 3 pieces go 3, 3 and 4.
    const size_t pieces = std::max<size_t>(1, (flat.size() + size_t(FillBlockLines) - 1) / size_t(FillBlockLines));
    for (size_t i = 0; i < pieces; ++i) {
        Block block;
        block.rows.assign(flat.begin() + ptrdiff_t(flat.size() * i / pieces),
                          flat.begin() + ptrdiff_t(flat.size() * (i + 1) / pieces));
        blocks.push_back(std::move(block));
    }
    m_blocks.erase(m_blocks.begin() + from.block, m_blocks.begin() + to.block + 1);
    m_blocks.insert(m_blocks.begin() + from.block, std::make_move_iterator(blocks.begin()),
                    std::make_move_iterator(blocks.end()));
    // Block numbers may have shifted, so the index is built again; this also fills the new blocks'
    // rowSum.
    rebuildIndex();
}

void DocumentLayout::shiftKept(qsizetype first, qsizetype removed, qsizetype inserted)
{
    std::map<qsizetype, LineLayout> kept;
    for (auto &[line, layout] : m_kept) {
        if (line < first)
            kept.emplace_hint(kept.end(), line, std::move(layout));
        else if (line >= first + removed)
            kept.emplace_hint(kept.end(), line + inserted - removed, std::move(layout));
    }
    m_kept = std::move(kept);
}

DocumentLayout::LineRef DocumentLayout::findLine(qsizetype line) const
{
    Counts before;
    const qsizetype block = findBlock(&Counts::lines, line, before);
    return {block, qsizetype(line - before.lines)};
}

qsizetype DocumentLayout::findBlock(qint64 Counts::*field, qint64 target, Counts &before) const
{
    return qsizetype(std::min(m_index.find(field, target, before), m_blocks.size() - 1));
}

// Recomputes each rowSum from its entries, so callers need not keep the sums right beforehand.
void DocumentLayout::rebuildIndex()
{
    m_index.rebuild(m_blocks.size(), [this](size_t i) {
        Block &block = m_blocks[i];
        block.rowSum = 0;
        for (quint32 entry : block.rows)
            block.rowSum += countOf(entry);
        return Counts{qint64(block.rows.size()), block.rowSum};
    });
}

// Counts capacity rather than size, as reserved room is memory too.
qint64 DocumentLayout::memoryUsed() const
{
    qint64 bytes = qint64(m_blocks.capacity() * sizeof(Block) + m_index.capacity() * sizeof(Counts));
    for (const Block &block : m_blocks)
        bytes += qint64(block.rows.capacity() * sizeof(quint32));
    // A map node: the pair and about four pointers of the tree.
    for (const auto &kept : m_kept)
        bytes += qint64(sizeof(kept) + 4 * sizeof(void *) + kept.second.starts().capacity() * sizeof(qsizetype));
    return bytes + qint64(m_cached.starts().capacity() * sizeof(qsizetype));
}
