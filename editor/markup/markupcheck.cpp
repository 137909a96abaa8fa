#include "markupcheck.h"

#include "markuptext.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Hiding PHP, counting depth and attributes

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements that never hold others, and those whose end Tidy supplies when
// the next one starts: neither makes the nesting deeper.
bool addsNoDepth(const QString &name)
{
    static const QStringList names = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("br"),       QStringLiteral("col"),
        QStringLiteral("embed"), QStringLiteral("hr"),     QStringLiteral("img"),      QStringLiteral("input"),
        QStringLiteral("link"),  QStringLiteral("meta"),   QStringLiteral("param"),    QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr"),    QStringLiteral("keygen"),   QStringLiteral("p"),
        QStringLiteral("li"),    QStringLiteral("dt"),     QStringLiteral("dd"),       QStringLiteral("td"),
        QStringLiteral("th"),    QStringLiteral("tr"),     QStringLiteral("thead"),    QStringLiteral("tbody"),
        QStringLiteral("tfoot"), QStringLiteral("option"), QStringLiteral("optgroup"), QStringLiteral("colgroup"),
        QStringLiteral("html"),  QStringLiteral("head"),   QStringLiteral("body"),     QStringLiteral("rp"),
        QStringLiteral("rt")};
    return names.contains(name);
}

// Elements whose content Tidy reads as text up to their end tag.
bool holdsRawText(const QString &name)
{
    return name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("textarea")
        || name == QLatin1String("title");
}

class Preparer
{
public:
    explicit Preparer(const QString &text) : m_in(text) { m_out.text.reserve(text.size()); }

    MarkupCheck::Prepared run()
    {
        const qsizetype n = m_in.size();
        qsizetype i = 0;
        // Tidy takes a byte-order mark at the start for none of the text's
        // characters: a blank keeps the columns after it.
        if (n > 0 && m_in[0] == QChar(0xFEFF)) {
            m_out.text += u' ';
            m_copied = i = 1;
        }
        while (i < n && m_out.cut < 0) {
            if (startsPhp(i)) {
                i = hidePhp(i);
                continue;
            }
            switch (m_state) {
            case State::Text:
                i = inText(i);
                break;
            case State::Tag:
                i = inTag(i);
                break;
            case State::Comment:
                if (QStringView(m_in).mid(i, 3) == u"-->") {
                    m_state = State::Text;
                    i += 3;
                } else {
                    ++i;
                }
                break;
            case State::Raw:
                if (m_in[i] == u'<' && i + 1 < n && m_in[i + 1] == u'/'
                    && QStringView(m_in).mid(i + 2, m_rawName.size()).compare(m_rawName, Qt::CaseInsensitive) == 0)
                    m_state = State::Text; // the end tag is read as one
                else
                    ++i;
                break;
            }
        }
        const qsizetype end = m_out.cut < 0 ? n : m_out.cut;
        m_out.text += QStringView(m_in).mid(m_copied, qMax<qsizetype>(0, end - m_copied));
        return std::move(m_out);
    }

private:
    enum class State { Text, Tag, Comment, Raw };

    bool startsPhp(qsizetype i) const
    {
        if (m_in[i] != u'<' || i + 1 >= m_in.size() || m_in[i + 1] != u'?')
            return false;
        // An XML declaration is markup.
        return !(QStringView(m_in).mid(i + 2, 3).compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0
                 && i + 5 < m_in.size() && isHtmlSpace(m_in[i + 5]));
    }

    // Hides the block starting at i; returns where it ends.
    qsizetype hidePhp(qsizetype i)
    {
        const qsizetype close = m_in.indexOf(QLatin1String("?>"), i + 2);
        const qsizetype end = close < 0 ? m_in.size() : close + 2;
        m_out.text += QStringView(m_in).mid(m_copied, i - m_copied);
        m_copied = end;
        const QStringView block = QStringView(m_in).mid(i, end - i);
        if (m_state == State::Tag) {
            const bool value = m_quote != 0 || m_lastSeen == u'=';
            fill(block, value ? u'x' : u' ');
            m_lastInTag = m_lastSeen = value ? u'x' : u' ';
            return end;
        }
        // Between elements: a block Tidy knows and passes over, when it has
        // room for "<?php" and "?>" in place of characters of its own (no
        // line break, no half of a pair).
        const bool closed = close >= 0;
        if (m_state == State::Text && closed && block.size() >= 7) {
            const QStringView head = block.left(5);
            const QStringView tail = block.right(2);
            const auto single = [](QChar c) { return !isBreak(c) && !c.isSurrogate(); };
            if (std::all_of(head.begin(), head.end(), single) && std::all_of(tail.begin(), tail.end(), single)) {
                m_out.text += QLatin1String("<?php");
                fill(block.mid(5, block.size() - 7), u' ');
                m_out.text += QLatin1String("?>");
                return end;
            }
        }
        fill(block, u' ');
        return end;
    }

