#pragma once

#include <QString>

class QWidget;

// The appending routines of the style-sheet text. A field's CSS word is its
// hint, the "hint" property that the form gives it; no other table of CSS
// words exists, so changing a hint changes what is written for the field.
namespace Composition {

// The name of the property that holds a control's hint.
inline constexpr char HintProperty[] = "hint";

QString hintOf(const QWidget *control);

// A number field (NumberField) whose value is not 0 adds its hint, ": ",
// the value in plain decimal and "px; ". Any other control adds nothing.
void AddSpinValue(QString &text, const QWidget *control);

// A text field (QLineEdit) or font box (QComboBox) whose text is not empty
// adds its hint, ": ", the text unchanged and "; ". Any other control adds
// nothing.
void AddTextValue(QString &text, const QWidget *control);

// A checked check box (QCheckBox) adds its hint and a space.
void AddCheckValue(QString &text, const QWidget *control);

} // namespace Composition
