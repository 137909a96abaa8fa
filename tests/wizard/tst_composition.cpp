// The style-sheet text composed from the wizard's fields.

#include "runonlysettings.h"
#include "wizardfixture.h"

#include <QTabWidget>
#include <QtTest>

using namespace WizardFixture;

namespace {

// The five blocks around their declaration lines (each without its TAB).
QString sheet(const QString &body, const QString &a = {}, const QString &visited = {},
              const QString &active = {}, const QString &hover = {})
{
    return QStringLiteral("BODY {\r\t") + body + QStringLiteral("\r}\rA {\r\t") + a
         + QStringLiteral("\r}\rA:visited {\r\t") + visited + QStringLiteral("\r}\rA:active {\r\t") + active
         + QStringLiteral("\r}\rA:hover {\r\t") + hover + QStringLiteral("\r}");
}

} // namespace

// Fills a real window's fields by name and compares what GetAllText() returns, so it covers what
// the window collects: which field goes into which block, in what order and with which hint. Each
// test builds its own window, because a field set in one would otherwise show up in the text of
// the next.
class TestComposition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compose_data();
    void compose();
    void numberValue_data();
    void numberValue();
    void hintIsTheCssWord();
    void shownPageDoesNotMatter();
    void pickedDefaultIsAFontName();

private:
    // Has to outlive the windows, which are all given its path; as a member it lasts until the
    // whole test object goes.
    ProgramDir m_dir;
};

void TestComposition::initTestCase()
{
    // Comes before any window is built; a directory that could not be created stops the run here
    // instead of failing every test.
    RunOnlySettings::apply();
    QVERIFY(m_dir.isValid());
}

