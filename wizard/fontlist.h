#pragma once

#include <QStringList>

// The list of the font boxes: "Default" and every installed font family,
// each once, sorted without regard to case.
namespace FontList {

// "Default" plus the given families, sorted without regard to case (names
// equal but for case keep their order). A family that several foundries
// provide is listed once under its own name: Qt names it "C059 [urw]",
// "C059 [UKWN]", ... and the foundry is dropped. Each entry is written as
// CSS takes a family name (cssFamilyName()), since the font boxes' text goes
// into the style sheet unchanged.
QStringList fromFamilies(const QStringList &families);

// fromFamilies() over the families installed now, for every writing system.
QStringList screenFonts();

// The family as a value of "FONT-FAMILY": as it stands when it is a
// sequence of CSS identifiers separated by blanks ("Times New Roman"), else
// quoted ("\"Font 2\"").
QString cssFamilyName(const QString &family);

} // namespace FontList
