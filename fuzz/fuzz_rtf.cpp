// libFuzzer target for the editor's RTF reader. Besides running without
// crash, hang or sanitizer report on any bytes, the text it gives must keep
// the promises rtfreader.h makes, and reading it back from RTF that spells
// every character as \uN must give the same text.
#include "fuzzcheck.h"
#include "rtfreader.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray asRtf(const QString &text)
{
    QByteArray rtf("{\\rtf1\\uc0 ");
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            rtf += "\\line ";
            continue;
        }
        const int unit = c.unicode();
        rtf += "\\u" + QByteArray::number(unit > 32767 ? unit - 65536 : unit) + ' ';
    }
    return rtf + '}';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Rtf::toPlainText(bytes);

    check(text.size() <= bytes.size());
    check(!text.contains(QLatin1Char('\r')));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate()) {
            check(i + 1 < text.size() && text[i + 1].isLowSurrogate());
            ++i;
        } else {
            check(!text[i].isLowSurrogate());
        }
    }
    check(Rtf::toPlainText(asRtf(text)) == text);
    return 0;
}
