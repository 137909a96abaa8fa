#include "wraplayout.h"

#include "clusters.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <unordered_map>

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

bool isAsciiLetterOrDigit(char16_t c)
{
    return char16_t((c | 0x20) - u'a') < 26 || char16_t(c - u'0') < 10;
}

struct Cluster {
    qsizetype end;
    qint64 width;
};

// The cluster at i and its advance when it starts x units into its visual line.
Cluster clusterAt(QStringView line, qsizetype i, qint64 x, const CharWidths &widths, Clusters::Walker &walker)
{
    const char16_t *text = line.utf16();
    const char16_t c = text[i];
    if (c < 0x80 && (i + 1 == line.size() || Clusters::isPlainBoundary(c, text[i + 1])))
        return {i + 1, c == u'\t' ? widths.tabAdvance(x) : widths.advance(c)};
    const qsizetype end = walker.clusterEnd(i);
    return {end, widths.advanceAt(line, i, end, x)};
}

// In a query (after a '?' in the same word) a row may also end after '&'
// before a letter or digit, as between the parameters of a URL: whether it
// may at the '&' at `ampersand`.
bool isParameterBreak(QStringView line, qsizetype word, qsizetype ampersand)
{
    if (line[ampersand] != u'&' || !line[ampersand + 1].isLetterOrNumber())
        return false;
    for (qsizetype k = ampersand - 1; k >= word; --k) {
        if (line[k] == u'?')
            return true;
    }
    return false;
}

constexpr qsizetype EndLookahead = 4;

bool isAsciiLetter(char16_t c)
{
    return char16_t((c | 0x20) - u'a') < 26;
}

// The start of the word that ends at `end` (the visual line's start or the
// end of a run of blanks), and whether a number ends it: a digit with no
// ASCII letter after it (a letter ends the number for Qt's finder).
qsizetype wordStart(QStringView line, qsizetype start, qsizetype end, bool *number)
{
    *number = false;
    bool decided = false;
    while (end > start && !isBlank(line[end - 1].unicode())) {
        --end;
        const char16_t c = line[end].unicode();
        if (!decided && (QChar::isDigit(c) || isAsciiLetter(c))) {
            decided = true;
            *number = QChar::isDigit(c);
        }
    }
    return end;
}

// Whether a number ends the word before the blanks that end at `word`.
bool numberBeforeBlanks(QStringView line, qsizetype start, qsizetype word)
{
    qsizetype run = word;
    while (run > start && isBlank(line[run - 1].unicode()))
        --run;
    bool number = false;
    if (run < word)
        wordStart(line, start, run, &number);
    return number;
}

// Whether a digit is in [from, to).
bool holdsDigit(QStringView line, qsizetype from, qsizetype to)
{
    for (qsizetype k = from; k < to; ++k) {
        if (QChar::isDigit(line[k].unicode()))
            return true;
    }
    return false;
}

// Where the finder starts reading to decide the breaks next to the
// character at `other`, in the word from `word` (the visual line's start or
// the end of a run of blanks): from the last ASCII letter before it in the
// word (no rule looks back past a letter there), else from the word's start;
// but where a digit comes before it in the word or a number ends the word
// before the blanks, from the visual line's start (Qt reads "1 /2" or
// "x1 2" as one number, and what it takes for one depends on the text
// before).
qsizetype contextBefore(QStringView line, qsizetype start, qsizetype word, qsizetype other)
{
    qsizetype from = other - 1;
    while (from > word && !isAsciiLetter(line[from].unicode()))
        --from;
    if (from >= word && isAsciiLetter(line[from].unicode()))
        return from;
    return holdsDigit(line, word, other) || numberBeforeBlanks(line, start, word) ? start : word;
}

