/*
 * Checks the conversion of a colour's text to a 32-bit number. StringToColor returns whether the
 * text was valid, writes the colour through its second argument and can give an error message
 * through the third. Names are tried in mixed case, numbers at the edges of their ranges, and very
 * long texts for the length of the message. Values are compared as unsigned, because system
 * colours have the top bit set and would be negative as qint32.
 */
#include "stringtocolor.h"

#include <QtTest>

class TestStringToColor : public QObject
{
    Q_OBJECT

private slots:
    void identifiers_data();
    void identifiers();
    void numbers_data();
    void numbers();
    void longTextShortenedInMessage_data();
    void longTextShortenedInMessage();
};

void TestStringToColor::identifiers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("value");

    QTest::newRow("clBlack") << "clBlack" << 0x00000000u;
    // Red is the lowest byte, so pure red is 0xFF and not 0xFF0000.
    QTest::newRow("clRed") << "clRed" << 0x000000FFu;
    QTest::newRow("CLRED") << "CLRED" << 0x000000FFu;
    QTest::newRow("clred") << "clred" << 0x000000FFu;
    QTest::newRow("clMoneyGreen") << "CLMONEYGREEN" << 0x00C0DCC0u;
    QTest::newRow("clSkyBlue") << "clskyblue" << 0x00F0CAA6u;
    QTest::newRow("clCream") << "ClCrEaM" << 0x00F0FBFFu;
    QTest::newRow("clMedGray") << "clMedGray" << 0x00A4A0A0u;
    QTest::newRow("clNone") << "clnone" << 0x1FFFFFFFu;
    QTest::newRow("clDefault") << "CLDEFAULT" << 0x20000000u;
    // From here on the values are system colours: 0xFF in the top byte and an index in the low
    // ones. clInfoBk is 0x18 = 24 and clHotLight 0x1A = 26, so no name here has index 25.
    QTest::newRow("clScrollBar") << "clScrollBar" << 0xFF000000u;
    QTest::newRow("clWindowText") << "CLWINDOWTEXT" << 0xFF000008u;
    QTest::newRow("clHighlight") << "clhighlight" << 0xFF00000Du;
    QTest::newRow("cl3DDkShadow") << "CL3DDKSHADOW" << 0xFF000015u;
    QTest::newRow("clInfoBk") << "clInfoBk" << 0xFF000018u;
    QTest::newRow("clHotLight-skips-25") << "clHotLight" << 0xFF00001Au;
    QTest::newRow("clMenuBar") << "clMenuBar" << 0xFF00001Eu;
}

void TestStringToColor::identifiers()
{
    QFETCH(QString, text);
    QFETCH(quint32, value);
    // A start value that no row expects, so that a call which returns true without writing the
    // colour fails even for clBlack, which is 0.
    qint32 color = 12345;
    QVERIFY(StringToColor(text, &color));
    QCOMPARE(quint32(color), value);
}

