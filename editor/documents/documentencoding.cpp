/*
 * Decides which encoding a document's bytes are in and turns them into text. detect() tries the
 * byte-order marks, then strict UTF-8, then for pure ASCII the declaration in the text, and falls
 * back to Windows-1251. declaresUtf8() searches the start of the text for such a declaration, with
 * AttributeReader splitting tags into names and values. The two decode() functions then take the
 * chosen encoding, one returning the whole text and the other handing it out in pieces.
 */
#include "documentencoding.h"

#include "textcodec.h"

#include <QStringDecoder>

namespace {

const char kBom[] = "\xEF\xBB\xBF";
const QByteArrayView kUtf16Le("\xFF\xFE", 2);
const QByteArrayView kUtf16Be("\xFE\xFF", 2);

// The i-th UTF-16 code unit of the bytes, in that byte order.
char16_t utf16Unit(const uchar *bytes, qsizetype i, bool littleEndian)
{
    const uchar first = bytes[2 * i];
    const uchar second = bytes[2 * i + 1];
    // Bytes 41 04 give 0x0441 in little-endian order and 0x4104 in big-endian order.
    return littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The labels of the encoding standard that name UTF-8.
bool isUtf8Label(QStringView label)
{
    static const char *const labels[] = {"utf-8",         "utf8",          "unicode-1-1-utf-8",
                                         "unicode11utf8", "unicode20utf8", "x-unicode20utf8"};
    const QStringView trimmed = label.trimmed();
    for (const char *l : labels) {
        if (trimmed.compare(QLatin1String(l), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Reads tag attributes the way a browser's pre-scan does, from `pos` up to
// the closing ">". Returns false at the end of the text.
class AttributeReader
{
public:
    // Keeps only a view, so the text must outlive the reader. The position must lie after the
    // tag's name, or that name would be read as the first attribute.
    AttributeReader(QStringView text, qsizetype pos) : m_text(text), m_pos(pos) { }

    // Gives one attribute per call, the name in lower case and the value as written. An attribute
    // without "=" still returns true, with an empty value. At ">" the position stays put, so
    // further calls return false too.
    bool next(QString *name, QString *value)
    {
        name->clear();
        value->clear();
        while (m_pos < m_text.size() && (isBlank(m_text[m_pos]) || m_text[m_pos] == u'/'))
            ++m_pos;
        if (m_pos >= m_text.size() || m_text[m_pos] == u'>')
            return false;
        while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != u'=' && m_text[m_pos] != u'>'
               && m_text[m_pos] != u'/')
            *name += m_text[m_pos++].toLower();
        skipBlanks();
        if (m_pos >= m_text.size() || m_text[m_pos] != u'=')
            return true;
        ++m_pos;
        skipBlanks();
        if (m_pos >= m_text.size())
            return true;
        const QChar quote = m_text[m_pos];
        if (quote == u'"' || quote == u'\'') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] != quote)
                *value += m_text[m_pos++];
            // Steps over the closing quote. If that quote is missing, the position ends one past
            // the text, which is why the end tests compare with < and >= and not for equality.
            ++m_pos;
        } else {
            // Here "/" does not end the value, unlike in a name: charset=utf-8/> gives "utf-8/".
            while (m_pos < m_text.size() && !isBlank(m_text[m_pos]) && m_text[m_pos] != u'>')
                *value += m_text[m_pos++];
        }
        return true;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos;
};

// The label after "charset" and "=" in a content attribute.
QString charsetOfContent(const QString &content)
{
    // The label comes back in lower case, so "text/html; charset=UTF-8" gives "utf-8".
    const QString lower = content.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf(QLatin1String("charset"), at)) >= 0) {
        qsizetype p = at + 7;
        while (p < lower.size() && isBlank(lower[p]))
            ++p;
        // A "charset" without "=" is just a word, and the search goes on behind it.
        if (p >= lower.size() || lower[p] != u'=') {
            at = p;
            continue;
        }
        ++p;
        while (p < lower.size() && isBlank(lower[p]))
            ++p;
        QString label;
        if (p < lower.size() && (lower[p] == u'"' || lower[p] == u'\'')) {
            const QChar quote = lower[p++];
            // An opening quote that is never closed gives no label at all.
            const qsizetype end = lower.indexOf(quote, p);
            if (end < 0)
                return QString();
            return lower.mid(p, end - p);
        }
        while (p < lower.size() && !isBlank(lower[p]) && lower[p] != u';')
            label += lower[p++];
        return label;
    }
    return QString();
}

bool metaDeclaresUtf8(QStringView text, qsizetype pos)
{
    AttributeReader reader(text, pos);
    QString name, value;
    bool contentType = false;
    QString contentCharset;
    while (reader.next(&name, &value)) {
        // A charset attribute decides at once, whatever the tag's other attributes say.
        if (name == QLatin1String("charset"))
            return isUtf8Label(value);
        if (name == QLatin1String("http-equiv"))
            contentType = value.trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0;
        else if (name == QLatin1String("content"))
            contentCharset = charsetOfContent(value);
    }
    // http-equiv and content may come in either order, so they are collected first and judged
    // together once the tag has been read.
    return contentType && isUtf8Label(contentCharset);
}

} // namespace

