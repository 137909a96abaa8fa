#pragma once

#include <QColor>
#include <QtGlobal>

// Colour values as the kit stores them: a signed 32-bit number, 00BBGGRR for
// an RGB colour (red in the lowest byte), or a negative value naming a colour
// of the desktop scheme by the number in its lowest byte.
namespace SystemColors {

// The desktop scheme colour with this number, taken from the application
// palette now. Numbers that name no scheme colour give the palette's text
// colour.
QColor schemeColor(int index);

// Any colour value to the colour it shows: RGB as it stands, a negative value
// through the palette.
QColor resolve(qint32 value);

// A QColor as an RGB colour value (00BBGGRR).
qint32 toValue(const QColor &color);

} // namespace SystemColors
