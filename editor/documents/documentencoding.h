#pragma once

#include "textfile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Which encoding a document's bytes are in. Pages on Linux are mostly UTF-8;
// older pages, and everything this editor wrote before, are Windows-1251.
//   - bytes starting with FF FE or FE FF, well-formed UTF-16 after it (whole
//     code units, surrogates in pairs): UTF-16 with its mark, little- or
//     big-endian;
//   - bytes starting with EF BB BF, valid UTF-8 after it: UTF-8 with its mark;
//   - valid UTF-8 with at least one multi-byte sequence: UTF-8;
//   - pure ASCII whose text declares UTF-8 near its start: UTF-8;
//   - anything else: Windows-1251.
// Pure ASCII reads the same in both, so for it the choice is provisional: the
// text's own declaration decides again when it is written.
namespace DocumentEncoding {

struct Decision {
    TextEncoding encoding = TextEncoding::Windows1251;
    bool provisional = false; // pure ASCII without a declaration
};

Decision detect(QByteArrayView bytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
// no truncated sequence. *multiByte tells whether any character took more
// than one byte.
bool isUtf8(QByteArrayView bytes, bool *multiByte = nullptr);

bool isAscii(QByteArrayView bytes);

// Whole code units in that byte order, every surrogate in a pair.
bool isUtf16(QByteArrayView bytes, bool littleEndian);

// Whether the text declares UTF-8 within its first 1024 characters, as
// browsers look for it: <meta charset=...>, <meta http-equiv="Content-Type"
// content="...; charset=...">, <?xml ... encoding="..."?> at the start, or
// @charset "..."; at the start of a style sheet; any of the labels browsers
// take for UTF-8 ("utf-8", "utf8", ...), letter case and blanks as they
// accept them. Markup inside <!-- comments --> does not count.
bool declaresUtf8(QStringView text);
// How far from the start declaresUtf8() looks, in characters.
constexpr qsizetype kDeclarationWindow = 1024;

// The text the bytes hold in the encoding (the byte-order mark left out).
QString decode(QByteArrayView bytes, TextEncoding encoding);

// The same text handed to `sink` in pieces of about `pieceBytes` bytes each
// (a character split between two pieces goes whole into one of them), so
// that a large document never exists as one decoded string. Pieces well
// under malloc's threshold for a mapping of their own reuse the same heap
// memory instead of new pages each time.
void decode(QByteArrayView bytes, TextEncoding encoding, const std::function<void(QStringView)> &sink,
            qsizetype pieceBytes = qsizetype(32) << 10);

} // namespace DocumentEncoding
