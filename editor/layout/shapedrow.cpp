#include "shapedrow.h"

#include "clusters.h"
#include "emoji.h"

#include <QCache>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <tuple>

bool ShapedRow::needsShaping(char16_t c)
{
    if (c < 0x300)
        return false;
    if (c < 0x590)
        return Clusters::extendsCluster(c); // Greek, Cyrillic, Armenian: marks only
    // Punctuation, symbols, CJK and Hangul syllables: one glyph per character.
    if ((c >= 0x2000 && c < 0x2E00) || (c >= 0x3000 && c < 0xA4D0) || (c >= 0xAC00 && c < 0xD7A4)
        || (c >= 0xF900 && c < 0xFB00) || (c >= 0xFF00 && c < 0xFFF0))
        return Clusters::extendsCluster(c);
    // Hebrew, Arabic and Indic letters get here, and so do surrogates: 0xD83D lies past the Hangul
    // range, which ends before 0xD7A4.
    return true;
}

bool ShapedRow::needsShaping(QStringView row)
{
    bool emoji = false;
    for (const QChar c : row) {
        if (needsShaping(c.unicode())) {
            // A unit that can't belong to an emoji sequence settles the answer at once; clusters
            // are walked only when all the units found might be emoji parts.
            if (!Emoji::mayBeSequencePart(c.unicode()))
                return true;
            emoji = true;
        }
    }
    if (!emoji)
        return false;
    // Every cluster that holds a unit needing shaping must be an emoji: a
    // joiner or a selector after a letter, or a character of the
    // supplementary planes that is no emoji, is laid out here.
    Clusters::Walker walker(row);
    for (qsizetype i = 0; i < row.size();) {
        const qsizetype end = walker.clusterEnd(i);
        if (end - i > 1 || needsShaping(row[i].unicode())) {
            const QStringView cluster = row.sliced(i, end - i);
            if (!Emoji::isCluster(cluster)
                && std::any_of(cluster.begin(), cluster.end(), [](QChar c) { return needsShaping(c.unicode()); }))
                return true;
        }
        i = end;
    }
    return false;
}

bool ShapedRow::isRightToLeft(QStringView paragraph)
{
    // A paragraph of digits and symbols long enough to matter is left to
    // right: the search stops after MaxDirectionSearch units.
    const qsizetype size = qMin(paragraph.size(), MaxDirectionSearch);
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = paragraph[i].unicode();
        if (c < 0x80) {
            // Setting bit 0x20 folds case: 'Q' gives 0x71 - 0x61 = 16, a letter, while '@' gives
            // -1, which wraps to 0xFFFF and fails the test.
            if (char16_t((c | 0x20) - u'a') < 26)
                return false;
            continue;
        }
        switch (QChar::direction(Clusters::codePointAt(paragraph, i))) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return false;
}

ShapedRow::ShapedRow(QStringView row, const QFont &font, qreal tabStop, bool rightToLeft, qreal width,
                     const QList<QTextLayout::FormatRange> &formats)
    : m_layout(row.toString(), font), m_font(font), m_tabStop(tabStop), m_width(width)
{
    if (!formats.isEmpty())
        m_layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(tabStop);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // AlignAbsolute names physical sides, which the text direction must not mirror.
    option.setAlignment(rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    m_layout.endLayout();
}

namespace {

// What a laid-out row depends on.
struct RowKey {
    QString text;
    QString font;
    qreal tabStop;
    qreal width;
    bool rightToLeft;
    QList<std::tuple<int, int, QRgb>> colors;

    bool operator==(const RowKey &other) const
    {
        return tabStop == other.tabStop && width == other.width && rightToLeft == other.rightToLeft
            && text == other.text && font == other.font && colors == other.colors;
    }
};

size_t qHash(const RowKey &key, size_t seed = 0)
{
    // Rows that differ only in their colours share a hash; operator== compares the ranges
    // themselves and tells them apart.
    return qHashMulti(seed, key.text, key.font, key.tabStop, key.width, key.rightToLeft, key.colors.size());
}

} // namespace

const ShapedRow &ShapedRow::cached(QStringView row, const QFont &font, qreal tabStop, bool rightToLeft, qreal width,
                                   const QList<QTextLayout::FormatRange> &formats)
{
    static QCache<RowKey, ShapedRow> rows(CachedLength);
    RowKey key{row.toString(), font.key(), tabStop, width, rightToLeft, {}};
    key.colors.reserve(formats.size());
    for (const QTextLayout::FormatRange &range : formats)
        key.colors.append({range.start, range.length, range.format.foreground().color().rgba()});
    if (const ShapedRow *kept = rows.object(key))
        return *kept;
    // The cache owns the row from insert() on and would delete it at once if its cost exceeded the
    // capacity. An empty row costs 1, so that it counts too.
    auto *shaped = new ShapedRow(row, font, tabStop, rightToLeft, width, formats);
    // Never more than the cache holds: a row is at most MaxLength long.
    rows.insert(key, shaped, qMax<qsizetype>(1, row.size()));
    return *shaped;
}

qreal ShapedRow::x(qsizetype column) const
{
    const QTextLine line = m_layout.lineAt(0);
    // cursorToX() may move the cursor it is given to a valid caret stop, so it gets a copy.
    int cursor = int(column);
    return line.cursorToX(&cursor);
}

qreal ShapedRow::ascent() const
{
    return m_layout.lineAt(0).ascent();
}

void ShapedRow::draw(QPainter &painter, qreal left, qreal baseline,
                     const QList<QTextLayout::FormatRange> &selections) const
{
    // QTextLayout draws from the top of the line: with a baseline of 112 and an ascent of 12 the
    // row starts at y 100.
    m_layout.draw(&painter, QPointF(left, baseline - ascent()), selections);
}
