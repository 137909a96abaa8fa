// The insert catalogue, the snippet notation, typing into the real window and
// the toolbar driven with the mouse.

#include "runonlysettings.h"
#include "snippetcatalogue.h"
#include "snippetnotation.h"
#include "editorfixture.h"
#include "mainwindow.h"
#include "textview.h"

#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// An entry of a menu tree as the window built it.
struct Expected {
    int depth = 0;
    QString caption;
    QString snippet;
    bool isGroup = true;
    // Not owned. It points into the menus of the window that was walked, so a list must not be
    // used after that window is closed.
    QAction *action = nullptr;
};

// A menu text shows "&&" for one literal "&".
QString shown(const QString &menuText)
{
    // QString::replace changes the string in place, hence the copy. A caption "&&" is stored in
    // the menu as "&&&&" and comes back as "&&".
    QString text = menuText;
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// Appends each entry before the entries of its sub-menu, so the list has the order of the
// catalogue and the two can be compared index by index. A group at depth 0 is followed by its
// children at depth 1, then by the next entry at depth 0.
void flatten(const QMenu *menu, int depth, QList<Expected> *out)
{
    for (QAction *action : menu->actions()) {
        Expected e;
        e.depth = depth;
        e.caption = shown(action->text());
        e.isGroup = action->menu() != nullptr;
        e.action = action;
        out->append(e);
        if (e.isGroup)
            flatten(action->menu(), depth + 1, out);
    }
}

} // namespace

// Drives a real editor window through its menus, toolbar and keyboard. Qt Test calls init and
// cleanup round each test and each data row, so every one begins with a newly started window; the
// members below hold that window's parts for the helpers.
class TestSnippets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void catalogueIsATree();
    void everyLeafTypesItsSnippet();
    void menusAndToolbarFollowTheCatalogue();
    void everyButtonShowsInAnyFont_data();
    void everyButtonShowsInAnyFont();

    void typeSnippet_data();
    void typeSnippet();
    void typeTextDeliversEveryCharacterAsIs_data();
    void typeTextDeliversEveryCharacterAsIs();
    void undoTakesTheWholeSnippetBack();

    void groupButtonDropsDownAndLeafTypes();
    void cascadingSubMenuLeafTypes();
    void phpTagTypesAtOnce();
    void closingTheDropDownTypesNothing();
    void pointingAtAnotherGroupSwitchesDropDowns();
    void altKeyLeavesTheToolbarAlone();
    void keyboardOntoRowLeaf_data();
    void keyboardOntoRowLeaf();

private:
    // Null when the toolbar or the menu bar inside it is not found.
    QMenuBar *buttons() const;
    // The tree MenuInsert holds, in menu order.
    QList<Expected> builtMenus() const;
    // Clicks the button with this caption. Null means that there is no such button, that it is a
    // leaf without a menu, or that its menu did not appear in time.
    QMenu *openGroup(const QString &caption);
    void clickEntry(QMenu *menu, const QString &caption);
    // Equal anchor and position give a bare caret; an anchor behind the position gives a selection
    // made backwards.
    void setText(const QString &text, int anchor, int position);

    EditorFixture::Session m_session;
    // Borrowed from the session, like the editor and document below; init sets all three again for
    // each test.
    TForm1 *m_form = nullptr;
    QWidget *m_editor = nullptr;
    TextDocument *m_document = nullptr;
};

void TestSnippets::initTestCase()
{
    RunOnlySettings::apply();
    // A style whose menu bars enter keyboard navigation (on Alt, or on Escape
    // in a drop-down), as several desktop styles do; the toolbar must not.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    // Guards the premise of altKeyLeavesTheToolbarAlone: under a style without this hint, Alt
    // would not move to a menu bar and that test would pass without proving anything.
    QVERIFY(QApplication::style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation));
    QVERIFY(m_session.isValid());
    m_session.put(QStringLiteral("NoName.html"), "<html></html>");
}

void TestSnippets::init()
{
    m_form = m_session.start();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_editor = m_form->editor();
    m_document = m_form->document();
    // Tests send keys and later compare the focus with the editor, so none may begin before it has
    // the focus. The focus arrives through the event loop, hence the retrying check.
    QTRY_COMPARE(QApplication::focusWidget(), m_editor);
}

void TestSnippets::cleanup()
{
    m_session.close();
    m_form = nullptr;
    QVERIFY(QApplication::topLevelWidgets().isEmpty()
            || std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                            [](QWidget *w) { return w->isVisible(); }));
}