    // One `filler` for each character (a surrogate pair is one), line
    // breaks kept.
    void fill(QStringView block, char16_t filler)
    {
        for (qsizetype j = 0; j < block.size(); ++j) {
            const QChar c = block[j];
            if (isBreak(c)) {
                m_out.text += c;
                continue;
            }
            if (c.isHighSurrogate() && j + 1 < block.size() && block[j + 1].isLowSurrogate())
                ++j;
            m_out.text += QChar(filler);
        }
    }

    qsizetype inText(qsizetype i)
    {
        if (m_in[i] != u'<' || i + 1 >= m_in.size())
            return i + 1;
        const QChar next = m_in[i + 1];
        if (QStringView(m_in).mid(i, 4) == u"<!--") {
            m_state = State::Comment;
            return i + 4;
        }
        const bool endTag = next == u'/' && i + 2 < m_in.size() && isAsciiLetter(m_in[i + 2]);
        if (!endTag && !isAsciiLetter(next) && next != u'!')
            return i + 1;
        m_state = State::Tag;
        m_tagStart = i;
        m_endTag = endTag;
        m_quote = 0;
        m_lastInTag = m_lastSeen = u' ';
        m_attributes = 0;
        qsizetype j = i + (endTag ? 2 : 1);
        const qsizetype nameStart = j;
        while (j < m_in.size() && (m_in[j].isLetterOrNumber() || m_in[j] == u'-' || m_in[j] == u':'))
            ++j;
        m_name = m_in.mid(nameStart, j - nameStart).toLower();
        return j;
    }

    qsizetype inTag(qsizetype i)
    {
        const QChar c = m_in[i];
        if (m_quote != 0) {
            if (c == m_quote)
                m_quote = 0;
            m_lastInTag = m_lastSeen = c;
            return i + 1;
        }
        // A value follows "=", blanks allowed around it.
        if ((c == u'"' || c == u'\'') && m_lastSeen == u'=') {
            m_quote = c.unicode();
            m_lastInTag = m_lastSeen = c;
            return i + 1;
        }
        if (c == u'>' || c == u'<') {
            tagEnds(m_lastInTag == u'/');
            // A "<" ends the tag as Tidy reads it, and starts the next.
            return c == u'>' ? i + 1 : i;
        }
        // A word after a blank is a new attribute, unless it is a value.
        if (!isHtmlSpace(c) && isHtmlSpace(m_lastInTag) && c != u'/' && c != u'=' && m_lastSeen != u'='
            && ++m_attributes > MarkupCheck::MaxAttributes)
            stop(QStringLiteral("TOO_MANY_ATTRIBUTES"));
        m_lastInTag = c;
        if (!isHtmlSpace(c))
            m_lastSeen = c;
        return i + 1;
    }

    void tagEnds(bool selfClosing)
    {
        m_state = State::Text;
        if (m_name.isEmpty() || m_name.startsWith(u'!'))
            return;
        if (m_endTag) {
            if (!addsNoDepth(m_name) && !holdsRawText(m_name))
                m_depth = qMax(0, m_depth - 1);
            return;
        }
        if (selfClosing)
            return;
        if (holdsRawText(m_name)) {
            m_state = State::Raw;
            m_rawName = m_name;
        } else if (!addsNoDepth(m_name) && ++m_depth > MarkupCheck::MaxDepth) {
            stop(QStringLiteral("NESTING_TOO_DEEP"));
        }
    }

    void stop(const QString &why)
    {
        m_out.cut = m_tagStart;
        m_out.why = why;
    }

    const QString &m_in;
    MarkupCheck::Prepared m_out;
    qsizetype m_copied = 0; // the input up to here is in m_out.text
    State m_state = State::Text;
    // The tag being read.
    qsizetype m_tagStart = 0;
    bool m_endTag = false;
    QString m_name;
    char16_t m_quote = 0;
    QChar m_lastInTag; // the character before, blank or not
    QChar m_lastSeen; // the last one not blank
    int m_attributes = 0;
    QString m_rawName;
    int m_depth = 0;
};

// ---------------------------------------------------------------------------
// Running Tidy

struct Found {
    int line;
    int column;
    bool error;
    QString key;
    uint code;
    QStringList arguments;
    QString english;
};

QString argumentText(TidyMessage message, TidyMessageArgument *argument)
{
    switch (tidyGetArgType(message, argument)) {
    case tidyFormatType_STRING: {
        const char *value = tidyGetArgValueString(message, argument);
        return value ? QString::fromUtf8(value) : QString();
    }
    case tidyFormatType_INT:
        return QString::number(tidyGetArgValueInt(message, argument));
    case tidyFormatType_UINT:
        return QString::number(tidyGetArgValueUInt(message, argument));
    case tidyFormatType_DOUBLE:
        return QString::number(tidyGetArgValueDouble(message, argument));
    default:
        return QString();
    }
}