// The breaks the finder allows in a window of ASCII that starts with a
// letter, at most 9 long and with no NUL, as bits (bit k: before
// window[k]), or nullopt for another window. They are looked up by the
// window's classes (every letter read as "a", every digit as "0": the finder
// decides by classes, and the letter at the start leaves nothing before it
// to matter), seven bits a character, so the finder reads each shape once;
// the table is per thread, as a layout is used.
std::optional<quint32> shapeBreaks(QStringView window)
{
    constexpr qsizetype MaxShape = 9;
    if (window.size() > MaxShape || !isAsciiLetter(window.front().unicode()))
        return std::nullopt;
    quint64 shape = 0;
    for (QChar ch : window) {
        const char16_t c = ch.unicode();
        if (c == 0 || c >= 0x80)
            return std::nullopt;
        shape = shape << 7 | (isAsciiLetter(c) ? u'a' : QChar::isDigit(c) ? u'0' : c);
    }
    thread_local std::unordered_map<quint64, quint32> shapes;
    const auto found = shapes.find(shape);
    if (found != shapes.end())
        return found->second;
    if (shapes.size() > 4096)
        shapes.clear();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, window.data(), window.size());
    quint32 bits = 0;
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary())
        bits |= quint32(1) << p;
    shapes.emplace(shape, bits);
    return bits;
}

// Where the finder allows a break in (word, candidate], word being the start
// of the visual line or the end of a run of blanks; the last one or -1.
// Only next to each character that is not break-free, from the last one
// back; for each, the finder reads from contextBefore.
qsizetype lastBreakInWord(QStringView line, qsizetype start, qsizetype word, qsizetype candidate)
{
    qsizetype high = candidate; // the places in (word, high] not looked at yet
    while (high > word) {
        qsizetype other = high;
        while (other >= word && WrapLayout::isBreakFree(line[other].unicode()))
            --other;
        if (other < word)
            break;
        const qsizetype last = std::min(high, other + 1);
        if (last == other + 1 && isParameterBreak(line, word, other))
            return last;
        const qsizetype from = contextBefore(line, start, word, other);
        const qsizetype to = std::min(line.size(), last + EndLookahead);
        const QStringView window = line.sliced(from, to - from);
        const std::optional<quint32> shape = shapeBreaks(window);
        std::optional<QTextBoundaryFinder> finder;
        if (!shape)
            finder.emplace(QTextBoundaryFinder::Line, window.data(), window.size());
        const auto breaksAt = [&](qsizetype k) {
            if (shape)
                return ((*shape >> k) & 1) != 0;
            finder->setPosition(k);
            return finder->isAtBoundary();
        };
        for (qsizetype p = last; p >= other && p > word && p > from; --p) {
            // A visual line never starts with a blank: blanks hang.
            if (breaksAt(p - from) && !isBlank(line[p].unicode()) && Clusters::isBoundary(line, p))
                return p;
        }
        high = other - 1;
    }
    return -1;
}

// Whether a row may end at `word`, after the blanks [run, word) of the visual
// line from start.
bool breaksAfterBlanks(QStringView line, qsizetype start, qsizetype run, qsizetype word)
{
    bool digit = false;
    qsizetype from = wordStart(line, start, run, &digit);
    // Between two break-free characters a break after blanks is certain, but
    // where a number comes before (Qt reads "x1 2" as one number).
    if (run > start && !digit && WrapLayout::isBreakFree(line[run - 1].unicode())
        && WrapLayout::isBreakFree(line[word].unicode()) && !QChar::isDigit(line[word].unicode()))
        return true;
    // Else the finder decides, reading the word before the blanks, or after
    // a number all of the visual line.
    if (digit)
        from = start;
    const qsizetype to = std::min(line.size(), word + EndLookahead);
    const QStringView window = line.sliced(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, window.data(), window.size());
    finder.setPosition(word - from);
    return finder.isAtBoundary() && Clusters::isBoundary(line, word);
}

