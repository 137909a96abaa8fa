/*
 * Turns RTF into plain text in one pass over the bytes, without building a tree. Reader::run()
 * sends braces to a stack of group states, backslashes to the control parser and other bytes to
 * textByte(). Text bytes wait in m_pendingBytes until the code page changes, a character or break
 * is emitted, or the input ends, so that multi-byte characters are decoded whole. Whatever else
 * writes to m_out must flush them first, or the text would come out of order. Control words are
 * looked up in kWords and carried out by obey(), which changes the reader's state or emits text.
 */
#include "rtfreader.h"

#include "textcodec.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <vector>

namespace {

// What obey() does for a control word. A word without an action is ignored, but the text after it
// is still shown, so a destination that must stay hidden needs a Skip entry unless its group is
// marked with \*.
enum class Action {
    ParagraphBreak, // \par, \sect: a line break that may end the document
    Row, // a paragraph break that also takes back the TAB of the last cell
    LineBreak, // \line, \page, \column
    Cell,
    Char, // a character control word
    Skip, // a destination whose text is not shown
    FontTable,
    UnicodeChar,
    UnicodeSkip,
    AnsiCodePage,
    Mac,
    Pc,
    Pca,
    DefaultFont,
    Font,
    FontCharset,
    FontCodePage,
    Plain,
    Bin,
};

// One entry of kWords; `ch` is read for Action::Char alone.
struct Word {
    std::string_view name;
    Action action;
    char16_t ch = 0;
};

// Sorted by name for the binary search in findWord().
constexpr Word kWords[] = {
    {"aftncn", Action::Skip},
    {"aftnsep", Action::Skip},
    {"aftnsepc", Action::Skip},
    {"annotation", Action::Skip},
    {"ansicpg", Action::AnsiCodePage},
    {"atnauthor", Action::Skip},
    {"atndate", Action::Skip},
    {"atnid", Action::Skip},
    {"atnref", Action::Skip},
    {"bin", Action::Bin},
    {"bkmkend", Action::Skip},
    {"bkmkstart", Action::Skip},
    {"bullet", Action::Char, 0x2022},
    {"cell", Action::Cell},
    {"colorschememapping", Action::Skip},
    {"colortbl", Action::Skip},
    {"column", Action::LineBreak},
    {"cpg", Action::FontCodePage},
    {"datastore", Action::Skip},
    {"deff", Action::DefaultFont},
    {"emdash", Action::Char, 0x2014},
    {"emspace", Action::Char, u' '},
    {"endash", Action::Char, 0x2013},
    {"enspace", Action::Char, u' '},
    {"f", Action::Font},
    {"fcharset", Action::FontCharset},
    {"fldinst", Action::Skip},
    {"fonttbl", Action::FontTable},
    {"footer", Action::Skip},
    {"footerf", Action::Skip},
    {"footerl", Action::Skip},
    {"footerr", Action::Skip},
    {"footnote", Action::Skip},
    {"ftncn", Action::Skip},
    {"ftnsep", Action::Skip},
    {"ftnsepc", Action::Skip},
    {"generator", Action::Skip},
    {"header", Action::Skip},
    {"headerf", Action::Skip},
    {"headerl", Action::Skip},
    {"headerr", Action::Skip},
    {"info", Action::Skip},
    {"latentstyles", Action::Skip},
    {"ldblquote", Action::Char, 0x201C},
    {"line", Action::LineBreak},
    {"listoverridetable", Action::Skip},
    {"listtable", Action::Skip},
    {"lquote", Action::Char, 0x2018},
    {"mac", Action::Mac},
    {"nestcell", Action::Cell},
    {"nestrow", Action::Row},
    {"nonshppict", Action::Skip},
    {"object", Action::Skip},
    {"page", Action::LineBreak},
    {"par", Action::ParagraphBreak},
    {"pc", Action::Pc},
    {"pca", Action::Pca},
    {"pgdsctbl", Action::Skip},
    {"pict", Action::Skip},
    {"plain", Action::Plain},
    {"qmspace", Action::Char, u' '},
    {"rdblquote", Action::Char, 0x201D},
    {"revtbl", Action::Skip},
    {"row", Action::Row},
    {"rquote", Action::Char, 0x2019},
    {"rsidtbl", Action::Skip},
    {"sect", Action::ParagraphBreak},
    {"stylesheet", Action::Skip},
    {"tab", Action::Char, u'\t'},
    {"tc", Action::Skip},
    {"themedata", Action::Skip},
    {"txe", Action::Skip},
    {"u", Action::UnicodeChar},
    {"uc", Action::UnicodeSkip},
    {"xe", Action::Skip},
    {"xmlnstbl", Action::Skip},
};

// The match is exact and case-sensitive. lower_bound() gives the first name not less than the one
// sought ("pag" lands on "page"), so the names must still be compared.
const Word *findWord(std::string_view name)
{
    const auto it = std::lower_bound(std::begin(kWords), std::end(kWords), name,
                                     [](const Word &w, std::string_view n) { return w.name < n; });
    return it != std::end(kWords) && it->name == name ? it : nullptr;
}

// The code page of a font's \fcharset; 0 means the document's code page.
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    default:
        return 0; // ANSI, default, symbol, OEM and unknown sets
    }
}

