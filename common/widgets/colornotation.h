#pragma once

#include <QString>
#include <QtGlobal>

// One hexadecimal digit, "0".."9" and "A".."F", for 0..15.
QString HexDigit(int n);

// A number in hexadecimal with at least two digits: 0 -> "00", 171 -> "AB".
QString ByteToHex(int v);

// "#RRGGBB" for a colour value (00BBGGRR, or a negative scheme colour, which
// is resolved through the palette first). Bits above blue are ignored.
QString ColorToHtml(qint32 color);
