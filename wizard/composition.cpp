/*
 * Appends one control's value to a growing string as a CSS fragment. Each adder casts the control
 * to the widget class it handles and returns with the string untouched when the cast fails or the
 * value counts as unset.
 */
#include "composition.h"

#include "numberfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

QString Composition::hintOf(const QWidget *control)
{
    // A control without the property gives an empty hint, so its fragment would start at the
    // colon.
    return control->property(HintProperty).toString();
}

void Composition::AddSpinValue(QString &text, const QWidget *control)
{
    const auto *field = qobject_cast<const NumberField *>(control);
    if (!field)
        return;
    const qint32 value = field->value();
    if (value == 0)
        return;
    text += hintOf(control) + QLatin1String(": ") + QString::number(value) + QLatin1String("px; ");
}

void Composition::AddTextValue(QString &text, const QWidget *control)
{
    QString value;
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        value = edit->text();
    else if (const auto *box = qobject_cast<const QComboBox *>(control))
        value = box->currentText();
    // Also reached with value still empty when neither cast matched.
    if (value.isEmpty())
        return;
    text += hintOf(control) + QLatin1String(": ") + value + QLatin1String("; ");
}

void Composition::AddCheckValue(QString &text, const QWidget *control)
{
    const auto *box = qobject_cast<const QCheckBox *>(control);
    if (!box || !box->isChecked())
        return;
    text += hintOf(control) + QLatin1Char(' ');
}
