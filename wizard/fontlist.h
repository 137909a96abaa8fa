#pragma once

#include <QStringList>

// The list of the font boxes: "Default" and every installed font family,
// each once, sorted without regard to case.
namespace FontList {

// "Default" plus the given families, exact duplicates dropped, sorted
// without regard to case (names equal but for case keep their order).
QStringList fromFamilies(const QStringList &families);

// fromFamilies() over the families installed now, for every writing system.
QStringList screenFonts();

} // namespace FontList
