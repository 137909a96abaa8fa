/*
 * Loads, edits and reads text held as lines in blocks, with an index that turns a line number or
 * position into a block. Insert and remove both go through replace(), which rewrites a line in
 * place when the edit stays inside it, and otherwise builds the new lines and hands them to
 * spliceLines(). Three things must agree after every change: each block's chars, the totals
 * m_lineCount and m_chars, and m_index. The index is refreshed from the blocks, so a block must be
 * up to date before its index entry is. Pieces loaded by append() share m_pendingCR, which says
 * that a '\n' may still belong to the last break.
 */
#include "textbuffer.h"

#include "linelist.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <utility>

namespace {

// Calls f(segment, broken) for each stretch of text between line breaks, in
// order; broken tells whether a break follows. The last stretch (empty if
// the text ends in a break) comes with broken false. "\r\n" is one break.
// Returns whether the text ends in '\r', whose '\n' may still follow.
template<class F> bool splitLines(QStringView text, F &&f)
{
    const char16_t *const data = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // For "a\r\nb", the '\r' is found at 1, the '\n' at 2 is skipped and start becomes 3, giving
    // "a" with broken true and then "b" with broken false.
    for (qsizetype i = 0; i < n; ++i) {
        i = LineList::nextLineEnd(data, i, n);
        if (i == n)
            break;
        const char16_t c = data[i];
        f(text.sliced(start, i - start), true);
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    f(text.sliced(start), false);
    return n > 0 && data[n - 1] == u'\r';
}

// Gives back the room of a line that has shrunk to well under its capacity
// (a long line cut short, or most of it removed). Typing's own growth stays.
void fitCapacity(QString &s) noexcept
{
    // A line of 100 characters keeps room for up to 1424, and an emptied line for up to 1024.
    if (s.capacity() <= 4 * s.size() + 1024)
        return;
    try {
        // Squeezing may itself need memory. replace() calls this once the line has changed but
        // before its counts have, so an exception escaping here would leave the two disagreeing.
        s.squeeze();
    } catch (const std::bad_alloc &) {
        // The line keeps its room.
    }
}

// What glibc's malloc takes for a request of bytes.
qint64 heapBytes(qint64 bytes)
{
    // Adds 8 bytes of overhead and rounds up to a multiple of 16, with a minimum of 32: a request
    // of 144 takes 160.
    return qMax<qint64>(32, (bytes + 8 + 15) & ~qint64(15));
}

} // namespace

TextBuffer::TextBuffer()
{
    clear();
}

TextBuffer::TextBuffer(QStringView text)
{
    // append() writes to the last line of the last block, so that line has to exist first.
    clear();
    append(text);
    finishAppend();
}

void TextBuffer::clear()
{
    m_blocks.clear();
    m_blocks.emplace_back();
    // An empty buffer still has one block with one empty line, which makes size() 0 + 1 - 1 = 0
    // and gives append() a line to continue.
    m_blocks.back().lines.append(QString());
    m_lineCount = 1;
    m_chars = 0;
    m_pendingCR = false;
    rebuildIndex();
}

const QString &TextBuffer::line(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < m_lineCount);
    // The null pointer skips summing the lengths of earlier lines, which is not needed here. The
    // returned reference points into the block's list, so it must not be kept across an edit.
    const Location at = locateLine(i, nullptr);
    return m_blocks[size_t(at.block)].lines[at.index];
}

qint64 TextBuffer::position(Cursor cursor) const
{
    qint64 start = 0;
    const Location at = locateLine(cursor.line, &start);
    const QString &s = m_blocks[size_t(at.block)].lines[at.index];
    return start + qBound<qsizetype>(0, cursor.column, s.size());
}

TextBuffer::Cursor TextBuffer::cursor(qint64 position) const
{
    // The position of a break belongs to the line it ends, with the column equal to that line's
    // length.
    const Location at = locate(position);
    return {at.line, at.column};
}

void TextBuffer::append(QStringView piece)
{
    if (piece.isEmpty())
        return;
    // A piece that is just "\n" becomes empty here but still goes through splitLines(), which adds
    // nothing and returns false, so the pending '\r' is used up.
    if (m_pendingCR && piece.front() == u'\n')
        piece = piece.sliced(1);
    // This block is already indexed and may gain text or lines, so its entry is corrected below,
    // while blocks added after it get new entries.
    const size_t firstBlock = m_blocks.size() - 1;
    m_pendingCR = splitLines(piece, [this](QStringView segment, bool broken) {
        // Looked up again for each segment, because push_back() below may move the blocks.
        Block &block = m_blocks.back();
        QString &last = block.lines.back();
        if (segment.isEmpty()) {
            // nothing to add
        } else if (last.isEmpty()) {
            last = segment.toString(); // at its exact size
        } else {
            // Asking for the joined length first keeps append() from choosing a larger capacity of
            // its own.
            last.reserve(last.size() + segment.size());
            last.append(segment);
        }
        block.chars += segment.size();
        m_chars += segment.size();
        if (!broken)
            return;
        ++m_lineCount;
        // Loading 200 lines into an empty buffer gives a block of 192 and one of 8. A last block
        // that edits have filled beyond 192 is left alone and a new one started.
        if (block.lines.size() < AppendBlockLines) {
            block.lines.append(QString());
            return;
        }
        Block next;
        next.lines.reserve(AppendBlockLines);
        // The new block starts with the empty line that the next segment will fill, so no block is
        // ever without lines.
        next.lines.append(QString());
        m_blocks.push_back(std::move(next));
    });
    refreshIndex(qsizetype(firstBlock));
    while (m_index.size() < m_blocks.size())
        pushIndex();
}