// The decoder name of a code page we read through QStringDecoder; null for
// Windows-1251 (our own codec) and for code pages we do not know.
const char *decoderName(int codePage)
{
    // Apart from encodings built into Qt, whether a name works depends on how Qt was built, so
    // decode() checks isValid() before it uses the decoder.
    switch (codePage) {
    case 437:
        return "IBM437";
    case 737:
        return "IBM737";
    case 775:
        return "IBM775";
    case 850:
        return "IBM850";
    case 852:
        return "IBM852";
    case 855:
        return "IBM855";
    case 857:
        return "IBM857";
    case 862:
        return "IBM862";
    case 866:
        return "IBM866";
    case 874:
        return "windows-874";
    case 932:
        return "windows-932";
    case 936:
        return "windows-936";
    case 949:
        return "windows-949";
    case 950:
        return "windows-950";
    case 1250:
        return "windows-1250";
    case 1252:
        return "windows-1252";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    case 10000:
        return "macintosh";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-ce";
    case 10081:
        return "x-mac-turkish";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 28591:
        return "ISO-8859-1";
    case 28592:
        return "ISO-8859-2";
    case 28595:
        return "ISO-8859-5";
    case 28597:
        return "ISO-8859-7";
    case 28605:
        return "ISO-8859-15";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Good for one run(): the position, the stack and the output are not reset. It holds only a view
// of the input, whose bytes must outlive it.
class Reader
{
public:
    explicit Reader(QByteArrayView in) : m_in(in) { m_stack.reserve(64); }

    QString run();

private:
    enum class Destination { Text, Skip, FontTable };

    // What a group restores when it closes.
    struct State {
        int unicodeSkip = 1;
        int font = -1; // -1: the default font
        Destination destination = Destination::Text;
    };

    // Needs a non-empty stack: run() pushes a base state before it reads anything, and
    // closeGroup() does not pop the last one.
    State &state() { return m_stack.back(); }
    bool showsText() const { return m_stack.back().destination == Destination::Text; }

    void openGroup();
    bool closeGroup(); // false once the outermost group has closed
    void readControl();
    void readControlWord();
    void readControlSymbol();
    void obey(const Word *word, bool hasParam, int param);

    bool swallowFallback();
    void textByte(char byte, bool raw);
    void emitUnit(char32_t unit);
    void emitChar(char32_t c);
    void emitBreak(bool paragraph, bool row);
    void flushBytes();
    void appendDecoded(const QString &text);
    int currentCodePage();
    QString decode(int codePage, const QByteArray &bytes);

    const QByteArrayView m_in;
    qsizetype m_pos = 0;
    std::vector<State> m_stack;
    // Open groups that got no State of their own because the stack was full; their closing braces
    // are counted off here first.
    qsizetype m_groupsBeyondLimit = 0;
    // Set by the first opening brace; until then a stray closing brace does not end the document.
    bool m_enteredDocument = false;

    // Units of the current fallback still to be dropped. Kept outside State because any brace ends
    // the fallback.
    qint64 m_fallbackLeft = 0;

    int m_documentCodePage = 1251;
    int m_defaultFont = -1;
    // The font that \fcharset and \cpg describe, named by the \f before them in the font table; -1
    // when there is none.
    int m_fontBeingDefined = -1;
    QHash<int, int> m_fontCodePages;
    // One decoder for each code page met, kept even when it is not valid, so that it is not looked
    // up again.
    std::map<int, QStringDecoder> m_decoders;

    QString m_out;
    QByteArray m_pendingBytes;
    // The code page in force when the pending bytes came in; the font may have changed by the time
    // they are decoded.
    int m_pendingCodePage = 0;
    // A high surrogate waiting for its low half, not yet in m_out; 0 when there is none.
    char16_t m_pendingHigh = 0;
    // The last character of m_out is a paragraph's line break, which run() may take back. Any text
    // added later must clear this flag and the next, or a chop would remove a real character.
    bool m_endsWithParagraphMark = false;
    bool m_endsWithCell = false;
};

QString Reader::run()
{
    m_stack.push_back(State());
    // Only a starting size: a file may be mostly pictures, so a large one does not reserve its
    // full length.
    m_out.reserve(std::min<qsizetype>(m_in.size(), 1 << 20));
    while (m_pos < m_in.size()) {
        const char c = m_in[m_pos];
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            if (!closeGroup())
                break;
        } else if (c == '\\') {
            ++m_pos;
            readControl();
        } else {
            ++m_pos;
            textByte(c, true);
        }
    }
    flushBytes();
    // A high surrogate left waiting has no partner to come. Otherwise one closing paragraph mark
    // is dropped: "Text\par}" gives "Text", while a final \line keeps its break.
    if (m_pendingHigh) {
        m_out.append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = 0;
    } else if (m_endsWithParagraphMark) {
        m_out.chop(1);
    }
    // A CR can only come from \'0d or \u13; the editor holds LF breaks.
    m_out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The pairs had to go first: turning each CR into LF before that would make two breaks of one
    // CR LF.
    m_out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return m_out;
}

void Reader::openGroup()
{
    m_fallbackLeft = 0;
    m_enteredDocument = true;
    // The limit keeps deeply nested input from growing the stack without end. Groups past it are
    // only counted, so that braces still pair up.
    if (m_stack.size() >= size_t(Rtf::kMaxDepth))
        ++m_groupsBeyondLimit;
    else
        m_stack.push_back(m_stack.back());
}

bool Reader::closeGroup()
{
    m_fallbackLeft = 0;
    if (m_groupsBeyondLimit > 0) {
        --m_groupsBeyondLimit;
        return true;
    }
    if (m_stack.size() > 1)
        m_stack.pop_back();
    // Whatever follows the outermost group is not part of the document.
    return m_stack.size() > 1 || !m_enteredDocument;
}

void Reader::readControl()
{
    if (m_pos >= m_in.size())
        return;
    if (isLetter(m_in[m_pos]))
        readControlWord();
    else
        readControlSymbol();
}

void Reader::readControlWord()
{
    const qsizetype start = m_pos;
    while (m_pos < m_in.size() && isLetter(m_in[m_pos]))
        ++m_pos;
    const std::string_view name(m_in.data() + start, size_t(m_pos - start));

    bool hasParam = false;
    bool negative = false;
    qint64 value = 0;
    // A minus sign counts only before a digit; in "\par-" it stays in the text.
    if (m_pos + 1 < m_in.size() && m_in[m_pos] == '-' && isDigit(m_in[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    while (m_pos < m_in.size() && isDigit(m_in[m_pos])) {
        hasParam = true;
        // Saturates: once past the int range, more digits change nothing.
        if (value <= qint64(INT_MAX) + 1)
            value = value * 10 + (m_in[m_pos] - '0');
        ++m_pos;
    }
    if (negative)
        value = -value;
    const int param = int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
    // Only one space belongs to the word; a second one is text.
    if (m_pos < m_in.size() && m_in[m_pos] == ' ')
        ++m_pos;

    obey(findWord(name), hasParam, param);
}

void Reader::readControlSymbol()
{
    const char c = m_in[m_pos++];
    switch (c) {
    case '\'': {
        int byte = -1;
        // Takes up to two hex digits and leaves the first byte that is not one to be read as
        // usual. With no digit at all, nothing is added.
        for (int i = 0; i < 2 && m_pos < m_in.size(); ++i) {
            const int h = hexValue(m_in[m_pos]);
            if (h < 0)
                break;
            byte = byte < 0 ? h : byte * 16 + h;
            ++m_pos;
        }
        if (byte >= 0)
            textByte(char(byte), false);
        break;
    }
    case '\\':
    case '{':
    case '}':
        if (!swallowFallback())
            emitChar(char16_t(c));
        break;
    case '~':
        if (!swallowFallback())
            emitChar(0x00A0);
        break;
    case '_':
        if (!swallowFallback())
            emitChar(u'-');
        break;
    case '-':
        // An optional hyphen shows nothing, but it still uses up one unit of a fallback.
        swallowFallback();
        break;
    case '*':
        // Hides the whole group, even when a known word follows; the state saved by the enclosing
        // group brings the text back at the closing brace.
        state().destination = Destination::Skip;
        break;
    case '\r':
    case '\n':
        // After a backslash, CR LF makes one break: the CR is taken here, and the LF comes back as
        // a raw control byte that textByte() drops.
        emitBreak(true, false);
        break;
    default:
        break; // \: \| and unknown symbols mean nothing here
    }
}

void Reader::obey(const Word *word, bool hasParam, int param)
{
    if (!word)
        return;
    switch (word->action) {
    case Action::ParagraphBreak:
        emitBreak(true, false);
        break;
    case Action::Row:
        emitBreak(true, true);
        break;
    case Action::LineBreak:
        emitBreak(false, false);
        break;
    case Action::Cell:
        emitChar(u'\t');
        // Set after emitChar(), which clears the flag, and only when a TAB was really written.
        if (showsText())
            m_endsWithCell = true;
        break;
    case Action::Char:
        if (!swallowFallback())
            emitChar(word->ch);
        break;
    case Action::Skip:
        state().destination = Destination::Skip;
        break;
    case Action::FontTable:
        // A font table inside a skipped destination stays skipped, and its fonts are not recorded.
        // Nested groups inherit this destination, which keeps the font names out of the text.
        if (state().destination == Destination::Text)
            state().destination = Destination::FontTable;
        m_fontBeingDefined = -1;
        break;
    case Action::UnicodeChar:
        if (!hasParam)
            break;
        if (param < 0 && param >= -32768)
            emitChar(char32_t(param + 65536));
        else if (param >= 0 && param <= 0x10FFFF)
            emitChar(char32_t(param));
        else
            emitChar(QChar::ReplacementCharacter);
        m_fallbackLeft = state().unicodeSkip;
        break;
    case Action::UnicodeSkip:
        if (hasParam)
            state().unicodeSkip = std::max(param, 0);
        break;
    case Action::AnsiCodePage:
        if (hasParam)
            m_documentCodePage = param;
        break;
    case Action::Mac:
        m_documentCodePage = 10000;
        break;
    case Action::Pc:
        m_documentCodePage = 437;
        break;
    case Action::Pca:
        m_documentCodePage = 850;
        break;
    case Action::DefaultFont:
        if (hasParam)
            m_defaultFont = param;
        break;
    case Action::Font:
        if (!hasParam)
            break;
        if (state().destination == Destination::FontTable)
            m_fontBeingDefined = param;
        else
            state().font = param;
        break;
    case Action::FontCharset:
        // \fcharset and \cpg write the same entry, so the later one wins. A charset stored as 0
        // sends the font back to the document's code page.
        if (hasParam && state().destination == Destination::FontTable && m_fontBeingDefined >= 0)
            m_fontCodePages.insert(m_fontBeingDefined, codePageOfCharset(param));
        break;
    case Action::FontCodePage:
        if (hasParam && state().destination == Destination::FontTable && m_fontBeingDefined >= 0)
            m_fontCodePages.insert(m_fontBeingDefined, param);
        break;
    case Action::Plain:
        // Back to the default font, which also changes the code page of the bytes that follow.
        state().font = -1;
        break;
    case Action::Bin: {
        // The binary block counts as one unit of a fallback; the result does not matter, as its
        // bytes are not shown either way.
        swallowFallback();
        const qsizetype left = m_in.size() - m_pos;
        // The data is jumped over unread, since it may hold braces and backslashes. A length
        // beyond the end of the input stops at the end.
        m_pos += hasParam && param > 0 ? std::min<qsizetype>(param, left) : 0;
        break;
    }
    }
}

// True when the unit is part of the fallback of the last \uN.
bool Reader::swallowFallback()
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    return true;
}

// A byte of text, raw in the source or from \'hh. Raw CR, LF and other
// control bytes are layout of the source, not text.
void Reader::textByte(char byte, bool raw)
{
    // Checked before the fallback, so that a line break in the source does not use up one of its
    // units.
    if (raw && static_cast<unsigned char>(byte) < 0x20 && byte != '\t')
        return;
    if (swallowFallback() || !showsText())
        return;
    const int codePage = currentCodePage();
    // Bytes of one code page are gathered across \'hh and raw bytes alike: in code page 932, \'93
    // and \'fa are two halves of one character and would be lost if decoded singly.
    if (!m_pendingBytes.isEmpty() && codePage != m_pendingCodePage)
        flushBytes();
    m_pendingCodePage = codePage;
    m_pendingBytes.append(byte);
}

int Reader::currentCodePage()
{
    // The group's font comes first, then \deff. The table is consulted for each byte, so a \deff
    // that stands before the font table works too.
    const int font = state().font >= 0 ? state().font : m_defaultFont;
    const int codePage = font >= 0 ? m_fontCodePages.value(font, 0) : 0;
    return codePage ? codePage : m_documentCodePage;
}

QString Reader::decode(int codePage, const QByteArray &bytes)
{
    const char *name = decoderName(codePage);
    // Windows-1251 takes this way, and so does any code page that decoderName() does not know.
    if (!name)
        return Cp1251::decode(bytes);
    auto it = m_decoders.find(codePage);
    // Stateless: an incomplete character at the end of one run of bytes must not spill into the
    // next run, which may stand elsewhere in the text.
    if (it == m_decoders.end())
        it = m_decoders.emplace(codePage, QStringDecoder(name, QStringDecoder::Flag::Stateless)).first;
    if (!it->second.isValid())
        return Cp1251::decode(bytes);
    return it->second.decode(bytes);
}

void Reader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QString text = decode(m_pendingCodePage, m_pendingBytes);
    // Cleared here so that the same bytes are not decoded again at the next flush.
    m_pendingBytes.clear();
    appendDecoded(text);
}

void Reader::appendDecoded(const QString &text)
{
    if (text.isEmpty())
        return;
    if (m_pendingHigh) {
        m_out.append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = 0;
    }
    m_out.append(text);
    m_endsWithParagraphMark = false;
    m_endsWithCell = false;
}

void Reader::emitChar(char32_t c)
{
    if (!showsText())
        return;
    // The bytes read earlier must reach m_out before this character does.
    flushBytes();
    // Both halves go through emitUnit(), which joins them again and also deals with a lone half
    // left from before.
    if (c > 0xFFFF) {
        emitUnit(QChar::highSurrogate(c));
        emitUnit(QChar::lowSurrogate(c));
    } else {
        emitUnit(c);
    }
}

// One UTF-16 unit, pairing surrogates that arrive from two \uN.
void Reader::emitUnit(char32_t unit)
{
    m_endsWithParagraphMark = false;
    m_endsWithCell = false;
    if (m_pendingHigh) {
        if (isLowSurrogate(unit)) {
            m_out.append(QChar(m_pendingHigh));
            m_out.append(QChar(char16_t(unit)));
            m_pendingHigh = 0;
            return;
        }
        // The waiting half got no partner. The new unit is then handled on its own below, and may
        // itself be a high half that starts to wait.
        m_out.append(QChar(QChar::ReplacementCharacter));
        m_pendingHigh = 0;
    }
    if (isHighSurrogate(unit))
        m_pendingHigh = char16_t(unit);
    else if (isLowSurrogate(unit))
        m_out.append(QChar(QChar::ReplacementCharacter));
    else
        m_out.append(QChar(char16_t(unit)));
}

void Reader::emitBreak(bool paragraph, bool row)
{
    if (!showsText())
        return;
    // Must come before the test of m_endsWithCell: text after the last \cell clears that flag, and
    // the chop would otherwise remove the wrong character.
    flushBytes();
    // "a\cell b\cell\row" has produced "a", TAB, "b", TAB by now; the last TAB goes and the line
    // break takes its place.
    if (row && m_endsWithCell) // the row's last cell ends the line, not a TAB
        m_out.chop(1);
    emitChar(u'\n');
    // After emitChar(), which clears the flag. A \line passes false, so its break is kept at the
    // end of the document.
    m_endsWithParagraphMark = paragraph;
}

} // namespace

// Looks at the first bytes only; a file with anything before the brace, even a space, is not taken
// for RTF.
bool Rtf::looksLikeRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

// Does not ask for the RTF prefix and reports no errors: broken or cut-off input gives whatever
// text could be read.
QString Rtf::toPlainText(const QByteArray &bytes)
{
    return Reader(bytes).run();
}
