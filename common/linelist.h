#pragma once

#include <QByteArray>
#include <QString>

// Text split into lines at every CR LF, lone CR and lone LF.
namespace LineList {

// Each line followed by CR LF. A break at the very end adds no empty line;
// an empty text gives an empty result.
QString withCrLf(QStringView text);

// Line breaks as the editor holds them: every CR LF and lone CR becomes LF.
QString withLf(QStringView text);

// The error box text for the character at `index` of text that Windows-1251
// cannot hold: the character, its code, its line and its column (both from 1;
// lines end at CR LF, CR or LF).
QString unencodableMessage(QStringView text, qsizetype index);

} // namespace LineList
