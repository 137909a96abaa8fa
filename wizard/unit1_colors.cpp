// Colour picking for the seventeen "..." colour buttons.

#include "unit1.h"

#include "colornotation.h"
#include "composition.h"
#include "systemcolors.h"

#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>

QString TFormSheetsmith::ReadColor()
{
    // The dialog opens on the colour last chosen in it, whichever field
    // that was for; a cancel does not change it.
    ColorDialog1->setCurrentColor(m_lastColor);
    if (ColorDialog1->exec() != QDialog::Accepted)
        return QString();
    m_lastColor = ColorDialog1->selectedColor();
    return ColorToHtml(SystemColors::toValue(m_lastColor));
}

void TFormSheetsmith::OnChangeColorClick(QPushButton *sender)
{
    const QString color = ReadColor();
    // The button's hint names its field; a cancel empties the field.
    if (QLineEdit *field = findTextField(Composition::hintOf(sender)))
        field->setText(color);
}
