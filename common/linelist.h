#pragma once

#include <QByteArray>
#include <QString>

// Text split into lines at every CR LF, lone CR, lone LF, U+2028 (line
// separator) and U+2029 (paragraph separator).
namespace LineList {

// Each line followed by CR LF. A break at the very end adds no empty line;
// an empty text gives an empty result.
QString withCrLf(QStringView text);

// Line breaks as the editor holds them: every CR LF, lone CR, U+2028 and
// U+2029 becomes LF.
QString withLf(QStringView text);

// The error box text for the character at `index` of text that Windows-1251
// cannot hold: the character, its code, its line and its column (both from 1;
// lines end at every break that withCrLf() splits at).
QString unencodableMessage(QStringView text, qsizetype index);

} // namespace LineList
