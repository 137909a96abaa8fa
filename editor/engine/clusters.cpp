#include "clusters.h"

#include "emoji.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

constexpr char16_t ZeroWidthNonJoiner = 0x200C;

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// A letter of a script of its own: where it follows a plain boundary, the
// finder starts a new script run there, as it does reading the whole line
// (it decides some clusters by script, and characters common to all scripts
// take the script of the text before them).
bool startsScriptRun(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7)
        || (c >= 0x391 && c < 0x3FF) || (c >= 0x400 && c < 0x482) || (c >= 0x48A && c < 0x530);
}

// A boundary at or before i from which the finder reads the clusters after
// it as it would from the line's start: the nearest plain boundary before a
// letter, at most MaxContext units back and not before floor (a boundary).
// Past that limit, a start that is not inside a surrogate pair and that
// keeps the pairs of a run of regional indicators.
qsizetype contextStart(QStringView line, qsizetype i, qsizetype floor = 0)
{
    const qsizetype limit = std::max<qsizetype>(floor, i - Clusters::MaxContext);
    qsizetype p = i;
    while (
        p > limit
        && !(startsScriptRun(line[p].unicode()) && Clusters::isPlainBoundary(line[p - 1].unicode(), line[p].unicode())))
        --p;
    if (p > limit || p == floor)
        return p;
    if (line[p].isLowSurrogate() && line[p - 1].isHighSurrogate())
        --p;
    qsizetype indicators = 0;
    for (qsizetype q = p; q >= floor + 2 && isRegionalIndicator(Clusters::codePointBefore(line, q)); q -= 2)
        ++indicators;
    return indicators % 2 ? p - 2 : p;
}

// Appends the boundaries in (from, to] of the line read from the boundary
// `from`; `to` itself only where the line ends there, for a window may end
// inside a cluster.
void boundariesAfter(QStringView line, qsizetype from, qsizetype to, std::vector<qsizetype> *out)
{
    if (to < line.size() && line[to - 1].isHighSurrogate() && to - 1 > from)
        --to; // the finder must see the whole code point at a position
    const QStringView window = line.sliced(from, to - from);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
    qsizetype last = from;
    for (qsizetype k = finder.toNextBoundary(); k > 0; k = finder.toNextBoundary()) {
        const qsizetype end = from + k;
        if (end == to && to < line.size())
            break;
        for (qsizetype z = last + 1; z < end; ++z) {
            if (line[z] == ZeroWidthNonJoiner)
                out->push_back(z);
        }
        out->push_back(end);
        last = end;
    }
}

} // namespace

namespace Clusters {

bool isZeroWidth(char32_t c)
{
    if (c < 0x300)
        return false;
    if ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

bool extendsCluster(char32_t c)
{
    if (c >= 0x1F3FB && c <= 0x1F3FF)
        return true; // skin tone modifiers
    return c >= 0x300 && (isZeroWidth(c) || QChar::category(c) == QChar::Mark_SpacingCombining);
}

char32_t codePointAt(QStringView line, qsizetype i, int *size)
{
    const char16_t c = line[i].unicode();
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate();
    if (size)
        *size = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(c, line[i + 1].unicode()) : c;
}

char32_t codePointBefore(QStringView line, qsizetype i, int *size)
{
    const char16_t c = line[i - 1].unicode();
    const bool pair = QChar::isLowSurrogate(c) && i >= 2 && line[i - 2].isHighSurrogate();
    if (size)
        *size = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(line[i - 2].unicode(), c) : c;
}

bool isBoundary(QStringView line, qsizetype i)
{
    if (i <= 0 || i >= line.size())
        return true;
    if (isPlainBoundary(line[i - 1].unicode(), line[i].unicode()) || line[i] == ZeroWidthNonJoiner)
        return true;
    if (line[i].isLowSurrogate() && line[i - 1].isHighSurrogate())
        return false;
    std::vector<qsizetype> ends;
    boundariesAfter(line, contextStart(line, i), std::min(line.size(), i + 2), &ends);
    return std::binary_search(ends.begin(), ends.end(), i);
}

qsizetype boundaryAtOrBefore(QStringView line, qsizetype i)
{
    return isBoundary(line, i) ? i : previous(line, i);
}

qsizetype next(QStringView line, qsizetype i)
{
    return Walker(line).clusterEnd(i);
}

qsizetype previous(QStringView line, qsizetype i)
{
    if (i <= 1)
        return 0;
    if (isPlainBoundary(line[i - 2].unicode(), line[i - 1].unicode()))
        return i - 1;
    const qsizetype from = contextStart(line, i - 1);
    std::vector<qsizetype> ends;
    boundariesAfter(line, from, std::min(line.size(), i + 1), &ends);
    const auto at = std::lower_bound(ends.begin(), ends.end(), i);
    return at == ends.begin() ? from : *(at - 1);
}

qsizetype Walker::slowClusterEnd(qsizetype i)
{
    // Emoji sequences between words are settled without the finder.
    if (const qsizetype end = Emoji::clusterEnd(m_line, i, m_floor); end > i)
        return end;
    if (i >= m_from && i < m_to) {
        const auto found = std::upper_bound(m_ends.begin(), m_ends.end(), i);
        if (found != m_ends.end())
            return *found;
    }
    // A window from the context of i that ends on a boundary of its own,
    // longer while it holds no whole cluster after i.
    m_from = contextStart(m_line, i, m_floor);
    for (qsizetype span = 256;; span *= 2) {
        m_to = std::min(m_line.size(), i + span);
        m_ends.clear();
        boundariesAfter(m_line, m_from, m_to, &m_ends);
        const auto found = std::upper_bound(m_ends.begin(), m_ends.end(), i);
        if (found != m_ends.end())
            return *found;
    }
}

} // namespace Clusters