// The last place in (start, i] where the visual line from start may end by
// Unicode's line breaking (QTextBoundaryFinder::Line), or -1. The text in
// [plainFrom, i) is known to hold ASCII letters and digits only. The finder
// reads the text word by word back from i, never from before start, so a
// visual line's end depends only on its own text and EndLookahead units
// after the cluster that did not fit.
qsizetype lastBreak(QStringView line, qsizetype start, qsizetype i, qsizetype plainFrom)
{
    // A row may only end next to a character that is not break-free; those
    // in [plainFrom, i) are ASCII letters and digits.
    qsizetype last = i;
    if (WrapLayout::isBreakFree(line[i].unicode())) {
        last = std::min(i, plainFrom) - 1;
        while (last >= start && WrapLayout::isBreakFree(line[last].unicode()))
            --last;
    }
    qsizetype candidate = last < start ? start : std::min(i, last + 1);
    while (candidate > start) {
        qsizetype word = candidate;
        while (word > start && !isBlank(line[word - 1].unicode()))
            --word;
        if (word < candidate) {
            const qsizetype found = lastBreakInWord(line, start, word, candidate);
            if (found > word)
                return found;
        }
        if (word == start)
            break;
        qsizetype run = word - 1;
        while (run > start && isBlank(line[run - 1].unicode()))
            --run;
        if (breaksAfterBlanks(line, start, run, word))
            return word;
        candidate = run;
    }
    return -1;
}

} // namespace

bool WrapLayout::isBreakFree(char16_t c)
{
    if (c < 0x80) {
        // Letters, digits and "'=<>_#@*^~` as bits of two words.
        constexpr quint64 low = 0x73FF'048C'0000'0000; // " # ' * 0-9 < = >
        constexpr quint64 high = 0x47FF'FFFF'C7FF'FFFF; // @ A-Z ^ _ ` a-z ~
        return ((c < 64 ? low >> c : high >> (c - 64)) & 1) != 0;
    }
    return (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7) || (c >= 0x400 && c < 0x482) || (c >= 0x48A && c < 0x530);
}

