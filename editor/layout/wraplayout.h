#pragma once

#include "charwidths.h"
#include "shapedrow.h"

#include <QStringView>

#include <memory>
#include <vector>

// Word wrap of one logical line into visual lines no wider than a width.
//
// The line is read as the clusters of clusters.h (extended grapheme
// clusters). A cluster is never split and its advance is the sum of its code
// points'; a tab's is the way to the next tab stop.
//
// The rule, greedy from the start of each visual line with x = 0:
// - Blanks are spaces and tabs. A cluster that starts with one never breaks
//   the line: it stays at the end of the visual line it follows, even past
//   the right edge.
// - When another cluster would end past the width, the line breaks at the
//   last place on this visual line where Unicode's line breaking allows it
//   (UAX #14 as QTextBoundaryFinder::Line finds it, read from the visual
//   line's start: after blanks, after "/", "-" or "?" in a URL, between CJK
//   characters, never before closing punctuation), and also after "&" before
//   a letter or digit in a query (after a "?" in the same word).
// - With no such place on the visual line, it breaks before the cluster that
//   does not fit.
// - A visual line holds at least one cluster, however narrow the width.
// So where one visual line starts depends only on the text from the start of
// the one before. An empty line has one visual line.
class WrapLayout
{
public:
    // The starts of the visual lines, the first 0. `width` is in pixels.
    static std::vector<qsizetype> wrap(QStringView line, qreal width, const CharWidths &widths);
    // Where the visual line after the one starting at `start` starts, or the
    // line's length when the rest fits. `width` is in CharWidths units.
    static qsizetype nextStart(QStringView line, qsizetype start, qint64 width, const CharWidths &widths);
    // Whether c is a character between two of which Unicode's line breaking
    // never allows a break, whatever comes before them (ASCII letters and
    // digits, the ASCII punctuation that holds to its neighbours, Latin and
    // Cyrillic letters): a visual line only ends next to another character,
    // so only there the finder is asked.
    static bool isBreakFree(char16_t c);
};

// The visual lines of one logical line, kept up to date edit by edit. The
// text stays with its owner: every call that reads it is given it, and it
// must be the text as changed by every edit reported so far.
class LineLayout
{
public:
    // Visual lines replaced by an update: [firstLine, firstLine + oldCount)
    // before, [firstLine, firstLine + newCount) now; those after moved by
    // newCount - oldCount lines and their starts by the edit's change of length.
    struct Change {
        qsizetype firstLine = 0;
        qsizetype oldCount = 0;
        qsizetype newCount = 0;
    };

    // `widths` must outlive the layout.
    LineLayout(const CharWidths &widths, qreal width);

    // Lays the whole line out again.
    void layout(QStringView line);
    // A new width (pixels), then the whole line laid out again.
    void setWidth(QStringView line, qreal width);
    // After `removed` characters at `position` were replaced by `inserted`
    // ones: `line` is the new text. Lays out again from shortly before the
    // edit until the visual lines meet the old ones again.
    Change update(QStringView line, qsizetype position, qsizetype removed, qsizetype inserted);

    qsizetype visualLineCount() const { return qsizetype(m_starts.size()); }
    // The visual line showing `column`: the one it starts, where it ends one
    // line and starts the next; the last one for the line's length.
    qsizetype visualLineOf(qsizetype column) const;
    qsizetype start(qsizetype visualLine) const { return m_starts[size_t(visualLine)]; }
    // The end of a visual line: the next one's start, the length for the last.
    qsizetype end(qsizetype visualLine) const
    {
        return visualLine + 1 < visualLineCount() ? m_starts[size_t(visualLine + 1)] : m_length;
    }
    const std::vector<qsizetype> &starts() const { return m_starts; }

    // The x in pixels of `column` on `visualLine` (from start to end); a
    // column inside a cluster has the x of the cluster's start. On a shaped
    // row, where the caret stands before it (right-to-left text included).
    qreal x(QStringView line, qsizetype visualLine, qsizetype column) const;
    // The cluster boundary on `visualLine` nearest to x (pixels). On a visual
    // line that another follows, the end itself belongs to the next one, so
    // the result stays before the last cluster there.
    qsizetype column(QStringView line, qsizetype visualLine, qreal x) const;

    // Whether the line is a right-to-left paragraph (its rows aligned right).
    bool isRightToLeft() const { return m_rightToLeft; }
    // Whether the visual line is laid out by Qt's text engine: it needs it
    // (see ShapedRow) and the widths are a font's.
    bool isShaped(QStringView line, qsizetype visualLine) const;
    // That layout of the visual line when isShaped, else null; `formats`
    // colour it. Valid until the next call (see ShapedRow::cached).
    const ShapedRow *shape(QStringView line, qsizetype visualLine,
                           const QList<QTextLayout::FormatRange> &formats = {}) const;

private:
    const CharWidths *m_widths;
    qint64 m_width;
    qsizetype m_length = 0;
    bool m_rightToLeft = false;
    std::vector<qsizetype> m_starts{0};
};