// The first column holds "name=value" pairs for setFields. They are cut at the first equals sign,
// so a value may contain further ones.
void TestComposition::compose_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fresh") << QStringList() << freshText();
    QTest::newRow("worked-example") << workedExampleFields() << workedExampleText();

    // The fields are set in the reverse of the order expected, which shows that the window's own
    // order counts and not the order of entry. The values 1 to 6 mark the places.
    QTest::newRow("body-numbers-top-before-bottom")
        << QStringList{"FontSize=6", "Margin=5", "PaddingBottom=4", "PaddingTop=3", "PaddingRight=2", "PaddingLeft=1"}
        << sheet("PADDING-LEFT: 1px; PADDING-RIGHT: 2px; PADDING-TOP: 3px; PADDING-BOTTOM: 4px; "
                 "MARGIN: 5px; FONT-SIZE: 6px; ");
    QTest::newRow("body-colour-before-background")
        << QStringList{"BackgroundColor=#FFFFFF", "FontColor=#000000"}
        << sheet("COLOR: #000000; BACKGROUND-COLOR: #FFFFFF; ");
    QTest::newRow("include-fonts-alone") << QStringList{"IncludeFonts=1"}
                                         << sheet("FONT-FAMILY: Verdana, Arial, Times New Roman; ");
    // The same method with the seven scroll bar colours. The values are no real colours, since the
    // text is passed on unchecked, and the fixed font list has to come before them.
    QTest::newRow("scroll-bars-in-order")
        << QStringList{"ScrollBarTrackColor=7", "ScrollBarDarkShadowColor=6", "ScrollBarArrowColor=5",
                       "ScrollBar3dLightColor=4", "ScrollBarShadowColor=3", "SCROLLBARHIGHLIGHTCOLOR=2",
                       "ScrollBarFaceColor=1", "IncludeFonts=1"}
        << sheet("FONT-FAMILY: Verdana, Arial, Times New Roman; SCROLLBAR-FACE-COLOR: 1; "
                 "SCROLLBAR-HIGHLIGHT-COLOR: 2; SCROLLBAR-SHADOW-COLOR: 3; SCROLLBAR-3DLIGHT-COLOR: 4; "
                 "SCROLLBAR-ARROW-COLOR: 5; SCROLLBAR-DARKSHADOW-COLOR: 6; SCROLLBAR-TRACK-COLOR: 7; ");
    // A field holding only spaces is not treated as empty; the spaces reach the text untrimmed.
    QTest::newRow("spaces-only") << QStringList{"FontColor=   "} << sheet("COLOR:    ; ");
    QTest::newRow("css-characters-unchanged")
        << QStringList{"BackgroundColor=a;b}\"c'd{"} << sheet("BACKGROUND-COLOR: a;b}\"c'd{; ");
    QTest::newRow("cyrillic-font-name") << QStringList{"CBFontsActive=Шрифт"} << sheet({}, {}, {}, "FONT-FAMILY: Шрифт; ");

    // Fixes the order within a link block: font, size, colour, background, bold and last the
    // decorations. The background is written as BACKGROUND here, but as BACKGROUND-COLOR in the
    // body block.
    QTest::newRow("link-fields-in-order")
        << QStringList{"CBoverlineVisited=1", "CBBoldVisited=1", "LEBackgroundcolorVisited=#111111",
                       "LEFontColorVisited=#222222", "SEFontSizeVisited=9", "CBFontsVisited=Courier"}
        << sheet({}, {}, "FONT-FAMILY: Courier; FONT-SIZE: 9px; COLOR: #222222; BACKGROUND: #111111; "
                         "FONT-WEIGHT: bold; TEXT-Decoration: overline ");
    QTest::newRow("bold-alone") << QStringList{"CBBoldActive=1"} << sheet({}, {}, {}, "FONT-WEIGHT: bold; ");
    // Set in reverse again: the words follow the order of the boxes, and "none" does not switch
    // off "underline".
    QTest::newRow("none-and-underline") << QStringList{"CBUnderLineDefault=1", "CBNoneDefault=1"}
                                        << sheet({}, "TEXT-Decoration: none underline ");
    QTest::newRow("all-four-decorations")
        << QStringList{"CBoverlineHover=1", "CBlinethroughHover=1", "CBUnderLineHover=1", "CBNoneHover=1"}
        << sheet({}, {}, {}, {}, "TEXT-Decoration: none underline line-through overline ");
    // The four fields differ only in the ending of their names, so a mix-up between the states
    // would put a number into the wrong block.
    QTest::newRow("each-state-its-own-block")
        << QStringList{"SEFontSizeDefault=1", "SEFontSizeVisited=2", "SEFontSizeActive=3", "SEFontSizeHover=4"}
        << sheet({}, "FONT-SIZE: 1px; ", "FONT-SIZE: 2px; ", "FONT-SIZE: 3px; ", "FONT-SIZE: 4px; ");
    // The file name is a text field like the colours, but it must not be collected as a
    // declaration.
    QTest::newRow("file-name-adds-nothing") << QStringList{"LEFileName=out.css"} << freshText();
}

void TestComposition::compose()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);

    // Built anew for each row, so that only the fields of this row differ from their start values.
    TFormSheetsmith window(m_dir.path());
    setFields(window, fields);
    const QString text = window.GetAllText();
    QCOMPARE(text, expected);
    QCOMPARE(window.GetAllText(), text); // reading changes nothing
    // Ties the result to a fixed length, independent of the text the helper returns.
    if (QByteArray(QTest::currentDataTag()) == "fresh")
        QCOMPARE(text.size(), 63);
    if (QByteArray(QTest::currentDataTag()) == "worked-example")
        QCOMPARE(text.size(), 370);
}

