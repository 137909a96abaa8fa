/*
 * Checks the conversion of numbers to hexadecimal text and of 32-bit colour values to HTML
 * notation. The tests build up from a single digit through bytes to whole colours, the middle two
 * driven by data rows. The last one changes the application palette, state shared by the whole
 * process, and has to put it back.
 */
#include "colornotation.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

class TestColorNotation : public QObject
{
    Q_OBJECT

private slots:
    void hexDigit();
    void byteToHex_data();
    void byteToHex();
    void colorToHtml_data();
    void colorToHtml();
    void schemeColorGoesThroughThePalette();
};

void TestColorNotation::hexDigit()
{
    QString all;
    for (int n = 0; n < 16; ++n)
        all += HexDigit(n);
    QCOMPARE(all, QStringLiteral("0123456789ABCDEF"));
}

// Two digits are the minimum, not a fixed width: 10 is padded to 0A, while 256 keeps all three
// digits as 100 and isn't cut to its low byte.
void TestColorNotation::byteToHex_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hex");
    QTest::newRow("zero") << 0 << "00";
    QTest::newRow("one-digit") << 10 << "0A";
    QTest::newRow("fifteen") << 15 << "0F";
    QTest::newRow("sixteen") << 16 << "10";
    QTest::newRow("capitals") << 171 << "AB";
    QTest::newRow("top") << 255 << "FF";
    QTest::newRow("three-digits") << 256 << "100";
    QTest::newRow("four-digits") << 0xABCD << "ABCD";
}

void TestColorNotation::byteToHex()
{
    QFETCH(int, value);
    QFETCH(QString, hex);
    QCOMPARE(ByteToHex(value), hex);
}

// Red sits in the lowest byte and blue in the third, the reverse of HTML order, so 0x030201
// becomes #010203. A top byte of 0x7F is dropped: 0x7F123456 gives 56, 34, 12.
void TestColorNotation::colorToHtml_data()
{
    QTest::addColumn<qint32>("color");
    QTest::addColumn<QString>("html");
    QTest::newRow("black") << qint32(0x000000) << "#000000";
    QTest::newRow("white") << qint32(0xFFFFFF) << "#FFFFFF";
    QTest::newRow("red-first") << qint32(0x0000FF) << "#FF0000";
    QTest::newRow("blue-last") << qint32(0xFF0000) << "#0000FF";
    QTest::newRow("leading-zeros") << qint32(0x030201) << "#010203";
    QTest::newRow("capitals") << qint32(0xEFCDAB) << "#ABCDEF";
    QTest::newRow("high-bits-ignored") << qint32(0x7F123456) << "#563412";
}

void TestColorNotation::colorToHtml()
{
    QFETCH(qint32, color);
    QFETCH(QString, html);
    QCOMPARE(ColorToHtml(color), html);
}

void TestColorNotation::schemeColorGoesThroughThePalette()
{
    const QPalette saved = QGuiApplication::palette();
    QPalette pal = saved;
    pal.setColor(QPalette::Active, QPalette::Base, QColor(0x12, 0x34, 0xAB)); // clWindow, 5
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(0x01, 0x02, 0x03)); // clHighlight, 13
    QGuiApplication::setPalette(pal);
    // With 0xFF in the top byte the low part is an index into the system colours, not a colour: 5
    // must come out as the Base set above and 13 as Highlight.
    const QString window = ColorToHtml(qint32(0xFF000005));
    const QString highlight = ColorToHtml(qint32(0xFF00000D));
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the changed palette to whatever runs next.
    QGuiApplication::setPalette(saved);
    QCOMPARE(window, QStringLiteral("#1234AB"));
    QCOMPARE(highlight, QStringLiteral("#010203"));
}

QTEST_MAIN(TestColorNotation)
#include "tst_colornotation.moc"
