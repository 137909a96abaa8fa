#pragma once

#include <QByteArray>
#include <QString>

#include <cstring>

// The index of the first byte of 0x80 or more from `from` on, or the size:
// eight bytes at a time while they are all ASCII.
inline qsizetype firstNonAscii(QByteArrayView bytes, qsizetype from)
{
    const char *data = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = from;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < n && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    return i;
}

// Windows-1251, the 8-bit code page of every file the kit reads and writes.
// Decoding is total: every byte maps to one character (the one undefined byte,
// 0x98, maps to U+0098), so decoding then encoding gives back the same bytes.
namespace Cp1251 {

QString decode(QByteArrayView bytes);

// Encodes text; returns false when a character has no byte in the code page,
// with its index in *badIndex. Nothing is ever replaced silently.
bool encode(QStringView text, QByteArray *out, qsizetype *badIndex = nullptr);
// As encode(), appending to *out; on failure *out is as it was.
bool append(QStringView text, QByteArray *out, qsizetype *badIndex = nullptr);

} // namespace Cp1251