// Skips runs of ASCII and checks each multi-byte sequence by its first byte, which sets the length
// and the range allowed for the second. *multiByte is written only when the result is true.
bool DocumentEncoding::isUtf8(QByteArrayView bytes, bool *multiByte)
{
    bool multi = false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = firstNonAscii(bytes, 0); i < n; i = firstNonAscii(bytes, i)) {
        const unsigned char b = p[i];
        int length;
        unsigned char low = 0x80, high = 0xBF; // range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            // E0 80 80 would spell U+0000 in three bytes; with the lower limit raised to A0 its
            // second byte fails. The other three narrowed limits work the same way.
            if (b == 0xE0)
                low = 0xA0; // overlong
            else if (b == 0xED)
                high = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90; // overlong
            else if (b == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            // Stray continuation bytes end here, as do C0 and C1, which could only begin overlong
            // forms, and F5 and up, which lie beyond U+10FFFF.
            return false;
        }
        // Must precede the reads below, which would otherwise run past the end on a sequence cut
        // short.
        if (i + length > n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        multi = true;
        i += length;
    }
    if (multiByte)
        *multiByte = multi;
    return true;
}

bool DocumentEncoding::isUtf16(QByteArrayView bytes, bool littleEndian)
{
    if (bytes.size() % 2 != 0)
        return false;
    const auto *in = reinterpret_cast<const uchar *>(bytes.data());
    bool expectLow = false;
    for (qsizetype i = 0; i < bytes.size() / 2; ++i) {
        const char16_t unit = utf16Unit(in, i, littleEndian);
        const bool high = QChar::isHighSurrogate(unit);
        const bool low = QChar::isLowSurrogate(unit);
        // One comparison catches both faults in the text: a high surrogate not followed by a low
        // one, and a low one with no high one before it.
        if (expectLow != low)
            return false;
        expectLow = high;
    }
    // A high surrogate as the last unit is still waiting for its partner. Empty input passes, so a
    // file holding nothing but its mark counts as UTF-16.
    return !expectLow;
}

bool DocumentEncoding::isAscii(QByteArrayView bytes)
{
    return firstNonAscii(bytes, 0) == bytes.size();
}

bool DocumentEncoding::declaresUtf8(QStringView text)
{
    const QStringView head = text.left(DocumentEncoding::kDeclarationWindow);

    // A style sheet's rule and an XML declaration count only at the very start.
    if (head.startsWith(QLatin1String("@charset \""))) {
        // The prefix with its opening quote is 10 characters long, so the label starts at 10. Any
        // other label falls through to the searches below.
        const qsizetype end = head.indexOf(u'"', 10);
        if (end > 0 && isUtf8Label(head.mid(10, end - 10)))
            return true;
    }
    if (head.startsWith(QLatin1String("<?xml"))) {
        const qsizetype close = head.indexOf(QLatin1String("?>"));
        // Cutting before "?>" keeps the "?" from being read as part of an attribute. If the end
        // lies outside the window, all of the window is searched.
        const QStringView decl = close < 0 ? head : head.left(close);
        AttributeReader reader(decl, 5);
        QString name, value;
        while (reader.next(&name, &value)) {
            // The first encoding attribute is final: if it names something else, a later meta tag
            // is not looked at.
            if (name == QLatin1String("encoding"))
                return isUtf8Label(value);
        }
    }

    for (qsizetype i = 0; i < head.size(); ++i) {
        if (head[i] != u'<')
            continue;
        if (head.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = head.indexOf(QLatin1String("-->"), i + 4);
            // A comment still open at the end of the window hides everything after it.
            if (end < 0)
                return false;
            // Leaves i on the comment's ">", and the loop's own step moves past it.
            i = end + 2;
            continue;
        }
        // The blank or "/" after the name keeps longer names such as "<metadata" from matching.
        if (head.mid(i + 1, 4).compare(QLatin1String("meta"), Qt::CaseInsensitive) == 0 && i + 5 < head.size()
            && (isBlank(head[i + 5]) || head[i + 5] == u'/')) {
            // A meta tag that does not declare UTF-8 does not end the search; a later one still
            // can.
            if (metaDeclaresUtf8(head, i + 5))
                return true;
        }
    }
    return false;
}

