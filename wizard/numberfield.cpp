#include "numberfield.h"

#include "fieldlength.h"
#include "numbertext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <limits>

namespace {

// Typed and pasted text obey the same rule, with the locale's decimal
// separator.
bool isAllowedChar(QChar c)
{
    return NumberText::isAllowedChar(c, QLocale().decimalPoint());
}

} // namespace

NumberField::NumberField(QWidget *parent) : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
}

qint32 NumberField::value() const
{
    return NumberText::valueOf(lineEdit()->text());
}

void NumberField::setText(const QString &text)
{
    lineEdit()->setText(text);
}

QValidator::State NumberField::validate(QString &input, int &) const
{
    if (FieldLength::tooLong(input, this))
        return QValidator::Invalid;
    // Pasted text obeys the same rule as typed text.
    for (const QChar c : std::as_const(input)) {
        if (!isAllowedChar(c))
            return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

void NumberField::fixup(QString &) const
{
    // The text stays as typed.
}

void NumberField::stepBy(int steps)
{
    const qint64 next = qint64(value()) + steps;
    if (next < std::numeric_limits<qint32>::min() || next > std::numeric_limits<qint32>::max())
        return;
    lineEdit()->setText(QString::number(next));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumberField::stepEnabled() const
{
    // No bounds of its own; only the 32-bit range stops a step.
    const qint32 v = value();
    StepEnabled enabled = StepNone;
    if (v < std::numeric_limits<qint32>::max())
        enabled |= StepUpEnabled;
    if (v > std::numeric_limits<qint32>::min())
        enabled |= StepDownEnabled;
    return enabled;
}

void NumberField::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Only Up and Down step.
        event->ignore();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !typed.isEmpty() && typed.front().isPrint()) {
        for (const QChar c : typed) {
            if (!isAllowedChar(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void NumberField::wheelEvent(QWheelEvent *event)
{
    // The wheel does not step; it scrolls whatever lies behind.
    event->ignore();
}
