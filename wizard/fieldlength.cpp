#include "fieldlength.h"

#include <QLineEdit>
#include <QLocale>
#include <QToolTip>

FieldLength::FieldLength(QLineEdit *field) : QValidator(field), m_field(field)
{
}

void FieldLength::limit(QLineEdit *field)
{
    // One more than the limit, so that the validator sees the text that is
    // too long instead of the field cutting it short first.
    field->setMaxLength(kMaxFieldLength + 1);
    field->setValidator(new FieldLength(field));
}

QValidator::State FieldLength::validate(QString &input, int &) const
{
    return tooLong(input, m_field) ? Invalid : Acceptable;
}

bool FieldLength::tooLong(const QString &input, const QWidget *field)
{
    if (input.size() <= kMaxFieldLength)
        return false;
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                       QStringLiteral("Текст не помещается в поле: оно вмещает не больше %1 знаков.")
                           .arg(QLocale(QLocale::Russian).toString(kMaxFieldLength)));
    return true;
}