QString TextBuffer::normalized(QStringView text)
{
    if (!text.contains(u'\r'))
        return text.toString();
    QString result;
    // Breaks never get longer when normalised, so the input's size is enough room.
    result.reserve(text.size());
    splitLines(text, [&result](QStringView segment, bool broken) {
        result.append(segment);
        if (broken)
            result.append(u'\n');
    });
    return result;
}

TextBuffer::Change TextBuffer::insert(qint64 position, QStringView text)
{
    return replace(position, 0, text);
}

TextBuffer::Change TextBuffer::remove(qint64 position, qint64 length)
{
    return replace(position, length, {});
}

// Everything that may run out of memory comes first: the changed line grows
// before anything else changes, and the lines and blocks of an edit that
// adds or removes lines are built aside, then moved into place, which cannot
// fail. A failed edit throws std::bad_alloc and leaves the buffer as it was.
TextBuffer::Change TextBuffer::replace(qint64 position, qint64 length, QStringView text)
{
    m_pendingCR = false;
    position = qBound<qint64>(0, position, size());
    // Limiting length to what is left after position also keeps position + length from overflowing
    // when a caller passes a huge length to mean "to the end".
    length = qBound<qint64>(0, length, size() - position);
    const Location from = locate(position);
    Change change;
    change.firstLine = from.line;
    change.position = position;
    if (length == 0 && text.isEmpty())
        return change;
    const Location to = length == 0 ? from : locate(position + length);

    QList<QStringView> segments;
    qint64 chars = 0;
    // The segments are views into text, and there is at least one even when text is empty, so a
    // plain removal counts as one inserted line.
    splitLines(text, [&](QStringView segment, bool) {
        chars += segment.size();
        segments.append(segment);
    });
    change.linesRemoved = to.line - from.line + 1;
    change.linesInserted = segments.size();
    change.removedLength = length;
    change.insertedLength = chars + segments.size() - 1;
    // Replacing 3 characters at 1 in "ab\ncd" with "X\nY\nZ" spans 2 lines and gives 3 segments:
    // insertedLength is 3 + 2 = 5, removedChars is 3 - 1 = 2, and the result is "aX", "Y", "Zd".
    const qint64 removedChars = length - (to.line - from.line);

    if (change.linesRemoved == 1 && change.linesInserted == 1) {
        // Within one line: Qt's string grows into new room before it lets
        // the old go, so a failure leaves the line as it was.
        Block &block = m_blocks[size_t(from.block)];
        QString &line = block.lines[from.index];
        line.replace(from.column, qsizetype(length), segments.front().data(), segments.front().size());
        fitCapacity(line);
        block.chars += chars - removedChars;
        m_chars += chars - removedChars;
        refreshIndex(from.block);
        return change;
    }

    const QString &firstLine = m_blocks[size_t(from.block)].lines[from.index];
    // Head and tail are views into lines still in the buffer, so the new lines must copy them
    // before spliceLines() replaces those blocks.
    const QStringView tail = QStringView(m_blocks[size_t(to.block)].lines[to.index]).sliced(to.column);
    QList<QString> lines;
    lines.reserve(segments.size());
    for (qsizetype i = 0; i < segments.size(); ++i) {
        // The first new line keeps what stood before the edit and the last what stood after it.
        // With a single segment both go into the same line, which is how removing a break joins
        // two lines.
        const QStringView head = i == 0 ? QStringView(firstLine).first(from.column) : QStringView();
        const QStringView end = i + 1 == segments.size() ? tail : QStringView();
        QString line;
        line.reserve(head.size() + segments[i].size() + end.size());
        line.append(head).append(segments[i]).append(end);
        lines.append(std::move(line));
    }
    // The totals change only after this returns, since it can still throw.
    spliceLines(from, to, std::move(lines));
    m_lineCount += change.linesInserted - change.linesRemoved;
    m_chars += chars - removedChars;
    return change;
}

