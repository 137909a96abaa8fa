#pragma once

#include <QAbstractSpinBox>

// A spin box whose text is the whole truth: it has no bounds, keeps whatever
// is typed ("1.5", "-", "" and "99999999999" stay as they are) and takes as
// its value the text read as a whole signed 32-bit number, else 0. Typed
// characters other than digits, "+", "-" and the locale's decimal separator
// are refused with a beep; the buttons and the Up and Down keys step by 1.
// The rules of the text are NumberText's.
class NumberField : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit NumberField(QWidget *parent = nullptr);

    // The text read as a whole signed 32-bit number, else 0
    // (NumberText::valueOf).
    qint32 value() const;
    void setText(const QString &text);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