// Runs number texts through a real field, from typed text to finished fragment. Unusable texts and
// zero leave the sheet as it is in a fresh window.
void TestComposition::numberValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("zero") << "0" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("lone-minus") << "-" << "";
    QTest::newRow("lone-plus") << "+" << "";
    QTest::newRow("decimal") << "1.5" << "";
    QTest::newRow("beyond-int32") << "99999999999" << "";
    // The first value above the 32-bit range gives nothing, while int32-max below is written in
    // full.
    QTest::newRow("int32-max-plus-one") << "2147483648" << "";
    QTest::newRow("int32-min-minus-one") << "-2147483649" << "";
    QTest::newRow("two-signs") << "--3" << "";
    QTest::newRow("sign-inside") << "3-" << "";
    QTest::newRow("minus-zero") << "-0" << "";
    QTest::newRow("negative") << "-3" << "FONT-SIZE: -3px; ";
    QTest::newRow("leading-zeros") << "007" << "FONT-SIZE: 7px; ";
    QTest::newRow("plus-sign") << "+5" << "FONT-SIZE: 5px; ";
    QTest::newRow("int32-max") << "2147483647" << "FONT-SIZE: 2147483647px; ";
    QTest::newRow("int32-min") << "-2147483648" << "FONT-SIZE: -2147483648px; ";
}

void TestComposition::numberValue()
{
    QFETCH(QString, typed);
    QFETCH(QString, fragment);

    TFormSheetsmith window(m_dir.path());
    // Sets the text by a call and not by key presses, so texts such as "--3" can be tried whatever
    // the field lets a user type.
    setField(window, QStringLiteral("SEFontSizeHover"), typed);
    // GetAllText() must not tidy the field while reading it: "007" is written as 7px, yet the
    // check below still finds "007".
    QCOMPARE(window.GetAllText(), sheet({}, {}, {}, {}, fragment));
    // The field keeps what was typed.
    QCOMPARE(control<NumberField>(window, QStringLiteral("SEFontSizeHover"))->text(), typed);
}

// The CSS word comes from each control's hint property and not from a table kept by name.
void TestComposition::hintIsTheCssWord()
{
    TFormSheetsmith window(m_dir.path());
    setFields(window, {"PaddingLeft=4", "FontColor=red", "CBNoneDefault=1"});
    // The hints are changed after the window is built and the fields are set, so GetAllText() has
    // to read them at the time of the call.
    control(window, QStringLiteral("PaddingLeft"))->setProperty("hint", QStringLiteral("padding-inline-start"));
    control(window, QStringLiteral("FontColor"))->setProperty("hint", QStringLiteral("color"));
    // For a decoration box the hint is only the word; the TEXT-Decoration prefix is still added in
    // front of it.
    control(window, QStringLiteral("CBNoneDefault"))->setProperty("hint", QStringLiteral("blink"));
    QCOMPARE(window.GetAllText(),
             sheet("padding-inline-start: 4px; color: red; ", "TEXT-Decoration: blink "));
}

// Controls on a page that is not in front are hidden, so collecting only visible ones would lose
// declarations. The fields are set once, and every pair of pages has to give the same text.
void TestComposition::shownPageDoesNotMatter()
{
    TFormSheetsmith window(m_dir.path());
    setFields(window, workedExampleFields());
    auto *pages = control<QTabWidget>(window, QStringLiteral("TabbedNotebook1"));
    auto *links = control<QTabWidget>(window, QStringLiteral("TabbedNotebookLink"));
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        // The link pages are switched under every main page, including those that do not show
        // them.
        for (int link = 0; link < links->count(); ++link) {
            links->setCurrentIndex(link);
            QCOMPARE(window.GetAllText(), workedExampleText());
        }
    }
}

void TestComposition::pickedDefaultIsAFontName()
{
    TFormSheetsmith window(m_dir.path());
    auto *box = control<QComboBox>(window, QStringLiteral("CBFontsVisited"));
    const int index = box->findText(QStringLiteral("Default"), Qt::MatchExactly);
    // findText returns -1 when there is no such entry, and selecting index -1 would clear the
    // choice instead of picking one.
    QVERIFY(index >= 0);
    // Picks the entry from the list, unlike setField, which types into the box. "Default" has no
    // special meaning and is written like any other font name.
    box->setCurrentIndex(index);
    QCOMPARE(window.GetAllText(), sheet({}, {}, "FONT-FAMILY: Default; "));
}

// Needs a GUI application because every test creates the window.
QTEST_MAIN(TestComposition)
#include "tst_composition.moc"
