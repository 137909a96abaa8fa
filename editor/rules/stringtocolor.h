#pragma once

#include <QString>
#include <QtGlobal>

// Converts a colour text of config.ini into a colour value:
// - one of the 52 colour names (clBlack ... clMenuBar), letters A-Z in any
//   case, nothing before or after it;
// - or a number: leading spaces, at most one sign, then "$", "x", "X", "0x"
//   or "0X" and hexadecimal digits (up to FFFFFFFF; a minus negates the 32
//   bits), or decimal digits within the signed 32-bit range; nothing after.
// On failure returns false and sets *error to
// "'<text>' is not a valid integer value", a long text shortened
// (shortenedForMessage).
bool StringToColor(const QString &text, qint32 *color, QString *error = nullptr);
