// The document's text as a list of lines, for the editing engine: no widgets,
// no QTextDocument, usable and testable without a window.
//
// Line breaks are normalised: the text is the lines joined with '\n', a text
// ending in a break has an empty last line, and an empty buffer has one empty
// line. "\r\n", a lone '\r' and '\n' all become one '\n' on the way in, so a
// line never holds any of them (U+2028 and U+2029 are ordinary characters). Positions and columns count
// UTF-16 code units (a surrogate pair is two); each break counts as one.
//
// Lines are QStrings kept in blocks of at most MaxBlockLines lines. Each block
// caches its character count, and a Fenwick tree over the blocks' line and
// character counts finds the block of a line or a position in O(log blocks);
// inside a block the lines before it are summed (at most MaxBlockLines). An
// edit inside one line changes only that QString, so a one-character insert
// or remove in the middle of a 10 MB line moves that line's tail once and
// copies nothing else. Edits that add or remove lines touch the blocks they
// cover: their lines, old and new, are dealt out anew into blocks of at most
// MaxBlockLines, taking in a neighbour when fewer than MinBlockLines would
// be left.
//
// Memory (64-bit, glibc): 2 bytes per character, plus per line the QString
// itself in its block's list (24 bytes) and, for a line that is not empty,
// its heap block (16 bytes of header, the terminating null and the
// allocator's rounding: about 32 bytes), and the blocks' lists' spare room.
// Lines of 63 characters take about 187 bytes each, 2.9 bytes per character;
// 20,000,000 empty lines about 24 bytes a line (bench/bench_textbuffer).
// Loading with append() builds each line at its exact size, so the peak while
// loading is the buffer so far plus the piece being added.

#pragma once

#include "blockindex.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

class TextBuffer
{
public:
    // Blocks hold at most MaxBlockLines lines; append() fills them to
    // AppendBlockLines so that a few inserted lines do not split them at once.
    static constexpr qsizetype MaxBlockLines = 256;
    static constexpr qsizetype AppendBlockLines = 192;
    static constexpr qsizetype MinBlockLines = 64;

    struct Cursor {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Cursor &a, const Cursor &b) { return a.line == b.line && a.column == b.column; }
        friend bool operator!=(const Cursor &a, const Cursor &b) { return !(a == b); }
    };

    // What an edit did: the lines [firstLine, firstLine + linesRemoved) of
    // the text before it are now [firstLine, firstLine + linesInserted);
    // lines before firstLine are untouched, and those after the range only
    // moved. An edit inside one line replaces that one line (1 and 1). In
    // characters: removedLength characters at position were replaced by
    // insertedLength characters (after normalising the breaks). An edit
    // that changes nothing has both line counts 0.
    struct Change {
        qsizetype firstLine = 0;
        qsizetype linesRemoved = 0;
        qsizetype linesInserted = 0;
        qint64 position = 0;
        qint64 removedLength = 0;
        qint64 insertedLength = 0;
    };

    TextBuffer();
    // The buffer holding text (as append() then finishAppend()).
    explicit TextBuffer(QStringView text);

    qsizetype lineCount() const { return m_lineCount; }
    const QString &line(qsizetype i) const;
    qsizetype lineLength(qsizetype i) const { return line(i).size(); }
    // Characters, each break between two lines counting as one.
    qint64 size() const { return m_chars + m_lineCount - 1; }
    bool isEmpty() const { return size() == 0; }

    // Positions clamp to [0, size()]; a cursor's line and column clamp to
    // the lines there are and to that line's length.
    qint64 position(Cursor cursor) const;
    Cursor cursor(qint64 position) const;

    // Loading in pieces: each piece continues the text at its end. A piece
    // may end anywhere, even between the '\r' and '\n' of one break: a '\r'
    // at the end of a piece ends the line at once, and a '\n' that starts the
    // next piece is then taken as part of that break. Empty pieces change
    // nothing. finishAppend() ends the load (a '\n' appended afterwards is a
    // break of its own); any other edit or clear() ends it too.
    void append(QStringView piece);
    void finishAppend() { m_pendingCR = false; }

    // Edits give the strong guarantee: when memory runs out they throw
    // std::bad_alloc and the buffer is as it was.
    Change insert(qint64 position, QStringView text);
    Change remove(qint64 position, qint64 length);
    // length characters at position become text, as one change.
    Change replace(qint64 position, qint64 length, QStringView text);
    // text as the buffer holds it once inserted: each break one '\n'.
    static QString normalized(QStringView text);
    void clear();

    // length characters from position (both clamped), breaks as '\n'.
    QString text(qint64 position, qint64 length) const;
    QString toString() const { return text(0, size()); }

    // Calls f(QStringView) for the text from position, length characters
    // long (both clamped), in order: the parts of lines, and each break
    // between them as a view of "\n". Nothing is built or copied.
    template<class F> void forEachPiece(qint64 position, qint64 length, F &&f) const;
    // Calls f(QStringView) for every line in order, without the breaks.
    template<class F> void forEachLine(F &&f) const;

    // An estimate of the heap the buffer holds, in bytes: the characters at
    // their capacity, the strings' headers and the allocator's rounding,
    // the blocks and the index. Walks every line.
    qint64 memoryUsed() const;
    qsizetype blockCount() const { return qsizetype(m_blocks.size()); }

