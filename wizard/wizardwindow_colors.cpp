// Colour picking for the seventeen "..." colour buttons.

#include "wizardwindow.h"

#include "colornotation.h"
#include "colorpick.h"
#include "systemcolors.h"

#include <QLineEdit>
#include <QPushButton>

QString TFormSheetsmith::ReadColor()
{
    // The dialog opens on the colour last chosen in it, whichever field
    // that was for; a cancel does not change it.
    if (!pickColor(ColorDialog1, &m_lastColor))
        return QString();
    return ColorToHtml(SystemColors::toValue(m_lastColor));
}

void TFormSheetsmith::OnChangeColorClick(QPushButton *sender)
{
    const QString color = ReadColor();
    // The button's hint names its field; a cancel empties the field.
    if (QLineEdit *field = findTextField(hintOf(sender)))
        field->setText(color);
}
