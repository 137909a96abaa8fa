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
    // Custom colours defined in the dialog are kept only when it closes with
    // OK; Qt keeps them for the process either way, so a cancel puts them back.
    QList<QColor> custom;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        custom << QColorDialog::customColor(i);
    if (ColorDialog1->exec() != QDialog::Accepted) {
        for (int i = 0; i < custom.size(); ++i)
            QColorDialog::setCustomColor(i, custom[i]);
        return QString();
    }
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
