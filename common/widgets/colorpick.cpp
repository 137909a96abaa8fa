/*
 * Shows a colour dialog and undoes its custom colour changes on cancel.
 */
#include "colorpick.h"

#include <QColorDialog>
#include <QList>

bool pickColor(QColorDialog *dialog, QColor *last)
{
    // Copied before exec(), because the dialog changes Qt's shared list directly.
    QList<QColor> custom;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        custom << QColorDialog::customColor(i);
    dialog->setCurrentColor(*last);
    if (dialog->exec() != QDialog::Accepted) {
        for (int i = 0; i < custom.size(); ++i)
            QColorDialog::setCustomColor(i, custom[i]);
        return false;
    }
    *last = dialog->selectedColor();
    return true;
}
