/*
 * Writes numbers and colours in hexadecimal, prepending digits from the lowest up.
 */
#include "colornotation.h"

#include "systemcolors.h"

QString HexDigit(int n)
{
    return QString(QLatin1Char("0123456789ABCDEF"[n & 0xF]));
}

QString ByteToHex(int v)
{
    QString result;
    // For 300, b is 18 and the first digit C; the loop adds 2 and the last prepend 1, giving
    // "12C".
    int b = v / 16;
    result.prepend(HexDigit(v - 16 * b));
    while (b >= 16) {
        v = b;
        b = v / 16;
        result.prepend(HexDigit(v - 16 * b));
    }
    result.prepend(HexDigit(b));
    return result;
}

QString ColorToHtml(qint32 color)
{
    const qint32 rgb = color < 0 ? SystemColors::toValue(SystemColors::resolve(color)) : color;
    // Red is the low byte: 0x0080FF gives "#FF8000".
    return QLatin1Char('#') + ByteToHex(rgb & 0xFF) + ByteToHex((rgb >> 8) & 0xFF) + ByteToHex((rgb >> 16) & 0xFF);
}
