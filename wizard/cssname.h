#pragma once

#include <QString>

// The name chosen in the save dialog, with ".css" added when its last
// component has no extension (no "." at all). A name ending in "." or with
// any other extension is kept as it is.
QString withCssExtension(const QString &path);
