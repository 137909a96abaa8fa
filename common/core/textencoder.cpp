#include "textencoder.h"

#include "linelist.h"
#include "textcodec.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The converter of a Unicode encoding, without a byte-order mark of its own.
QStringConverter::Encoding unicodeOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LeBom:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BeBom:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
    case TextEncoding::Windows1251:
        break;
    }
    return QStringConverter::Utf8;
}

} // namespace

TextEncoder::TextEncoder(TextFile::Lines lines, TextEncoding encoding, QByteArray *out)
    : m_lines(lines), m_encoding(encoding),
      m_plainLines(encoding != TextEncoding::Utf16LeBom && encoding != TextEncoding::Utf16BeBom), m_out(out),
      m_unicode(unicodeOf(encoding))
{
    switch (m_encoding) {
    case TextEncoding::Utf8Bom:
        m_out->append("\xEF\xBB\xBF");
        break;
    case TextEncoding::Utf16LeBom:
        m_out->append("\xFF\xFE");
        break;
    case TextEncoding::Utf16BeBom:
        m_out->append("\xFE\xFF");
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1251:
        break;
    }
}

// The run in the document's Unicode encoding, appended to the bytes.
void TextEncoder::appendUnicode(QStringView run)
{
    const qsizetype start = m_out->size();
    m_out->resize(start + m_unicode.requiredSpace(run.size()));
    char *end = m_unicode.appendToBuffer(m_out->data() + start, run);
    m_out->truncate(end - m_out->constData());
}

void TextEncoder::appendCrLf()
{
    if (!m_plainLines)
        appendUnicode(u"\r\n");
    else
        m_out->append("\r\n");
}

bool TextEncoder::refuse(QStringView character, qsizetype column)
{
    m_error = LineList::unencodableMessage(character, m_line, column);
    return false;
}

// A run holds no line break, or is one character, and no surrogate pair is
// split at its ends.
bool TextEncoder::encodeRun(QStringView run)
{
    if (run.isEmpty())
        return true;
    if (m_encoding == TextEncoding::Windows1251) {
        qsizetype bad = -1;
        if (!Cp1251::append(run, m_out, &bad)) {
            const bool pair = run[bad].isHighSurrogate() && bad + 1 < run.size() && run[bad + 1].isLowSurrogate();
            return refuse(run.sliced(bad, pair ? 2 : 1), m_column + bad + 1);
        }
    } else {
        // UTF-8 and UTF-16 hold every character; a lone surrogate is not one.
        const char16_t *chars = run.utf16();
        for (qsizetype i = 0; i < run.size(); ++i) {
            // Eight characters at a time while none is a surrogate.
            if (i + 8 <= run.size()) {
                bool surrogate = false;
                for (int k = 0; k < 8; ++k)
                    surrogate |= (chars[i + k] & 0xF800) == 0xD800;
                if (!surrogate) {
                    i += 7;
                    continue;
                }
            }
            if (run[i].isHighSurrogate() && i + 1 < run.size() && run[i + 1].isLowSurrogate())
                ++i;
            else if (run[i].isSurrogate())
                return refuse(run.sliced(i, 1), m_column + i + 1);
        }
        appendUnicode(run);
    }
    m_column += run.size();
    return true;
}

void TextEncoder::endLine(QChar breakChar)
{
    ++m_line;
    m_column = 0;
    m_lineOpen = false;
    m_afterCr = breakChar == u'\r';
}

qsizetype TextEncoder::addPlainLines(QStringView piece)
{
    const char16_t *chars = piece.utf16();
    const qsizetype n = piece.size();
    const bool crLf = m_lines == TextFile::Lines::CrLfAfterEach;
    const bool cyrillic = m_encoding == TextEncoding::Windows1251;
    // At most two bytes a character (LF as CR LF); the rest is cut off below.
    const qsizetype start = m_out->size();
    m_out->resize(start + 2 * n);
    char *const first = m_out->data() + start;
    char *to = first;
    qsizetype lineStart = -m_column; // where the open line started, before the piece maybe
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        // Eight characters at a time up to the first that is a break, a CR
        // or none of the plain ones (the eight bytes are stored whole, but
        // only those before it count). А..я are 0xC0..0xFF in Windows-1251.
        const __m128i lf = _mm_set1_epi16(short(u'\n'));
        const __m128i cr = _mm_set1_epi16(short(u'\r'));
        const __m128i highBits = _mm_set1_epi16(short(0xFF80));
        const __m128i beforeA = _mm_set1_epi16(short(0x040F));
        const __m128i afterYa = _mm_set1_epi16(short(0x0450));
        const __m128i toCp1251 = _mm_set1_epi16(short(0x0350));
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, highBits), _mm_setzero_si128());
            const __m128i letters = cyrillic ? _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterYa))
                                             : _mm_setzero_si128();
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr));
            const int special = _mm_movemask_epi8(_mm_andnot_si128(ends, _mm_or_si128(ascii, letters))) ^ 0xFFFF;
            const __m128i bytes = _mm_sub_epi16(v, _mm_and_si128(letters, toCp1251));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_packus_epi16(bytes, bytes));
            if (special == 0) {
                i += 8;
                to += 8;
                continue;
            }
            const int plainChars = int(qCountTrailingZeroBits(uint(special)) / 2);
            i += plainChars;
            to += plainChars;
            break;
        }
        if (i == n)
            break;
