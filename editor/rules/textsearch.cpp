/*
 * Turns search options into one regular expression and runs it over a text forwards, backwards or
 * to replace every match. Plain text is escaped by compile(), so both kinds of search share the
 * same matching code, and an invalid expression yields an empty result. replaceAll() drives a
 * ReplaceAllRun to its end; a caller that wants pauses repeats step() until it returns true, then
 * calls take(). Reaching the step limit makes a match or iterator invalid, which is reported apart
 * from finding nothing. ChangedSpan is separate and does only position arithmetic.
 */
#include "textsearch.h"

#include <QElapsedTimer>

#include <limits>
#include <utility>

namespace {

// Backtracking steps one match may take: far more than any sensible
// expression needs on a line of megabytes, far fewer than an expression
// that backtracks without end would take.
const QString kStepLimit = QStringLiteral("(*LIMIT_MATCH=1000000)");

} // namespace

QString TextSearch::tooComplexMessage()
{
    return QStringLiteral("Выражение слишком сложное");
}

bool TextSearch::gaveUp(const QRegularExpressionMatchIterator &it, qsizetype lastEnd, qsizetype textSize)
{
    return !it.isValid() && lastEnd < textSize;
}

QRegularExpression TextSearch::compile(const Options &options, QString *error)
{
    QString pattern = options.regularExpression ? options.text : QRegularExpression::escape(options.text);
    // The group keeps alternatives together: "a|b" becomes \b(?:a|b)\b, while without it each \b
    // would bind to one branch only. Being non-capturing, it leaves the numbers of the user's own
    // groups unchanged.
    if (options.wholeWords)
        pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
    // An empty pattern would match at every position, so it is swapped for a valid one that never
    // matches.
    if (options.text.isEmpty()) {
        if (error)
            error->clear();
        return QRegularExpression(QStringLiteral("(?!)")); // matches nothing
    }
    // Unicode properties let \b and \w treat letters beyond ASCII, such as Cyrillic, as word
    // characters.
    QRegularExpression::PatternOptions flags =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // The limit must come first: PCRE accepts such a setting only at the very start of a pattern.
    QRegularExpression re(kStepLimit + pattern, flags);
    if (!re.isValid() && error)
        *error = re.errorString();
    return re;
}

TextSearch::Match TextSearch::findNext(QStringView text, const QRegularExpression &re, qsizetype from)
{
    if (!re.isValid())
        return {};
    from = qBound(qsizetype(0), from, text.size());
    Match gaveUp;
    gaveUp.tooComplex = true;
    // Matching from an offset instead of on a slice lets \b, "^" and lookbehind see the characters
    // before `from`.
    QRegularExpressionMatch m = re.match(text, from);
    if (!m.isValid())
        return gaveUp;
    if (m.hasMatch())
        return {m.capturedStart(), m.capturedLength(), false};
    m = re.match(text, 0);
    if (!m.isValid())
        return gaveUp;
    if (m.hasMatch() && m.capturedStart() < from)
        return {m.capturedStart(), m.capturedLength(), true};
    return {};
}

TextSearch::Match TextSearch::findPrevious(QStringView text, const QRegularExpression &re, qsizetype before)
{
    if (!re.isValid())
        return {};
    before = qBound(qsizetype(0), before, text.size());
    Match last;
    Match lastBefore;
    // Matches are only found forwards, so the whole text is walked: with matches at 2, 8 and 15,
    // before = 8 gives 2, and before = 2 gives 15, wrapped. Giving up anywhere discards both
    // candidates.
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    qsizetype lastEnd = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        last = {m.capturedStart(), m.capturedLength(), true};
        lastEnd = m.capturedEnd();
        if (m.capturedStart() < before)
            lastBefore = {m.capturedStart(), m.capturedLength(), false};
    }
    if (gaveUp(it, lastEnd, text.size())) {
        Match gaveUp;
        gaveUp.tooComplex = true;
        return gaveUp;
    }
    return lastBefore.found() ? lastBefore : last;
}

