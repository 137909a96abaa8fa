#pragma once

#include <QChar>
#include <QStringView>

// What the text of a number field stands for and what may be typed into it.
// Plain functions over text, so that tests and the fuzz target need no widget.
namespace NumberText {

// An optional sign, then one or more digits, within the signed 32-bit
// range: "007" is 7, "+5" is 5; anything else ("", "-", "1.5", blanks,
// a number out of range) is not a number and gives 0.
qint32 valueOf(QStringView text);

// Whether a character may be typed: a digit, "+", "-" or the decimal
// separator given (the locale's, which a number field passes).
bool isAllowedChar(QChar c, QStringView decimalPoint);

} // namespace NumberText
