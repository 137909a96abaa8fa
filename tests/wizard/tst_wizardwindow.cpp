// The wizard's window at start, under keys, buttons and resizing, and what
// it collects from its fields for the style sheet.

#include "fontlist.h"
#include "reference.h"
#include "runonlysettings.h"
#include "wizardfixture.h"

#include <QDir>
#include <QEnterEvent>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QClipboard>
#include <QToolTip>
#include <QtTest>

using namespace WizardFixture;

namespace {

// The window's own controls, without those of its dialogs.
template<class T = QWidget> QList<T *> ownControls(const QWidget &window)
{
    // findChildren goes down through dialogs too. A widget inside a dialog has that dialog as its
    // window(), so the comparison leaves it out.
    QList<T *> own;
    const auto all = window.findChildren<T *>();
    for (T *w : all) {
        if (w->window() == &window)
            own << w;
    }
    return own;
}

// Everything the user can see change: each field's text or state, the
// pages shown, the font lists, and the files of a directory.
QStringList snapshot(const QWidget &window, const QString &dir)
{
    // The result is a flat list of strings, so two snapshots compare with one QCOMPARE, and a
    // failure names the first entry that differs. Widgets that are none of the kinds tested below,
    // such as buttons and labels, add nothing.
    QStringList s;
    const auto widgets = ownControls(window);
    for (const QWidget *w : widgets) {
        const QString name = w->objectName();
        // The text is recorded rather than the number, so an entry such as 1.5 being rewritten as
        // another spelling would show. The line edits inside number fields and font boxes are
        // skipped in the next branch, because their owners already report the same text.
        if (const auto *n = qobject_cast<const NumberField *>(w))
            s << name + QLatin1String("=") + n->text();
        else if (const auto *e = qobject_cast<const QLineEdit *>(w);
                 e && !e->parent()->inherits("QAbstractSpinBox") && !e->parent()->inherits("QComboBox"))
            s << name + QLatin1String("=") + e->text();
        else if (const auto *b = qobject_cast<const QComboBox *>(w)) {
            // The items and the index are recorded besides the text because an editable QComboBox
            // can by default add the typed text to its list on Return, or select a matching item.
            QStringList items;
            for (int i = 0; i < b->count(); ++i)
                items << b->itemText(i);
            s << name + QLatin1String("=") + b->currentText() + QLatin1Char('|') + QString::number(b->currentIndex())
                    + QLatin1Char('|') + items.join(QLatin1Char(','));
        } else if (const auto *c = qobject_cast<const QCheckBox *>(w))
            s << name + QLatin1String("=") + QString::number(c->isChecked());
        else if (const auto *t = qobject_cast<const QTabWidget *>(w))
            s << name + QLatin1String("=") + QString::number(t->currentIndex());
    }
    s.sort(); // showing a page reorders the children
    s << QDir(dir).entryList(QDir::Files | QDir::Hidden);
    // Once initTestCase() has run, the current directory is m_cwd, so a file created under a
    // relative name appears here. Only names are listed, not contents.
    s << QDir::current().entryList(QDir::Files | QDir::Hidden);
    s << QString::number(window.isVisible());
    return s;
}

} // namespace

// Each test builds a fresh TFormSheetsmith on the shared program directory, finds its controls by
// object name, fills them through setFields() and reads the result with GetAllText(). Tests that
// must prove nothing changed take a snapshot() before and after. Because the directories are
// shared by all the tests, a file left behind by one would be there for the next.
class TestWizardWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void freshStart();
    void fontLists();
    void fontListOfFamilies_data();
    void fontListOfFamilies();
    void hintsAreNeverShown();
    void linkLabelInTheWindow();
    void enterAndDeadButtonsChangeNothing();
    void onlyThePreviewFollowsAResize();

    void composedFromTheFields_data();
    void composedFromTheFields();
    void hintIsTheCssWord();
    void shownPageDoesNotMatter();
    void pickedDefaultIsAFontName();
    void tabsFitAndTabReachesTheFirstField();
    void fieldsTakeLongTexts_data();
    void fieldsTakeLongTexts();
    void tooLongTextsAreRefusedWhole_data();
    void tooLongTextsAreRefusedWhole();

private:
    // Both directories live as long as the test object and are removed with it. Every window gets
    // the path of m_dir; m_cwd serves only as the current directory.
    ProgramDir m_dir;
    QTemporaryDir m_cwd;
};