void TestStringToColor::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("value");

    QTest::newRow("decimal") << "255" << true << 0xFFu;
    QTest::newRow("dollar") << "$FF" << true << 0xFFu;
    QTest::newRow("x") << "x0000FF" << true << 0xFFu;
    QTest::newRow("X") << "X0000ff" << true << 0xFFu;
    QTest::newRow("0x") << "0x0000FF" << true << 0xFFu;
    QTest::newRow("0X") << "0XfF" << true << 0xFFu;
    QTest::newRow("minus-hex") << "-$10" << true << quint32(-16);
    QTest::newRow("plus") << "+5" << true << 5u;
    QTest::newRow("minus-decimal") << "-1" << true << 0xFFFFFFFFu;
    // A leading zero doesn't mean octal, which would give 173.
    QTest::newRow("leading-zero-is-decimal") << "0255" << true << 255u;
    QTest::newRow("leading-spaces") << "   7" << true << 7u;
    QTest::newRow("spaces-then-sign") << "  -$1" << true << 0xFFFFFFFFu;
    QTest::newRow("max-int") << "2147483647" << true << 0x7FFFFFFFu;
    QTest::newRow("min-int") << "-2147483648" << true << 0x80000000u;
    QTest::newRow("hex-all-ones") << "$FFFFFFFF" << true << 0xFFFFFFFFu;
    // Hexadecimal digits may fill all 32 bits, and the minus wraps around: 2^32 - 0xFFFFFFFF = 1.
    QTest::newRow("hex-minus-all-ones") << "-$FFFFFFFF" << true << 1u;
    // What is limited is the value, not the number of digits: twelve digits are fine here, while
    // the nine of $100000000 need 33 bits and fail.
    QTest::newRow("hex-many-zeros") << "$0000000000FF" << true << 0xFFu;
    QTest::newRow("scheme-number") << "$FF00000D" << true << 0xFF00000Du;

    QTest::newRow("0FF") << "0FF" << false << 0u;
    // Decimal numbers must fit the signed range, so this fails although $FFFFFFFF, a larger bit
    // pattern, is accepted.
    QTest::newRow("past-max-int") << "2147483648" << false << 0u;
    QTest::newRow("past-min-int") << "-2147483649" << false << 0u;
    QTest::newRow("hex-33-bits") << "$100000000" << false << 0u;
    // Blanks are allowed in one place, as spaces before a number. After a number, around a name or
    // as a tab they make the text invalid.
    QTest::newRow("blank-after") << "255 " << false << 0u;
    QTest::newRow("blank-after-name") << "clRed " << false << 0u;
    QTest::newRow("blank-before-name") << " clRed" << false << 0u;
    QTest::newRow("tab-before") << "\t5" << false << 0u;
    QTest::newRow("sign-blank") << "+ 5" << false << 0u;
    QTest::newRow("sign-alone") << "-" << false << 0u;
    QTest::newRow("two-signs") << "--5" << false << 0u;
    QTest::newRow("prefix-alone") << "$" << false << 0u;
    QTest::newRow("0x-alone") << "0x" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("blanks-alone") << "   " << false << 0u;
    QTest::newRow("sign-after-prefix") << "$-10" << false << 0u;
    QTest::newRow("word") << "red" << false << 0u;
    QTest::newRow("fullwidth-digit") << QString::fromUtf16(u"\uFF15") << false << 0u;
    // The Kelvin sign turns into a plain k under Unicode case rules, so names must be compared
    // without them, or this would pass as clBlack.
    QTest::newRow("kelvin-sign-in-name") << QString::fromUtf16(u"clBlac\u212A") << false << 0u;
}

void TestStringToColor::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, value);
    qint32 color = 12345;
    QString error;
    QCOMPARE(StringToColor(text, &color, &error), ok);
    if (ok) {
        QCOMPARE(quint32(color), value);
    } else {
        QCOMPARE(error, QStringLiteral("'%1' is not a valid integer value").arg(text));
        // A failed conversion must leave the caller's colour as it was.
        QCOMPARE(color, 12345);
    }
}

// Up to 100 characters are quoted whole; from 101 on the first 100 are kept and a mark is added.
// In the last row these are the 5 digits and 95 of the letters.
void TestStringToColor::longTextShortenedInMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString hundred = QString(100, QLatin1Char('z'));
    QTest::newRow("100-characters") << hundred << "'" + hundred + "' is not a valid integer value";
    QTest::newRow("101-characters") << hundred + QLatin1Char('z')
                                    << "'" + hundred + "…(сокращено)' is not a valid integer value";
    // A value of config.ini can be any size; the message keeps its start.
    QTest::newRow("50-MB") << QStringLiteral("12345") + QString(50 * 1000 * 1000, QLatin1Char('z'))
                           << "'12345" + QString(95, QLatin1Char('z')) + "…(сокращено)' is not a valid integer value";
}

void TestStringToColor::longTextShortenedInMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    qint32 color = 0;
    QString error;
    QVERIFY(!StringToColor(text, &color, &error));
    QCOMPARE(error, message);
}

QTEST_GUILESS_MAIN(TestStringToColor)
#include "tst_stringtocolor.moc"
