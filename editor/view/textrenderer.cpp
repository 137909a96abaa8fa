#include "textrenderer.h"

#include "clusters.h"
#include "emoji.h"
#include "shapedrow.h"

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QTextCharFormat>

#include <algorithm>
#include <cmath>

namespace {

// Beyond what a long line shows, the part coloured reaches this many
// characters further each way, so that scrolling a little colours nothing.
constexpr qsizetype ColorSlack = 8192;

// Whether a character may look different from its glyph on its own: joined
// to its neighbours (Arabic, Indic and other scripts from Hebrew on, but the
// punctuation and symbols of U+2000..U+2DFF), a mark, or half of a pair.
bool needsShaping(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x0590 && !(u >= 0x2000 && u < 0x2e00))
        return true;
    return c.isSurrogate() || Clusters::extendsCluster(u);
}

} // namespace

TextRenderer::TextRenderer(const TextBuffer &buffer) : m_buffer(buffer)
{
}

TextRenderer::~TextRenderer() = default;

void TextRenderer::setFont(const QFont &font, const CharWidths *widths, qreal rowHeight, qreal ascent)
{
    m_font = font;
    m_widths = widths;
    m_rowHeight = rowHeight;
    m_ascent = ascent;
    m_rawFont = QRawFont::fromFont(font);
    m_glyphs.clear();
    m_clusterImages = std::make_unique<ClusterImages>(font);
}

void TextRenderer::setLineColoring(LineColoring coloring, qsizetype context)
{
    m_coloring = std::move(coloring);
    m_colorContext = context;
    m_colors.clear();
}

void TextRenderer::keepColors(qsizetype first, qsizetype last)
{
    for (auto it = m_colors.begin(); it != m_colors.end();) {
        if (it->first < first || it->first > last)
            it = m_colors.erase(it);
        else
            ++it;
    }
}

const std::vector<ColorRun> &TextRenderer::colorsOf(qsizetype line, qsizetype from, qsizetype to)
{
    const QString &text = m_buffer.line(line);
    const qsizetype length = text.size();
    const bool partial = m_colorContext >= 0 && length >= PartlyColoredLength;
    auto found = m_colors.find(line);
    if (found != m_colors.end()) {
        const LineColors &colors = found->second;
        if (!partial
            || ((colors.from == 0 || colors.from + m_colorContext <= from)
                && (colors.to == length || colors.to - m_colorContext >= to)))
            return colors.runs;
    }
    LineColors &colors = m_colors[line];
    colors.from = partial ? qMax<qsizetype>(0, from - m_colorContext - ColorSlack) : 0;
    colors.to = partial ? qMin(length, to + m_colorContext + ColorSlack) : length;
    colors.runs.clear();
    if (m_coloring)
        m_coloring(QStringView(text).sliced(colors.from, colors.to - colors.from), &colors.runs);
    for (ColorRun &run : colors.runs)
        run.start += colors.from;
    return colors.runs;
}

const std::vector<ColorRun> *TextRenderer::paintedColors(qsizetype line) const
{
    const auto found = m_colors.find(line);
    return found != m_colors.end() ? &found->second.runs : nullptr;
}

TextRenderer::ColorStretch TextRenderer::colorAt(qint64 position)
{
    position = qBound<qint64>(0, position, m_buffer.size());
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const qint64 lineStart = position - at.column;
    const qsizetype length = m_buffer.lineLength(at.line);
    const std::vector<ColorRun> &runs = colorsOf(at.line, at.column, qMin(length, at.column + 1));
    qsizetype start = 0;
    for (const ColorRun &run : runs) {
        if (at.column < run.start)
            return {lineStart + start, lineStart + run.start, QColor()};
        if (at.column < run.start + run.length)
            return {lineStart + run.start, lineStart + run.start + run.length, run.color};
        start = run.start + run.length;
    }
    return {lineStart + start, lineStart + length, QColor()};
}

void TextRenderer::moveColors(qsizetype firstLine, qsizetype removedEnd, qsizetype shift)
{
    // The colours of the lines replaced go; those of the lines after move.
    if (shift == 0) {
        for (qsizetype line = firstLine; line < removedEnd; ++line)
            m_colors.erase(line);
        return;
    }
    std::unordered_map<qsizetype, LineColors> kept;
    for (auto &[line, colors] : m_colors) {
        if (line < firstLine)
            kept.emplace(line, std::move(colors));
        else if (line >= removedEnd)
            kept.emplace(line + shift, std::move(colors));
    }
    m_colors.swap(kept);
}

