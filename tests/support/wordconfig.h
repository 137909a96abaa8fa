#pragma once

// The configured words of the colouring tests, and the letter a test draws
// a character's colour with.

#include <QByteArray>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace WordConfig {

// Words as the sample configuration has them, plus the cases of overlap and
// of colours that are no plain RGB.
inline const QByteArray kConfig = "[Words]\n"
                                  "if=clRed\n"
                                  "body=$FF0000\n"
                                  "ab=255\n"
                                  "bc=clBlue\n"
                                  "hl=clHighlight\n"
                                  "wt=clWindowText\n"
                                  "nn=clNone\n";

// r red, b blue, h the palette's highlight colour, ? any other colour.
inline QChar letterOf(const QColor &color)
{
    if (color == QColor(Qt::red))
        return QLatin1Char('r');
    if (color == QColor(Qt::blue))
        return QLatin1Char('b');
    if (color == QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight))
        return QLatin1Char('h');
    return QLatin1Char('?');
}

} // namespace WordConfig
