// The style-sheet text composed from the fields' hints and values, block by
// block; no window is involved (what the window collects: tst_wizardwindow).

#include "composition.h"
#include "stylesheettext.h"

#include <QtTest>

using namespace Composition;
using namespace StyleSheetText;

// Feeds hand-made lists of blocks to Composition::compose and compares the whole returned text, so
// a wrong blank, carriage return or field order fails a row just as a wrong value does. The
// helpers build the input from name and field lists, and sheet(), freshText() and
// workedExampleText() supply the expected side. Each test slot runs once per row of its _data
// slot, and no state passes from one row to the next. The metatype declaration lets RuleBlock
// travel through Qt Test's table, where the blocks are stored as a QList<RuleBlock>.
Q_DECLARE_METATYPE(Composition::RuleBlock)

namespace {

// The five blocks of the wizard with the given fields.
QList<RuleBlock> blocks(const QList<Field> &body, const QList<Field> &a = {}, const QList<Field> &visited = {},
                        const QList<Field> &active = {}, const QList<Field> &hover = {})
{
    // The order of this list is the order of the blocks in the text. A block whose list is left
    // out still appears with its braces, as "A {\r\t\r}".
    return {{QStringLiteral("BODY"), body},
            {QStringLiteral("A"), a},
            {QStringLiteral("A:visited"), visited},
            {QStringLiteral("A:active"), active},
            {QStringLiteral("A:hover"), hover}};
}

// One field of each kind at the value a fresh window shows.
QList<Field> startValues()
{
    // These are the values that must write nothing: "0" for a number, an empty text, and an
    // unchecked box of each kind.
    return {number(QStringLiteral("FONT-SIZE"), QStringLiteral("0")),
            text(QStringLiteral("COLOR"), QString()),
            fixedFonts(false),
            check(QStringLiteral("FONT-WEIGHT: bold;"), false),
            decoration(QStringLiteral("none"), false),
            decoration(QStringLiteral("underline"), false)};
}

// Takes the four boxes in the order in which their words are written, so (false, true, false,
// true) yields "underline overline ".
QList<Field> decorations(bool none, bool underline, bool lineThrough, bool overline)
{
    return {decoration(QStringLiteral("none"), none), decoration(QStringLiteral("underline"), underline),
            decoration(QStringLiteral("line-through"), lineThrough), decoration(QStringLiteral("overline"), overline)};
}

} // namespace

class TestComposition : public QObject
{
    Q_OBJECT

private slots:
    void compose_data();
    void compose();
    void numberValue_data();
    void numberValue();
};

// Every row pairs a list of blocks with the complete text expected for it, not with a fragment.
void TestComposition::compose_data()
{
    // The column name has to match the variable name in QFETCH, and its type has to be the very
    // same QList<RuleBlock>.
    QTest::addColumn<QList<RuleBlock>>("blocks");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fresh") << blocks({}) << freshText();
    // Differs from the row above in that fields are present but idle: all five blocks get them,
    // and the text is still that of a fresh window.
    QTest::newRow("start-values-add-nothing")
        << blocks(startValues(), startValues(), startValues(), startValues(), startValues()) << freshText();
    // Block names are free, and a single block ends at its brace: the carriage return stands
    // between blocks and does not follow the last one.
    QTest::newRow("one-block") << QList<RuleBlock>{{QStringLiteral("P"), {text("COLOR", "red")}}}
                               << QStringLiteral("P {\r\tCOLOR: red; \r}");
    QTest::newRow("no-block") << QList<RuleBlock>() << QString();

    // Mixes contributing and idle fields: PADDING-RIGHT and the link's FONT-SIZE are "0", the
    // track colour and BACKGROUND are empty, and the active block holds start values only. None of
    // them may leave a trace between the declarations that are written.
    QTest::newRow("worked-example") << blocks(
        {number("PADDING-LEFT", "10"), number("PADDING-RIGHT", "0"), number("FONT-SIZE", "12"),
         text("COLOR", "#000000"), text("BACKGROUND-COLOR", "#FFFFFF"), fixedFonts(true),
         text("SCROLLBAR-FACE-COLOR", "#C0C0C0"), text("SCROLLBAR-TRACK-COLOR", "")},
        QList<Field>{text("FONT-FAMILY", "Arial"), number("FONT-SIZE", "0"), text("COLOR", "#0000FF"),
                     text("BACKGROUND", ""), check("FONT-WEIGHT: bold;", false)}
            + decorations(false, true, false, false),
        {text("COLOR", "#800080")}, startValues(),
        QList<Field>{text("COLOR", "#FF0000"), check("FONT-WEIGHT: bold;", true)}
            + decorations(false, true, false, true))
                                    << workedExampleText();

    // The composer does not sort: MARGIN stays before PADDING-TOP because the list has it so.
    QTest::newRow("fields-in-the-order-given")
        << blocks({text("COLOR", "red"), number("MARGIN", "1"), number("PADDING-TOP", "2"), text("A", "b")})
        << sheet("COLOR: red; MARGIN: 1px; PADDING-TOP: 2px; A: b; ");
    // Only an empty text is left out. Three spaces count as a value and are not trimmed, which
    // gives four spaces after the colon: the separator and the three typed.
    QTest::newRow("spaces-only") << blocks({text("COLOR", "   ")}) << sheet("COLOR:    ; ");
    // Values are copied without escaping or checking, even where a brace or semicolon ends the
    // declaration early for a CSS reader.
    QTest::newRow("css-characters-unchanged")
        << blocks({text("BACKGROUND-COLOR", "a;b}\"c'd{")}) << sheet("BACKGROUND-COLOR: a;b}\"c'd{; ");
    QTest::newRow("cyrillic-font-name") << blocks({}, {}, {}, {text("FONT-FAMILY", "Шрифт")})
                                        << sheet({}, {}, {}, "FONT-FAMILY: Шрифт; ");
    QTest::newRow("hint-is-the-word-written")
        << blocks({number("padding-inline-start", "4"), text("color", "red")}, {decoration("blink", true)})
        << sheet("padding-inline-start: 4px; color: red; ", "TEXT-Decoration: blink ");

    QTest::newRow("include-fonts-alone") << blocks({fixedFonts(true)})
                                         << sheet("FONT-FAMILY: Verdana, Arial, Times New Roman; ");
    QTest::newRow("include-fonts-in-its-place")
        << blocks({text("COLOR", "1"), fixedFonts(true), text("SCROLLBAR-FACE-COLOR", "2")})
        << sheet("COLOR: 1; FONT-FAMILY: Verdana, Arial, Times New Roman; SCROLLBAR-FACE-COLOR: 2; ");

    // A check field's hint is already a full declaration, semicolon included, so the composer adds
    // only the trailing blank.
    QTest::newRow("bold-alone") << blocks({}, {}, {}, {check("FONT-WEIGHT: bold;", true)})
                                << sheet({}, {}, {}, "FONT-WEIGHT: bold; ");
    QTest::newRow("no-decoration-checked") << blocks({}, decorations(false, false, false, false)) << freshText();
    // Contradictory words are kept side by side; checking "none" does not suppress the others.
    QTest::newRow("none-and-underline") << blocks({}, decorations(true, true, false, false))
                                        << sheet({}, "TEXT-Decoration: none underline ");
    QTest::newRow("all-four-decorations")
        << blocks({}, {}, {}, {}, decorations(true, true, true, true))
        << sheet({}, {}, {}, {}, "TEXT-Decoration: none underline line-through overline ");
    // The TEXT-Decoration prefix belongs to the first checked box, not to the first box of the
    // list: two unchecked ones come before it here.
    QTest::newRow("decoration-after-unchecked-ones")
        << blocks({}, {}, decorations(false, false, true, false)) << sheet({}, {}, "TEXT-Decoration: line-through ");
    // Whether the prefix has been written is decided anew for each block, so the hover block gets
    // its own after the A block had one.
    QTest::newRow("decorations-in-each-block")
        << blocks({}, decorations(true, false, false, false), {}, {}, decorations(false, false, false, true))
        << sheet({}, "TEXT-Decoration: none ", {}, {}, "TEXT-Decoration: overline ");
}