// The row of the caret while an input method composes: the text being
// composed stands at the caret, in the formats the input method gave it (an
// underline when it gave none), and pushes the rest of the row aside. The
// caret goes where the input method puts it inside the composed text.
QRect TextRenderer::paintPreeditRow(QPainter &painter, const Frame &frame, qint64 row, qreal y, const Preedit &preedit,
                                    QRect caret)
{
    QTextLayout layout(preedit.text, m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal x = caret.left();
    // The rest of the row moves by the composed text's width as the view
    // measures text, so that it stands where it will once committed.
    qint64 units = 0;
    for (const char32_t c : preedit.text.toUcs4())
        units += m_widths->advance(c);
    const qreal width = CharWidths::toPixels(units);
    const QRectF rowArea(0, y, frame.width, m_rowHeight);

    painter.save();
    painter.setClipRect(QRectF(0, y, x, m_rowHeight));
    paintRow(painter, frame, row, y);
    painter.restore();
    painter.save();
    painter.setClipRect(QRectF(x + width, y, rowArea.width(), m_rowHeight));
    painter.translate(width, 0);
    paintRow(painter, frame, row, y);
    painter.restore();

    QList<QTextLayout::FormatRange> formats = preedit.formats;
    if (formats.isEmpty()) {
        QTextCharFormat underlined;
        underlined.setFontUnderline(true);
        formats.append({0, int(preedit.text.size()), underlined});
    }
    painter.save();
    painter.setPen(frame.palette.color(QPalette::Text));
    layout.draw(&painter, QPointF(x, y + m_ascent - line.ascent()), formats);
    painter.restore();
    if (preedit.cursor >= 0)
        caret.moveLeft(int(x + line.cursorToX(qMin<int>(preedit.cursor, int(preedit.text.size())))));
    return caret;
}

void TextRenderer::paintRow(QPainter &painter, const Frame &frame, qint64 row, qreal y)
{
    const qsizetype line = m_layout->lineOfRow(row);
    const QString &text = m_buffer.line(line);
    const qint64 lineStart = m_buffer.position({line, 0});
    const qsizetype start = qsizetype(m_layout->rowStart(row) - lineStart);
    const qsizetype end = qsizetype(m_layout->rowEnd(row) - lineStart);
    const std::vector<ColorRun> &runs = colorsOf(line, start, end);

    // The selection in this line's columns; only painted with the focus.
    // Without it, the marked range in the active colours.
    qint64 selFrom = 0;
    qint64 selTo = 0;
    const bool selection = frame.focused && frame.selectionStart != frame.selectionEnd;
    const bool marked = !selection && frame.markFrom >= 0;
    if (selection || marked) {
        selFrom = qBound<qint64>(0, (selection ? frame.selectionStart : frame.markFrom) - lineStart, text.size() + 1);
        selTo = qBound<qint64>(0, (selection ? frame.selectionEnd : frame.markTo) - lineStart, text.size() + 1);
    }
    const QPalette &pal = frame.palette;
    const QPalette::ColorGroup group = marked ? QPalette::Active : pal.currentColorGroup();
    const QBrush highlight = pal.brush(group, QPalette::Highlight);
    auto run = std::lower_bound(runs.begin(), runs.end(), start,
                                [](const ColorRun &r, qsizetype column) { return r.start + r.length <= column; });
    if (m_layout->isShaped(row)) {
        paintShapedRow(painter, pal, row, y, {run, runs.end()}, {selFrom, selTo}, group);
        return;
    }

    // The runs of one colour and selection state, each drawn at the x of its
    // first column; tabs are not drawn, they only advance. Clusters are
    // measured as the layout measures them; emoji are drawn from their
    // pictures at their x, the characters between them as glyphs.
    const auto *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype length = text.size();
    const qreal baseline = y + m_ascent;
    Clusters::Walker walker(text, start);
    qint64 x = 0;
    qsizetype i = start;
    while (i < end) {
        const bool selected = i >= selFrom && i < selTo;
        while (run != runs.end() && run->start + run->length <= i)
            ++run;
        const bool colored = run != runs.end() && run->start <= i;
        qsizetype stop = end;
        if (colored)
            stop = qMin(stop, run->start + run->length);
        else if (run != runs.end())
            stop = qMin(stop, run->start);
        if (selected)
            stop = qMin<qsizetype>(stop, selTo);
        else if (selFrom > i)
            stop = qMin<qsizetype>(stop, selFrom);

        const qint64 segmentX = x;
        const qsizetype segmentStart = i;
        bool tab = false;
        m_segmentEmoji.clear();
        while (i < stop || i == segmentStart) {
            const char16_t c = chars[i];
            if (c == u'\t') {
                if (i > segmentStart)
                    break;
                tab = true;
                x += m_widths->tabAdvance(x);
                ++i;
                break;
            }
            if (c < 0x80 && (i + 1 == length || Clusters::isPlainBoundary(c, chars[i + 1]))) {
                x += m_widths->advance(c);
                ++i;
                continue;
            }
            const qsizetype clusterEnd = walker.clusterEnd(i);
            const qint64 width = m_widths->advanceAt(text, i, clusterEnd, x);
            if (clusterEnd - i > 1 && Emoji::isCluster(QStringView(chars + i, clusterEnd - i)))
                m_segmentEmoji.push_back({i, clusterEnd, x, width});
            x += width;
            i = clusterEnd;
        }
        const qreal left = LeftMargin + CharWidths::toPixels(segmentX);
        if (selected)
            painter.fillRect(QRectF(left, y, CharWidths::toPixels(x - segmentX), m_rowHeight), highlight);
        if (!tab) {
            const QColor color = selected ? pal.color(group, QPalette::HighlightedText)
                : colored                 ? run->color
                                          : pal.color(QPalette::Text);
            qsizetype from = segmentStart;
            qint64 fromX = segmentX;
            for (const EmojiAt &emoji : m_segmentEmoji) {
                if (emoji.from > from)
                    drawText(painter, QStringView(chars + from, emoji.from - from),
                             LeftMargin + CharWidths::toPixels(fromX), baseline, color);
                drawEmoji(painter, QStringView(chars + emoji.from, emoji.to - emoji.from),
                          LeftMargin + CharWidths::toPixels(emoji.x), baseline, color);
                from = emoji.to;
                fromX = emoji.x + emoji.width;
            }
            if (i > from)
                drawText(painter, QStringView(chars + from, i - from), LeftMargin + CharWidths::toPixels(fromX),
                         baseline, color);
        }
    }
    flushGlyphs(painter);
    // A selected break shows as a space's width after the line's last row.
    if (end == length && length >= selFrom && length < selTo) {
        const qreal left = LeftMargin + CharWidths::toPixels(x);
        painter.fillRect(QRectF(left, y, CharWidths::toPixels(m_widths->advance(u' ')), m_rowHeight), highlight);
    }
}

// A row that Qt's text engine lays out (see ShapedRow): colours and the
// selection go to it as formats, so glyphs joined or reordered keep them.
void TextRenderer::paintShapedRow(QPainter &painter, const QPalette &pal, qint64 row, qreal y, ColorSpan runs,
                                  std::pair<qint64, qint64> selection, QPalette::ColorGroup group)
{
    const qsizetype line = m_layout->lineOfRow(row);
    const qint64 lineStart = m_buffer.position({line, 0});
    const qsizetype start = qsizetype(m_layout->rowStart(row) - lineStart);
    const qsizetype end = qsizetype(m_layout->rowEnd(row) - lineStart);
    QList<QTextLayout::FormatRange> colors;
    for (const ColorRun &run : runs) {
        const qsizetype from = qMax(run.start, start);
        const qsizetype to = qMin(run.start + run.length, end);
        if (from >= end)
            break;
        if (from < to) {
            QTextCharFormat format;
            format.setForeground(run.color);
            colors.append({int(from - start), int(to - from), format});
        }
    }
    const ShapedRow *shaped = m_layout->shapedRow(row, colors);
    QList<QTextLayout::FormatRange> selections;
    const qint64 from = qMax<qint64>(selection.first, start);
    const qint64 to = qMin<qint64>(selection.second, end);
    if (from < to) {
        QTextCharFormat format;
        format.setBackground(pal.brush(group, QPalette::Highlight));
        format.setForeground(pal.brush(group, QPalette::HighlightedText));
        selections.append({int(from - start), int(to - from), format});
    }
    painter.setPen(pal.color(QPalette::Text));
    shaped->draw(painter, LeftMargin, y + m_ascent, selections);
    // A selected break shows as a space's width after the line's end.
    const qsizetype length = m_buffer.lineLength(line);
    if (end == length && length >= selection.first && length < selection.second) {
        const qreal space = CharWidths::toPixels(m_widths->advance(u' '));
        const qreal x = LeftMargin + shaped->x(end - start);
        painter.fillRect(QRectF(shaped->isRightToLeft() ? x - space : x, y, space, m_rowHeight),
                         pal.brush(group, QPalette::Highlight));
    }
}

void TextRenderer::paintUnderlines(QPainter &painter, qint64 row, qreal y)
{
    if (!m_underlines)
        return;
    const qsizetype line = m_layout->lineOfRow(row);
    m_rowUnderlines.clear();
    m_underlines(line, &m_rowUnderlines);
    if (m_rowUnderlines.empty())
        return;
    const qint64 lineStart = m_buffer.position({line, 0});
    const qint64 rowStart = m_layout->rowStart(row);
    const qint64 rowEnd = m_layout->rowEnd(row);
    // A wave of 4 pixels a period between the baseline and the row's bottom.
    const qreal amplitude = 1.5;
    const qreal middle = qMin(y + m_ascent + 2, y + m_rowHeight - amplitude - 0.5);
    const qreal period = 4;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(Qt::red), 1));
    painter.setBrush(Qt::NoBrush);
    for (const Underline &underline : m_rowUnderlines) {
        const qint64 from = qMax(lineStart + underline.start, rowStart);
        const qint64 to = qMin(lineStart + underline.start + underline.length, rowEnd);
        if (from >= to)
            continue;
        // Where a word runs on to the next row, its end on this one is
        // after the row's last character.
        const qreal endX = to < rowEnd || to == lineStart + m_buffer.lineLength(line) ? m_layout->x(to)
                                                                                      : m_layout->x(to - 1)
                + CharWidths::toPixels(m_widths->advance(m_buffer.line(line)[to - 1 - lineStart].unicode()));
        const qreal left = LeftMargin + qMin(m_layout->x(from), endX);
        const qreal right = LeftMargin + qMax(m_layout->x(from), endX);
        QPainterPath wave(QPointF(left, middle));
        for (qreal x = left; x < right; x += period / 2) {
            const qreal next = qMin(x + period / 2, right);
            const bool up = int((x - left) / (period / 2)) % 2 == 0;
            wave.lineTo(next, middle + (up ? -amplitude : amplitude));
        }
        painter.drawPath(wave);
    }
    painter.restore();
}