QString TextSearch::replacementFor(const QRegularExpressionMatch &match, const QString &replacement,
                                   bool regularExpression)
{
    if (!regularExpression || !replacement.contains(QLatin1Char('\\')))
        return replacement;
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'\\' && i + 1 < replacement.size()) {
            const QChar next = replacement[i + 1];
            // isDigit() also accepts digits of other scripts, hence the ASCII check. One digit is
            // taken: "\12" is group 1 followed by "2".
            if (next.isDigit() && next.unicode() < 128) {
                out += match.captured(next.digitValue());
                ++i;
                continue;
            }
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
        }
        // Unknown escapes and a lone backslash at the end are kept as typed.
        out += c;
    }
    return out;
}

TextSearch::Replacement TextSearch::replaceAll(QStringView text, const QRegularExpression &re,
                                               const QString &replacement, bool regularExpression, bool *tooComplex)
{
    ReplaceAllRun run(text, re, replacement, regularExpression);
    while (!run.step(std::numeric_limits<int>::max())) {
    }
    if (tooComplex)
        *tooComplex = run.tooComplex();
    return run.take();
}

TextSearch::ReplaceAllRun::ReplaceAllRun(QStringView text, const QRegularExpression &re, const QString &replacement,
                                         bool regularExpression)
    : m_text(text), m_replacement(replacement), m_regularExpression(regularExpression)
{
    if (re.isValid())
        m_it = re.globalMatch(text);
    else
        m_finished = true;
}

bool TextSearch::ReplaceAllRun::step(int sliceMs)
{
    if (m_finished)
        return true;
    QElapsedTimer clock;
    clock.start();
    Replacement &r = m_result;
    while (m_it.hasNext()) {
        const QRegularExpressionMatch m = m_it.next();
        // Replacing "a" with "X" in "bacad" gives start 1, firstEnd 1, text "XcX" and end 4; the
        // "b" and "d" outside the range are not copied.
        if (r.count == 0)
            r.start = m.capturedStart();
        else
            r.text += m_text.sliced(m_lastEnd, m.capturedStart() - m_lastEnd);
        r.text += replacementFor(m, m_replacement, m_regularExpression);
        if (r.count == 0)
            r.firstEnd = r.text.size();
        m_lastEnd = m.capturedEnd();
        ++r.count;
        // The clock is read once per 256 matches, so a slice can overrun sliceMs. m_it and
        // m_lastEnd carry the position into the next call.
        if ((r.count & 255) == 0 && clock.elapsed() >= sliceMs)
            return false;
    }
    m_finished = true;
    if (gaveUp(m_it, m_lastEnd, m_text.size())) {
        m_tooComplex = true;
        r = {};
        return true;
    }
    r.end = r.count > 0 ? m_lastEnd : 0;
    return true;
}

double TextSearch::ReplaceAllRun::progress() const
{
    if (m_finished || m_text.isEmpty())
        return 1.0;
    return double(m_lastEnd) / double(m_text.size());
}

TextSearch::Replacement TextSearch::ReplaceAllRun::take()
{
    // The result is moved out, so count() is 0 afterwards and a second call returns an empty one.
    return m_finished ? std::exchange(m_result, {}) : Replacement{};
}

void TextSearch::ChangedSpan::add(qint64 position, qint64 removed, qint64 added)
{
    if (isEmpty()) {
        m_from = position;
        m_copyEnd = position + removed;
        m_textEnd = position + added;
        return;
    }
    // Before the span the copy and the text agree; after it they agree with
    // the text shifted by textEnd - copyEnd.
    m_from = qMin(m_from, position);
    // After add(10, 2, 5) the span is 10..12 in the copy and 10..15 in the text. add(20, 3, 0)
    // then ends at 23, 8 past the span, so both ends grow by 8 to 20 and 23, and the removal
    // brings textEnd back to 20.
    const qint64 end = position + removed;
    if (end > m_textEnd) {
        m_copyEnd += end - m_textEnd;
        m_textEnd = end;
    }
    m_textEnd += added - removed;
}