void TestWizardWindow::initTestCase()
{
    // Qt Test runs initTestCase() once before the other tests, so the settings are in place before
    // the first window is built.
    RunOnlySettings::apply();
    QVERIFY(m_dir.isValid());
    QVERIFY(m_cwd.isValid());
    QDir::setCurrent(m_cwd.path());
}

void TestWizardWindow::freshStart()
{
    TFormSheetsmith window(m_dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowTitle(), QStringLiteral("Sheetsmith"));
    // The outer size, the frame that the platform reports included.
    QTRY_COMPARE(window.frameGeometry().size(), QSize(450, 467));
    auto *pages = control<QTabWidget>(window, QStringLiteral("TabbedNotebook1"));
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(pages->tabText(0), QStringLiteral("Файл"));
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    QCOMPARE(titles, QStringList({"Файл", "Body", "ScrollBar", "Ссылки", "Текст", "Таблицы", "Остальное"}));
    // The last three pages, indexes 4 to 6, have a caption and nothing else, not even a layout,
    // since a layout would count as a child too.
    for (int i = 4; i < 7; ++i)
        QVERIFY(pages->widget(i)->children().isEmpty());
    auto *links = control<QTabWidget>(window, QStringLiteral("TabbedNotebookLink"));
    QCOMPARE(links->currentIndex(), 0);
    QCOMPARE(links->tabText(0), QStringLiteral("Обычная"));

    const auto numbers = ownControls<NumberField>(window);
    // Six on the body page (four paddings, margin and font size) and one font size for each of the
    // four link states.
    QCOMPARE(numbers.size(), 10);
    for (const NumberField *n : numbers)
        QCOMPARE(n->text(), QStringLiteral("0"));
    int texts = 0;
    for (const QLineEdit *e : ownControls<QLineEdit>(window)) {
        // A number field's inner editor was covered by the loop above. The editors of the font
        // boxes are not skipped, which is why the sum below ends in 4.
        if (e->parent()->inherits("QAbstractSpinBox"))
            continue;
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
        ++texts;
    }
    QCOMPARE(texts, 1 + 2 + 7 + 8 + 4); // file name, body, scroll bars, link colours, font boxes' edits
    const auto checks = ownControls<QCheckBox>(window);
    // One box stands alone; the others are bold and four decorations for each of the four link
    // states.
    QCOMPARE(checks.size(), 1 + 4 * 5);
    for (const QCheckBox *c : checks)
        QVERIFY(!c->isChecked());

    auto *ref = control<TReference>(window, QStringLiteral("RefOpenFile"));
    QCOMPARE(ref->text(), QStringLiteral("..."));
    // A TReference on its own starts plain, but in the window it starts underlined, until the
    // pointer has come and gone once.
    QVERIFY(ref->font().underline());
    QCOMPARE(ref->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TestWizardWindow::fontLists()
{
    TFormSheetsmith window(m_dir.path());
    const QStringList expected = FontList::screenFonts();
    QVERIFY(expected.contains(QStringLiteral("Default")));
    // Family names only, each once.
    QCOMPARE(QSet<QString>(expected.cbegin(), expected.cend()).size(), expected.size());
    // A closing bracket at the end would be a foundry, as in "C059 [urw]", which fromFamilies()
    // has to strip.
    for (const QString &name : expected)
        QVERIFY2(!name.endsWith(QLatin1Char(']')), qPrintable(name));
    QList<QAbstractItemModel *> models;
    for (const char *name : {"CBFontsDefault", "CBFontsVisited", "CBFontsActive", "CBFontsHover"}) {
        auto *box = control<QComboBox>(window, QLatin1String(name));
        QVERIFY(box->isEditable());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, expected);
        QCOMPARE(box->currentText(), QString());
        // A filled combo box would normally select its first item. Here nothing may be selected,
        // since any text in the box goes into the style sheet.
        QCOMPARE(box->currentIndex(), -1);
        // Boxes sharing a model would also share every later change to it, so each model must be
        // one not met before.
        QVERIFY(!models.contains(box->model()));
        models << box->model();
    }
    // Each box has its own copy: changing one list leaves the others.
    control<QComboBox>(window, QStringLiteral("CBFontsDefault"))->removeItem(0);
    QCOMPARE(control<QComboBox>(window, QStringLiteral("CBFontsHover"))->count(), expected.size());
}

void TestWizardWindow::fontListOfFamilies_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QStringList>("list");

    // "Default" is in the list even when no family is given, so a font box is never without an
    // item.
    QTest::newRow("none") << QStringList() << QStringList{"Default"};
    // Sorting by character code would put "C" and "Zed" before "a"; the expected order ignores
    // case. "Default" is sorted in among the families and has no fixed place.
    QTest::newRow("case-blind-order") << QStringList{"b", "C", "a", "Zed", "delta"}
                                      << QStringList{"a", "b", "C", "Default", "delta", "Zed"};
    QTest::newRow("each-once") << QStringList{"Arial", "Arial", "Courier", "Arial"}
                               << QStringList{"Arial", "Courier", "Default"};
    // An installed family called "Default" merges with the entry that is added anyway, so the name
    // still occurs once.
    QTest::newRow("installed-default") << QStringList{"Default", "Zed"} << QStringList{"Default", "Zed"};
    QTest::newRow("cyrillic-after-latin") << QStringList{"Ариал", "Arial"} << QStringList{"Arial", "Default", "Ариал"};
    // Duplicates have to be removed after the foundry is cut off: "C059 [urw]" and "C059 [UKWN]"
    // differ as given and both become "C059".
    QTest::newRow("foundries-dropped") << QStringList{"C059 [urw]", "Nimbus Sans [UKWN]", "C059 [UKWN]",
                                                      "Nimbus Sans [urw]"}
                                       << QStringList{"C059", "Default", "Nimbus Sans"};
    // Only a bracket at the very end counts as a foundry. This name keeps its brackets, and since
    // they cannot stand in a CSS identifier, it is quoted.
    QTest::newRow("bracket-inside-name-kept") << QStringList{"A [b] c"} << QStringList{"\"A [b] c\"", "Default"};
    // Spaces between words, hyphens, underscores and digits after the first character of a word
    // need no quotes.
    QTest::newRow("identifiers-unquoted")
        << QStringList{"Times New Roman", "DejaVu Sans Mono", "Noto-Sans_2"}
        << QStringList{"Default", "DejaVu Sans Mono", "Noto-Sans_2", "Times New Roman"};
    // A word starting with a digit forces quotes, even a later one as in "Font 2", and a quote
    // inside a name is escaped with a backslash. "Font 2" comes after "Default", so the order
    // follows the bare names and not the opening quote.
    QTest::newRow("quoted-where-needed") << QStringList{"Font 2", "1Up", "A\"B", "Bold!"}
                                         << QStringList{"\"1Up\"", "\"A\\\"B\"", "\"Bold!\"", "Default", "\"Font 2\""};
}