// An empty list when the menu is not found; the callers then fail on comparing its size with that
// of the catalogue, which catalogueIsATree requires to be non-empty.
QList<Expected> TestSnippets::builtMenus() const
{
    QList<Expected> built;
    if (auto *menuInsert = m_form->findChild<QMenu *>(QStringLiteral("MenuInsert")))
        flatten(menuInsert, 0, &built);
    return built;
}

QMenuBar *TestSnippets::buttons() const
{
    auto *bar = m_form->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    return bar ? bar->findChild<QMenuBar *>() : nullptr;
}

void TestSnippets::setText(const QString &text, int anchor, int position)
{
    m_document->setPlainText(text);
    m_document->setSelection(anchor, position);
}

// Each group opens a level with at least one entry; a leaf carries a snippet
// that types something.
void TestSnippets::catalogueIsATree()
{
    const QList<CatalogueEntry> &catalogue = snippetCatalogue();
    QVERIFY(!catalogue.isEmpty());
    QCOMPARE(catalogue.first().depth, 0);
    for (int i = 0; i < catalogue.size(); ++i) {
        const CatalogueEntry &entry = catalogue.at(i);
        // Index and caption go into the failure message, since a failure inside the loop would not
        // otherwise say which entry broke the rule.
        const QByteArray where = QByteArray::number(i) + ": " + entry.caption.toUtf8();
        QVERIFY2(!entry.caption.isEmpty(), where.constData());
        // The catalogue is a flat list in which depth alone gives the nesting. After a group at
        // depth 2 the next entry may be at depth 3 or less; after a leaf at depth 2 it may be at 2
        // or less.
        if (i > 0)
            QVERIFY2(entry.depth <= catalogue.at(i - 1).depth + (catalogue.at(i - 1).isGroup ? 1 : 0),
                     where.constData());
        if (entry.isGroup) {
            QVERIFY2(entry.snippet.isEmpty(), where.constData());
            // The child must follow at once and exactly one level deeper, so a group can be
            // neither empty nor last in the list.
            QVERIFY2(i + 1 < catalogue.size() && catalogue.at(i + 1).depth == entry.depth + 1, where.constData());
        } else {
            QVERIFY2(!ExpandSnippet(entry.snippet).text.isEmpty(), where.constData());
        }
    }
}

// Choosing any leaf of the insert menus types its snippet at the caret, the
// caret at the snippet's place, as one undo step.
void TestSnippets::everyLeafTypesItsSnippet()
{
    // Menus and catalogue are paired by index, which is valid only while both have the same order
    // and length. The sizes are compared before the loop so that at(i) stays in range in both
    // lists.
    const QList<Expected> built = builtMenus();
    const QList<CatalogueEntry> &catalogue = snippetCatalogue();
    QCOMPARE(built.size(), catalogue.size());
    for (int i = 0; i < built.size(); ++i) {
        if (built.at(i).isGroup)
            continue;
        const QByteArray where = QByteArray::number(i) + ": " + built.at(i).caption.toUtf8();
        // Text on both sides of the caret shows that the snippet goes in at the caret and not at
        // either end.
        setText(QStringLiteral("ab"), 1, 1);
        built.at(i).action->trigger();
        const ExpandedSnippet expanded = ExpandSnippet(catalogue.at(i).snippet);
        // The expanded snippet marks a break with CR, which acts as Enter when typed and is "\n"
        // in the document text.
        const QString typed = QString(expanded.text).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QVERIFY2(m_form->documentText() == QLatin1Char('a') + typed + QLatin1Char('b'), where.constData());
        // A negative caret means that the snippet names no place, and the caret then stays behind
        // the last typed character.
        const int caret = expanded.caret < 0 ? int(typed.size()) : expanded.caret;
        // The 1 is for the "a" in front: with "<B></B>" the place in the snippet is 3 and the
        // caret must be at 4.
        QVERIFY2(m_document->position() == 1 + caret, where.constData());
        // A single undo must suffice, however many characters were typed.
        m_document->undo();
        QVERIFY2(m_form->documentText() == QStringLiteral("ab"), where.constData());
    }
}

