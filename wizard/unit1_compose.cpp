// Composition of the style-sheet text from the window's fields.

#include "unit1.h"

#include "composition.h"
#include "ui_unit1.h"

#include <algorithm>

namespace {

// The fields of one link state, on its own page of the link notebook.
struct LinkState {
    // Holds the opening brace as well as the selector; the loop that writes the block adds the
    // line break, the tab and the closing brace.
    QLatin1String selector;
    const QComboBox *fonts;
    const NumberField *size;
    const QLineEdit *color;
    const QLineEdit *background;
    const QCheckBox *bold;
    const QCheckBox *decorations[4]; // none, underline, line-through, overline
};

} // namespace

// Builds the sheet in one pass by appending to a single string, so the order of the calls is the
// order of the output. ButtonSaveClick has the lines re-ended with CR LF, while SaveFile encodes
// the string as it stands, so the CRs written here reach style.css.
QString TFormSheetsmith::GetAllText() const
{
    using namespace Composition;

    QString text = QStringLiteral("BODY {\r\t");
    // Top before bottom, although the page shows bottom above top.
    for (const QWidget *field : {ui->PaddingLeft, ui->PaddingRight, ui->PaddingTop, ui->PaddingBottom,
                                 ui->Margin, ui->FontSize})
        AddSpinValue(text, field);
    AddTextValue(text, ui->FontColor);
    AddTextValue(text, ui->BackgroundColor);
    // Unchecked, the box adds nothing; the literal brings its own semicolon and trailing space so
    // that the next declaration can follow directly.
    if (ui->IncludeFonts->isChecked())
        text += QLatin1String("FONT-FAMILY: Verdana, Arial, Times New Roman; ");
    for (const QWidget *field : {ui->ScrollBarFaceColor, ui->SCROLLBARHIGHLIGHTCOLOR, ui->ScrollBarShadowColor,
                                 ui->ScrollBar3dLightColor, ui->ScrollBarArrowColor,
                                 ui->ScrollBarDarkShadowColor, ui->ScrollBarTrackColor})
        AddTextValue(text, field);
    text += QLatin1String("\r}");

    // The order matters in CSS: the three pseudo-class rules have equal specificity, so the later
    // one wins. A link that is both active and hovered takes the A:hover value wherever both set
    // the same property.
    const LinkState states[] = {
        {QLatin1String("A {"), ui->CBFontsDefault, ui->SEFontSizeDefault, ui->LEFontColorDefault,
         ui->LEBackgroundcolorDefault, ui->CBBoldDefault,
         {ui->CBNoneDefault, ui->CBUnderLineDefault, ui->CBlinethroughDefault, ui->CBoverlineDefault}},
        {QLatin1String("A:visited {"), ui->CBFontsVisited, ui->SEFontSizeVisited, ui->LEFontColorVisited,
         ui->LEBackgroundcolorVisited, ui->CBBoldVisited,
         {ui->CBNoneVisited, ui->CBUnderLineVisited, ui->CBlinethroughVisited, ui->CBoverlineVisited}},
        {QLatin1String("A:active {"), ui->CBFontsActive, ui->SEFontSizeActive, ui->LEFontColorActive,
         ui->LEBackgroundcolorActive, ui->CBBoldActive,
         {ui->CBNoneActive, ui->CBUnderLineActive, ui->CBlinethroughActive, ui->CBoverlineActive}},
        {QLatin1String("A:hover {"), ui->CBFontsHover, ui->SEFontSizeHover, ui->LEFontColorHover,
         ui->LEBackgroundcolorHover, ui->CBBoldHover,
         {ui->CBNoneHover, ui->CBUnderLineHover, ui->CBlinethroughHover, ui->CBoverlineHover}},
    };
    for (const LinkState &state : states) {
        // The CR comes first because the previous block ends at its brace: "\r}" is followed by
        // "\rA:visited {". This way no line break trails the last block.
        text += QLatin1Char('\r') + state.selector + QLatin1String("\r\t");
        AddTextValue(text, state.fonts);
        AddSpinValue(text, state.size);
        AddTextValue(text, state.color);
        AddTextValue(text, state.background);
        // The hint carries its own semicolon.
        AddCheckValue(text, state.bold);
        const auto checked = [](const QCheckBox *box) { return box->isChecked(); };
        // The property name is written once for all four boxes, and only if at least one is
        // checked; otherwise it would stand without a value.
        if (std::any_of(std::begin(state.decorations), std::end(state.decorations), checked)) {
            text += QLatin1String("TEXT-Decoration: ");
            for (const QCheckBox *box : state.decorations)
                AddCheckValue(text, box);
        }
        text += QLatin1String("\r}");
    }
    return text;
}
