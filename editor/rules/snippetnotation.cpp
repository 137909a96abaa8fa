#include "snippetnotation.h"

ExpandedSnippet ExpandSnippet(const QString &snippet)
{
    ExpandedSnippet result;
    // A CR cannot form a new "#13" with its neighbours, so one pass does.
    result.text = snippet;
    result.text.replace(QLatin1String("#13"), QStringLiteral("\r"));

    const qsizetype bar = result.text.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        result.text.remove(bar, 1);
        result.caret = int(bar);
        return result;
    }
    const qsizetype tags = result.text.indexOf(QLatin1String("><"));
    if (tags >= 0)
        result.caret = int(tags) + 1;
    return result;
}
