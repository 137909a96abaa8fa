#pragma once

// The length in characters of each line of a text, as the editor counts
// them: LF, CR LF and a lone CR each end a line; a surrogate pair is one
// character. What the markup check shows HTML Tidy must keep these.

#include <QList>
#include <QString>

inline QList<int> lineLengths(const QString &text)
{
    QList<int> lengths{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (text[i] == u'\n' || text[i] == u'\r')
            lengths << 0;
        else if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++lengths.last();
    }
    return lengths;
}