void TestSnippets::menusAndToolbarFollowTheCatalogue()
{
    const QList<Expected> built = builtMenus();
    const QList<CatalogueEntry> &catalogue = snippetCatalogue();
    QCOMPARE(built.size(), catalogue.size());
    for (int i = 0; i < built.size(); ++i) {
        QCOMPARE(built.at(i).depth, catalogue.at(i).depth);
        QCOMPARE(built.at(i).caption, catalogue.at(i).caption);
        QCOMPARE(built.at(i).isGroup, catalogue.at(i).isGroup);
    }

    QMenuBar *bar = buttons();
    QVERIFY(bar);
    QStringList captions;
    // The row holds the top-level entries, and "PHP-Tag" is among them although it is a leaf.
    // Other tests reach buttons by index, so a change in this order affects them too.
    for (QAction *action : bar->actions())
        captions << shown(action->text());
    QCOMPARE(captions,
             (QStringList{"PHP-Tag", "Scrips", "HTML", "Text", "Line", "Font", "Reference", "Tables", "Images"}));
    auto *toolBar = m_form->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    // With no focus policy a click on the row leaves the keyboard with the editor, where the
    // snippet is to be typed.
    QCOMPARE(toolBar->focusPolicy(), Qt::NoFocus);
    QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
}

// The row shows all its buttons, none moved to the "more" pop-up, whatever
// the desktop's font and style, and the toolbar is never lower than 29
// pixels: a toolbar of fixed height clipped the row in taller fonts.
void TestSnippets::everyButtonShowsInAnyFont_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");

    const QString usual = QApplication::font().family();
    for (const char *style : {"Windows", "Fusion"}) {
        // Two styles with five sizes give ten rows, named like "Windows-7pt".
        for (int points : {7, 9, 12, 16, 22})
            QTest::addRow("%s-%dpt", style, points) << style << usual << points;
    }
    // The default sans of Debian's desktops, and of a bare install.
    for (const char *family : {"Noto Sans", "DejaVu Sans"}) {
        // A family that is not installed would be silently replaced by another font, so its rows
        // are added only where it exists.
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            for (int points : {9, 10})
                QTest::addRow("%s-%dpt", family, points) << "Fusion" << family << points;
        }
    }
}

void TestSnippets::everyButtonShowsInAnyFont()
{
    QFETCH(QString, style);
    QFETCH(QString, family);
    QFETCH(int, points);

    const QFont usualFont = QApplication::font();
    const QString usualStyle = QApplication::style()->name();
    // Runs on every way out, including the early return of a failed check, so later tests get the
    // usual font and style back. The window is closed first and does not live through the change.
    const auto restore = qScopeGuard([&] {
        m_session.close();
        QApplication::setFont(usualFont);
        QApplication::setStyle(QStyleFactory::create(usualStyle));
    });
    // Style and font are set before the window starts, so that it is built and laid out with them
    // from the beginning.
    QApplication::setStyle(QStyleFactory::create(style));
    QApplication::setFont(QFont(family, points));
    m_form = m_session.start();
    // Wide enough for every caption even in the largest font.
    m_form->resize(2000, 500);
    auto *toolBar = m_form->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
    QMenuBar *bar = buttons();
    QVERIFY(toolBar && bar);
    // The layout settles in the event loop; measuring earlier would compare sizes that are not
    // final.
    QTRY_VERIFY(bar->isVisible() && bar->width() > 1000);

    QVERIFY(toolBar->height() >= 29);
    // The row's geometry is in the toolbar's coordinates, so this fails if the toolbar cuts the
    // row off on any side.
    QVERIFY(toolBar->rect().contains(bar->geometry()));
    // Qt's own object name for the button that opens the "more" pop-up. It may be absent or exist
    // hidden; both mean that no caption was moved away.
    const auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(!more || !more->isVisible());
    for (QAction *action : bar->actions()) {
        // An entry that the menu bar does not lay out has an empty rectangle, which is why
        // emptiness is tested as well as position.
        const QRect place = bar->actionGeometry(action);
        QVERIFY2(!place.isEmpty() && bar->rect().contains(place), qPrintable(action->text()));
    }
}

