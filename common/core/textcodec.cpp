/*
 * Converts between Windows-1251 bytes and UTF-16 text, with quick paths for ASCII and
 * U+0410..U+044F and a table for the rest. Decoding indexes the table by byte, while encoding
 * searches the same table by character, so one array defines both directions. Encoding is
 * appending to an emptied array: at each position it tries eight characters at once and, if they
 * don't all qualify, converts a single one and tries again from the next.
 */
#include "textcodec.h"

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Characters of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Gives 0..255, or -1 when the character has no byte. U+0411 becomes 0xC1 by arithmetic; U+20AC is
// found at table index 8 and becomes 0x88.
int byteFor(char16_t c)
{
    if (c < 0x80)
        return c;
    if (c >= 0x0410 && c <= 0x044F)
        return 0xC0 + (c - 0x0410);
    for (int i = 0; i < int(kHigh.size()); ++i) {
        if (kHigh[size_t(i)] == c)
            return 0x80 + i;
    }
    return -1;
}

// Converts eight characters when all are ASCII or А..я; returns false,
// writing nothing, when one is not.
inline bool plainEight(const char16_t *src, char *dst)
{
#ifdef __SSE2__
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero);
    // The subtraction wraps, so a character below U+0410 turns into a large value and fails the
    // mask too; only differences 0..0x3F pass.
    const __m128i letter =
        _mm_cmpeq_epi16(_mm_and_si128(_mm_sub_epi16(v, _mm_set1_epi16(0x0410)), _mm_set1_epi16(short(0xFFC0))), zero);
    if (_mm_movemask_epi8(_mm_or_si128(ascii, letter)) != 0xFFFF)
        return false;
    // Only the letter lanes lose 0x0350: U+0410 becomes 0xC0 and U+044F becomes 0xFF. No lane
    // exceeds 0xFF by now, so the saturating pack alters nothing.
    const __m128i bytes = _mm_sub_epi16(v, _mm_and_si128(letter, _mm_set1_epi16(0x0410 - 0xC0)));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(dst), _mm_packus_epi16(bytes, bytes));
#else
    bool plain = true;
    for (int k = 0; k < 8; ++k)
        plain &= src[k] < 0x80 || char16_t(src[k] - 0x0410) < 0x40;
    if (!plain)
        return false;
    for (int k = 0; k < 8; ++k)
        dst[k] = static_cast<char>(src[k] < 0x80 ? src[k] : src[k] - (0x0410 - 0xC0));
#endif
    return true;
}

} // namespace

QString Cp1251::decode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A stretch of ASCII is widened as it is.
        for (const qsizetype end = firstNonAscii(bytes, i); i < end; ++i)
            *out++ = QChar(char16_t(p[i]));
        // Without this, input ending in ASCII would be read past its end. Beyond it the byte is at
        // least 0x80, which keeps the table index within 0..63.
        if (i == n)
            break;
        const unsigned char u = p[i];
        *out++ = QChar(u >= 0xC0 ? char16_t(0x0410 + (u - 0xC0)) : kHigh[size_t(u - 0x80)]);
    }
    return text;
}

bool Cp1251::encode(QStringView text, QByteArray *out, qsizetype *badIndex)
{
    out->clear();
    return append(text, out, badIndex);
}

bool Cp1251::append(QStringView text, QByteArray *out, qsizetype *badIndex)
{
    const qsizetype start = out->size();
    out->resize(start + text.size());
    // Taken after the resize, which may move the storage.
    char *dst = out->data() + start;
    const char16_t *src = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Eight characters at a time while they are ASCII or the Russian
        // alphabet's А..я (bytes C0..FF, one subtraction away): one test,
        // then a plain conversion.
        if (i + 8 <= n && plainEight(src + i, dst + i)) {
            // The loop's own increment adds the eighth.
            i += 7;
            continue;
        }
        const char16_t c = src[i];
        const int b = c < 0x80 ? int(c) : byteFor(c);
        if (b < 0) {
            // Drops the bytes converted so far and keeps what the array held before the call.
            out->truncate(start);
            if (badIndex)
                *badIndex = i;
            return false;
        }
        dst[i] = static_cast<char>(b);
    }
    return true;
}