void TestWizardWindow::fontListOfFamilies()
{
    QFETCH(QStringList, families);
    QFETCH(QStringList, list);
    QCOMPARE(FontList::fromFamilies(families), list);
}

void TestWizardWindow::hintsAreNeverShown()
{
    TFormSheetsmith window(m_dir.path());
    int hinted = 0;
    for (const QWidget *w : ownControls(window)) {
        QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
        // The hint is a dynamic property that GetAllText() uses as CSS text. A widget without one
        // gives an invalid QVariant, whose string is empty, so it is not counted.
        if (!w->property("hint").toString().isEmpty())
            ++hinted;
    }
    // 10 number fields, 4 font boxes, 17 text fields, 20 check boxes, 17 colour buttons.
    QCOMPARE(hinted, 10 + 4 + 17 + 20 + 17);
}

void TestWizardWindow::linkLabelInTheWindow()
{
    TFormSheetsmith window(m_dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *ref = control<TReference>(window, QStringLiteral("RefOpenFile"));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), ref->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(ref, &enter);
    QVERIFY(ref->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ref, &leave);
    // The underline the label had from the start is gone after the first visit: leaving sets the
    // plain font and does not bring back the earlier one.
    QVERIFY(!ref->font().underline());
    QCOMPARE(ref->cursor().shape(), Qt::PointingHandCursor);
}