qsizetype WrapLayout::nextStart(QStringView line, qsizetype start, qint64 width, const CharWidths &widths)
{
    const char16_t *text = line.utf16();
    const qsizetype length = line.size();
    const qint64 monospace = widths.monospaceAdvance();
    Clusters::Walker walker(line, start);
    qint64 x = 0;
    qsizetype i = start;
    qsizetype plainFrom = start; // [plainFrom, i) holds ASCII letters and digits only
    while (i < length) {
        const char16_t c = text[i];
        const bool blank = isBlank(c);
        // In a monospace font, a run of ASCII word characters that fits is
        // passed in one step.
        if (monospace > 0 && isAsciiWordCharacter(c)) {
            const qsizetype fit = qsizetype(std::min<qint64>((width - x) / monospace, length - i));
            const qsizetype limit = i + fit;
            qsizetype j = i;
            // Blocks of 16 first, which the compiler can test at once.
            while (j + 16 <= limit) {
                bool plain = true; // letters and digits only
                for (int k = 0; k < 16; ++k)
                    plain &= isAsciiLetterOrDigit(text[j + k]);
                if (!plain) {
                    bool other = false;
                    for (int k = 0; k < 16; ++k)
                        other |= !isAsciiWordCharacter(text[j + k]);
                    if (other)
                        break;
                    plainFrom = j + 16;
                }
                j += 16;
            }
            while (j < limit && isAsciiWordCharacter(text[j])) {
                if (!isAsciiLetterOrDigit(text[j]))
                    plainFrom = j + 1;
                ++j;
            }
            if (j < length && text[j] >= 0x300)
                --j; // marks may follow the last one: measured below
            if (j > i) {
                x += (j - i) * monospace;
                i = j;
                plainFrom = std::min(plainFrom, i);
                continue;
            }
        }
        const Cluster cluster = clusterAt(line, i, x, widths, walker);
        if (!blank && x + cluster.width > width && i > start) {
            const qsizetype breakAt = lastBreak(line, start, i, plainFrom);
            return breakAt > start ? breakAt : i;
        }
        if (cluster.end != i + 1 || !isAsciiLetterOrDigit(c))
            plainFrom = cluster.end;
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
    m_rightToLeft = ShapedRow::isRightToLeft(line);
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
    m_rightToLeft = ShapedRow::isRightToLeft(line);
    // Where a visual line ends depends on its text up to the cluster that did
    // not fit, the code unit after that cluster and the EndLookahead units
    // from the cluster's start (lastBreak); that cluster is at the latest the
    // first of the second visual line after it. So an edit at `position` can
    // move the end of visual lines from the second before the one holding
    // position - EndLookahead on; the ones before keep theirs.
    const qsizetype first = std::max<qsizetype>(0, visualLineOf(std::max<qsizetype>(0, position - EndLookahead)) - 2);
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

const ShapedRow *LineLayout::shape(QStringView line, qsizetype visualLine,
                                   const QList<QTextLayout::FormatRange> &formats) const
{
    if (!isShaped(line, visualLine))
        return nullptr;
    const qsizetype from = start(visualLine);
    return &ShapedRow::cached(line.sliced(from, end(visualLine) - from), *m_widths->font(),
                              CharWidths::toPixels(m_widths->tabStop()), m_rightToLeft, CharWidths::toPixels(m_width),
                              formats);
}

bool LineLayout::isShaped(QStringView line, qsizetype visualLine) const
{
    const qsizetype from = start(visualLine);
    const QStringView row = line.sliced(from, end(visualLine) - from);
    return m_widths->font() && row.size() <= ShapedRow::MaxLength && (m_rightToLeft || ShapedRow::needsShaping(row));
}

qreal LineLayout::x(QStringView line, qsizetype visualLine, qsizetype column) const
{
    if (const ShapedRow *shaped = shape(line, visualLine))
        return shaped->x(column - start(visualLine));
    const qsizetype lineEnd = end(visualLine);
    Clusters::Walker walker(line, start(visualLine));
    qint64 x = 0;
    for (qsizetype i = start(visualLine); i < lineEnd;) {
        const Cluster cluster = clusterAt(line, i, x, *m_widths, walker);
        if (cluster.end > column)
            break;
        x += cluster.width;
        i = cluster.end;
    }
    return CharWidths::toPixels(x);
}

qsizetype LineLayout::column(QStringView line, qsizetype visualLine, qreal x) const
{
    const qsizetype lineEnd = end(visualLine);
    if (const ShapedRow *shaped = shape(line, visualLine)) {
        // The caret stop whose x is nearest: in right-to-left text the stops
        // do not run left to right, and Qt's own stops are not always ours.
        const qsizetype from = start(visualLine);
        const qsizetype last = visualLine + 1 < visualLineCount() ? lineEnd - 1 : lineEnd;
        qsizetype best = from;
        qreal distance = qAbs(shaped->x(0) - x);
        for (qsizetype i = from; i < last;) {
            i = Clusters::next(line, i);
            if (i > last)
                break;
            const qreal d = qAbs(shaped->x(i - from) - x);
            if (d < distance) {
                best = i;
                distance = d;
            }
        }
        return best;
    }
    Clusters::Walker walker(line, start(visualLine));
    const qreal target = x * CharWidths::UnitsPerPixel;
    qint64 left = 0;
    qsizetype i = start(visualLine);
    qsizetype last = i; // the start of the last cluster passed
    while (i < lineEnd) {
        const Cluster cluster = clusterAt(line, i, left, *m_widths, walker);
        if (target < qreal(left) + qreal(cluster.width) / 2)
            return i;
        left += cluster.width;
        last = i;
        i = cluster.end;
    }
    return visualLine + 1 < visualLineCount() ? last : lineEnd;
}
