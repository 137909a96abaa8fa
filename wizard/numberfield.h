#pragma once

#include <QAbstractSpinBox>
#include <QStringView>

// A spin box whose text is the whole truth: it has no bounds, keeps whatever
// is typed ("1.5", "-", "" and "99999999999" stay as they are) and takes as
// its value the text read as a whole signed 32-bit number, else 0. Typed
// characters other than digits, "+", "-" and the locale's decimal separator
// are refused with a beep; the buttons and the Up and Down keys step by 1.
class NumberField : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit NumberField(QWidget *parent = nullptr);

    // The text read as a whole signed 32-bit number, else 0.
    qint32 value() const;
    void setText(const QString &text);

    // An optional sign, then one or more digits, within the signed 32-bit
    // range: "007" is 7, "+5" is 5; anything else ("", "-", "1.5", blanks,
    // a number out of range) is not a number and gives 0.
    static qint32 valueOf(QStringView text);

    // Whether a character may be typed: a digit, "+", "-" or the locale's
    // decimal separator.
    static bool isAllowedChar(QChar c);

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};