void TestWizardWindow::enterAndDeadButtonsChangeNothing()
{
    TFormSheetsmith window(m_dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    setFields(window, workedExampleFields());
    // Texts that a field might be tempted to tidy up on Return: 1.5 is not a whole number, "Defa"
    // is the beginning of "Default", and "dejavu sans" is in lower case. All of them must stay as
    // typed.
    setFields(window,
              {"LEFileName=" + m_dir.file("out.css"), "SEFontSizeActive=1.5", "CBFontsVisited=dejavu sans",
               "CBFontsActive=Defa"});
    const QStringList before = snapshot(window, m_dir.path());
    const QString text = window.GetAllText();

    auto *pages = control<QTabWidget>(window, QStringLiteral("TabbedNotebook1"));
    auto *links = control<QTabWidget>(window, QStringLiteral("TabbedNotebookLink"));
    const auto fields = ownControls(window);
    for (QWidget *field : fields) {
        // The input fields are picked out here. Names starting with "qt_" belong to the editors Qt
        // itself puts inside spin boxes, which are reached through their number field.
        if (!qobject_cast<NumberField *>(field) && !qobject_cast<QComboBox *>(field)
            && !qobject_cast<QCheckBox *>(field)
            && !(qobject_cast<QLineEdit *>(field) && !field->objectName().startsWith(QLatin1String("qt_"))))
            continue;
        if (field->parent()->inherits("QComboBox"))
            continue;
        // Show the field's page so that it can take the focus.
        for (QWidget *p = field; p; p = p->parentWidget()) {
            // A page's parent is the stacked widget inside QTabWidget, so the notebook is the
            // grandparent. The walk goes on to the top because a link field sits in two notebooks,
            // one within the other, and both must show its page.
            if (auto *stack =
                    qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                stack->setCurrentWidget(p);
        }
        field->setFocus();
        QTRY_VERIFY2(field->hasFocus(), qPrintable(field->objectName()));
        // The keys go to the widget that has the focus, as they would from a keyboard. Return and
        // the keypad's Enter are different key codes, so both are tried.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        // The snapshot includes the current page of each notebook, and reaching the field may have
        // changed them. Without going back to the first pages the comparison would fail on the
        // test's own doing.
        pages->setCurrentIndex(0);
        links->setCurrentIndex(0);
        QCOMPARE(snapshot(window, m_dir.path()), before);
    }
    for (const char *name : {"ButtonComplete", "ButtonBack", "ButtonNext"}) {
        auto *button = control<QPushButton>(window, QLatin1String(name));
        QTest::mouseClick(button, Qt::LeftButton);
        // These buttons are compared with the same snapshot as the keys, so neither the shown
        // page, a field, a file name nor the window's visibility may change on a click.
        QCOMPARE(snapshot(window, m_dir.path()), before);
    }
    QVERIFY(control<QPushButton>(window, QStringLiteral("ButtonComplete"))->isDefault());
    QCOMPARE(window.GetAllText(), text);
}

void TestWizardWindow::onlyThePreviewFollowsAResize()
{
    TFormSheetsmith window(m_dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList fixed = {"TabbedNotebook1", "ButtonComplete", "ButtonBack", "ButtonNext", "ButtonPreview"};
    QList<QRect> places;
    for (const QString &name : fixed)
        places << control(window, name)->geometry();
    QCOMPARE(places.first(), QRect(8, 8, 425, 241));
    QTRY_COMPARE(window.frameGeometry().size(), QSize(450, 467));
    // The preview is a strip 144 high across the full width at the bottom of the window.
    QCOMPARE(control(window, QStringLiteral("PanelPreview"))->geometry(),
             QRect(0, window.height() - 144, window.width(), 144));

    // One size larger, one smaller and one in between. At 700 by 600 the strip starts at y = 456.
    // At 300 by 350 it starts at y = 206, above the notebook's lower edge at 249, and the notebook
    // must keep its place even so.
    for (const QSize size : {QSize(700, 600), QSize(300, 350), QSize(442, 433)}) {
        window.resize(size);
        QTRY_COMPARE(window.size(), size);
        QCOMPARE(control(window, QStringLiteral("PanelPreview"))->geometry(),
                 QRect(0, size.height() - 144, size.width(), 144));
        QCOMPARE(control(window, QStringLiteral("WebBrowser"))->size(), QSize(size.width(), 144));
        for (int i = 0; i < fixed.size(); ++i)
            QCOMPARE(control(window, fixed[i])->geometry(), places[i]);
    }
}

// Fields are given as "name=value" and set in the order listed. The expected text comes from
// sheet(), whose arguments are the declarations for the body and then for the default, visited,
// active and hover links; an empty one stands for a block with nothing added.
void TestWizardWindow::composedFromTheFields_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");

    QTest::newRow("fresh") << QStringList() << freshText();
    QTest::newRow("worked-example") << workedExampleFields() << workedExampleText();

    // The fields are filled in the reverse of the order expected, from 6 down to 1, so the output
    // order can only come from the window and not from the order of entry.
    QTest::newRow("body-numbers-top-before-bottom")
        << QStringList{"FontSize=6", "Margin=5", "PaddingBottom=4", "PaddingTop=3", "PaddingRight=2", "PaddingLeft=1"}
        << sheet("PADDING-LEFT: 1px; PADDING-RIGHT: 2px; PADDING-TOP: 3px; PADDING-BOTTOM: 4px; "
                 "MARGIN: 5px; FONT-SIZE: 6px; ");
    QTest::newRow("body-colour-before-background") << QStringList{"BackgroundColor=#FFFFFF", "FontColor=#000000"}
                                                   << sheet("COLOR: #000000; BACKGROUND-COLOR: #FFFFFF; ");
    QTest::newRow("include-fonts-alone") << QStringList{"IncludeFonts=1"}
                                         << sheet("FONT-FAMILY: Verdana, Arial, Times New Roman; ");
    QTest::newRow("scroll-bars-in-order")
        << QStringList{"ScrollBarTrackColor=7",  "ScrollBarDarkShadowColor=6",
                       "ScrollBarArrowColor=5",  "ScrollBar3dLightColor=4",
                       "ScrollBarShadowColor=3", "SCROLLBARHIGHLIGHTCOLOR=2",
                       "ScrollBarFaceColor=1",   "IncludeFonts=1"}
        << sheet("FONT-FAMILY: Verdana, Arial, Times New Roman; SCROLLBAR-FACE-COLOR: 1; "
                 "SCROLLBAR-HIGHLIGHT-COLOR: 2; SCROLLBAR-SHADOW-COLOR: 3; SCROLLBAR-3DLIGHT-COLOR: 4; "
                 "SCROLLBAR-ARROW-COLOR: 5; SCROLLBAR-DARKSHADOW-COLOR: 6; SCROLLBAR-TRACK-COLOR: 7; ");
    QTest::newRow("cyrillic-font-name") << QStringList{"CBFontsActive=Шрифт"}
                                        << sheet({}, {}, {}, "FONT-FAMILY: Шрифт; ");

    // Again filled back to front. The decoration comes last and ends in a space without a
    // semicolon, unlike the declarations before it.
    QTest::newRow("link-fields-in-order")
        << QStringList{"CBoverlineVisited=1",        "CBBoldVisited=1",     "LEBackgroundcolorVisited=#111111",
                       "LEFontColorVisited=#222222", "SEFontSizeVisited=9", "CBFontsVisited=Courier"}
        << sheet({}, {},
                 "FONT-FAMILY: Courier; FONT-SIZE: 9px; COLOR: #222222; BACKGROUND: #111111; "
                 "FONT-WEIGHT: bold; TEXT-Decoration: overline ");
    QTest::newRow("bold-alone") << QStringList{"CBBoldActive=1"} << sheet({}, {}, {}, "FONT-WEIGHT: bold; ");
    // "none" does not shut out the other decorations: every ticked word is written, in a fixed
    // order.
    QTest::newRow("none-and-underline") << QStringList{"CBUnderLineDefault=1", "CBNoneDefault=1"}
                                        << sheet({}, "TEXT-Decoration: none underline ");
    QTest::newRow("all-four-decorations")
        << QStringList{"CBoverlineHover=1", "CBlinethroughHover=1", "CBUnderLineHover=1", "CBNoneHover=1"}
        << sheet({}, {}, {}, {}, "TEXT-Decoration: none underline line-through overline ");
    // A different number for each state would expose a value that landed in another state's block.
    QTest::newRow("each-state-its-own-block")
        << QStringList{"SEFontSizeDefault=1", "SEFontSizeVisited=2", "SEFontSizeActive=3", "SEFontSizeHover=4"}
        << sheet({}, "FONT-SIZE: 1px; ", "FONT-SIZE: 2px; ", "FONT-SIZE: 3px; ", "FONT-SIZE: 4px; ");
    // 007 is written as 7px, with its leading zeros gone. 1.5 is not a whole number, so the margin
    // counts as unset and no MARGIN appears.
    QTest::newRow("number-read-from-its-text")
        << QStringList{"SEFontSizeHover=007", "Margin=1.5"} << sheet({}, {}, {}, {}, "FONT-SIZE: 7px; ");
    QTest::newRow("file-name-adds-nothing") << QStringList{"LEFileName=out.css"} << freshText();
}

void TestWizardWindow::composedFromTheFields()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);

    TFormSheetsmith window(m_dir.path());
    setFields(window, fields);
    // Taken after the fields are filled, so that it can reveal only what GetAllText() itself
    // changes.
    const QStringList before = snapshot(window, m_dir.path());
    QCOMPARE(window.GetAllText(), expected);
    // Reading changes nothing, and reading again gives the same text.
    QCOMPARE(snapshot(window, m_dir.path()), before);
    QCOMPARE(window.GetAllText(), expected);
}