#endif
        const char16_t c = chars[i];
        if (c == u'\r')
            break;
        if (c == u'\n') {
            if (crLf)
                *to++ = '\r';
            ++m_line;
            lineStart = i + 1;
            *to++ = '\n';
        } else if (c < 0x80) {
            *to++ = char(c);
        } else if (cyrillic && c >= 0x0410 && c <= 0x044F) {
            *to++ = char(c - 0x0350);
        } else {
            break;
        }
        ++i;
    }
    m_out->truncate(start + (to - first));
    if (i > 0) {
        m_afterCr = false;
        m_column = i - lineStart;
        m_lineOpen = m_column > 0;
    }
    return i;
}

bool TextEncoder::add(QStringView piece)
{
    if (!m_error.isEmpty())
        return false;
    if (piece.isEmpty())
        return true;
    if (!m_pendingHigh.isNull()) {
        const QChar pair[2] = {m_pendingHigh, piece[0]};
        m_pendingHigh = QChar();
        const bool paired = piece[0].isLowSurrogate();
        if (!encodeRun(QStringView(pair, paired ? 2 : 1)))
            return false;
        if (paired)
            piece = piece.sliced(1);
    }
    if (!m_plainLines)
        return addLines(piece);
    // Lines of plain characters, by far the most common text, go at the
    // speed of a copy; the line of a character that needs more goes the
    // long way, to its break, and then the quick way goes on.
    while (!piece.isEmpty()) {
        if (!m_afterCr) {
            piece = piece.sliced(addPlainLines(piece));
            if (piece.isEmpty())
                break;
        }
        const qsizetype lineEnd = LineList::nextLineEnd(piece.utf16(), 0, piece.size());
        const qsizetype length = qMin(lineEnd + 1, piece.size());
        if (!addLines(piece.first(length)))
            return false;
        piece = piece.sliced(length);
    }
    return true;
}

bool TextEncoder::addLines(QStringView piece)
{
    qsizetype runStart = 0;
    const qsizetype n = piece.size();
    const char16_t *chars = piece.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        if (!LineList::endsLine(chars[i])) {
            // The line goes on: a stretch of such characters at once.
            i = LineList::nextLineEnd(chars, i, n) - 1;
            m_afterCr = false;
            m_lineOpen = true;
            continue;
        }
        const QChar c = piece[i];
        if (c == u'\n' && m_afterCr) {
            // The LF of a CR LF: the CR ended the line.
            m_afterCr = false;
            if (m_lines == TextFile::Lines::AsGiven) {
                if (!encodeRun(piece.sliced(runStart, i + 1 - runStart)))
                    return false;
                m_column = 0;
            }
            runStart = i + 1;
            continue;
        }
        m_afterCr = false;
        if (m_lines == TextFile::Lines::AsGiven) {
            if (!encodeRun(piece.sliced(runStart, i + 1 - runStart)))
                return false;
        } else {
            if (!encodeRun(piece.sliced(runStart, i - runStart)))
                return false;
            appendCrLf();
        }
        runStart = i + 1;
        endLine(c);
    }
    QStringView rest = piece.sliced(runStart);
    if (!rest.isEmpty() && rest.back().isHighSurrogate()) {
        m_pendingHigh = rest.back();
        rest.chop(1);
    }
    return encodeRun(rest);
}

bool TextEncoder::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (!m_pendingHigh.isNull()) {
        const QChar high = m_pendingHigh;
        m_pendingHigh = QChar();
        if (!encodeRun(QStringView(&high, 1)))
            return false;
    }
    if (m_lines == TextFile::Lines::CrLfAfterEach && m_lineOpen)
        appendCrLf();
    m_lineOpen = false;
    return true;
}
