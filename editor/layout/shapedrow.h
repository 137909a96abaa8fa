#pragma once

#include <QFont>
#include <QList>
#include <QStringView>
#include <QTextLayout>

class QPainter;

// One visual line laid out by Qt's text engine: shaped (Indic conjuncts,
// Arabic joining, emoji sequences, marks), with fallback fonts, and in the
// order Unicode's bidirectional algorithm gives. The plain rows of a
// document are measured and drawn a character at a time, which is exact only
// where every character has one glyph of its own advance; a row with any
// other character, and every row of a right-to-left paragraph, is laid out
// here instead, so that the glyphs, the caret, clicks and the selection agree.
// Emoji clusters (emoji.h) are the exception: a colour font draws each the
// same wherever it stands, so a row whose only such characters are in emoji
// stays plain and draws them from pictures of their own (ClusterImages).
class ShapedRow
{
public:
    // Whether a character needs laying out here: one whose glyph depends on
    // its neighbours, a mark, a surrogate.
    static bool needsShaping(char16_t c);
    // Whether a row (a whole number of clusters) does: it holds such a
    // character outside an emoji cluster. (So does every row of a
    // right-to-left paragraph, which the caller knows.)
    static bool needsShaping(QStringView row);
    // The paragraph's direction: that of its first letter with a strong
    // direction (left to right when none is in its first MaxDirectionSearch
    // units).
    static bool isRightToLeft(QStringView paragraph);
    static constexpr qsizetype MaxDirectionSearch = 65536;
    // Rows longer than this are never laid out here (a row of a million
    // zero-width marks): they keep the plain measure.
    static constexpr qsizetype MaxLength = 4096;

    // `row` is the visual line's text; tabs advance to multiples of
    // `tabStop` from its start; a right-to-left row is aligned to the right
    // of `width` (pixels).
    // `formats` colour stretches of it (drawn in the painter's pen elsewhere).
    ShapedRow(QStringView row, const QFont &font, qreal tabStop, bool rightToLeft, qreal width,
              const QList<QTextLayout::FormatRange> &formats = {});

    // The same row, kept from an earlier call with the same arguments:
    // laying a row out is the costly part (a colour emoji's bitmap is
    // decoded again for its metrics each time), and the rows in view are
    // asked for at every paint and many times for the x of columns. Only
    // foreground colours are kept apart in `formats`. The row stays valid
    // until the next call (GUI thread only).
    static const ShapedRow &cached(QStringView row, const QFont &font, qreal tabStop, bool rightToLeft, qreal width,
                                   const QList<QTextLayout::FormatRange> &formats = {});
    // How many code units of rows the cache keeps, about as many screens
    // of rows as a user moves between.
    static constexpr qsizetype CachedLength = 65536;

    // The caret's x of a column (0 to the row's length), from the row's left.
    qreal x(qsizetype column) const;
    qreal ascent() const;

    bool isRightToLeft() const { return m_layout.textOption().textDirection() == Qt::RightToLeft; }

    // Draws the row with its baseline at `baseline`, x from `left`, the
    // selected stretches in their own formats.
    void draw(QPainter &painter, qreal left, qreal baseline, const QList<QTextLayout::FormatRange> &selections) const;

private:
    QTextLayout m_layout;
    QFont m_font;
    qreal m_tabStop = 0;
    qreal m_width = 0;
};