void TextBuffer::spliceLines(const Location &from, const Location &to, QList<QString> &&lines)
{
    // The blocks the edit touches, with a neighbour when they would be left
    // too small, are dealt out anew: their lines before and after the edit
    // (shared copies of the strings) and the new ones.
    qsizetype first = from.block;
    qsizetype last = to.block;
    // Counts the lines that survive in blocks first to last. It is called again after the range
    // has widened, so it reads first and last afresh.
    const auto kept = [&] {
        qsizetype n = from.index + (m_blocks[size_t(to.block)].lines.size() - to.index - 1);
        for (qsizetype b = first; b < from.block; ++b)
            n += m_blocks[size_t(b)].lines.size();
        for (qsizetype b = to.block + 1; b <= last; ++b)
            n += m_blocks[size_t(b)].lines.size();
        return n;
    };
    // The following block is preferred and the preceding one is used only at the end of the
    // buffer; a lone block may stay small.
    if (kept() + lines.size() < MinBlockLines) {
        if (size_t(last) + 1 < m_blocks.size())
            ++last;
        else if (first > 0)
            --first;
    }
    QList<QString> all;
    all.reserve(kept() + lines.size());
    for (qsizetype b = first; b < from.block; ++b)
        all.append(m_blocks[size_t(b)].lines);
    all.append(m_blocks[size_t(from.block)].lines.first(from.index));
    std::move(lines.begin(), lines.end(), std::back_inserter(all));
    const QList<QString> &toLines = m_blocks[size_t(to.block)].lines;
    all.append(toLines.sliced(to.index + 1));
    for (qsizetype b = to.block + 1; b <= last; ++b)
        all.append(m_blocks[size_t(b)].lines);

    // Up to 256 lines stay in one block; beyond that the lines are spread evenly over blocks of at
    // most 192. For 257 lines count is 2, and the bounds 0, 128 and 257 give blocks of 128 and
    // 129.
    const qsizetype count = all.size() <= MaxBlockLines ? 1 : (all.size() + AppendBlockLines - 1) / AppendBlockLines;
    std::vector<Block> blocks(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        Block &b = blocks[size_t(i)];
        const qsizetype begin = all.size() * i / count;
        const qsizetype end = all.size() * (i + 1) / count;
        b.lines = all.sliced(begin, end - begin);
        for (const QString &s : std::as_const(b.lines))
            b.chars += s.size();
    }
    all.clear();
    const qsizetype replaced = last - first + 1;
    const size_t total = m_blocks.size() - size_t(replaced) + size_t(count);
    // At least doubling the capacity keeps a run of edits that each add a block from moving all
    // the blocks every time.
    if (m_blocks.capacity() < total)
        m_blocks.reserve(std::max(total, 2 * m_blocks.capacity()));
    m_index.reserve(total);

    // From here on nothing allocates.
    const qsizetype common = qMin(replaced, count);
    // Overwrites as many old blocks as there are new ones to match; any surplus is then inserted
    // after them, or leftover old blocks are erased.
    std::move(blocks.begin(), blocks.begin() + common, m_blocks.begin() + first);
    if (count > replaced) {
        m_blocks.insert(m_blocks.begin() + first + common, std::make_move_iterator(blocks.begin() + common),
                        std::make_move_iterator(blocks.end()));
    } else if (count < replaced) {
        m_blocks.erase(m_blocks.begin() + first + count, m_blocks.begin() + first + replaced);
    }
    // With the same number of blocks the others keep their places, so only the changed entries
    // need correcting. Otherwise later blocks shift and every entry after them is out of step.
    if (count == replaced) {
        for (qsizetype b = first; b < first + count; ++b)
            refreshIndex(b);
    } else {
        rebuildIndex();
    }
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
    qint64 bytes = qint64(m_blocks.capacity() * sizeof(Block) + m_index.capacity() * sizeof(Counts));
    for (const Block &block : m_blocks) {
        bytes += heapBytes(16 + block.lines.capacity() * qint64(sizeof(QString)));
        for (const QString &s : block.lines) {
            // Tests capacity rather than size, because a line emptied by an edit can still hold
            // its room.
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
    // The spans of all blocks add up to size() + 1, so even the position at the very end falls
    // inside the last block.
    const qsizetype b = findBlock(&Counts::span, position, before);
    const Block &block = m_blocks[size_t(b)];
    qint64 offset = position - before.span;
    qsizetype index = 0;
    for (;; ++index) {
        Q_ASSERT(index < block.lines.size());
        const qsizetype length = block.lines[index].size();
        // With lines "ab" and "cd", position 2 stays on the first line at column 2, while position
        // 3 leaves offset 3 - 3 = 0 on the second.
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
    const size_t found = m_index.find(field, target, before);
    Q_ASSERT(found < m_index.size());
    return qsizetype(found);
}

void TextBuffer::rebuildIndex()
{
    m_index.rebuild(m_blocks.size(), [this](size_t i) { return countsOf(m_blocks[i]); });
}

void TextBuffer::addToIndex(qsizetype block, Counts delta)
{
    m_index.add(size_t(block), delta);
}

void TextBuffer::refreshIndex(qsizetype block)
{
    // The index still holds the block's old counts, so the difference is what the edit changed:
    // typing one character gives 0 lines and a span of 1.
    Counts delta = countsOf(m_blocks[size_t(block)]);
    delta -= m_index.countsOf(size_t(block));
    addToIndex(block, delta);
}

void TextBuffer::pushIndex()
{
    // The index's size is the number of the first block without an entry, so this needs m_blocks
    // to be longer than the index.
    m_index.push(countsOf(m_blocks[m_index.size()]));
}