// Hints changed after the window is built must show in the text, so they are read at the time of
// the call. For a number or colour field the hint is the property name; for a decoration box it is
// the value, which is why "blink" follows an unchanged "TEXT-Decoration:".
void TestWizardWindow::hintIsTheCssWord()
{
    TFormSheetsmith window(m_dir.path());
    setFields(window, {"PaddingLeft=4", "FontColor=red", "CBNoneDefault=1"});
    control(window, QStringLiteral("PaddingLeft"))->setProperty("hint", QStringLiteral("padding-inline-start"));
    control(window, QStringLiteral("FontColor"))->setProperty("hint", QStringLiteral("color"));
    control(window, QStringLiteral("CBNoneDefault"))->setProperty("hint", QStringLiteral("blink"));
    QCOMPARE(window.GetAllText(), sheet("padding-inline-start: 4px; color: red; ", "TEXT-Decoration: blink "));
}

void TestWizardWindow::shownPageDoesNotMatter()
{
    TFormSheetsmith window(m_dir.path());
    setFields(window, workedExampleFields());
    auto *pages = control<QTabWidget>(window, QStringLiteral("TabbedNotebook1"));
    auto *links = control<QTabWidget>(window, QStringLiteral("TabbedNotebookLink"));
    // Every outer page is combined with every link page, so the text cannot depend on which fields
    // happen to be visible.
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        for (int link = 0; link < links->count(); ++link) {
            links->setCurrentIndex(link);
            QCOMPARE(window.GetAllText(), workedExampleText());
        }
    }
}