private:
    struct Block {
        QList<QString> lines; // never empty
        qint64 chars = 0; // the lines' lengths, without breaks
    };
    // Per block, or summed over blocks: lines, and span = characters plus
    // one break per line (a line and the break after it).
    struct Counts {
        qint64 lines = 0;
        qint64 span = 0;
        Counts &operator+=(const Counts &o)
        {
            lines += o.lines;
            span += o.span;
            return *this;
        }
        Counts &operator-=(const Counts &o)
        {
            lines -= o.lines;
            span -= o.span;
            return *this;
        }
    };
    struct Location {
        qsizetype block = 0;
        qsizetype index = 0; // of the line in its block
        qsizetype line = 0;
        qsizetype column = 0;
    };

    static Counts countsOf(const Block &block) { return {block.lines.size(), block.chars + block.lines.size()}; }
    Location locate(qint64 position) const;
    Location locateLine(qsizetype line, qint64 *lineStart) const;
    // The last block whose preceding blocks sum to at most target in field;
    // before gets those sums.
    qsizetype findBlock(qint64 Counts::*field, qint64 target, Counts &before) const;
    void rebuildIndex();
    void addToIndex(qsizetype block, Counts delta);
    // Brings the index up to date with one block whose lines changed.
    void refreshIndex(qsizetype block);
    // Indexes the block after the last one indexed.
    void pushIndex();
    // The lines from `from` to `to` (inclusive) become `lines`; the blocks
    // they lie in are dealt out anew and the index follows. Builds
    // everything it needs before it changes anything.
    void spliceLines(const Location &from, const Location &to, QList<QString> &&lines);

    std::vector<Block> m_blocks;
    BlockIndex<Counts> m_index; // over m_blocks
    qsizetype m_lineCount = 1;
    qint64 m_chars = 0;
    bool m_pendingCR = false;
};

template<class F> void TextBuffer::forEachPiece(qint64 position, qint64 length, F &&f) const
{
    position = qBound<qint64>(0, position, size());
    qint64 left = qBound<qint64>(0, length, size() - position);
    if (left == 0)
        return;
    const Location at = locate(position);
    qsizetype block = at.block;
    qsizetype index = at.index;
    qsizetype column = at.column;
    for (;;) {
        const QString &s = m_blocks[size_t(block)].lines[index];
        const qint64 n = qMin<qint64>(s.size() - column, left);
        if (n > 0) {
            f(QStringView(s).sliced(column, qsizetype(n)));
            left -= n;
        }
        if (left == 0)
            return;
        f(QStringView(u"\n"));
        if (--left == 0)
            return;
        column = 0;
        if (++index == m_blocks[size_t(block)].lines.size()) {
            ++block;
            index = 0;
        }
    }
}

template<class F> void TextBuffer::forEachLine(F &&f) const
{
    for (const Block &block : m_blocks) {
        for (const QString &s : block.lines)
            f(QStringView(s));
    }
}
