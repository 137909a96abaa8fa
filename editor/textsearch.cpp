/*
 * Searches and replaces by handing one compiled expression to Qt's regular expression engine. The
 * expression from compile goes to findNext, findPrevious or replaceAll, which keep no state
 * between calls and return a default result when it is invalid. An expression that runs out of
 * match steps is reported as too complex, apart from a plain "not found", and whatever was
 * gathered up to then is dropped.
 */
#include "textsearch.h"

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

// An invalid iterator alone is not taken as giving up: a last match that ends exactly at the end
// of the text leaves nothing to search, so that pass counts as complete.
bool TextSearch::gaveUp(const QRegularExpressionMatchIterator &it, qsizetype lastEnd, qsizetype textSize)
{
    return !it.isValid() && lastEnd < textSize;
}

QRegularExpression TextSearch::compile(const Options &options, QString *error)
{
    QString pattern = options.regularExpression ? options.text : QRegularExpression::escape(options.text);
    // The group keeps both word boundaries around the whole expression: without it, "a|b" would
    // become "\ba|b\b", with one boundary on each alternative.
    if (options.wholeWords)
        pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
    // An empty pattern would match at every position, so an empty search gets an expression that
    // always fails.
    if (options.text.isEmpty()) {
        if (error)
            error->clear();
        return QRegularExpression(QStringLiteral("(?!)")); // matches nothing
    }
    // Unicode properties let "\b", "\w" and caseless matching work for letters beyond ASCII, such
    // as Cyrillic.
    QRegularExpression::PatternOptions flags =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // The limit has to come first: PCRE accepts such a setting only at the very start of a
    // pattern.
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
    QRegularExpressionMatch m = re.match(text, from);
    if (!m.isValid())
        return gaveUp;
    if (m.hasMatch())
        return {m.capturedStart(), m.capturedLength(), false};
    // The second search runs from the start without an upper bound, so its match counts as wrapped
    // only if it starts before `from`.
    m = re.match(text, 0);
    if (!m.isValid())
        return gaveUp;
    if (m.hasMatch() && m.capturedStart() < from)
        return {m.capturedStart(), m.capturedLength(), true};
    return {};
}

// The engine only searches forwards, so every match in the text is visited. With matches at 0, 4
// and 8, `before` = 4 gives 0, while `before` = 0 finds none earlier and gives 8 as wrapped.
TextSearch::Match TextSearch::findPrevious(QStringView text, const QRegularExpression &re, qsizetype before)
{
    if (!re.isValid())
        return {};
    before = qBound(qsizetype(0), before, text.size());
    Match last;
    Match lastBefore;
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
            // isDigit also accepts digits of other scripts; only ASCII ones name a group. One
            // digit is read, so "\12" is group 1 followed by "2".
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
        // A backslash before any other character, or at the end, is kept as typed.
        out += c;
    }
    return out;
}

// Builds one span from the first match to the end of the last, unmatched text between them
// included. Replacing "a" by "xy" in "-a-a-b" gives start 1, end 4, text "xy-xy" and count 2;
// firstEnd is 2, counted within the new text, not the document.
TextSearch::Replacement TextSearch::replaceAll(QStringView text, const QRegularExpression &re,
                                               const QString &replacement, bool regularExpression, bool *tooComplex)
{
    Replacement r;
    if (tooComplex)
        *tooComplex = false;
    if (!re.isValid())
        return r;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    qsizetype lastEnd = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (r.count == 0)
            r.start = m.capturedStart();
        else
            r.text += text.sliced(lastEnd, m.capturedStart() - lastEnd);
        r.text += replacementFor(m, replacement, regularExpression);
        if (r.count == 0)
            r.firstEnd = r.text.size();
        lastEnd = m.capturedEnd();
        ++r.count;
    }
    if (gaveUp(it, lastEnd, text.size())) {
        if (tooComplex)
            *tooComplex = true;
        return {};
    }
    r.end = r.count > 0 ? lastEnd : 0;
    return r;
}
