/*
 * Holds a text as lines grouped into blocks, with an index of counts per block that finds a
 * position or line without walking the whole text. Positions count every line break as one,
 * however it was written. Edits locate their block, change its lines and character count, then
 * bring the index up to date: refreshed when only counts changed, rebuilt when blocks were added,
 * removed or evened out. m_lineCount, m_chars, each block's chars and the index must agree again
 * after every edit, and there is always at least one line.
 */
#include "textbuffer.h"

#include "linelist.h"

#include <algorithm>
#include <iterator>

namespace {

// Calls f(segment, broken) for each stretch of text between line breaks, in
// order; broken tells whether a break follows. The last stretch (empty if
// the text ends in a break) comes with broken false. "\r\n" is one break.
// Returns whether the text ends in '\r', whose '\n' may still follow.
template<class F> bool splitLines(QStringView text, F &&f)
{
    // "a\r\nb" gives f("a", true) and f("b", false); "a\r" gives f("a", true) and f("", false),
    // and returns true. There is thus one more call than there are breaks.
    const char16_t *const data = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        i = LineList::nextLineEnd(data, i, n);
        if (i == n)
            break;
        const char16_t c = data[i];
        f(text.sliced(start, i - start), true);
        // Steps over the '\n' of a pair, which would otherwise count as a second break and leave
        // an empty line.
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    f(text.sliced(start), false);
    return n > 0 && data[n - 1] == u'\r';
}

// Gives back the room of a line that has shrunk to well under its capacity
// (a long line cut short, or most of it removed). Typing's own growth stays.
void fitCapacity(QString &s)
{
    // A line of 100 characters gives room back only when its capacity is over 1424, so short lines
    // with modest slack are left alone.
    if (s.capacity() > 4 * s.size() + 1024)
        s.squeeze();
}

// What glibc's malloc takes for a request of bytes.
qint64 heapBytes(qint64 bytes)
{
    // Adds 8 bytes and rounds up to a multiple of 16, with 32 as the least: 40 bytes count as 48,
    // 41 as 64.
    return qMax<qint64>(32, (bytes + 8 + 15) & ~qint64(15));
}

} // namespace

TextBuffer::TextBuffer()
{
    clear();
}

TextBuffer::TextBuffer(QStringView text)
{
    clear();
    append(text);
    finishAppend();
}

void TextBuffer::clear()
{
    m_blocks.clear();
    // An empty text is one block with one empty line. append() relies on it, as it extends the
    // last line of the last block.
    m_blocks.emplace_back();
    m_blocks.back().lines.append(QString());
    m_lineCount = 1;
    m_chars = 0;
    m_pendingCR = false;
    rebuildIndex();
}

const QString &TextBuffer::line(qsizetype i) const
{
    // locateLine() would clamp a number out of range and give some other line, so the assertion
    // catches the caller's mistake in debug builds. The reference points into the block, and an
    // edit may invalidate it.
    Q_ASSERT(i >= 0 && i < m_lineCount);
    const Location at = locateLine(i, nullptr);
    return m_blocks[size_t(at.block)].lines[at.index];
}

qint64 TextBuffer::position(Cursor cursor) const
{
    qint64 start = 0;
    const Location at = locateLine(cursor.line, &start);
    const QString &s = m_blocks[size_t(at.block)].lines[at.index];
    // A column past the line's end means its end, so the result never runs into the next line.
    return start + qBound<qsizetype>(0, cursor.column, s.size());
}

TextBuffer::Cursor TextBuffer::cursor(qint64 position) const
{
    const Location at = locate(position);
    return {at.line, at.column};
}

void TextBuffer::append(QStringView piece)
{
    if (piece.isEmpty())
        return;
    // The '\r' that ended the previous piece has already made a break. "a\r" followed by "\nb"
    // therefore gives the lines "a" and "b", with no empty one between.
    if (m_pendingCR && piece.front() == u'\n')
        piece = piece.sliced(1);
    const size_t firstBlock = m_blocks.size() - 1;
    m_pendingCR = splitLines(piece, [this](QStringView segment, bool broken) {
        // Looked up anew for each stretch, since adding a block below can move the others in
        // memory. The last line is always the open one that takes the next stretch.
        Block &block = m_blocks.back();
        QString &last = block.lines.back();
        if (segment.isEmpty()) {
            // nothing to add
        } else if (last.isEmpty()) {
            last = segment.toString(); // at its exact size
        } else {
            // Reserving the exact sum first keeps a line that arrives in several pieces from
            // taking spare room for growth.
            last.reserve(last.size() + segment.size());
            last.append(segment);
        }
        block.chars += segment.size();
        m_chars += segment.size();
        if (!broken)
            return;
        ++m_lineCount;
        if (block.lines.size() < AppendBlockLines) {
            block.lines.append(QString());
            return;
        }
        // The block is full, so the new open line starts the next one.
        Block next;
        next.lines.reserve(AppendBlockLines);
        next.lines.append(QString());
        m_blocks.push_back(std::move(next));
    });
    // The block that was last before this call may have grown and has its entry corrected; blocks
    // added after it have no entry yet and get theirs in order.
    refreshIndex(qsizetype(firstBlock));
    while (m_index.size() < m_blocks.size())
        pushIndex();
}

