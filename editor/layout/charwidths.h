#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// The advance of each character in one font, in units of 1/64 pixel, so that
// sums along a line are exact and never drift.
//
// Every code point has a width of its own: a surrogate pair is measured as
// the one character it stands for, a lone surrogate as U+FFFD (what is drawn
// for it). Combining marks (non-spacing and enclosing) and the zero-width
// characters (U+200B..U+200D, U+2060, U+FEFF, variation selectors) are 0 wide:
// the layout keeps them with the character before them. Everything else is
// measured by the font on its own, so font fallback gives wide East Asian
// characters their real advance. A tab is not a fixed width: it advances to
// the next multiple of the tab-stop distance, counted from the start of the
// visual line (tabAdvance).
//
// Widths are measured once and cached: ASCII at construction, the rest of the
// Basic Multilingual Plane in pages of 256 filled when first asked for, the
// supplementary planes in a hash. The cache is filled from const calls, so
// one object serves one thread at a time.
class CharWidths
{
public:
    static constexpr int UnitsPerPixel = 64;
    // The advance in pixels of a code point that is neither a tab nor 0 wide.
    using Measure = std::function<qreal(char32_t)>;

    // Widths of `font` (needs a QGuiApplication).
    explicit CharWidths(const QFont &font, qreal tabStopDistance = 80);
    // Widths given by a function: for tests and for anything that is not a
    // QFont. The 0-wide characters stay 0 whatever it says.
    explicit CharWidths(Measure measure, qreal tabStopDistance = 80);
    ~CharWidths();
    CharWidths(const CharWidths &) = delete;
    CharWidths &operator=(const CharWidths &) = delete;

    // The advance of a code point, in units; a tab counts as a space here.
    int advance(char32_t c) const
    {
        if (c < 0x80)
            return m_ascii[c];
        return entry(c) >> 1;
    }
    // From x (units from the visual line's start) to the next tab stop:
    // always more than 0, a whole stop when x is on one.
    qint64 tabAdvance(qint64 x) const { return m_tabStop - x % m_tabStop; }
    int tabStop() const { return m_tabStop; }

    // The advance of a cluster of several code points (no tab): shaped as
    // one when the widths are a font's (an emoji sequence, a flag, a
    // conjunct), else the sum of its code points'.
    qint64 clusterAdvance(QStringView cluster) const;
    // The advance of the cluster [from, to) of a line when it starts x units
    // into its visual line: a tab's way to the next tab stop, a code point's
    // own advance, or several code points shaped as one (clusterAdvance).
    // The layout and the painting both measure clusters so.
    qint64 advanceAt(QStringView line, qsizetype from, qsizetype to, qint64 x) const;
    // The font measured, when made from one (else null).
    const QFont *font() const { return m_font ? &*m_font : nullptr; }

    // Every printable ASCII character (space to '~') has the same advance.
    bool isMonospace() const { return m_monospace; }
    // That advance when monospace, else 0.
    int monospaceAdvance() const { return m_monospace ? m_ascii[u'a'] : 0; }

    static qint64 toUnits(qreal pixels) { return qint64(pixels * UnitsPerPixel); }
    static qreal toPixels(qint64 units) { return qreal(units) / UnitsPerPixel; }

private:
    // The cached advance times 2, plus 1 for a character that extends a cluster.
    int entry(char32_t c) const { return c < 0x10000 ? bmpEntry(c) : supplementaryEntry(c); }
    int bmpEntry(char32_t c) const;
    int supplementaryEntry(char32_t c) const;
    int measure(char32_t c) const;

    Measure m_measure;
    std::optional<QFont> m_font;
    struct MeasuredCluster {
        QString text;
        qint64 width = 0;
    };
    mutable std::unordered_map<size_t, MeasuredCluster> m_clusters; // by the text's hash
    int m_tabStop = 1;
    bool m_monospace = false;
    std::array<int, 0x80> m_ascii{};
    // 256 pages of 256 code points, -1 where not yet measured.
    mutable std::vector<std::unique_ptr<int[]>> m_pages;
    mutable QHash<char32_t, int> m_supplementary;
};