void TestSnippets::typeSnippet_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");

    const QString table =
        QStringLiteral("<Table Align=\"center\" Width = \"50\" Border = \"3\" CellPadding=\"1\" CellSpacing=\"1\" "
                       "BORDERCOLORLIGHT=\"lime\" BORDERCOLORDARK=\"green\" Bgcolor=\"#DFFFDF\" Rules=\"cols\">");
    const QString div = QStringLiteral("<Div STYLE=\"text-decoration: blink; width: 7em; visibility: visible\">");

    // Without a bar the caret goes between the first "><" pair: "<B>" is three characters long, so
    // it stands at 3.
    QTest::newRow("first-tags") << "<B></B>"
                                << "" << 0 << 0 << "<B></B>" << 3;
    QTest::newRow("bar-in-quotes") << "document.write(\"|\");"
                                   << "" << 0 << 0 << "document.write(\"\");" << 16;
    // "#13" becomes one line break and the bar marks the caret without being typed: five
    // characters and the break give 6.
    QTest::newRow("break-before-bar") << "<?php#13|?>"
                                      << "" << 0 << 0 << "<?php\n?>" << 6;
    QTest::newRow("bar-at-end") << "<Head>#13</Head>|"
                                << "" << 0 << 0 << "<Head>\n</Head>" << 14;
    QTest::newRow("table") << table + "#13|</Table>"
                           << "" << 0 << 0 << table + "\n</Table>" << int(table.size()) + 1;
    // The break comes between ">" and "<", so there is no adjacent pair and the caret goes to the
    // end, 6 + 1 + 7 = 14.
    QTest::newRow("break-splits-tags") << "<Html>#13</Html>"
                                       << "" << 0 << 0 << "<Html>\n</Html>" << 14;
    QTest::newRow("bar-beats-tags") << div + "|</Div>"
                                    << "" << 0 << 0 << div + "</Div>" << int(div.size());
    // Later pairs do not count: the first tag has 18 characters, and the caret stays right behind
    // it.
    QTest::newRow("only-first-tags") << "<UL Type = \"disk\"><LI>Text</LI></UL>"
                                     << "" << 0 << 0 << "<UL Type = \"disk\"><LI>Text</LI></UL>" << 18;
    QTest::newRow("dl") << "<DL><DT><DD></DL>"
                        << "" << 0 << 0 << "<DL><DT><DD></DL>" << 4;
    QTest::newRow("bar-first") << "|abc"
                               << "xy" << 1 << 1 << "xabcy" << 1;
    // A backslash has no meaning in the notation, so two characters are typed.
    QTest::newRow("backslash-n") << "\\n"
                                 << "" << 0 << 0 << "\\n"
                                 << 2;
    // Only the first bar is a marker; the second is ordinary text.
    QTest::newRow("second-bar-typed") << "a|b|c"
                                      << "" << 0 << 0 << "ab|c" << 1;
    QTest::newRow("two-breaks") << "a#13#13b"
                                << "" << 0 << 0 << "a\n\nb" << 4;
    // The first "#" and the closing "#1" are text, since only the exact sequence "#13" is a break.
    // That leaves "#", a break, "#" and "1", four characters.
    QTest::newRow("hash-before-break") << "##13#1"
                                       << "" << 0 << 0 << "#\n#1" << 4;
    QTest::newRow("no-marker") << "alert(\"\");"
                               << "" << 0 << 0 << "alert(\"\");" << 10;
    // Doubling belongs to menu texts and not to snippets, so both ampersands are typed.
    QTest::newRow("ampersands") << "&&"
                                << "" << 0 << 0 << "&&" << 2;
    QTest::newRow("cyrillic") << "prompt (\"Введите число\", \"2\");"
                              << "" << 0 << 0 << "prompt (\"Введите число\", \"2\");" << 30;
    QTest::newRow("at-start") << "<B></B>"
                              << "xyz" << 0 << 0 << "<B></B>xyz" << 3;
    QTest::newRow("at-end") << "<B></B>"
                            << "xyz" << 3 << 3 << "xyz<B></B>" << 6;
    // Four characters stand before the insertion point and six before the caret's place in the
    // snippet, which gives 10.
    QTest::newRow("in-the-middle") << "<?php#13|?>"
                                   << "ab\ncd" << 4 << 4 << "ab\nc<?php\n?>d" << 10;
    QTest::newRow("selection") << "<B></B>"
                               << "abcdef" << 2 << 4 << "ab<B></B>ef" << 5;
    // Same text and same caret as for the forward selection: the direction must make no
    // difference.
    QTest::newRow("selection-backwards") << "<B></B>"
                                         << "abcdef" << 4 << 2 << "ab<B></B>ef" << 5;
    // The selection covers "b", the line break and "c", so two lines become one. The caret is at 1
    // + 9, inside the brackets.
    QTest::newRow("selection-over-break") << "parseInt(|)"
                                          << "ab\ncd" << 1 << 4 << "aparseInt()d" << 10;
    QTest::newRow("selection-no-caret-place") << "<BR>"
                                              << "abcdef" << 0 << 6 << "<BR>" << 4;
}

