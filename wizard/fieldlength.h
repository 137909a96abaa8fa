#pragma once

#include <QValidator>

class QLineEdit;
class QWidget;

// A text field's longest text. Qt's line edit lays its whole text out again
// at every key: at a million characters a key takes half a second, at ten
// million minutes. A value of a style sheet needs far less, so a field takes
// up to kMaxFieldLength characters, and an edit or a paste that would make
// it longer is refused whole (never cut short), with a tooltip that says why.
class FieldLength : public QValidator
{
    Q_OBJECT

public:
    static constexpr int kMaxFieldLength = 100000;

    // Sets the limit on the field (the validator belongs to it).
    static void limit(QLineEdit *field);
    // Whether input is too long for a field; if so, the tooltip at
    // `field` says so. For fields that validate their text themselves.
    static bool tooLong(const QString &input, const QWidget *field);

    State validate(QString &input, int &pos) const override;

private:
    explicit FieldLength(QLineEdit *field);
    QLineEdit *m_field;
};
