// libFuzzer target for reading a snippet's notation: any snippet expands,
// the caret place lies inside the text, and only the notation is changed.
#include "fuzzcheck.h"
#include "snippetnotation.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString snippet = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const ExpandedSnippet e = ExpandSnippet(snippet);

    check(e.caret >= -1 && e.caret <= e.text.size());
    check(e.text.size() <= snippet.size());
    const bool marked = snippet.contains(QLatin1Char('|')) || snippet.contains(QLatin1String("><"));
    check((e.caret >= 0) == marked);

    // Every "#13" becomes one CR and one "|" at most is dropped; nothing else.
    QString plain = snippet;
    plain.replace(QLatin1String("#13"), QLatin1String("\r"));
    check(e.text.size() == plain.size() || e.text.size() == plain.size() - 1);
    if (!snippet.contains(QLatin1Char('|')))
        check(e.text == plain);
    return 0;
}
