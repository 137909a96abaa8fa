/*
 * Converts a colour text to a 32-bit value, trying the name table first and then a number in
 * decimal or hexadecimal. The whole text has to match in either form, and names are compared
 * without trimming. The colour is written on success alone, so after a failure the caller's value
 * is unchanged and the error text, if asked for, says which input was refused.
 */
#include "stringtocolor.h"

#include "messagetext.h"

#include <iterator>

namespace {

struct ColorName {
    const char *name;
    // Unsigned, since the scheme colours do not fit a positive qint32: 0xFF000000 becomes
    // -16777216 when StringToColor() casts it.
    quint32 value;
};

// RGB values are 00BBGGRR; scheme colours are FF000000 + their number.
constexpr ColorName kColorNames[] = {
    {"clBlack", 0x00000000},
    {"clMaroon", 0x00000080},
    {"clGreen", 0x00008000},
    {"clOlive", 0x00008080},
    {"clNavy", 0x00800000},
    {"clPurple", 0x00800080},
    {"clTeal", 0x00808000},
    {"clGray", 0x00808080},
    {"clSilver", 0x00C0C0C0},
    {"clRed", 0x000000FF},
    {"clLime", 0x0000FF00},
    {"clYellow", 0x0000FFFF},
    {"clBlue", 0x00FF0000},
    {"clFuchsia", 0x00FF00FF},
    {"clAqua", 0x00FFFF00},
    {"clWhite", 0x00FFFFFF},
    {"clMoneyGreen", 0x00C0DCC0},
    {"clSkyBlue", 0x00F0CAA6},
    {"clCream", 0x00F0FBFF},
    {"clMedGray", 0x00A4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};
static_assert(std::size(kColorNames) == 52, "every colour name is listed once");

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// Only A-Z and a-z match without regard to case: a letter that merely folds
// to one of them (the Kelvin sign, the long s) is no match.
bool sameName(QStringView text, const char *name)
{
    qsizetype i = 0;
    for (; name[i]; ++i) {
        if (i >= text.size() || asciiLower(text.at(i).unicode()) != asciiLower(char16_t(name[i])))
            return false;
    }
    // The name has ended here; text left over means that it was merely a prefix, as with "clRedX".
    return i == text.size();
}

// Gives -1 for anything that is not a digit in this base, which is how parseNumber() refuses
// letters in a decimal and trailing blanks.
int digitValue(char16_t c, int base)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v;
}

// Accepts leading spaces, one sign, an optional "$", "x" or "0x" prefix, and then digits to the
// end. "$FF" gives 255, the value of clRed.
bool parseNumber(QStringView text, qint32 *result)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    const QStringView rest = text.mid(i);
    if (rest.startsWith(QLatin1Char('$')) || rest.startsWith(QLatin1Char('x')) || rest.startsWith(QLatin1Char('X'))) {
        base = 16;
        i += 1;
    } else if (rest.startsWith(QLatin1String("0x")) || rest.startsWith(QLatin1String("0X"))) {
        base = 16;
        i += 2;
    }
    // Refuses an empty text, a bare sign and a prefix without digits.
    if (i >= text.size())
        return false;

    // Limits: 32 bits for hexadecimal, the signed range for decimal.
    const quint64 limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text.at(i).unicode(), base);
        if (d < 0)
            return false;
        // The value is within the limit before each step, so at most 0xFFFFFFFF * 16 + 15 is
        // formed, which fits 64 bits; the check that follows sees the true number and not a
        // wrapped one.
        value = value * quint64(base) + quint64(d);
        if (value > limit)
            return false;
    }
    // Negating as unsigned is defined for the whole range: "-2147483648" gives the bits 0x80000000
    // without signed overflow, and "-$1" gives 0xFFFFFFFF, which is -1.
    const quint32 bits = negative ? quint32(0u - quint32(value)) : quint32(value);
    *result = qint32(bits);
    return true;
}

} // namespace

bool StringToColor(const QString &text, qint32 *color, QString *error)
{
    for (const ColorName &entry : kColorNames) {
        if (sameName(text, entry.name)) {
            *color = qint32(entry.value);
            return true;
        }
    }
    if (parseNumber(text, color))
        return true;
    if (error)
        *error = QStringLiteral("'%1' is not a valid integer value").arg(shortenedForMessage(text));
    return false;
}
