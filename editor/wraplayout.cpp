#include "wraplayout.h"

#include <QChar>

#include <algorithm>

namespace {

bool isBlank(char32_t c)
{
    return c == u' ' || c == u'\t';
}

// Printable ASCII other than a space: one cluster of its own unless a mark
// follows it.
bool isAsciiWordCharacter(char16_t c)
{
    return char16_t(c - 0x21) < 0x5E;
}

char32_t codePointAt(const char16_t *text, qsizetype length, qsizetype i, int *size)
{
    const char16_t c = text[i];
    if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(text[i + 1])) {
        *size = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *size = 1;
    return c;
}

qsizetype clusterEndAt(const char16_t *text, qsizetype length, qsizetype i, const CharWidths &widths)
{
    int size = 0;
    char32_t c = codePointAt(text, length, i, &size);
    i += size;
    while (i < length) {
        const bool afterJoiner = c == 0x200D;
        if (text[i] < 0x300 && !afterJoiner)
            break;
        const char32_t next = codePointAt(text, length, i, &size);
        if (afterJoiner ? isBlank(next) : !widths.joinsPrevious(next))
            break;
        c = next;
        i += size;
    }
    return i;
}

struct Cluster {
    qsizetype end;
    qint64 width;
};

// The cluster at i and its advance when it starts x units into its visual line.
Cluster clusterAt(const char16_t *text, qsizetype length, qsizetype i, qint64 x, const CharWidths &widths)
{
    const char16_t c = text[i];
    if (c < 0x80 && (i + 1 == length || text[i + 1] < 0x300))
        return {i + 1, c == u'\t' ? widths.tabAdvance(x) : widths.advance(c)};
    const qsizetype end = clusterEndAt(text, length, i, widths);
    qint64 width = 0;
    for (int size = 0; i < end; i += size) {
        const char32_t code = codePointAt(text, end, i, &size);
        width += code == u'\t' ? widths.tabAdvance(x + width) : widths.advance(code);
    }
    return {end, width};
}

} // namespace

qsizetype WrapLayout::clusterEnd(QStringView line, qsizetype position, const CharWidths &widths)
{
    return clusterEndAt(line.utf16(), line.size(), position, widths);
}

qsizetype WrapLayout::nextStart(QStringView line, qsizetype start, qint64 width, const CharWidths &widths)
{
    const char16_t *text = line.utf16();
    const qsizetype length = line.size();
    const qint64 monospace = widths.monospaceAdvance();
    qint64 x = 0;
    qsizetype wordStart = -1; // the last place on this visual line after a run of blanks
    bool afterBlank = false;
    qsizetype i = start;
    while (i < length) {
        const char16_t c = text[i];
        const bool blank = isBlank(c);
        if (!blank) {
            if (afterBlank)
                wordStart = i;
            afterBlank = false;
            // In a monospace font, a run of ASCII word characters that fits
            // is passed in one step.
            if (monospace > 0 && isAsciiWordCharacter(c)) {
                const qsizetype fit = qsizetype(std::min<qint64>((width - x) / monospace, length - i));
                const qsizetype limit = i + fit;
                qsizetype j = i;
                // Blocks of 16 first, which the compiler can test at once.
                while (j + 16 <= limit) {
                    bool other = false;
                    for (int k = 0; k < 16; ++k)
                        other |= !isAsciiWordCharacter(text[j + k]);
                    if (other)
                        break;
                    j += 16;
                }
                while (j < limit && isAsciiWordCharacter(text[j]))
                    ++j;
                if (j < length && text[j] >= 0x300)
                    --j; // marks may follow the last one: measured below
                if (j > i) {
                    x += (j - i) * monospace;
                    i = j;
                    continue;
                }
            }
        }
        const Cluster cluster = clusterAt(text, length, i, x, widths);
        if (!blank && x + cluster.width > width && i > start)
            return wordStart >= 0 ? wordStart : i;
        afterBlank = blank;
        x += cluster.width;
        i = cluster.end;
    }
    return length;
}

std::vector<qsizetype> WrapLayout::wrap(QStringView line, qreal width, const CharWidths &widths)
{
    std::vector<qsizetype> starts{0};
    const qint64 units = CharWidths::toUnits(width);
    for (qsizetype start = 0; (start = nextStart(line, start, units, widths)) < line.size();)
        starts.push_back(start);
    return starts;
}

