#include "numberfield.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

#include <limits>

NumberField::NumberField(QWidget *parent)
    : QAbstractSpinBox(parent)
{
    lineEdit()->setText(QStringLiteral("0"));
}

qint32 NumberField::value() const
{
    return valueOf(lineEdit()->text());
}

void NumberField::setText(const QString &text)
{
    lineEdit()->setText(text);
}

qint32 NumberField::valueOf(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return 0;
    // Accumulate as a negative number, whose range is one larger.
    const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::min())
                                  : -qint64(std::numeric_limits<qint32>::max());
    qint64 acc = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return 0;
        acc = acc * 10 - (c.unicode() - u'0');
        if (acc < limit)
            return 0;
    }
    return qint32(negative ? acc : -acc);
}

bool NumberField::isAllowedChar(QChar c)
{
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return QLocale().decimalPoint() == QString(c);
}

QValidator::State NumberField::validate(QString &input, int &) const
{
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
