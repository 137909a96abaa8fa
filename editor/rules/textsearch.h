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
// an invalid result with the reason in *error. The expression's matching
// gives up after a bounded number of steps (an expression that backtracks
// without end would freeze the window): the search then ends as too complex,
// never as "not found".
QRegularExpression compile(const Options &options, QString *error = nullptr);

// The message for an expression that gave up.
QString tooComplexMessage();

// Whether a run through the matches that ended (hasNext() false) ended
// because the expression gave up. An iterator also ends invalid after an
// empty match at the very end of the text; `lastEnd` (the end of the last
// match, 0 before any) tells the two apart.
bool gaveUp(const QRegularExpressionMatchIterator &it, qsizetype lastEnd, qsizetype textSize);

struct Match {
    qsizetype start = -1;
    qsizetype length = 0;
    bool wrapped = false; // found only after going round the end (or start)
    bool tooComplex = false; // the expression gave up: nothing is known
    bool found() const { return start >= 0; }
};

// The next match starting at or after `from`, else the first from the start.
Match findNext(QStringView text, const QRegularExpression &re, qsizetype from);
// The last match starting before `before`, else the last of the text.
Match findPrevious(QStringView text, const QRegularExpression &re, qsizetype before);

// The text that replaces a match: the replacement as typed; for a regular
// expression, "\0".."\9" are the match's groups and "\\" is one backslash.
QString replacementFor(const QRegularExpressionMatch &match, const QString &replacement, bool regularExpression);

// Every match replaced, as one change of the text: the range from the first
// match's start to the last match's end, and the text that takes its place
// (what lies between the matches kept as it is). Composing it moves each
// character once, however many matches a long line holds.
struct Replacement {
    qsizetype start = 0;
    qsizetype end = 0;
    QString text;
    qsizetype count = 0; // matches replaced
    qsizetype firstEnd = 0; // where the first match's replacement ends in text
};
// *tooComplex (when given) tells that the expression gave up; nothing is
// then replaced (count 0).
Replacement replaceAll(QStringView text, const QRegularExpression &re, const QString &replacement,
                       bool regularExpression, bool *tooComplex = nullptr);

// The same composed a slice at a time, so that a window can show progress
// and cancel between slices. The text must stay as it is while the run
// lasts.
class ReplaceAllRun
{
public:
    ReplaceAllRun(QStringView text, const QRegularExpression &re, const QString &replacement, bool regularExpression);

    // Composes until every match is taken or about `sliceMs` have passed;
    // true when the run is over (done, or the expression gave up).
    bool step(int sliceMs);
    bool finished() const { return m_finished; }
    bool tooComplex() const { return m_tooComplex; }
    qsizetype count() const { return m_result.count; }
    // How far through the text the run has come, 0..1.
    double progress() const;
    // The whole replacement once finished (empty when it gave up).
    Replacement take();

private:
    QStringView m_text;
    QString m_replacement;
    bool m_regularExpression;
    QRegularExpressionMatchIterator m_it;
    Replacement m_result;
    qsizetype m_lastEnd = 0;
    bool m_finished = false;
    bool m_tooComplex = false;
};

// Where a copy of a text differs from the text after edits: the edits only
// widen one span, and the copy is brought up to date by replacing that span
// once (each edit costs nothing, however long the text).
class ChangedSpan
{
public:
    // `removed` characters at `position` (in the text as it was just before)
    // became `added` ones.
    void add(qint64 position, qint64 removed, qint64 added);
    bool isEmpty() const { return m_from < 0; }
    void clear() { m_from = -1; }
    // The span starts at from() in both; it ends at copyEnd() in the copy and
    // at textEnd() in the text.
    qint64 from() const { return m_from; }
    qint64 copyEnd() const { return m_copyEnd; }
    qint64 textEnd() const { return m_textEnd; }

private:
    qint64 m_from = -1;
    qint64 m_copyEnd = 0;
    qint64 m_textEnd = 0;
};

} // namespace TextSearch