void TestSnippets::typeSnippet()
{
    QFETCH(QString, snippet);
    QFETCH(QString, before);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, after);
    QFETCH(int, caret);

    setText(before, anchor, position);
    // Created after setText so that the preparation is not counted. In the row "selection" the
    // result has 11 characters, of which 6 - 2 = 4 were there before, leaving 7 changes for the 7
    // characters of "<B></B>".
    EditorFixture::ChangeCount changes(m_form);
    m_form->TypeSnippet(snippet);

    QCOMPARE(m_form->documentText(), after);
    QCOMPARE(int(m_document->position()), caret);
    QVERIFY(!m_document->hasSelection());
    // One change of the text per typed character, the first one replacing
    // the selection.
    QCOMPARE(changes.count(), int(after.size() - (before.size() - qAbs(position - anchor))));
    QCOMPARE(QApplication::focusWidget(), m_editor);
}

void TestSnippets::typeTextDeliversEveryCharacterAsIs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");

    // TypeText does not read the notation: bar, tag pair and "#13" arrive as written, and the
    // caret ends behind the last character.
    QTest::newRow("notation-untouched") << "a|b><c#13d"
                                        << "a|b><c#13d";
    QTest::newRow("cr-is-enter") << "a\rb"
                                 << "a\nb";
    QTest::newRow("tab") << "a\tb"
                         << "a\tb";
    QTest::newRow("no-break-space") << "a\u00a0b"
                                    << "a\u00a0b";
    // One character outside the basic plane is two UTF-16 units, so the caret is expected at 4 and
    // the pair must not be torn apart.
    QTest::newRow("outside-bmp") << "a\U0001F600b"
                                 << "a\U0001F600b";
    // The literal is split because a hex escape takes all hex digits that follow; "\x01b" would be
    // one character and not 01 and "b".
    QTest::newRow("control-character") << QStringLiteral("a\x01"
                                                         "b")
                                       << QStringLiteral("a\x01"
                                                         "b");
}

void TestSnippets::typeTextDeliversEveryCharacterAsIs()
{
    QFETCH(QString, text);
    QFETCH(QString, after);
    setText(QString(), 0, 0);
    m_form->TypeText(text);
    QCOMPARE(m_form->documentText(), after);
    QCOMPARE(int(m_document->position()), int(after.size()));
}

void TestSnippets::undoTakesTheWholeSnippetBack()
{
    setText(QStringLiteral("abcdef"), 6, 6);
    // Typed through key events, not set as text, so that the undo history holds a step of the
    // user's own before the snippet.
    QTest::keyClicks(m_editor, QStringLiteral("gh"));
    // Selects "bc", so that undo has to bring back the replaced text as well as remove the
    // snippet.
    m_document->setSelection(1, 3);

    m_form->TypeSnippet(QStringLiteral("<?php#13|?>"));
    QCOMPARE(m_form->documentText(), QStringLiteral("a<?php\n?>defgh"));

    // One step, and only the snippet's: the user's typing before it stays.
    m_form->N21Click();
    QCOMPARE(m_form->documentText(), QStringLiteral("abcdefgh"));
}

QMenu *TestSnippets::openGroup(const QString &caption)
{
    QMenuBar *bar = buttons();
    for (QAction *action : bar->actions()) {
        if (shown(action->text()) != caption)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
        // The click has already happened here. For a leaf of the row that click types its snippet,
        // which phpTagTypesAtOnce relies on.
        if (!action->menu())
            return nullptr;
        // A pop-up appears through the event loop; the limit of five seconds makes a menu that
        // stays closed a failure and not a hang.
        if (!QTest::qWaitFor([action] { return action->menu()->isVisible(); }, 5000))
            return nullptr;
        return action->menu();
    }
    return nullptr;
}

void TestSnippets::clickEntry(QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions()) {
        if (shown(action->text()) == caption) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    // QFAIL records the failure and returns from this helper only; the calling test goes on to its
    // next statement.
    QFAIL(qPrintable(QStringLiteral("no entry ") + caption));
}