Bool TIDY_CALL collect(TidyMessage message)
{
    const TidyReportLevel level = tidyGetMessageLevel(message);
    const bool error = level == TidyError || level == TidyBadDocument || level == TidyFatal;
    if (!error && level != TidyWarning && level != TidyAccess)
        return no; // information, configuration, the summary
    auto *found = static_cast<std::vector<Found> *>(tidyGetAppData(tidyGetMessageDoc(message)));
    Found f{tidyGetMessageLine(message),
            tidyGetMessageColumn(message),
            error,
            QString(),
            tidyGetMessageCode(message),
            {},
            QString()};
    if (const char *key = tidyGetMessageKey(message))
        f.key = QString::fromUtf8(key);
    if (const char *english = tidyGetMessageDefault(message))
        f.english = QString::fromUtf8(english).trimmed();
    TidyIterator it = tidyGetMessageArguments(message);
    while (it) {
        TidyMessageArgument argument = tidyGetNextMessageArgument(message, &it);
        f.arguments << argumentText(message, &argument);
    }
    found->push_back(std::move(f));
    return no; // nothing goes to Tidy's own report
}

std::vector<Found> runTidy(const QByteArray &utf8)
{
    std::vector<Found> found;
    const TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &found);
    tidySetMessageCallback(doc, collect);
    TidyBuffer errors;
    tidyBufInit(&errors);
    tidySetErrorBuffer(doc, &errors);
    tidySetInCharEncoding(doc, "utf8");
    tidyOptSetInt(doc, TidyShowErrors, 1u << 30); // every one of them, not the first six
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    // A TAB is one column, as in the editor.
    tidyOptSetInt(doc, TidyTabSize, 1);
    TidyBuffer input;
    tidyBufInit(&input);
    if (!utf8.isEmpty())
        tidyBufAppend(&input, const_cast<char *>(utf8.constData()), uint(utf8.size()));
    // The repair pass (on Tidy's own tree only) finds what the parse does
    // not: unknown attributes, elements gone from HTML5, and the like.
    if (tidyParseBuffer(doc, &input) >= 0)
        tidyCleanAndRepair(doc);
    tidyBufFree(&input);
    tidyRelease(doc);
    tidyBufFree(&errors);
    return found;
}

// Where the lines of the text start: LF, CR LF and a lone CR each end one.
std::vector<qsizetype> lineStarts(const QString &text)
{
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (isBreak(text[i]))
            starts.push_back(i + 1);
    }
    return starts;
}

// Puts each finding in the text: its line, and its column walked in
// characters from the line's start (the findings come in order of line
// and column, so each line is walked once).
void place(const QString &text, std::vector<Found> &found, QList<MarkupMessage> *out)
{
    std::stable_sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    const std::vector<qsizetype> starts = lineStarts(text);
    const int lines = int(starts.size());
    int walkedLine = -1;
    int walkedColumn = 1;
    qsizetype at = 0;
    for (Found &f : found) {
        const int line = qBound(1, f.line, lines);
        const qsizetype lineEnd = line < lines ? starts[size_t(line)] : text.size();
        if (line != walkedLine) {
            walkedLine = line;
            walkedColumn = 1;
            at = starts[size_t(line - 1)];
        }
        while (walkedColumn < f.column && at < lineEnd && !isBreak(text[at])) {
            at += (text[at].isHighSurrogate() && at + 1 < lineEnd && text[at + 1].isLowSurrogate()) ? 2 : 1;
            ++walkedColumn;
        }
        MarkupMessage m;
        m.line = line;
        m.column = walkedColumn;
        m.position = at;
        m.error = f.error;
        m.key = std::move(f.key);
        m.code = f.code;
        m.arguments = std::move(f.arguments);
        m.text = MarkupText::translated(m.key, m.arguments);
        if (m.text.isEmpty())
            m.text = std::move(f.english);
        out->append(std::move(m));
    }
}

} // namespace

MarkupCheck::Prepared MarkupCheck::prepare(const QString &text)
{
    return Preparer(text).run();
}

QList<MarkupMessage> MarkupCheck::run(const QString &text)
{
    const Prepared prepared = prepare(text);
    std::vector<Found> found = runTidy(prepared.text.toUtf8());
    QList<MarkupMessage> messages;
    messages.reserve(qsizetype(found.size()) + 1);
    place(text, found, &messages);
    if (prepared.cut >= 0) {
        // Said where the check stopped, after what Tidy found before it.
        MarkupMessage stop;
        const std::vector<qsizetype> starts = lineStarts(text.left(prepared.cut));
        stop.line = int(starts.size());
        stop.position = prepared.cut;
        const QStringView lastLine = QStringView(text).mid(starts.back(), prepared.cut - starts.back());
        stop.column = 1 + int(lastLine.size())
            - int(std::count_if(lastLine.begin(), lastLine.end(), [](QChar c) { return c.isLowSurrogate(); }));
        stop.error = true;
        stop.key = prepared.why;
        stop.arguments << QString::number(prepared.why == QLatin1String("NESTING_TOO_DEEP") ? MaxDepth : MaxAttributes);
        stop.text = MarkupText::translated(stop.key, stop.arguments);
        const auto after = std::upper_bound(messages.begin(), messages.end(), stop.position,
                                            [](qint64 p, const MarkupMessage &m) { return p < m.position; });
        messages.insert(after, stop);
    }
    return messages;
}
