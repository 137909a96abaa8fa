#pragma once

#include <QByteArray>
#include <QString>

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