void TestSnippets::groupButtonDropsDownAndLeafTypes()
{
    setText(QStringLiteral("xy"), 1, 1);
    QMenu *font = openGroup(QStringLiteral("Font"));
    QVERIFY(font);
    // Just below its button, moved left only as far as the screen's edge asks.
    QMenuBar *bar = buttons();
    // Index 5 is "Font" in the row that menusAndToolbarFollowTheCatalogue lists.
    const QRect button = bar->actionGeometry(bar->actions().at(5));
    const QPoint below = bar->mapToGlobal(button.bottomLeft());
    // The furthest left edge at which the menu still fits. QRect::right() is the last pixel
    // inside, hence the 1: on a screen from 0 to 799 a menu 300 wide can start at 500 at most.
    const int rightmost = font->screen()->geometry().right() + 1 - font->width();
    QVERIFY(qAbs(font->geometry().top() - below.y()) <= 3);
    QVERIFY(qAbs(font->geometry().left() - qMin(below.x(), rightmost)) <= 3);

    clickEntry(font, QStringLiteral("<B></B> - жирный"));
    // The menu closes through the event loop, so its disappearance is waited for before the text
    // and focus are examined.
    QTRY_VERIFY(!font->isVisible());
    QCOMPARE(m_form->documentText(), QStringLiteral("x<B></B>y"));
    QCOMPARE(int(m_document->position()), 4);
    QTRY_COMPARE(QApplication::focusWidget(), m_editor);
}

void TestSnippets::cascadingSubMenuLeafTypes()
{
    setText(QString(), 0, 0);
    QMenu *scrips = openGroup(QStringLiteral("Scrips"));
    QVERIFY(scrips);
    clickEntry(scrips, QStringLiteral("document"));
    // Sub-menus are taken by their place in the catalogue, so an entry added before this one moves
    // the index.
    QMenu *document = scrips->actions().at(2)->menu();
    QVERIFY(document);
    // Each level must be on screen before the next click, which is aimed at a position inside that
    // menu.
    QTRY_VERIFY(document->isVisible());
    clickEntry(document, QStringLiteral("document.images[0]"));
    QMenu *images = document->actions().at(1)->menu();
    QVERIFY(images);
    QTRY_VERIFY(images->isVisible());
    clickEntry(images, QStringLiteral("document.images[0].height"));
    // Choosing a leaf closes the whole chain, so the outermost menu is the one to wait for.
    QTRY_VERIFY(!scrips->isVisible());
    QCOMPARE(m_form->documentText(), QStringLiteral("document.images[0].height"));
    QCOMPARE(int(m_document->position()), 25);
    QTRY_COMPARE(QApplication::focusWidget(), m_editor);
}

void TestSnippets::phpTagTypesAtOnce()
{
    setText(QStringLiteral("ab"), 1, 1);
    // Null is the expected answer, as this button has no menu. The text compared next shows that
    // the button was found and clicked.
    QVERIFY(!openGroup(QStringLiteral("PHP-Tag")));
    QCOMPARE(m_form->documentText(), QStringLiteral("a<?php\n?>b"));
    QCOMPARE(int(m_document->position()), 7);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::focusWidget(), m_editor);
}

void TestSnippets::closingTheDropDownTypesNothing()
{
    setText(QStringLiteral("abcdef"), 1, 4);
    // Counts from before the drop-down opens, so a change that was made and then taken back would
    // be noticed too.
    EditorFixture::ChangeCount changes(m_form);
    QMenu *text = openGroup(QStringLiteral("Text"));
    QVERIFY(text);
    // A group entry opens its sub-menu and types nothing.
    clickEntry(text, QStringLiteral("Символы"));
    QMenu *symbols = text->actions().at(8)->menu();
    QVERIFY(symbols);
    // The sub-menu must be the topmost pop-up before Escape is sent; each Escape closes one level,
    // first this one and then its parent.
    QTRY_COMPARE(QApplication::activePopupWidget(), symbols);
    QTest::keyClick(symbols, Qt::Key_Escape);
    QTRY_COMPARE(QApplication::activePopupWidget(), text);
    QTest::keyClick(text, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(int(m_document->selectionStart()), 1);
    QCOMPARE(int(m_document->selectionEnd()), 4);
    // The buttons do not keep the keyboard after the drop-down closes. (The
    // offscreen platform activates popups and leaves the window inactive
    // when they close; a desktop keeps the window active.)
    QCOMPARE(m_form->focusWidget(), m_editor);
    m_form->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), m_editor);
    // Shows that the selection is still live and not just still reported: typing replaces "bcd",
    // which turns "abcdef" into "azef".
    QTest::keyClick(m_editor, Qt::Key_Z);
    QCOMPARE(m_form->documentText(), QStringLiteral("azef"));
}

