// The number field: typing, stepping and the value its text stands for
// (the rules of the text alone: tst_numbertext).

#include "numberfield.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QtTest>

// Sends real key and mouse events to the field and compares its text, and in places its value. The
// two are separate: the text may be any run of permitted characters, even "-" or nothing, and the
// value is 0 while that text is not a whole number in range.
class TestNumberField : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void typing_data();
    void typing();
    void textStaysAfterFocusLeaves();
    void arrowKeysStep_data();
    void arrowKeysStep();
    void buttonsStep();
    void pasteObeysTheSameRule();
    void decimalSeparatorOfTheLocale();

private:
    // Types each character as a key press carrying it, Cyrillic included.
    static void type(QWidget *w, const QString &text);
    // A shown, focused field holding `text`.
    static void prepare(NumberField &field, const QString &text);
};

void TestNumberField::type(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // Qt's key codes for ASCII letters are those of the capitals, so "a" is sent as Key_A with
        // the text "a". Other characters have no such code here and travel in the event's text
        // alone.
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

void TestNumberField::prepare(NumberField &field, const QString &text)
{
    field.resize(121, 22);
    field.show();
    // Keyboard focus needs an active window, so the wait comes before setFocus().
    QVERIFY(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    field.setText(text);
}

// The default locale belongs to the whole process, and decimalSeparatorOfTheLocale() changes it.
// Resetting it before each test keeps the point as separator for the others.
void TestNumberField::init()
{
    QLocale::setDefault(QLocale::c());
}

// The field starts as "0" with the cursor behind it, which is why the results begin with 0.
// Refused characters are dropped one by one: "1a2b" gives "012".
void TestNumberField::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");

    QTest::newRow("digits-and-signs") << "+-12"
                                      << "0+-12";
    QTest::newRow("letters-refused") << "1a2b"
                                     << "012";
    QTest::newRow("blank-refused") << " 3"
                                   << "03";
    QTest::newRow("decimal-point-taken") << "1.5"
                                         << "01.5";
    QTest::newRow("comma-refused") << "1,5"
                                   << "015";
    QTest::newRow("cyrillic-refused") << "жЖ7"
                                      << "07";
}

void TestNumberField::typing()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);

    NumberField field;
    prepare(field, QStringLiteral("0"));
    field.findChild<QLineEdit *>()->setCursorPosition(1);
    type(&field, keys);
    QCOMPARE(field.text(), text);

    // Editing keys work as usual.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), text.chopped(1));
}

// Leaving the field must not tidy up its text. The four texts have value 0: a fraction, a lone
// sign, nothing, and 99999999999, which is beyond the int maximum of 2147483647.
void TestNumberField::textStaysAfterFocusLeaves()
{
    QWidget window;
    auto *field = new NumberField(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (const QString &text : {QStringLiteral("1.5"), QStringLiteral("-"), QString(), QStringLiteral("99999999999")}) {
        field->setFocus();
        field->findChild<QLineEdit *>()->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        type(field, text);
        other->setFocus();
        // The focus change may take a moment to arrive, so this polls before the text is checked.
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(field->text(), text);
        QCOMPARE(field->value(), 0);
    }
}

// A step counts from the value and rewrites the text: "+5" becomes "6" without its sign, and "1.5"
// counts as 0 and becomes "1". At the limits of int the text stays, with no wrap-around.
void TestNumberField::arrowKeysStep_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");

    QTest::newRow("up") << "0" << int(Qt::Key_Up) << "1";
    QTest::newRow("down-below-zero") << "0" << int(Qt::Key_Down) << "-1";
    QTest::newRow("up-from-negative") << "-1" << int(Qt::Key_Up) << "0";
    QTest::newRow("up-from-plus") << "+5" << int(Qt::Key_Up) << "6";
    QTest::newRow("up-from-not-a-number") << "1.5" << int(Qt::Key_Up) << "1";
    QTest::newRow("up-from-empty") << "" << int(Qt::Key_Up) << "1";
    QTest::newRow("up-at-max-stays") << "2147483647" << int(Qt::Key_Up) << "2147483647";
    QTest::newRow("down-at-min-stays") << "-2147483648" << int(Qt::Key_Down) << "-2147483648";
    QTest::newRow("page-up-does-not-step") << "5" << int(Qt::Key_PageUp) << "5";
}

void TestNumberField::arrowKeysStep()
{
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, after);

    NumberField field;
    prepare(field, start);
    QTest::keyClick(&field, Qt::Key(key));
    QCOMPARE(field.text(), after);
}

void TestNumberField::buttonsStep()
{
    NumberField field;
    prepare(field, QStringLiteral("10"));
    // Where the arrows lie depends on the style in use, so the style is asked for their
    // rectangles. It needs an option describing the field first.
    QStyleOptionSpinBox option;
    option.initFrom(&field);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up = field.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &field);
    const QRect down = field.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, &field);
    QVERIFY(!up.isEmpty() && !down.isEmpty());

    QTest::mouseClick(&field, Qt::LeftButton, {}, up.center());
    QCOMPARE(field.text(), QStringLiteral("11"));
    QTest::mouseClick(&field, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(&field, Qt::LeftButton, {}, down.center());
    QCOMPARE(field.text(), QStringLiteral("9"));
}

// Checks validate(), the rule for a text as a whole: one bad character makes all of "12px"
// invalid, so nothing of it is kept, unlike typing.
void TestNumberField::pasteObeysTheSameRule()
{
    NumberField field;
    QString refused = QStringLiteral("12px");
    QString taken = QStringLiteral("-12.5");
    int pos = 0;
    QCOMPARE(field.validate(refused, pos), QValidator::Invalid);
    QCOMPARE(field.validate(taken, pos), QValidator::Acceptable);
}

// With a Russian locale the comma is the separator. From "1.5,5" the point is dropped and the
// comma kept, giving "15,5", which is no whole number and so has value 0. The locale is set before
// the field is made, as a widget takes up the default at creation.
void TestNumberField::decimalSeparatorOfTheLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    NumberField field;
    prepare(field, QString());
    type(&field, QStringLiteral("1.5,5"));
    QCOMPARE(field.text(), QStringLiteral("15,5"));
    QCOMPARE(field.value(), 0);
}

QTEST_MAIN(TestNumberField)
#include "tst_numberfield.moc"
