/*
 * Measures text in units of 1/64 pixel and caches the results. Single code points go through
 * measure() into the ASCII table, the pages or the supplementary hash; clusters of several are
 * shaped whole when a font is known, and summed otherwise. advanceAt() chooses between a tab, one
 * code point and a cluster.
 */
#include "charwidths.h"

#include "clusters.h"

#include <QChar>
#include <QFontMetricsF>
#include <QString>

#include <algorithm>

namespace {

constexpr int PageSize = 256;
constexpr char32_t ReplacementCharacter = 0xFFFD;

} // namespace

CharWidths::CharWidths(const QFont &font, qreal tabStopDistance)
    : CharWidths(
        [metrics = QFontMetricsF(font)](char32_t c) { return metrics.horizontalAdvance(QString::fromUcs4(&c, 1)); },
        tabStopDistance)
{
    // Set after the delegated constructor has run; its presence is what makes clusterAdvance()
    // shape clusters as a whole.
    m_font = font;
}

CharWidths::CharWidths(Measure measure, qreal tabStopDistance)
    : m_measure(std::move(measure)), m_pages(0x10000 / PageSize)
{
    // At least 1, since tabAdvance() divides by it.
    m_tabStop = int(std::max<qint64>(1, toUnits(tabStopDistance)));
    for (char32_t c = 0; c < 0x80; ++c)
        m_ascii[c] = this->measure(c);
    // The width must also be above 0: equal zero widths would pass the comparison.
    m_monospace = std::all_of(m_ascii.begin() + 0x20, m_ascii.begin() + 0x7F,
                              [this](int width) { return width == m_ascii[0x20]; })
        && m_ascii[0x20] > 0;
}

CharWidths::~CharWidths() = default;

qint64 CharWidths::clusterAdvance(QStringView cluster) const
{
    if (m_font) {
        // Clusters are short; the cache holds each one once, found by its
        // hash without copying the text (a cluster whose hash another holds
        // takes its place).
        const size_t hash = qHash(cluster);
        const auto found = m_clusters.find(hash);
        if (found != m_clusters.end() && found->second.text == cluster)
            return found->second.width;
        // Cleared whole past the limit, which bounds the memory without tracking use.
        if (m_clusters.size() > 4096)
            m_clusters.clear();
        const QString text = cluster.toString();
        const qint64 width =
            std::max<qint64>(0, qRound64(QFontMetricsF(*m_font).horizontalAdvance(text) * UnitsPerPixel));
        m_clusters[hash] = {text, width};
        return width;
    }
    qint64 width = 0;
    for (int i = 0, size = 0; i < cluster.size(); i += size)
        width += advance(Clusters::codePointAt(cluster, i, &size));
    return width;
}

qint64 CharWidths::advanceAt(QStringView line, qsizetype from, qsizetype to, qint64 x) const
{
    if (line[from] == u'\t')
        return tabAdvance(x);
    int size = 0;
    const char32_t code = Clusters::codePointAt(line.first(to), from, &size);
    if (from + size == to)
        return advance(code);
    return clusterAdvance(line.sliced(from, to - from));
}

int CharWidths::measure(char32_t c) const
{
    if (QChar::isSurrogate(c))
        c = ReplacementCharacter;
    if (c == u'\t')
        c = u' ';
    if (Clusters::isZeroWidth(c))
        return 0;
    return int(std::max<qint64>(0, qRound64(m_measure(c) * UnitsPerPixel)));
}

int CharWidths::bmpEntry(char32_t c) const
{
    std::unique_ptr<int[]> &page = m_pages[c / PageSize];
    if (!page) {
        page.reset(new int[PageSize]);
        std::fill(page.get(), page.get() + PageSize, -1);
    }
    int &cached = page[c % PageSize];
    // Width and flag share one int: 10 pixels are 640 units, stored as 1280, or as 1281 for a
    // character that extends a cluster, and advance() shifts the flag away. Since measure() is
    // never negative, -1 stays free to mark a code point not yet measured.
    if (cached < 0)
        cached = measure(c) * 2 + int(Clusters::extendsCluster(c));
    return cached;
}

int CharWidths::supplementaryEntry(char32_t c) const
{
    const auto found = m_supplementary.constFind(c);
    if (found != m_supplementary.constEnd())
        return *found;
    const int cached = measure(c) * 2 + int(Clusters::extendsCluster(c));
    m_supplementary.insert(c, cached);
    return cached;
}