void TestComposition::compose()
{
    QFETCH(QList<RuleBlock>, blocks);
    QFETCH(QString, expected);

    // The qualification is needed: inside this class a plain compose would find the test slot,
    // which takes no arguments.
    const QString text = Composition::compose(blocks);
    QCOMPARE(text, expected);
    // The length is pinned as a number, so an accidental change to the expected text is noticed
    // too. The blocks take 10, 7, 15, 14 and 13 characters, and four carriage returns between them
    // make 63.
    if (QByteArray(QTest::currentDataTag()) == "fresh")
        QCOMPARE(text.size(), 63);
    if (QByteArray(QTest::currentDataTag()) == "worked-example")
        QCOMPARE(text.size(), 370);
}

// An empty fragment means that the field writes no declaration at all, not one with a zero.
void TestComposition::numberValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("zero") << "0"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("lone-minus") << "-"
                                << "";
    QTest::newRow("lone-plus") << "+"
                               << "";
    QTest::newRow("decimal") << "1.5"
                             << "";
    QTest::newRow("beyond-int32") << "99999999999"
                                  << "";
    // One past either end of the 32-bit range counts as no number; the value is neither clamped
    // nor wrapped round.
    QTest::newRow("int32-max-plus-one") << "2147483648"
                                        << "";
    QTest::newRow("int32-min-minus-one") << "-2147483649"
                                         << "";
    QTest::newRow("two-signs") << "--3"
                               << "";
    QTest::newRow("sign-inside") << "3-"
                                 << "";
    QTest::newRow("minus-zero") << "-0"
                                << "";
    QTest::newRow("negative") << "-3"
                              << "FONT-SIZE: -3px; ";
    // The number is written from its value and not from the typed text, so "007" becomes 7px and
    // "+5" below becomes 5px.
    QTest::newRow("leading-zeros") << "007"
                                   << "FONT-SIZE: 7px; ";
    QTest::newRow("plus-sign") << "+5"
                               << "FONT-SIZE: 5px; ";
    QTest::newRow("int32-max") << "2147483647"
                               << "FONT-SIZE: 2147483647px; ";
    QTest::newRow("int32-min") << "-2147483648"
                               << "FONT-SIZE: -2147483648px; ";
}

void TestComposition::numberValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, fragment);
    // The field sits in the last block and the whole sheet is compared, which also shows that the
    // other four blocks stay empty.
    QCOMPARE(Composition::compose(blocks({}, {}, {}, {}, {number(QStringLiteral("FONT-SIZE"), typed)})),
             sheet({}, {}, {}, {}, fragment));
}

// Runs without a GUI application, so widgets cannot be created in this test.
QTEST_GUILESS_MAIN(TestComposition)
#include "tst_composition.moc"