LineLayout::LineLayout(const CharWidths &widths, qreal width) : m_widths(&widths), m_width(CharWidths::toUnits(width))
{
}

void LineLayout::layout(QStringView line)
{
    m_length = line.size();
    m_starts = WrapLayout::wrap(line, CharWidths::toPixels(m_width), *m_widths);
}

void LineLayout::setWidth(QStringView line, qreal width)
{
    m_width = CharWidths::toUnits(width);
    layout(line);
}

LineLayout::Change LineLayout::update(QStringView line, qsizetype position, qsizetype removed, qsizetype inserted)
{
    const qsizetype delta = inserted - removed;
    const qsizetype length = line.size();
    m_length = length;
    // Where a visual line ends depends on its text up to the cluster that did
    // not fit and the code point after that cluster; that cluster is at the
    // latest the first of the second visual line after it. So an edit at
    // `position` can move the end of visual lines from the second before the
    // one holding position - 2 on; the ones before keep theirs.
    const qsizetype first = std::max<qsizetype>(0, visualLineOf(std::max<qsizetype>(0, position - 2)) - 2);
    const qsizetype oldCount = visualLineCount();
    const qsizetype editEnd = position + inserted; // in the new text
    const qsizetype oldEditEnd = position + removed;

    // The new starts after the first line's, until one is an old start moved
    // by the change of length: from there on the text and so the lines are
    // the same.
    std::vector<qsizetype> fresh;
    qsizetype old = first + 1; // the old visual lines [first + 1, old) are replaced
    qsizetype next = m_starts[size_t(first)];
    for (;;) {
        next = WrapLayout::nextStart(line, next, m_width, *m_widths);
        if (next >= length) {
            old = oldCount;
            break;
        }
        if (next >= editEnd) {
            while (old < oldCount && (m_starts[size_t(old)] < oldEditEnd || m_starts[size_t(old)] + delta < next))
                ++old;
            if (old < oldCount && m_starts[size_t(old)] + delta == next)
                break;
        }
        fresh.push_back(next);
    }

    const auto replaced = m_starts.begin() + (first + 1);
    const qsizetype oldReplaced = old - (first + 1);
    const qsizetype common = std::min<qsizetype>(oldReplaced, qsizetype(fresh.size()));
    std::copy(fresh.begin(), fresh.begin() + common, replaced);
    if (oldReplaced > common)
        m_starts.erase(replaced + common, replaced + oldReplaced);
    else
        m_starts.insert(replaced + common, fresh.begin() + common, fresh.end());
    if (delta != 0) {
        for (auto it = m_starts.begin() + (first + 1 + qsizetype(fresh.size())); it != m_starts.end(); ++it)
            *it += delta;
    }
    return {first, oldReplaced + 1, qsizetype(fresh.size()) + 1};
}

qsizetype LineLayout::visualLineOf(qsizetype column) const
{
    return qsizetype(std::upper_bound(m_starts.begin(), m_starts.end(), column) - m_starts.begin()) - 1;
}

qreal LineLayout::x(QStringView line, qsizetype visualLine, qsizetype column) const
{
    const char16_t *text = line.utf16();
    const qsizetype lineEnd = end(visualLine);
    qint64 x = 0;
    for (qsizetype i = start(visualLine); i < lineEnd;) {
        const Cluster cluster = clusterAt(text, line.size(), i, x, *m_widths);
        if (cluster.end > column)
            break;
        x += cluster.width;
        i = cluster.end;
    }
    return CharWidths::toPixels(x);
}

qsizetype LineLayout::column(QStringView line, qsizetype visualLine, qreal x) const
{
    const char16_t *text = line.utf16();
    const qsizetype lineEnd = end(visualLine);
    const qreal target = x * CharWidths::UnitsPerPixel;
    qint64 left = 0;
    qsizetype i = start(visualLine);
    qsizetype last = i; // the start of the last cluster passed
    while (i < lineEnd) {
        const Cluster cluster = clusterAt(text, line.size(), i, left, *m_widths);
        if (target < qreal(left) + qreal(cluster.width) / 2)
            return i;
        left += cluster.width;
        last = i;
        i = cluster.end;
    }
    return visualLine + 1 < visualLineCount() ? last : lineEnd;
}
