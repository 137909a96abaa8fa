// libFuzzer target for the markup check: any bytes, read as the editor
// reads a UTF-8 page, give a list without crash, hang or sanitizer report;
// every finding lies in the text, in order, at the line and column its
// offset has; and what Tidy is shown keeps every line's length.
#include "fuzzcheck.h"
#include "linelengths.h"
#include "markupcheck.h"

#include <QList>

#include <cstddef>
#include <cstdint>

namespace {

// Line and column (from 1, a surrogate pair one column) of each offset
// that starts a character, and -1 where the second half of a pair is.
struct Places {
    QList<int> line, column;
};

Places places(const QString &text)
{
    Places p;
    int line = 1, column = 1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool secondHalf = i > 0 && i < text.size() && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate();
        p.line << (secondHalf ? -1 : line);
        p.column << (secondHalf ? -1 : column);
        if (i == text.size())
            break;
        const QChar c = text[i];
        if (c == u'\n' || (c == u'\r' && !(i + 1 < text.size() && text[i + 1] == u'\n'))) {
            ++line;
            column = 1;
        } else if (c != u'\r' && !secondHalf) {
            ++column;
        }
    }
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const MarkupCheck::Prepared prepared = MarkupCheck::prepare(text);
    if (prepared.cut < 0)
        check(lineLengths(prepared.text) == lineLengths(text));
    else
        check(prepared.cut <= text.size() && !prepared.why.isEmpty());

    const Places p = places(text);
    qint64 last = 0;
    for (const MarkupMessage &m : MarkupCheck::run(text)) {
        check(m.position >= last && m.position <= text.size());
        last = m.position;
        check(p.line[m.position] == m.line && p.column[m.position] == m.column);
        check(!m.key.isEmpty() && !m.text.isEmpty());
    }
    return 0;
}
