#pragma once

// The editor's font and a view 80 columns wide, for the layout benchmarks.

#include "charwidths.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>

#include <cstdio>

namespace BenchFont {

inline QFont editorFont()
{
    return QFont(QStringLiteral("Courier New"), 10);
}

// The width of 80 columns of `font`, after printing the font and that width.
inline qreal eightyColumns(const QFont &font, const CharWidths &widths)
{
    const qreal width = 80 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    std::printf("font %s %g pt, monospace %s, width %.1f px (80 columns)\n", qPrintable(QFontInfo(font).family()),
                font.pointSizeF(), widths.isMonospace() ? "yes" : "no", width);
    return width;
}

} // namespace BenchFont
