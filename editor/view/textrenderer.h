// The painting of a TextView's rows: each row as runs of one colour and one
// selection state, each at the x the layout gives its first column (so that
// the caret and the clicks land where the text is drawn), or, for a row Qt's
// text engine lays out, through its ShapedRow; the wavy underlines; the row
// where an input method composes. Also the line colouring's runs, kept for
// the lines in view only: a line is coloured when it is first painted and
// again after it changes, never because another line changed.

#pragma once

#include "charwidths.h"
#include "clusterimages.h"
#include "colorrun.h"
#include "documentlayout.h"
#include "textbuffer.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QRawFont>
#include <QRect>
#include <QTextLayout>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QPainter;

class TextRenderer
{
public:
    // Lines at least this long are coloured a part at a time when the
    // colouring allows it.
    static constexpr qsizetype PartlyColoredLength = 16384;
    // The space left of the text, and right of the widest row, in pixels.
    static constexpr int LeftMargin = 4;

    // A wavy red line under columns [start, start + length) of a line.
    struct Underline {
        qsizetype start = 0;
        qsizetype length = 0;
    };
    // Fills *underlines (empty when called) for a line whose row is being
    // painted.
    using LineUnderlines = std::function<void(qsizetype line, std::vector<Underline> *underlines)>;

    // The stretch of one colour around a position: its start, end and colour
    // (invalid for text in the default colour).
    struct ColorStretch {
        qint64 start = 0;
        qint64 end = 0;
        QColor color;
    };

    // What a paint of the view shows besides the text.
    struct Frame {
        const QPalette &palette;
        qreal width = 0; // the viewport's, in pixels
        bool focused = false; // the selection shows only with the focus
        qint64 selectionStart = 0;
        qint64 selectionEnd = 0;
        qint64 markFrom = -1; // a range marked without the focus; < 0: none
        qint64 markTo = -1;
    };
    // The text an input method is composing at the caret, its formats and
    // its caret (-1 hides it).
    struct Preedit {
        QString text;
        QList<QTextLayout::FormatRange> formats;
        int cursor = -1;
    };

    explicit TextRenderer(const TextBuffer &buffer);
    ~TextRenderer();

    // The font and its measures; the rows come from `layout`, which the
    // renderer is given again whenever the view makes it anew.
    void setFont(const QFont &font, const CharWidths *widths, qreal rowHeight, qreal ascent);
    void setLayout(DocumentLayout *layout) { m_layout = layout; }

    // The colouring of every line (see TextView::setLineColoring).
    void setLineColoring(LineColoring coloring, qsizetype context);
    void clearColors() { m_colors.clear(); }
    // After an edit replaced lines [firstLine, removedEnd), moving the lines
    // after them by shift.
    void moveColors(qsizetype firstLine, qsizetype removedEnd, qsizetype shift);
    // Only the lines [first, last] keep their colours.
    void keepColors(qsizetype first, qsizetype last);
    const std::vector<ColorRun> *paintedColors(qsizetype line) const;
    ColorStretch colorAt(qint64 position);

    void setLineUnderlines(LineUnderlines underlines) { m_underlines = std::move(underlines); }
    bool hasLineUnderlines() const { return bool(m_underlines); }

    // Paints a row at y (its top, in the viewport).
    void paintRow(QPainter &painter, const Frame &frame, qint64 row, qreal y);
    // The row's part of its line's underlines.
    void paintUnderlines(QPainter &painter, qint64 row, qreal y);
    // The row of the caret while an input method composes: the composed text
    // stands at the caret (given as `caret`), in its formats, and pushes the
    // rest of the row aside. Returns where the caret is then drawn.
    QRect paintPreeditRow(QPainter &painter, const Frame &frame, qint64 row, qreal y, const Preedit &preedit,
                          QRect caret);

private:
    struct LineColors {
        qsizetype from = 0; // the runs are right in [from + context, to - context)
        qsizetype to = 0; // (from the line's start or to its end, exactly)
        std::vector<ColorRun> runs; // in line columns
    };
    // The colour runs from one on to the line's last.
    struct ColorSpan {
        std::vector<ColorRun>::const_iterator first, last;
        auto begin() const { return first; }
        auto end() const { return last; }
    };

    // The colours of a line valid over [from, to) of it.
    const std::vector<ColorRun> &colorsOf(qsizetype line, qsizetype from, qsizetype to);
    void paintShapedRow(QPainter &painter, const QPalette &pal, qint64 row, qreal y, ColorSpan runs,
                        std::pair<qint64, qint64> selection, QPalette::ColorGroup group);
    // Draws text (no tab) from x on the baseline in color, each character at
    // the advance the layout gives it; glyphs wait for flushGlyphs().
    void drawText(QPainter &painter, QStringView text, qreal x, qreal baseline, QColor color);
    // Draws an emoji cluster from its picture, its origin at x on the
    // baseline; it waits for flushGlyphs() too, so that it stands on top of
    // every selection of the row.
    void drawEmoji(QPainter &painter, QStringView cluster, qreal x, qreal baseline, QColor color);
    // Draws the glyphs and pictures waiting.
    void flushGlyphs(QPainter &painter);

    const TextBuffer &m_buffer;
    DocumentLayout *m_layout = nullptr;
    const CharWidths *m_widths = nullptr;
    QFont m_font;
    qreal m_rowHeight = 1;
    qreal m_ascent = 0;

    LineColoring m_coloring;
    qsizetype m_colorContext = -1;
    std::unordered_map<qsizetype, LineColors> m_colors;
    LineUnderlines m_underlines;
    std::vector<Underline> m_rowUnderlines; // those of the row being painted

    QRawFont m_rawFont;
    // Per character of the Basic Multilingual Plane, its glyph in m_rawFont.
    static constexpr quint32 NoGlyph = 0xffffffff; // not looked up yet
    static constexpr quint32 Unmapped = 0xfffffffe; // drawn as text
    std::vector<quint32> m_glyphs;
    // The glyphs of the row being painted, by colour.
    struct GlyphBatch {
        QColor color;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<GlyphBatch> m_batches; // [0, m_batchCount) in use
    size_t m_batchCount = 0;
    // Emoji clusters drawn as pictures of their own, those of the row
    // being painted, and those of the stretch of one colour being measured.
    std::unique_ptr<ClusterImages> m_clusterImages;
    struct PlacedPicture {
        QPointF origin; // on the baseline
        ClusterImages::Picture picture;
    };
    std::vector<PlacedPicture> m_emoji;
    struct EmojiAt {
        qsizetype from = 0;
        qsizetype to = 0;
        qint64 x = 0; // in CharWidths units from the row's start
        qint64 width = 0;
    };
    std::vector<EmojiAt> m_segmentEmoji;
};