TextBuffer::Change TextBuffer::insert(qint64 position, QStringView text)
{
    // An edit ends the run of appended pieces: a '\n' appended later is a break of its own.
    m_pendingCR = false;
    position = qBound<qint64>(0, position, size());
    const Location at = locate(position);
    Change change;
    change.firstLine = at.line;
    change.position = position;
    if (text.isEmpty())
        return change;

    // The text's first stretch joins the line at the cursor, its last one
    // goes before the rest of that line, and those between become lines.
    QStringView first;
    QStringView last;
    QList<QString> lines;
    qsizetype stretches = 0;
    qint64 chars = 0;
    splitLines(text, [&](QStringView segment, bool broken) {
        chars += segment.size();
        // Text without a break is a single stretch and goes to first alone, leaving last and lines
        // empty.
        if (stretches++ == 0)
            first = segment;
        else if (broken)
            lines.append(segment.toString());
        else
            last = segment;
    });
    const qsizetype breaks = stretches - 1;
    change.linesRemoved = 1;
    change.linesInserted = breaks + 1;
    // Counted in positions, so "\r\n" adds one. Inserting "x\ny" at position 1 of "ab" gives chars
    // 2, breaks 1 and length 3, and the lines "ax" and "yb".
    change.insertedLength = chars + breaks;

    Block &block = m_blocks[size_t(at.block)];
    QString &line = block.lines[at.index];
    // All new characters are booked on this block, even those of lines not yet in it.
    // insertLines() either puts them here or deals the lines out and counts each block afresh.
    block.chars += chars;
    m_chars += chars;
    if (breaks == 0) {
        line.insert(at.column, first);
        refreshIndex(at.block);
        return change;
    }
    // The rest of the line must be copied before truncate() drops it.
    QString tail;
    tail.reserve(last.size() + line.size() - at.column);
    tail.append(last);
    tail.append(QStringView(line).sliced(at.column));
    lines.append(std::move(tail));
    line.truncate(at.column);
    line.append(first);
    fitCapacity(line);
    m_lineCount += breaks;
    // lines now holds exactly as many entries as there were breaks, the tail being the last.
    // Blocks may be replaced in this call, so block and line must not be used after it.
    insertLines(at.block, at.index + 1, std::move(lines));
    return change;
}

TextBuffer::Change TextBuffer::remove(qint64 position, qint64 length)
{
    m_pendingCR = false;
    position = qBound<qint64>(0, position, size());
    length = qBound<qint64>(0, length, size() - position);
    const Location from = locate(position);
    Change change;
    change.firstLine = from.line;
    change.position = position;
    if (length == 0)
        return change;
    const Location to = locate(position + length);
    // Removing 7 positions from position 1 of "abc", "def", "ghi" ends at column 0 of the third
    // line: three lines are replaced by one, "aghi".
    change.linesRemoved = to.line - from.line + 1;
    change.linesInserted = 1;
    change.removedLength = length;

    Block &block = m_blocks[size_t(from.block)];
    QString &first = block.lines[from.index];
    if (to.line == from.line) {
        first.remove(from.column, qsizetype(length));
        fitCapacity(first);
        block.chars -= length;
        m_chars -= length;
        refreshIndex(from.block);
        return change;
    }
    // The first line keeps its start and takes the last line's end; the
    // lines after it up to the last one go.
    const QString &last = m_blocks[size_t(to.block)].lines[to.index];
    // Both differences are taken before the first line changes. The last line's end is counted
    // here as gained, because eraseLines() subtracts that line in full.
    const qint64 gained = last.size() - to.column;
    const qint64 lost = first.size() - from.column;
    first.truncate(from.column);
    first.append(QStringView(last).sliced(to.column));
    fitCapacity(first);
    block.chars += gained - lost;
    m_chars += gained - lost;
    // If no block was dropped, merged or evened out, the removed range touched at most this block
    // and the next, so correcting two entries is enough.
    if (eraseLines(from.block, from.index + 1, to.line - from.line)) {
        rebuildIndex();
    } else {
        refreshIndex(from.block);
        if (size_t(from.block) + 1 < m_blocks.size())
            refreshIndex(from.block + 1);
    }
    return change;
}