void TestWizardWindow::pickedDefaultIsAFontName()
{
    TFormSheetsmith window(m_dir.path());
    auto *box = control<QComboBox>(window, QStringLiteral("CBFontsVisited"));
    const int index = box->findText(QStringLiteral("Default"), Qt::MatchExactly);
    QVERIFY(index >= 0);
    box->setCurrentIndex(index);
    // "Default" has no special meaning as a choice: it is written out as a font name like any
    // other. Only an empty box leaves FONT-FAMILY out.
    QCOMPARE(window.GetAllText(), sheet({}, {}, "FONT-FAMILY: Default; "));
}

// All seven captions show in full within the notebook, with no scroll
// arrows; from the tab bar, where the window starts, Tab goes on to the first
// page's fields and then to the buttons below.
void TestWizardWindow::tabsFitAndTabReachesTheFirstField()
{
    TFormSheetsmith window(m_dir.path());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *notebook = control<QTabWidget>(window, QStringLiteral("TabbedNotebook1"));
    QTabBar *tabs = notebook->tabBar();
    QCOMPARE(tabs->count(), 7);
    for (int i = 0; i < tabs->count(); ++i) {
        // tabRect() is in the tab bar's coordinates, so its corner is mapped to the notebook
        // before asking whether the tab lies inside it.
        const QRect tab(tabs->mapTo(notebook, tabs->tabRect(i).topLeft()), tabs->tabRect(i).size());
        QVERIFY2(notebook->rect().contains(tab), qPrintable(tabs->tabText(i)));
        // A tab no wider than its caption would have the text cut short, so fitting inside the
        // notebook is not enough.
        QVERIFY2(tab.width() > tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)), qPrintable(tabs->tabText(i)));
    }
    const auto arrows = tabs->findChildren<QToolButton *>();
    // QTabBar keeps its scroll arrows as tool button children even when they are not needed, so
    // they are tested for being hidden and not for being absent.
    for (const QToolButton *arrow : arrows)
        QVERIFY(!arrow->isVisible());

    // Activation and focus arrive through the event loop, hence the retry. The three Tab presses
    // below count from here.
    QTRY_COMPARE(QApplication::focusWidget(), tabs);
    QStringList order;
    for (int i = 0; i < 3; ++i) {
        // The focus moves with each press, so the target is looked up again every time.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"LEFileName", "ButtonSave", "ButtonComplete"}));
}

