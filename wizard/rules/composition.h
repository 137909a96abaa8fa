#pragma once

#include <QList>
#include <QString>

// The style-sheet text, composed from the values of the wizard's fields.
// Each field brings its hint, the CSS word that the form gives it; no other
// table of CSS words exists, so changing a hint changes what is written for
// the field. Plain code on text: no widget is involved.
namespace Composition {

enum class Kind {
    // A number field: its text read as a whole signed 32-bit number
    // (NumberText::valueOf); any value but 0 adds the hint, ": ", the value
    // in plain decimal and "px; ".
    Number,
    // A text field or font box: a text that is not empty adds the hint, ": ",
    // the text unchanged and "; ".
    Text,
    // A check box: checked, it adds its hint and a space.
    Check,
    // A check box of a link's decoration: as Check, and the first one checked
    // in a block is preceded by "TEXT-Decoration: ".
    Decoration,
    // The check box that adds the fixed list of fonts,
    // "FONT-FAMILY: Verdana, Arial, Times New Roman; ", when checked. It has
    // no hint.
    FixedFonts,
};

struct Field {
    QString hint;
    Kind kind = Kind::Text;
    QString text; // Number, Text
    bool checked = false; // Check, Decoration, FixedFonts
};

Field number(const QString &hint, const QString &text);
Field text(const QString &hint, const QString &text);
Field check(const QString &hint, bool checked);
Field decoration(const QString &hint, bool checked);
Field fixedFonts(bool checked);

// One rule block: its selector and its fields, in the order they are written.
struct RuleBlock {
    QString selector;
    QList<Field> fields;
};

// Each block as three lines: the selector and " {"; a TAB followed by the
// fragments of the fields, each ending in a space (a TAB alone when no field
// adds anything); "}". Lines are separated by CR alone; nothing follows the
// last "}".
QString compose(const QList<RuleBlock> &blocks);

} // namespace Composition