void TextRenderer::drawText(QPainter &painter, QStringView text, qreal x, qreal baseline, QColor color)
{
    // Characters the font has a glyph for, each on its own (no marks, no
    // surrogates), join the row's glyphs of their colour at the x of the
    // layout: no shaping, and one call to the painter a colour a row
    // (flushGlyphs). Anything else is drawn as text, which finds fallback
    // fonts.
    if (m_glyphs.empty())
        m_glyphs.assign(0x10000, NoGlyph);
    auto batch = std::find_if(m_batches.begin(), m_batches.begin() + m_batchCount,
                              [color](const GlyphBatch &b) { return b.color == color; });
    if (batch == m_batches.begin() + m_batchCount) {
        if (m_batchCount == m_batches.size())
            m_batches.emplace_back();
        batch = m_batches.begin() + m_batchCount++;
        batch->color = color;
    }
    const qsizetype kept = batch->glyphs.size();
    qint64 advance = 0;
    for (QChar c : text) {
        quint32 &glyph = m_glyphs[c.unicode()];
        if (glyph == NoGlyph) {
            int count = 1;
            quint32 index = 0;
            const bool plain = !needsShaping(c) && m_rawFont.glyphIndexesForChars(&c, 1, &index, &count) && count == 1;
            glyph = plain && index != 0 ? index : Unmapped;
        }
        if (glyph == Unmapped) {
            batch->glyphs.resize(kept);
            batch->positions.resize(kept);
            painter.setPen(color);
            painter.drawText(QPointF(x, baseline), text.toString());
            return;
        }
        batch->glyphs.append(glyph);
        batch->positions.append(QPointF(x + CharWidths::toPixels(advance), baseline));
        advance += m_widths->advance(c.unicode());
    }
}

void TextRenderer::drawEmoji(QPainter &painter, QStringView cluster, qreal x, qreal baseline, QColor color)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    m_emoji.push_back({QPointF(x, baseline), m_clusterImages->picture(cluster, color, ratio)});
}

void TextRenderer::flushGlyphs(QPainter &painter)
{
    for (size_t i = 0; i < m_batchCount; ++i) {
        GlyphBatch &batch = m_batches[i];
        if (!batch.glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(m_rawFont);
            run.setGlyphIndexes(batch.glyphs);
            run.setPositions(batch.positions);
            painter.setPen(batch.color);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        batch.glyphs.resize(0);
        batch.positions.resize(0);
    }
    m_batchCount = 0;
    // Whole, even where they reach into the rows around (see paintEvent).
    for (const PlacedPicture &emoji : m_emoji)
        painter.drawImage(emoji.origin + emoji.picture.offset, emoji.picture.image);
    m_emoji.clear();
}