QString TextBuffer::text(qint64 position, qint64 length) const
{
    QString result;
    position = qBound<qint64>(0, position, size());
    result.reserve(qsizetype(qBound<qint64>(0, length, size() - position)));
    forEachPiece(position, length, [&result](QStringView piece) { result.append(piece); });
    return result;
}

qint64 TextBuffer::memoryUsed() const
{
    // An estimate: the capacity of the two vectors, then each block's line array and each line's
    // characters. A line of capacity 10 asks for 16 + 2 * 11 = 38 bytes and counts as 48.
    qint64 bytes = qint64(m_blocks.capacity() * sizeof(Block) + m_index.capacity() * sizeof(Counts));
    for (const Block &block : m_blocks) {
        bytes += heapBytes(16 + block.lines.capacity() * qint64(sizeof(QString)));
        for (const QString &s : block.lines) {
            if (s.capacity() > 0)
                bytes += heapBytes(16 + 2 * (s.capacity() + 1));
        }
    }
    return bytes;
}

TextBuffer::Location TextBuffer::locate(qint64 position) const
{
    position = qBound<qint64>(0, position, size());
    Counts before;
    const qsizetype b = findBlock(&Counts::span, position, before);
    const Block &block = m_blocks[size_t(b)];
    qint64 offset = position - before.span;
    qsizetype index = 0;
    for (;; ++index) {
        Q_ASSERT(index < block.lines.size());
        const qsizetype length = block.lines[index].size();
        // The end of a line still belongs to it. With "ab" and "cd" starting a block, offset 2 is
        // column 2 of the first line and offset 3 is column 0 of the second; the + 1 passes the
        // break.
        if (offset <= length)
            break;
        offset -= length + 1;
    }
    return {b, index, qsizetype(before.lines) + index, qsizetype(offset)};
}

TextBuffer::Location TextBuffer::locateLine(qsizetype line, qint64 *lineStart) const
{
    line = qBound<qsizetype>(0, line, m_lineCount - 1);
    Counts before;
    const qsizetype b = findBlock(&Counts::lines, line, before);
    const qsizetype index = line - qsizetype(before.lines);
    // Summing the lengths walks the block's lines up to this one, so callers that do not need the
    // start pass null.
    if (lineStart) {
        qint64 start = before.span;
        const QList<QString> &lines = m_blocks[size_t(b)].lines;
        for (qsizetype i = 0; i < index; ++i)
            start += lines[i].size() + 1;
        *lineStart = start;
    }
    return {b, index, line, 0};
}

qsizetype TextBuffer::findBlock(qint64 Counts::*field, qint64 target, Counts &before) const
{
    // before receives the totals of the blocks ahead of the one found; callers subtract them to
    // get an offset inside it. The target must lie within the text, which they ensure by clamping.
    const size_t found = m_index.find(field, target, before);
    Q_ASSERT(found < m_index.size());
    return qsizetype(found);
}

void TextBuffer::rebuildIndex()
{
    // Entries go by block number, so blocks inserted or erased in the middle put all later entries
    // out of place.
    m_index.rebuild(m_blocks.size(), [this](size_t i) { return countsOf(m_blocks[i]); });
}

void TextBuffer::addToIndex(qsizetype block, Counts delta)
{
    m_index.add(size_t(block), delta);
}

void TextBuffer::refreshIndex(qsizetype block)
{
    // Adds the difference between the block's present counts and those the index holds. Call it
    // once both lines and chars are up to date; a second call changes nothing.
    Counts delta = countsOf(m_blocks[size_t(block)]);
    delta -= m_index.countsOf(size_t(block));
    addToIndex(block, delta);
}

void TextBuffer::pushIndex()
{
    // The index's size is the number of the first block without an entry, so repeated calls enter
    // new blocks in order.
    m_index.push(countsOf(m_blocks[m_index.size()]));
}

void TextBuffer::insertLines(qsizetype block, qsizetype at, QList<QString> &&lines)
{
    QList<QString> &target = m_blocks[size_t(block)].lines;
    if (target.size() + lines.size() <= MaxBlockLines) {
        // Opens the whole gap at once, so the lines after it shift a single time.
        target.insert(at, lines.size(), QString());
        std::move(lines.begin(), lines.end(), target.begin() + at);
        refreshIndex(block);
        return;
    }
    // Too many for one block: the block's lines and the new ones are dealt
    // out evenly over as many blocks as append() would fill.
    QList<QString> all;
    all.reserve(target.size() + lines.size());
    std::move(target.begin(), target.begin() + at, std::back_inserter(all));
    std::move(lines.begin(), lines.end(), std::back_inserter(all));
    std::move(target.begin() + at, target.end(), std::back_inserter(all));
    // Rounded up, so the even shares never exceed AppendBlockLines.
    const qsizetype count = (all.size() + AppendBlockLines - 1) / AppendBlockLines;
    std::vector<Block> blocks(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        Block &b = blocks[size_t(i)];
        // Both bounds come from the same formula, so the shares meet without gaps: 10 lines over 3
        // blocks give 0-3, 3-6 and 6-10.
        const qsizetype begin = all.size() * i / count;
        const qsizetype end = all.size() * (i + 1) / count;
        b.lines.reserve(end - begin);
        for (qsizetype j = begin; j < end; ++j) {
            b.chars += all[j].size();
            b.lines.append(std::move(all[j]));
        }
    }
    // The first share replaces the old block, whose lines have been moved out, and the others
    // follow it. target refers to that block and is not to be read as the old lines any more.
    m_blocks[size_t(block)] = std::move(blocks.front());
    m_blocks.insert(m_blocks.begin() + block + 1, std::make_move_iterator(blocks.begin() + 1),
                    std::make_move_iterator(blocks.end()));
    rebuildIndex();
}

