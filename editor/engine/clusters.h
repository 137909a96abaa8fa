#pragma once

#include <QStringView>

#include <vector>

// Where the caret may stand in a line: on the boundaries of its extended
// grapheme clusters (Unicode's UAX #29, as QTextBoundaryFinder::Grapheme finds
// them), with one change: a zero-width non-joiner is a cluster of its own, so
// that the caret can stand on either side of it and Delete or Backspace take
// it alone (Unicode would keep it with the letter before it).
//
// Text that only holds characters below U+0300, Greek and Cyrillic letters
// is decided from the two code units either side of a position
// (isPlainBoundary), without the finder. Elsewhere the finder reads a short
// window of the line that starts at a boundary known from that test (at most
// MaxContext units back), so no call walks a long line from its start.
namespace Clusters {

// How far back a window may start to find the context of a position.
constexpr qsizetype MaxContext = 256;

// Whether Unicode surely breaks between these two code units: `after` is
// none of the characters that join the one before (those are all from
// U+0300 on) and `before` none that join the one after (from U+0600 on),
// and they are not CR LF.
inline bool isPlainBoundary(char16_t before, char16_t after)
{
    const bool plainAfter = after < 0x300 || (after >= 0x370 && after < 0x483) || (after >= 0x48A && after < 0x530);
    return before < 0x600 && plainAfter && !(before == u'\r' && after == u'\n');
}

// Marks and zero-width characters: no advance of their own.
bool isZeroWidth(char32_t c);
// Kept with the character before them: 0-wide ones, spacing marks, emoji
// skin tone modifiers (what is measured as part of the character before).
bool extendsCluster(char32_t c);

// The code point at i (a lone surrogate stands for itself); size gets its
// length in UTF-16 units.
char32_t codePointAt(QStringView line, qsizetype i, int *size = nullptr);
// The code point that ends at i (i > 0).
char32_t codePointBefore(QStringView line, qsizetype i, int *size = nullptr);

// Whether the caret may stand at i: the start and the end of the line, and
// between two clusters.
bool isBoundary(QStringView line, qsizetype i);
// The start of the cluster holding i: i itself on a boundary.
qsizetype boundaryAtOrBefore(QStringView line, qsizetype i);
// The boundary after the one at i (i < line.size()).
qsizetype next(QStringView line, qsizetype i);
// The boundary before the one at i (i > 0).
qsizetype previous(QStringView line, qsizetype i);

// The clusters of a line read forward, as a layout does: the finder reads
// each part of the line once rather than once for every cluster. With a
// floor (a boundary), the finder never reads the text before it, so what the
// walker finds depends only on the text from there: a visual line's clusters
// on its own text. (They are those of the whole line but where Qt's finder
// gives a mark after punctuation the script of the text before it.)
class Walker
{
public:
    explicit Walker(QStringView line, qsizetype floor = 0) : m_line(line), m_floor(floor) { }
    // The end of the cluster that starts at i, a boundary below the size.
    qsizetype clusterEnd(qsizetype i)
    {
        if (i + 1 >= m_line.size())
            return m_line.size();
        if (isPlainBoundary(m_line[i].unicode(), m_line[i + 1].unicode()))
            return i + 1;
        return slowClusterEnd(i);
    }

private:
    qsizetype slowClusterEnd(qsizetype i);

    QStringView m_line;
    qsizetype m_floor = 0;
    qsizetype m_from = 0; // m_ends holds the boundaries in (m_from, m_to]
    qsizetype m_to = 0;
    std::vector<qsizetype> m_ends;
};

} // namespace Clusters
