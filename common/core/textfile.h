#pragma once

#include "safefile.h"

#include <QString>

#include <functional>

// The encodings the kit writes text in.
enum class TextEncoding {
    Windows1251, // one byte a character; characters without a byte are refused
    Utf8, // every character, no byte-order mark
    Utf8Bom, // every character, after the byte-order mark EF BB BF
    Utf16LeBom, // every character, two or four bytes little-endian, after FF FE
    Utf16BeBom, // every character, two or four bytes big-endian, after FE FF
};

// Encoding and writing a text file: the one road from a text to
// the bytes on disk, for both programs.
namespace TextFile {

enum class Lines {
    CrLfAfterEach, // the line-list rule: every line, the last included, ends in CR LF
    AsGiven, // the characters as they stand
};

// A text handed over in pieces, in order, so that a long document is never
// copied into one string: the function calls `visit` on each piece until
// there are no more or `visit` returns false.
using PieceVisitor = std::function<bool(QStringView piece)>;
using Pieces = std::function<void(const PieceVisitor &visit)>;

// The text as one piece. The text must outlive the result.
Pieces whole(QStringView text);

// Up to `length` characters from the start of the text.
QString head(const Pieces &text, qsizetype length);

// The text's bytes in the encoding. On a character the encoding cannot
// hold, returns false with the error box text in *error; *out is then empty.
bool encode(const Pieces &text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error);
bool encode(QStringView text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error);

// As encode(), handing the bytes to `put` in pieces of a megabyte or a
// little more as they are made, from one buffer used again for each: a long
// document's bytes are never held whole. The buffer (up to 2 MB) is kept by
// the thread for its next encoding. On a refused character *error is set and
// false returned; the pieces already handed over are then not the text's.
bool encode(const Pieces &text, Lines lines, TextEncoding encoding, const SafeFile::Put &put, QString *error);

// Encodes the text and replaces the file with it atomically. A refused
// character fails with kind Encode and the message of encode().
SafeFile::Error write(const QString &path, const Pieces &text, Lines lines, TextEncoding encoding);
SafeFile::Error write(const QString &path, QStringView text, Lines lines, TextEncoding encoding);

} // namespace TextFile
