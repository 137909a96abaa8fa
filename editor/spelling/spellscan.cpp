#include "spellscan.h"

namespace SpellScan {
namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isSpace(char16_t c)
{
    return QChar::isSpace(c);
}

bool isWordChar(char16_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == u'_';
}

bool isJoiner(char16_t c)
{
    return c == u'-' || c == u'\'' || c == u'\u2019';
}

// Whether text at i starts with what (ASCII), letters in either case.
bool startsAt(QStringView text, qsizetype i, QLatin1StringView what)
{
    return i + what.size() <= text.size() && text.sliced(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Where what (ASCII) next starts at or after i, letters in either case, or -1.
qsizetype findFrom(QStringView text, qsizetype i, QLatin1StringView what)
{
    return text.indexOf(what, i, Qt::CaseInsensitive);
}

// An entity at i (the '&'): &name; or &#number; — the column after it, or i
// when there is none.
qsizetype entityEnd(QStringView text, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < text.size() && (isAsciiLetter(text[j].unicode()) || isAsciiDigit(text[j].unicode()) || text[j] == u'#'))
        ++j;
    return j > i + 1 && j < text.size() && text[j] == u';' ? j + 1 : i;
}

// A run of text between blanks that is an address, not words.
bool isAddress(QStringView chunk)
{
    while (!chunk.isEmpty() && !QChar::isLetterOrNumber(chunk.front().unicode()))
        chunk = chunk.sliced(1);
    return chunk.contains(QLatin1StringView("://")) || chunk.contains(u'@')
        || chunk.startsWith(QLatin1StringView("www."), Qt::CaseInsensitive);
}

// The word-like run at i (a word character) and whether it is a word to
// check; returns where it ends.
qsizetype wordEnd(QStringView text, qsizetype i, qsizetype end, bool *checked)
{
    bool ok = true;
    qsizetype j = i;
    while (j < end) {
        const char16_t c = text[j].unicode();
        if (isWordChar(c)) {
            if (QChar::isDigit(c) || c == u'_' || QChar::isNumber(c)) {
                ok = false;
            } else if (!QChar::isMark(c)) {
                const QChar::Script script = QChar::script(c);
                if (script != QChar::Script_Latin && script != QChar::Script_Cyrillic)
                    ok = false;
            }
            ++j;
        } else if (isJoiner(c) && j + 1 < end && j > i && isWordChar(text[j + 1].unicode())
                   && isWordChar(text[j - 1].unicode())) {
            ++j;
        } else {
            break;
        }
    }
    *checked = ok;
    return j;
}

// The words of text in [i, end), which holds no tag.
void scanChunk(QStringView text, qsizetype i, qsizetype end, std::vector<Word> *words)
{
    while (i < end) {
        const char16_t c = text[i].unicode();
        if (c == u'&') {
            const qsizetype after = entityEnd(text, i);
            i = after > i ? after : i + 1;
        } else if (isWordChar(c)) {
            bool checked = false;
            const qsizetype stop = wordEnd(text, i, end, &checked);
            if (checked && words)
                words->push_back({i, stop - i});
            i = stop;
        } else {
            ++i;
        }
    }
}

// Text: the column after the tag, comment or PHP block that starts at i
// (a '<'), with the state it leaves; i + 1 for a '<' that starts none.
qsizetype openMarkup(QStringView text, qsizetype i, State *state)
{
    const qsizetype size = text.size();
    const char16_t next = i + 1 < size ? text[i + 1].unicode() : 0;
    if (startsAt(text, i, QLatin1StringView("<!--"))) {
        state->mode = Mode::Comment;
        return i + 4;
    }
    if (next == u'?') {
        state->mode = Mode::Php;
        state->outer = Mode::Text;
        return i + 2;
    }
    if (next == u'!') {
        state->mode = Mode::Tag;
        state->after = Mode::Text;
        return i + 2;
    }
    const bool closing = next == u'/';
    const qsizetype name = closing ? i + 2 : i + 1;
    if (name >= size || !isAsciiLetter(text[name].unicode()))
        return i + 1;
    qsizetype j = name;
    while (j < size && (isAsciiLetter(text[j].unicode()) || isAsciiDigit(text[j].unicode()) || text[j] == u'-'))
        ++j;
    const QStringView tag = text.sliced(name, j - name);
    state->mode = Mode::Tag;
    state->after = Mode::Text;
    if (!closing && tag.compare(QLatin1StringView("script"), Qt::CaseInsensitive) == 0)
        state->after = Mode::Script;
    else if (!closing && tag.compare(QLatin1StringView("style"), Qt::CaseInsensitive) == 0)
        state->after = Mode::Style;
    return j;
}

// Inside a tag from i: the column where the line or the tag ends.
qsizetype scanTag(QStringView text, qsizetype i, State *state)
{
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'<' && i + 1 < text.size() && text[i + 1] == u'?') {
            state->mode = Mode::Php;
            state->outer = Mode::Tag;
            return i + 2;
        }
        if (state->quote) {
            if (c == state->quote)
                state->quote = 0;
        } else if (c == u'"' || c == u'\'') {
            state->quote = c;
        } else if (c == u'>') {
            // "<script ... />" has no contents.
            const bool empty = i > 0 && text[i - 1] == u'/';
            state->mode = empty ? Mode::Text : state->after;
            state->after = Mode::Text;
            return i + 1;
        }
    }
    return i;
}

// Skips to the end of what closes the mode (or of the line).
qsizetype skipTo(QStringView text, qsizetype i, QLatin1StringView close, State *state, Mode then)
{
    const qsizetype at = findFrom(text, i, close);
    if (at < 0)
        return text.size();
    state->mode = then;
    return at + close.size();
}

} // namespace

void scanLine(QStringView line, State *state, std::vector<Word> *words)
{
    const qsizetype size = line.size();
    qsizetype i = 0;
    while (i < size) {
        switch (state->mode) {
        case Mode::Comment:
            i = skipTo(line, i, QLatin1StringView("-->"), state, Mode::Text);
            break;
        case Mode::Php:
            i = skipTo(line, i, QLatin1StringView("?>"), state, state->outer);
            break;
        case Mode::Tag:
            i = scanTag(line, i, state);
            break;
        case Mode::Script:
        case Mode::Style: {
            // Up to the closing tag, or a PHP block that may hold one.
            const qsizetype close = findFrom(
                line, i, state->mode == Mode::Script ? QLatin1StringView("</script") : QLatin1StringView("</style"));
            const qsizetype php = findFrom(line, i, QLatin1StringView("<?"));
            if (php >= 0 && (close < 0 || php < close)) {
                state->outer = state->mode;
                state->mode = Mode::Php;
                i = php + 2;
            } else if (close >= 0) {
                state->mode = Mode::Tag;
                state->after = Mode::Text;
                i = close + 2;
            } else {
                i = size;
            }
            break;
        }
        case Mode::Text: {
            const char16_t c = line[i].unicode();
            if (c == u'<') {
                i = openMarkup(line, i, state);
            } else if (isSpace(c)) {
                ++i;
            } else {
                // A run up to a blank or a tag: an address as a whole, else words.
                qsizetype end = i;
                while (end < size && !isSpace(line[end].unicode()) && line[end] != u'<')
                    ++end;
                if (!isAddress(line.sliced(i, end - i)))
                    scanChunk(line, i, end, words);
                i = end;
            }
            break;
        }
        }
    }
}

} // namespace SpellScan