DocumentEncoding::Decision DocumentEncoding::detect(QByteArrayView bytes)
{
    // UTF-16 says so with its mark; only whole, well-formed UTF-16 is read
    // as such, so that writing it back gives the same bytes.
    if (bytes.startsWith(kUtf16Le) && isUtf16(bytes.sliced(2), true))
        return {TextEncoding::Utf16LeBom, false};
    if (bytes.startsWith(kUtf16Be) && isUtf16(bytes.sliced(2), false))
        return {TextEncoding::Utf16BeBom, false};
    // A mark before bytes that are no UTF-8 is no mark: reading them as UTF-8
    // would lose the bytes that are not.
    if (bytes.startsWith(kBom) && isUtf8(bytes.sliced(3)))
        return {TextEncoding::Utf8Bom, false};
    bool multiByte = false;
    // An empty file passes with no multi-byte sequence and no declaration, so it becomes
    // provisional Windows-1251.
    if (isUtf8(bytes, &multiByte)) {
        if (multiByte)
            return {TextEncoding::Utf8, false};
        // Pure ASCII.
        if (declaresUtf8(QString::fromLatin1(bytes.first(qMin(bytes.size(), DocumentEncoding::kDeclarationWindow)))))
            return {TextEncoding::Utf8, false};
        return {TextEncoding::Windows1251, true};
    }
    // Not provisional, because these bytes are not ASCII and a declaration in the text must not
    // change how they are written back.
    return {TextEncoding::Windows1251, false};
}

QString DocumentEncoding::decode(QByteArrayView bytes, TextEncoding encoding)
{
    // The decoder keeps a mark at the start of what it is given: only the
    // document's own first mark is taken off, by hand.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return utf8.decode(bytes.startsWith(kBom) ? bytes.sliced(3) : bytes);
    case TextEncoding::Utf8:
        return utf8.decode(bytes);
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: {
        QString text;
        // Goes through the overload below, so that byte order and surrogate pairs are handled in
        // one place.
        decode(bytes, encoding, [&text](QStringView piece) { text += piece; });
        return text;
    }
    case TextEncoding::Windows1251:
        break;
    }
    return Cp1251::decode(bytes);
}

// The view passed to the sink is good only during that call, since the string behind it is reused
// or destroyed afterwards; a sink that needs the text later must copy it. pieceBytes must be above
// 0 for the loop at the end to advance.
void DocumentEncoding::decode(QByteArrayView bytes, TextEncoding encoding, const std::function<void(QStringView)> &sink,
                              qsizetype pieceBytes)
{
    if (encoding == TextEncoding::Utf8Bom && bytes.startsWith(kBom))
        bytes = bytes.sliced(3);
    if (encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom) {
        const bool little = encoding == TextEncoding::Utf16LeBom;
        if (bytes.startsWith(little ? kUtf16Le : kUtf16Be))
            bytes = bytes.sliced(2);
        const auto *in = reinterpret_cast<const uchar *>(bytes.data());
        const auto unitAt = [&](qsizetype i) { return utf16Unit(in, i, little); };
        // An odd last byte is left out.
        const qsizetype total = bytes.size() / 2;
        // At least two units, so that a piece shortened by one to keep a pair together still holds
        // something and the loop moves on.
        const qsizetype step = qMax<qsizetype>(2, pieceBytes / 2);
        QString piece;
        for (qsizetype at = 0; at < total;) {
            qsizetype units = qMin(step, total - at);
            // A pair goes whole into one piece.
            if (at + units < total && QChar::isHighSurrogate(unitAt(at + units - 1)))
                --units;
            piece.resize(units);
            for (qsizetype i = 0; i < units; ++i)
                piece[i] = QChar(unitAt(at + i));
            sink(piece);
            at += units;
        }
        return;
    }
    // The decoder keeps what it was given of a character split at the end of
    // a piece and finishes it with the next.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    for (qsizetype at = 0; at < bytes.size(); at += pieceBytes) {
        const QByteArrayView piece = bytes.sliced(at, qMin(pieceBytes, bytes.size() - at));
        // Windows-1251 has one byte per character, so its pieces can be decoded independently,
        // while UTF-8 needs the one decoder shared by all pieces.
        sink(encoding == TextEncoding::Windows1251 ? Cp1251::decode(piece) : QString(utf8.decode(piece)));
    }
}