void TestSnippets::pointingAtAnotherGroupSwitchesDropDowns()
{
    QMenu *font = openGroup(QStringLiteral("Font"));
    QVERIFY(font);
    QMenuBar *bar = buttons();
    // Index 7 is "Tables", two buttons to the right of "Font".
    QAction *tables = bar->actions().at(7);
    // The open drop-down holds the mouse and hands the move on to the row.
    QTest::mouseMove(font->windowHandle(), font->mapFromGlobal(bar->mapToGlobal(bar->actionGeometry(tables).center())));
    QTRY_VERIFY(tables->menu()->isVisible());
    QVERIFY(!font->isVisible());
    // Closed by hand because the test ends with a drop-down open, and cleanup expects no visible
    // window to remain.
    tables->menu()->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

// Alt belongs to the window's menu bar, never to the toolbar's row.
void TestSnippets::altKeyLeavesTheToolbarAlone()
{
    setText(QStringLiteral("ab"), 1, 1);
    // Alt pressed and released with no key between is the gesture that moves the keyboard to a
    // menu bar. The modifier is set on the press and gone on the release, as with a real keyboard.
    QTest::keyPress(m_editor, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(m_editor, Qt::Key_Alt, Qt::NoModifier);
    QVERIFY(!buttons()->hasFocus());
    // Checked besides the focus, because a highlighted button would show that the row had begun
    // keyboard navigation.
    QVERIFY(!buttons()->activeAction());
}

void TestSnippets::keyboardOntoRowLeaf_data()
{
    // With "Scrips" dropped down, Left moves onto "PHP-Tag", a leaf of the row
    // itself; then the keys are pressed as a user presses them ("<" Left,
    // ">" Right, "e" Escape, "\r" Enter, letters as typed).
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped"); // the drop-down open at the end
    QTest::newRow("enter-runs-it") << "\r"
                                   << "a<?php\n?>b" << QString();
    // Escape only leaves the row, so the Enter after it reaches the editor and breaks the line at
    // the caret.
    QTest::newRow("escape-lets-go") << "e\r"
                                    << "a\nb" << QString();
    // The letter that makes the row let go must not be lost: "x" is typed first and the break
    // follows it.
    QTest::newRow("typing-lets-go") << "x\r"
                                    << "ax\nb" << QString();
    QTest::newRow("right-drops-next-group") << ">"
                                            << "ab"
                                            << "Scrips";
    // "PHP-Tag" is the first button, so Left goes on to the last one, whose menu drops down.
    QTest::newRow("left-wraps-round") << "<"
                                      << "ab"
                                      << "Images";
}

void TestSnippets::keyboardOntoRowLeaf()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    setText(QStringLiteral("ab"), 1, 1);
    QMenu *scrips = openGroup(QStringLiteral("Scrips"));
    QVERIFY(scrips);
    QTest::keyClick(scrips, Qt::Key_Left);
    // A leaf has nothing to drop down, so the pop-up goes away while the row keeps the highlighted
    // button, as the next check requires.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(shown(buttons()->activeAction()->text()), QStringLiteral("PHP-Tag"));
    for (const QChar k : keys) {
        // Qt's key codes for letters equal the upper-case characters, hence toUpper: "x" becomes
        // Key_X. Since "e" stands for Escape, a row cannot use it as a letter.
        const Qt::Key key = k == '\r' ? Qt::Key_Return
            : k == '<'                ? Qt::Key_Left
            : k == '>'                ? Qt::Key_Right
            : k == 'e'                ? Qt::Key_Escape
                                      : Qt::Key(k.toUpper().unicode());
        // Sent to the window, not to a chosen widget, so that Qt routes the key as it does a
        // user's and the test shows who really receives it.
        QTest::keyClick(m_form->windowHandle(), key);
    }
    QCOMPARE(m_form->documentText(), text);
    if (dropped.isEmpty()) {
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!buttons()->activeAction());
        QCOMPARE(m_form->focusWidget(), m_editor);
    } else {
        // The drop-down may open after the key has been handled, so it is awaited before the
        // highlighted button is compared.
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(shown(buttons()->activeAction()->text()), dropped);
        QApplication::activePopupWidget()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
}

QTEST_MAIN(TestSnippets)
#include "tst_snippets.moc"
