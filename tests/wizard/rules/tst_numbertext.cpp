// The rules of a number field's text: the value it stands for and the
// characters that may be typed.

#include "numbertext.h"

#include <QtTest>

// Checks two separate rules for a number field: NumberText::valueOf turns a finished text into an
// int, and NumberText::isAllowedChar judges one character against the locale's decimal separator.
// The two do not agree on purpose-built cases such as "1.5": its point may be typed, yet the text
// as a whole counts as 0. Each rule is a plain call driven by a table, without a widget, and each
// row is independent of the others.
class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void valueOf_data();
    void valueOf();
    void allowedChar_data();
    void allowedChar();
};

// A text that is not a whole number in the 32-bit range yields 0, the same result as a typed "0",
// so a caller cannot tell the two apart.
void TestNumberText::valueOf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("lone-minus") << "-" << 0;
    QTest::newRow("lone-plus") << "+" << 0;
    QTest::newRow("decimal") << "1.5" << 0;
    QTest::newRow("decimal-comma") << "1,5" << 0;
    QTest::newRow("beyond-int32") << "99999999999" << 0;
    // These two rows lie just outside the range, and "max" and "min" further down lie on its ends.
    QTest::newRow("max-plus-one") << "2147483648" << 0;
    QTest::newRow("min-minus-one") << "-2147483649" << 0;
    QTest::newRow("two-signs") << "--3" << 0;
    QTest::newRow("sign-inside") << "3-" << 0;
    // Blanks are not trimmed: " 5" is 0, not 5.
    QTest::newRow("blank-around") << " 5" << 0;
    // Only base ten is read, so the prefix makes the text invalid instead of giving 16.
    QTest::newRow("hex") << "0x10" << 0;
    // The character is a digit to Unicode, but only 0 to 9 count here.
    QTest::newRow("arabic-indic-digit") << QString(QChar(0x0665)) << 0;
    QTest::newRow("minus-zero") << "-0" << 0;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("leading-zeros") << "007" << 7;
    QTest::newRow("plus") << "+5" << 5;
    QTest::newRow("max") << "2147483647" << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
    // applied only after the literal is read.
    QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
    // The value decides, not the length: the text is longer than any plain 32-bit number and still
    // gives -12.
    QTest::newRow("many-leading-zeros") << "-00000000000000000000012" << -12;
}

void TestNumberText::valueOf()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(NumberText::valueOf(text), value);
}

// The second column is the locale's separator as a string, since it may have no character, one or
// several.
void TestNumberText::allowedChar_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<QString>("decimalPoint");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("digit-0") << QChar(u'0') << "." << true;
    QTest::newRow("digit-9") << QChar(u'9') << "." << true;
    QTest::newRow("plus") << QChar(u'+') << "." << true;
    QTest::newRow("minus") << QChar(u'-') << "." << true;
    QTest::newRow("point-of-a-point-locale") << QChar(u'.') << "." << true;
    QTest::newRow("comma-of-a-point-locale") << QChar(u',') << "." << false;
    QTest::newRow("comma-of-a-comma-locale") << QChar(u',') << "," << true;
    // The point has no standing of its own; it is accepted only where it is the separator.
    QTest::newRow("point-of-a-comma-locale") << QChar(u'.') << "," << false;
    QTest::newRow("letter") << QChar(u'a') << "." << false;
    QTest::newRow("blank") << QChar(u' ') << "." << false;
    QTest::newRow("cyrillic") << QChar(u'ж') << "." << false;
    QTest::newRow("arabic-indic-digit") << QChar(0x0665) << "." << false;
    // The separator may lie outside ASCII, although the digit of the same script in the row above
    // is refused.
    QTest::newRow("arabic-decimal-separator") << QChar(0x066B) << QString(QChar(0x066B)) << true;
    // A separator of more than one character matches no single character.
    QTest::newRow("two-character-separator") << QChar(u'.') << ".." << false;
    QTest::newRow("no-separator") << QChar(u'.') << "" << false;
}

void TestNumberText::allowedChar()
{
    QFETCH(QChar, c);
    QFETCH(QString, decimalPoint);
    QFETCH(bool, allowed);
    // The separator is passed in, so the result does not depend on the locale of the machine that
    // runs the test.
    QCOMPARE(NumberText::isAllowedChar(c, decimalPoint), allowed);
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
