#pragma once

#include <QRegularExpression>
#include <QString>

#include <vector>

// Finding and replacing in a document's text, free of any window. The text
// has LF line breaks, and positions count one character per break, as the
// editor counts them. A plain search text never spans a line break; a
// regular expression does only when it asks for one ("\n", "\s"): "." stops
// at a break, "^" and "$" match at every line's start and end.
namespace TextSearch {

struct Options {
    QString text;
    bool caseSensitive = false;
    bool wholeWords = false;
    bool regularExpression = false;
};

// The expression the options ask for. An invalid regular expression gives
// an invalid result with the reason in *error.
QRegularExpression compile(const Options &options, QString *error = nullptr);

struct Match {
    qsizetype start = -1;
    qsizetype length = 0;
    bool wrapped = false; // found only after going round the end (or start)
    bool found() const { return start >= 0; }
};

// The next match starting at or after `from`, else the first from the start.
Match findNext(QStringView text, const QRegularExpression &re, qsizetype from);
// The last match starting before `before`, else the last of the text.
Match findPrevious(QStringView text, const QRegularExpression &re, qsizetype before);

// The text that replaces a match: the replacement as typed; for a regular
// expression, "\0".."\9" are the match's groups and "\\" is one backslash.
QString replacementFor(const QRegularExpressionMatch &match, const QString &replacement, bool regularExpression);

// Every match and the text that replaces it, from first to last.
struct Edit {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
};
std::vector<Edit> replacements(QStringView text, const QRegularExpression &re, const QString &replacement,
                               bool regularExpression);

} // namespace TextSearch