bool TextBuffer::eraseLines(qsizetype block, qsizetype index, qsizetype count)
{
    const qsizetype firstBlock = block;
    qsizetype wholeFrom = -1;
    qsizetype wholeCount = 0;
    m_lineCount -= count;
    while (count > 0) {
        Block &b = m_blocks[size_t(block)];
        // When the range starts just past the block's last line, n is 0 and the loop simply goes
        // on to the next block.
        const qsizetype n = qMin(count, b.lines.size() - index);
        if (n == b.lines.size()) {
            // Whole blocks are only noted here and erased together after the loop, so block
            // numbers stay valid during it. They are neighbours, as only the ends of a range can
            // cut a block.
            if (wholeFrom < 0)
                wholeFrom = block;
            ++wholeCount;
            m_chars -= b.chars;
        } else if (n > 0) {
            // The lengths must be summed before the lines go, to correct both the block's count
            // and the total.
            qint64 chars = 0;
            for (qsizetype i = index; i < index + n; ++i)
                chars += b.lines[i].size();
            b.lines.remove(index, n);
            b.chars -= chars;
            m_chars -= chars;
        }
        count -= n;
        ++block;
        index = 0;
    }
    if (wholeCount > 0)
        m_blocks.erase(m_blocks.begin() + wholeFrom, m_blocks.begin() + wholeFrom + wholeCount);
    // The blocks cut short are now side by side.
    const bool merged = mergeIfSmall(firstBlock + 1);
    // The later block is treated first, so that a merge there leaves firstBlock's number valid.
    // This call stands first in the condition so that it runs whatever the other results; true
    // tells the caller to rebuild the index.
    return mergeIfSmall(firstBlock) || merged || wholeCount > 0;
}

bool TextBuffer::mergeIfSmall(qsizetype block)
{
    if (m_blocks.size() < 2 || size_t(block) >= m_blocks.size()
        || m_blocks[size_t(block)].lines.size() >= MinBlockLines)
        return false;
    // Pairs the block with the next one or, if it is the last, with the one before. The block
    // before may thus change too, which refreshing only this block's entry would miss.
    const size_t a = size_t(block) + 1 < m_blocks.size() ? size_t(block) : size_t(block) - 1;
    Block &left = m_blocks[a];
    Block &right = m_blocks[a + 1];
    if (left.lines.size() + right.lines.size() <= MaxBlockLines) {
        left.lines.append(std::move(right.lines));
        // Lines only change blocks here, so m_chars and m_lineCount stay as they are.
        left.chars += right.chars;
        m_blocks.erase(m_blocks.begin() + qsizetype(a) + 1);
        return true;
    }
    // Together too many for one block: even them out.
    const qsizetype half = (left.lines.size() + right.lines.size()) / 2;
    // With 10 lines on the left and 501 on the right, half is 255: 245 lines move left and 256
    // remain. If the left block is the larger, its surplus goes the other way.
    if (left.lines.size() < half) {
        const qsizetype moved = half - left.lines.size();
        for (qsizetype i = 0; i < moved; ++i) {
            // Lengths are read before the line is moved away, since a moved-from string no longer
            // tells them.
            left.chars += right.lines[i].size();
            right.chars -= right.lines[i].size();
            left.lines.append(std::move(right.lines[i]));
        }
        right.lines.remove(0, moved);
    } else {
        const qsizetype moved = left.lines.size() - half;
        // The left block's surplus comes before the right block's lines in the text, so a new list
        // is built in that order and takes the place of the right one.
        QList<QString> front;
        front.reserve(moved + right.lines.size());
        for (qsizetype i = half; i < left.lines.size(); ++i) {
            left.chars -= left.lines[i].size();
            right.chars += left.lines[i].size();
            front.append(std::move(left.lines[i]));
        }
        left.lines.remove(half, moved);
        front.append(std::move(right.lines));
        right.lines = std::move(front);
    }
    return true;
}
