#pragma once

#include <QByteArray>
#include <QString>
#include <QtAlgorithms>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Text split into lines at every CR LF, lone CR and lone LF. U+2028 (line
// separator) and U+2029 (paragraph separator) are characters like any other:
// a JavaScript string may hold them, and a file keeps them as they are.
namespace LineList {

// Each line followed by CR LF. A break at the very end adds no empty line;
// an empty text gives an empty result.
QString withCrLf(QStringView text);

// Line breaks as the editor holds them: every CR LF and lone CR becomes LF.
QString withLf(QStringView text);

// withLf() for a text that arrives in pieces: a CR that ends one piece and
// the LF that starts the next are one break.
class LfStream
{
public:
    QString next(QStringView piece);

private:
    bool m_afterCr = false;
};

// The error box text for the character at `index` of text that Windows-1251
// cannot hold: the character, its code, its line and its column (both from 1;
// lines end at every break that withCrLf() splits at).
QString unencodableMessage(QStringView text, qsizetype index);
// The same for a character (one code point: one or two UTF-16 units) found
// at a line and column already counted.
QString unencodableMessage(QStringView character, qsizetype line, qsizetype column);

// Whether the character ends a line wherever it stands (LF); CR does unless
// LF follows it.
inline bool isBreak(QChar c)
{
    return c == u'\n';
}

// Whether the character is a break or a CR: one that may end a line.
inline bool endsLine(char16_t c)
{
    return c == u'\r' || isBreak(QChar(c));
}

// The index of the first character from `from` on that may end a line, or
// the end: eight characters at a time while none of them does (one vector
// compare with CR and LF where the processor has SSE2).
inline qsizetype nextLineEnd(const char16_t *chars, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (mask != 0)
            return i + qCountTrailingZeroBits(uint(mask)) / 2;
    }
#else
    while (i + 8 <= size) {
        bool ends = false;
        for (int k = 0; k < 8; ++k)
            ends |= endsLine(chars[i + k]);
        if (ends)
            break;
        i += 8;
    }
#endif
    while (i < size && !endsLine(chars[i]))
        ++i;
    return i;
}

} // namespace LineList
