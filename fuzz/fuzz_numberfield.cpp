// libFuzzer target for the wizard's number fields: any typed text has a
// value, and that value is the text read as a whole signed 32-bit number,
// else 0. A text that stands for a number can be typed into the field.
#include "fuzzcheck.h"
#include "numbertext.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// The same rule spelt out the slow way: sign, digits, range.
qint32 expected(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    if (i == text.size())
        return 0;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        if (value > qint64(1) << 32)
            return 0;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return qint32(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 value = NumberText::valueOf(text);
    check(value == expected(text));
    if (value != 0) {
        for (const QChar c : text)
            check(NumberText::isAllowedChar(c, u"."));
    }
    return 0;
}