void TestWizardWindow::fieldsTakeLongTexts_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("file-name") << "LEFileName";
    QTest::newRow("text-field") << "FontColor";
    QTest::newRow("link-field") << "LEBackgroundcolorHover";
    QTest::newRow("font-box") << "CBFontsVisited";
}

// Pasted into a field, a text longer than 32767 characters is kept whole and
// goes whole into the style sheet.
void TestWizardWindow::fieldsTakeLongTexts()
{
    QFETCH(QString, field);
    TFormSheetsmith window(m_dir.path());
    QWidget *w = control(window, field);
    auto *box = qobject_cast<QComboBox *>(w);
    // A font box is typed into through its line edit; the other fields in the table are line edits
    // themselves.
    QLineEdit *edit = box ? box->lineEdit() : qobject_cast<QLineEdit *>(w);
    QVERIFY(edit);
    // 40001 characters, above QLineEdit's default limit of 32767. The single z at the end proves
    // that the tail was kept and not only the length.
    const QString text = QString(40000, QLatin1Char('a')) + QLatin1Char('z');
    // insert() respects the field's maximum length and validator, as a paste does.
    edit->insert(text);
    QCOMPARE(edit->text(), text);
    // The file name never enters the style sheet. For the other fields the space before and the
    // semicolon after show that the value stands there whole.
    if (field != QLatin1String("LEFileName"))
        QVERIFY(window.GetAllText().contains(QLatin1Char(' ') + text + QLatin1Char(';')));
}

// A text longer than a field holds (at the speed of typing) is refused
// whole, pasted or typed, and a tooltip says why; the field keeps its text.
void TestWizardWindow::tooLongTextsAreRefusedWhole_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("file-name") << "LEFileName";
    QTest::newRow("text-field") << "FontColor";
    QTest::newRow("font-box") << "CBFontsVisited";
    QTest::newRow("number-field") << "SEFontSizeActive";
}

void TestWizardWindow::tooLongTextsAreRefusedWhole()
{
    QFETCH(QString, field);
    TFormSheetsmith window(m_dir.path());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *w = control(window, field);
    // Number fields and font boxes hold their editor as a child. A plain text field has no such
    // child, so the lookup falls back to the widget itself.
    QLineEdit *edit = w->findChild<QLineEdit *>();
    if (!edit)
        edit = qobject_cast<QLineEdit *>(w);
    QVERIFY(edit);
    edit->setFocus();
    // Digits suit every row, the number field included, and give the refused paste something to
    // leave untouched.
    edit->setText(QStringLiteral("12"));
    // The cursor goes to the end with nothing selected, so the paste adds to the text and does not
    // replace it.
    edit->end(false);
    // With "12" in the field, 99998 characters are left. The first paste, one longer, would make
    // 100001 and is refused whole, not cut to fit.
    const qsizetype room = 100000 - edit->text().size();

    QGuiApplication::clipboard()->setText(QString(room + 1, QLatin1Char('3')));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QVERIFY(QToolTip::isVisible());
    // The limit appears in the tooltip with Russian digit grouping, so the expected string is
    // built by the same locale rules.
    QVERIFY2(QToolTip::text().contains(QLocale(QLocale::Russian).toString(100000)), qPrintable(QToolTip::text()));

    // What fits is taken; a key more is refused.
    QGuiApplication::clipboard()->setText(QString(room, QLatin1Char('3')));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // 2 + 99998 characters fill the field to exactly 100000, so the limit itself is still allowed.
    QCOMPARE(edit->text().size(), 100000);
    QTest::keyClick(edit, Qt::Key_4);
    QCOMPARE(edit->text().size(), 100000);
    // No 4 occurs in the earlier text, so one found here would mean the key had replaced a
    // character while the length stayed the same.
    QVERIFY(!edit->text().contains(u'4'));
}

// QTEST_MAIN creates the QApplication that widgets, the clipboard and tooltips need, and then runs
// the private slots in the order declared.
QTEST_MAIN(TestWizardWindow)
#include "tst_wizardwindow.moc"
