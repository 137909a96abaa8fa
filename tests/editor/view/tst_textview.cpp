// The engine's view, shown offscreen and driven as a user drives it: keys,
// mouse, input methods; what it paints is read back from a grab.

#include "textview.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include <tuple>

namespace {

// The view's rows hold this many characters of a line without blanks.
constexpr int Columns = 40;

// Keys in the notation of QKeySequence separated by spaces ("Shift+End
// Down"); a word in quotes is typed as text, one key event per character
// ("\"привет\"").
void sendKeys(QWidget *widget, const QString &keys)
{
    // Items are split at blanks, so a quoted word cannot contain one. An empty string sends
    // nothing.
    for (const QString &item : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (item.startsWith(QLatin1Char('"'))) {
            for (QChar c : item.mid(1, item.size() - 2)) {
                // Key code 0 with a text, as for characters no key of the layout has: the view has
                // to take the text of the event. One QChar is sent at a time, so this serves only
                // characters of a single UTF-16 unit.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(widget, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(widget, &release);
            }
            continue;
        }
        const QKeySequence sequence = QKeySequence::fromString(item);
        // Refuses chords of several keys. A failed QVERIFY2 returns from this helper only: the
        // test is marked as failed, but its remaining lines still run.
        QVERIFY2(sequence.count() == 1, qPrintable(item));
        // Unlike the bare events above, keyClick first offers the key to the window's shortcuts.
        // keysAreNotWindowShortcuts() depends on that.
        QTest::keyClick(widget, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

// Glyph edges are blended with the background, so a painted colour is seldom exact; each channel
// may be off by up to 39.
bool isNear(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

// Each row gets a window of its own from init(), with the view wrapping at a known 40 columns, so
// rows, columns and positions in the tables can be worked out by hand. Text and caret are checked
// through the view's document, scrolling through topRow() and painting through pixels. The
// geometry helpers assume a font whose characters are of equal width.
class tst_TextView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void keysAreNotWindowShortcuts_data();
    void keysAreNotWindowShortcuts();
    void pageKeys_data();
    void pageKeys();
    void caretVisibleAcrossEstimatedRows_data();
    void caretVisibleAcrossEstimatedRows();
    void resizeWrapsAgain();
    void fontChangeWrapsAgain();
    void scrollBarAndWheel();
    void mouse_data();
    void mouse();
    void mouseDrag_data();
    void mouseDrag();
    void dragBelowScrolls_data();
    void dragBelowScrolls();
    void rightMargin();
    void dropText_data();
    void dropText();
    void dropCaretFollowsDrag();
    void pressInSelection_data();
    void pressInSelection();
    void middleClickPastesPrimarySelection();
    void selectionPaintedOnlyWithFocus();
    void markedRangePaintedWithoutFocus();
    void paintsWhatChanged_data();
    void paintsWhatChanged();
    void randomEditingPaintsWhatChanged();
    void colorRunsPainted_data();
    void colorRunsPainted();
    void clicksFollowShapedGlyphs_data();
    void clicksFollowShapedGlyphs();
    void tallGlyphsSurvivePartialPaints_data();
    void tallGlyphsSurvivePartialPaints();
    void emojiInkWhereShapedRowsPutIt_data();
    void emojiInkWhereShapedRowsPutIt();
    void selectionUnderEmoji_data();
    void selectionUnderEmoji();
    void coloringAfterEdit();
    void longLine();
    void signals_();
    void inputMethod();
    void preeditPushesTextAside_data();
    void preeditPushesTextAside();
    void groupIsOneContentsChange_data();
    void groupIsOneContentsChange();
    void accessibleText();
    void accessibleRowsEditsAndAttributes();
    void contextMenu();
    void contextMenuTexts_data();
    void contextMenuTexts();
    void loadInPieces();

private:
    // The point of the viewport at the middle of column `column` of row `row`
    // in view (characters of equal width).
    QPoint cellCenter(int row, qreal column) const;
    qreal charWidth() const { return QFontMetricsF(m_view->font()).horizontalAdvance(QLatin1Char('x')); }
    // Rounded up to whole pixels, since rows of the view start at whole pixels; an unrounded
    // height would drift off the rows further down.
    qreal rowHeight() const { return std::ceil(QFontMetricsF(m_view->font()).lineSpacing()); }

    // Owns the view and the line edit through Qt's parent relation; the two raw pointers below
    // only borrow them.
    std::unique_ptr<QWidget> m_window;
    TextView *m_view = nullptr;
    QLineEdit *m_other = nullptr; // takes the focus away
};

void tst_TextView::init()
{
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_view = new TextView;
    m_other = new QLineEdit;
    layout->addWidget(m_view);
    layout->addWidget(m_other);
    // A scroll bar that came and went with the text would change the wrap width, and with it the
    // positions in the tables.
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Fixed colours make the pixel checks independent of the desktop's theme. No blend of white,
    // black and red gives blue, which the tests keep for colour runs.
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(255, 0, 0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_view->setPalette(palette);
    m_window->resize(400, 400);
    m_window->show();
    // Before the window is exposed, the layout has not given the view its final width, and the
    // correction below would start from a wrong one.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Exactly Columns characters of 'x' fit a row.
    const qreal target = (Columns + 0.5) * charWidth();
    // The window grows or shrinks by what the wrap width is off. With characters 8 pixels wide the
    // target is 324; a view wrapping at 350 makes the window 26 narrower.
    m_window->resize(m_window->width() + int(std::ceil(target - m_view->wrapWidth())), 400);
    // The new width arrives with later events, hence the wait. Within half a character of 40.5
    // there is room for 40 characters and not for 41.
    QTRY_VERIFY(qAbs(m_view->wrapWidth() - target) < charWidth() / 2);
    // Focus counts only in the active window, and an offscreen platform has nobody to activate it
    // by a click.
    QApplication::setActiveWindow(m_window.get());
    m_view->setFocus();
    QTRY_VERIFY(m_view->hasFocus());
}

void tst_TextView::cleanup()
{
    // Destroying the window deletes its children too, so the borrowed pointers are cleared right
    // after.
    m_window.reset();
    m_view = nullptr;
    m_other = nullptr;
}

// Viewport coordinates of a cell's middle, counted from the row on top of the view. With column 4
// the x is 4.5 widths past the margin; callers that mean the edge of a column subtract 0.5.
QPoint tst_TextView::cellCenter(int row, qreal column) const
{
    return QPoint(int(TextView::LeftMargin + (column + 0.5) * charWidth()), int((row + 0.5) * rowHeight()));
}

void tst_TextView::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("position");
    // Anchor and position are equal when nothing is selected; a position below the anchor is a
    // selection made backwards.
    QTest::addColumn<int>("anchor");

    const QString wrapped = QStringLiteral("abc\n") + QString(100, u'x') + QStringLiteral("\nabcdefghij");
    const QString words = QStringLiteral("one two three");
    // Rows of `wrapped`: "abc" (0-3), x at 4-43, 44-83, 84-104, "abcdefghij" from 105.
    QTest::newRow("down-through-wrapped-line") << wrapped << 2 << "Down Down Down Down" << wrapped << 107 << 107;
    // Column 2 is kept through each row: 107 goes to 86, 46, 6 and then 2, as the rows start at
    // 105, 84, 44, 4 and 0.
    QTest::newRow("up-through-wrapped-line") << wrapped << 107 << "Up Up Up Up" << wrapped << 2 << 2;
    // From column 35 the caret goes to 79, then to 104, as the third row has only 20 characters.
    // "abcdefghij" has ten, so it ends at 115.
    QTest::newRow("down-keeps-x-past-short-row") << wrapped << 4 + 35 << "Down Down Down" << wrapped << 105 + 10 << 115;
    QTest::newRow("down-on-last-row-keeps-column") << wrapped << 107 << "Down" << wrapped << 107 << 107;
    // With Shift the key does move on the last row, to the end of the text; without it, in the row
    // above, the caret stays.
    QTest::newRow("shift-down-on-last-row-selects-to-end") << wrapped << 107 << "Shift+Down" << wrapped << 115 << 107;
    QTest::newRow("up-on-first-row-keeps-column") << wrapped << 2 << "Up" << wrapped << 2 << 2;
    QTest::newRow("shift-up-on-first-row-selects-to-start") << wrapped << 2 << "Shift+Up" << wrapped << 0 << 2;
    QTest::newRow("home-of-row") << wrapped << 4 + 45 << "Home" << wrapped << 44 << 44;
    // A row broken inside a word ends where the next row starts.
    QTest::newRow("end-of-row-in-long-word") << wrapped << 4 + 45 << "End" << wrapped << 84 << 84;
    // The last row of a line ends before the line break at 104, so End does not go on to the next
    // line as 105 would.
    QTest::newRow("end-of-last-row") << wrapped << 90 << "End" << wrapped << 104 << 104;
    QTest::newRow("shift-end") << wrapped << 45 << "Shift+End" << wrapped << 84 << 45;
    // The blank at 30 stays at the end of the first row, because the 30 "y" after it do not fit.
    // End stops before the blank; 31 would already show on the next row.
    QTest::newRow("end-of-row-before-its-blank")
        << QString(30, u'x') + QStringLiteral(" ") + QString(30, u'y') << 3 << "End"
        << QString(30, u'x') + QStringLiteral(" ") + QString(30, u'y') << 30 << 30;
    QTest::newRow("ctrl-home") << wrapped << 90 << "Ctrl+Home" << wrapped << 0 << 0;
    QTest::newRow("shift-ctrl-end") << wrapped << 3 << "Shift+Ctrl+End" << wrapped << 115 << 3;
    QTest::newRow("left-right") << words << 4 << "Right Right Left" << words << 5 << 5;
    // The letter and its combining accent are two units and one stop, so Right goes from 0 to 2.
    QTest::newRow("right-over-cluster") << QStringLiteral("e\u0301x") << 0 << "Right" << QStringLiteral("e\u0301x") << 2
                                        << 2;
    QTest::newRow("shift-left") << words << 4 << "Shift+Left Shift+Left" << words << 2 << 4;
    // The selection covers 4 to 6. Left goes to its start and does not move one further from the
    // caret.
    QTest::newRow("left-collapses-selection") << words << 4 << "Shift+Right Shift+Right Left" << words << 4 << 4;
    // Ctrl+Right stops where the next word starts, past the blank: 0, 4, 8.
    QTest::newRow("ctrl-right") << words << 0 << "Ctrl+Right Ctrl+Right" << words << 8 << 8;
    QTest::newRow("ctrl-left") << words << 13 << "Ctrl+Left" << words << 8 << 8;
    QTest::newRow("shift-ctrl-left") << words << 13 << "Shift+Ctrl+Left" << words << 8 << 13;
    QTest::newRow("backspace-joins-lines") << "ab\ncd" << 3 << "Backspace"
                                           << "abcd" << 2 << 2;
    QTest::newRow("delete-joins-lines") << "ab\ncd" << 2 << "Delete"
                                        << "abcd" << 2 << 2;
    QTest::newRow("backspace-selection") << words << 4 << "Shift+End Backspace"
                                         << "one " << 4 << 4;
    QTest::newRow("ctrl-backspace") << words << 13 << "Ctrl+Backspace"
                                    << "one two " << 8 << 8;
    // The blank after the word goes with it, as the deletion reaches to where Ctrl+Right would
    // stop.
    QTest::newRow("ctrl-delete") << words << 0 << "Ctrl+Delete"
                                 << "two three" << 0 << 0;
    QTest::newRow("enter") << "abcd" << 2 << "Return"
                           << "ab\ncd" << 3 << 3;
    QTest::newRow("shift-enter") << "abcd" << 2 << "Shift+Return"
                                 << "ab\ncd" << 3 << 3;
    QTest::newRow("keypad-enter") << "abcd" << 2 << "Enter"
                                  << "ab\ncd" << 3 << 3;
    QTest::newRow("tab") << "ab" << 1 << "Tab"
                         << "a\tb" << 2 << 2;
    // Insert does not switch to overwriting: "c" goes in before "b", which stays.
    QTest::newRow("insert-does-nothing") << "ab" << 1 << "Ins \"c\""
                                         << "acb" << 2 << 2;
    QTest::newRow("typed-cyrillic") << "" << 0 << "\"привет\""
                                    << "привет" << 6 << 6;
    QTest::newRow("typing-replaces-selection") << words << 0 << "Shift+Ctrl+Right \"ж\""
                                               << "жtwo three" << 1 << 1;
    // Six key events in a row are one undo step, so a single Ctrl+Z takes the whole word back.
    QTest::newRow("undo-typing-is-one-step") << "ab" << 1 << "\"привет\" Ctrl+Z"
                                             << "ab" << 1 << 1;
    // Moving the caret ends a run of typing, even when it comes back to the same place. "axyzb"
    // goes back to "axyb" and not to "ab".
    QTest::newRow("undo-after-move-is-two-steps") << "ab" << 1 << "\"xy\" Left Right \"z\" Ctrl+Z"
                                                  << "axyb" << 3 << 3;
    QTest::newRow("redo-ctrl-y") << "ab" << 1 << "\"xy\" Ctrl+Z Ctrl+Y"
                                 << "axyb" << 3 << 3;
    QTest::newRow("redo-ctrl-shift-z") << "ab" << 1 << "\"xy\" Ctrl+Z Ctrl+Shift+Z"
                                       << "axyb" << 3 << 3;
    QTest::newRow("select-all") << words << 3 << "Ctrl+A" << words << 13 << 0;
    // "one " is cut and End goes to 9, the end of "two three"; the four characters pasted bring
    // the caret to 13.
    QTest::newRow("cut-paste") << words << 0 << "Shift+Ctrl+Right Ctrl+X End Ctrl+V"
                               << "two threeone " << 13 << 13;
    QTest::newRow("copy-paste") << words << 0 << "Shift+Ctrl+Right Ctrl+C Ctrl+End Ctrl+V"
                                << "one two threeone " << 17 << 17;
    // Ctrl with a letter carries a control character as its text, which must not land in the
    // document.
    QTest::newRow("ctrl-letter-types-nothing") << "ab" << 1 << "Ctrl+Q"
                                               << "ab" << 1 << 1;
    QTest::newRow("ctrl-return-types-nothing") << "ab" << 1 << "Ctrl+Return Ctrl+Enter"
                                               << "ab" << 1 << 1;
    QTest::newRow("ctrl-tab-types-nothing") << "ab" << 1 << "Ctrl+Tab"
                                            << "ab" << 1 << 1;
    // Clusters: a flag and a decomposed Hangul syllable are one stop, a
    // zero-width space and non-joiner stops of their own; Backspace after a
    // combining mark takes its whole cluster.
    const QString flags = QStringLiteral("a\U0001F1F7\U0001F1FA\U0001F1E9\U0001F1EAb");
    // A regional indicator is two UTF-16 units and a flag is two indicators. The first flag spans
    // 1 to 5 and the second 5 to 9, so four indicators in a row still have to be paired from the
    // start.
    QTest::newRow("right-over-flag") << flags << 1 << "Right" << flags << 5 << 5;
    QTest::newRow("delete-flag-whole") << flags << 1 << "Delete" << QStringLiteral("a\U0001F1E9\U0001F1EAb") << 1 << 1;
    QTest::newRow("backspace-flag-whole")
        << flags << 9 << "Backspace" << QStringLiteral("a\U0001F1F7\U0001F1FAb") << 5 << 5;
    const QString hangul = QStringLiteral("x\u1100\u1161\u11A8y");
    // Three jamo at 1, 2 and 3 make the syllable, so Left from 4 goes to 1 at once.
    QTest::newRow("left-over-hangul") << hangul << 4 << "Left" << hangul << 1 << 1;
    QTest::newRow("delete-hangul-whole") << hangul << 1 << "Delete" << QStringLiteral("xy") << 1 << 1;
    QTest::newRow("backspace-after-mark-takes-cluster")
        << QStringLiteral("ae\u0301b") << 3 << "Backspace" << QStringLiteral("ab") << 1 << 1;
    QTest::newRow("backspace-zero-width-space-alone")
        << QStringLiteral("a\u200Bb") << 2 << "Backspace" << QStringLiteral("ab") << 1 << 1;
    QTest::newRow("left-stops-at-non-joiner")
        << QStringLiteral("a\u200Cb") << 2 << "Left" << QStringLiteral("a\u200Cb") << 1 << 1;
    QTest::newRow("backspace-non-joiner-alone")
        << QStringLiteral("a\u200Cb") << 2 << "Backspace" << QStringLiteral("ab") << 1 << 1;
    // In a right-to-left paragraph Left goes on in the text, Right back.
    const QString arabic = QStringLiteral("مرحبا بالعالم");
    QTest::newRow("left-in-arabic-goes-on") << arabic << 2 << "Left" << arabic << 3 << 3;
    QTest::newRow("right-in-arabic-goes-back") << arabic << 2 << "Right" << arabic << 1 << 1;
    // The first word has five letters and a blank follows, so the next word starts at 6.
    QTest::newRow("ctrl-left-in-arabic-next-word") << arabic << 0 << "Ctrl+Left" << arabic << 6 << 6;
    // The direction of the line comes from its first strong letter, here a Latin one, so Left goes
    // back in the text as usual.
    QTest::newRow("left-in-latin-line-with-arabic")
        << QStringLiteral("ab مرحبا") << 2 << "Left" << QStringLiteral("ab مرحبا") << 1 << 1;
}

void tst_TextView::keys()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, keys);
    m_view->document()->setPlainText(text);
    m_view->document()->setPosition(start);
    sendKeys(m_view, keys);
    // QTEST compares with the named column of the current row, so the expected values need no
    // QFETCH.
    QTEST(m_view->document()->toPlainText(), "result");
    QTEST(int(m_view->document()->position()), "position");
    QTEST(int(m_view->document()->anchor()), "anchor");
    // Whatever the keys did, the caret's rectangle has to lie wholly in the viewport at the end.
    QVERIFY(m_view->viewport()->rect().contains(m_view->caretRect()));
}

void tst_TextView::keysAreNotWindowShortcuts_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("position");

    QTest::newRow("delete") << "Delete"
                            << "ac" << 1;
    QTest::newRow("backspace") << "Backspace"
                               << "bc" << 0;
    QTest::newRow("home") << "Home"
                          << "abc" << 0;
    QTest::newRow("ctrl-end") << "Ctrl+End"
                              << "abc" << 3;
    QTest::newRow("return") << "Return"
                            << "a\nbc" << 2;
    // QTest sends the key X without Shift as a small "x".
    QTest::newRow("letter") << "X"
                            << "axbc" << 2;
    // There is nothing to undo, yet the key is still the view's and is not passed on to the
    // window.
    QTest::newRow("undo") << "Ctrl+Z"
                          << "abc" << 1;
    QTest::newRow("select-all") << "Ctrl+A"
                                << "abc" << 3;
}

// While the view has the focus, its keys are its own, whatever shortcuts
// the window around it has.
void tst_TextView::keysAreNotWindowShortcuts()
{
    QFETCH(QString, keys);
    QAction action(QStringLiteral("shortcut"));
    action.setShortcut(QKeySequence::fromString(keys));
    // The action carries the same keys as the row sends, and belongs to the window that holds the
    // view. It would fire if the view did not claim the key first.
    m_window->addAction(&action);
    QSignalSpy triggered(&action, &QAction::triggered);
    m_view->document()->setPlainText(QStringLiteral("abc"));
    m_view->document()->setPosition(1);
    sendKeys(m_view, keys);
    QCOMPARE(triggered.count(), 0);
    QTEST(m_view->document()->toPlainText(), "result");
    QTEST(int(m_view->document()->position()), "position");
}

void tst_TextView::pageKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("pages"); // the caret's line, in pages
    QTest::addColumn<bool>("selected");

    QTest::newRow("page-down") << "PgDown" << 1 << false;
    QTest::newRow("page-down-twice") << "PgDown PgDown" << 2 << false;
    QTest::newRow("page-down-up") << "PgDown PgDown PgUp" << 1 << false;
    QTest::newRow("shift-page-down") << "Shift+PgDown" << 1 << true;
    QTest::newRow("page-up-on-first-page-keeps-column") << "PgUp" << 0 << false;
}

void tst_TextView::pageKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, pages);
    QFETCH(bool, selected);
    QStringList lines;
    // Numbers padded to three digits make all lines eight characters long, so each takes one row
    // and line numbers equal row numbers.
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0'));
    m_view->document()->setPlainText(lines.join(QLatin1Char('\n')));
    m_view->document()->setPosition(2);
    sendKeys(m_view, keys);
    const int page = m_view->visibleRows();
    QCOMPARE(m_view->document()->buffer().cursor(m_view->document()->position()).line, pages * page);
    QCOMPARE(m_view->document()->buffer().cursor(m_view->document()->position()).column, 2);
    // The caret started at position 2, and with Shift the anchor has to stay there.
    QCOMPARE(m_view->document()->anchor(), selected ? 2 : m_view->document()->position());
    // The view scrolls by as much as the caret moves, so the caret keeps its place on the screen.
    // 200 lines leave enough text below for that.
    QCOMPARE(m_view->topRow(), pages * page);
    QVERIFY(m_view->viewport()->rect().contains(m_view->caretRect()));
}

void tst_TextView::caretVisibleAcrossEstimatedRows_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("start"); // line

    QTest::newRow("ctrl-end") << "Ctrl+End" << 0;
    QTest::newRow("shift-ctrl-end") << "Shift+Ctrl+End" << 0;
    QTest::newRow("page-down") << "PgDown PgDown" << 0;
    // Starts in the middle, so that the way to the top leads over rows not laid out yet.
    QTest::newRow("ctrl-home") << "Ctrl+Home" << 150;
    QTest::newRow("typing-at-end") << "Ctrl+End \"x\"" << 0;
}

// Lines of three words of 25 characters take three rows of 40 columns where
// their length alone says two: the rows not yet laid out are estimated
// short, and the caret must still end up in view.
void tst_TextView::caretVisibleAcrossEstimatedRows()
{
    QFETCH(QString, keys);
    QFETCH(int, start);
    // A line has 77 characters, which would fit two rows of 40. But two words and their blank take
    // 51, so each word gets a row of its own.
    const QString word(25, u'w');
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << word + u' ' + word + u' ' + word;
    m_view->document()->setPlainText(lines.join(QLatin1Char('\n')));
    m_view->document()->setPosition(m_view->document()->buffer().position({start, 0}));
    sendKeys(m_view, keys);
    // Scrolling or layout put off until later has had its turn before the caret is looked for.
    QCoreApplication::processEvents();
    QVERIFY(m_view->viewport()->rect().contains(m_view->caretRect()));
}

void tst_TextView::resizeWrapsAgain()
{
    m_view->document()->setPlainText(QString(100, u'x'));
    sendKeys(m_view, QStringLiteral("Down"));
    QCOMPARE(m_view->document()->position(), Columns);
    // Twenty columns less leave about 20.5, so the text wraps at about half its former width.
    m_window->resize(m_window->width() - int(Columns / 2 * charWidth()), m_window->height());
    QTRY_VERIFY(m_view->wrapWidth() < Columns * charWidth() * 0.6);
    sendKeys(m_view, QStringLiteral("Ctrl+Home Down"));
    // Down from the start lands at the row's length, which makes the position a measure of the
    // wrapping; 24 leaves room for rounding.
    QVERIFY(m_view->document()->position() < Columns * 0.6);
    QVERIFY(m_view->document()->position() > 0);
}

void tst_TextView::fontChangeWrapsAgain()
{
    m_view->document()->setPlainText(QString(100, u'x'));
    const int height = m_view->caretRect().height();
    QFont font = m_view->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    m_view->setFont(font);
    // Asked with no events run after setFont(): the view has to drop its old row height at once.
    QVERIFY(m_view->caretRect().height() > height * 3 / 2);
    sendKeys(m_view, QStringLiteral("Down"));
    // Characters twice as wide leave about 20 to a row, so Down again tells the new row length.
    QVERIFY(m_view->document()->position() < Columns * 0.6);
    QVERIFY(m_view->document()->position() > 0);
}

void tst_TextView::scrollBarAndWheel()
{
    // A view of its own, because the shared one keeps its scroll bar on permanently and here the
    // bar has to come and go.
    TextView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.verticalScrollBar();
    view.document()->setPlainText(QStringLiteral("short"));
    QTRY_VERIFY(!bar->isVisible());

    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QString::number(i);
    view.document()->setPlainText(lines.join(QLatin1Char('\n')));
    QTRY_VERIFY(bar->isVisible());
    // The bar counts rows: 100 one-row lines, less those in view, is the furthest top row.
    QCOMPARE(bar->maximum(), 100 - view.visibleRows());

    const QPoint middle = view.viewport()->rect().center();
    // -120 is one notch of a usual wheel, turned towards the user; the pixel delta is left empty,
    // as with a plain mouse.
    QWheelEvent wheel(middle, view.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    QVERIFY(view.topRow() > 0);
    QCOMPARE(bar->value(), view.topRow());
    bar->setValue(50);
    QCOMPARE(view.topRow(), 50);
    // The row painted on top is the one clicked there.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(TextView::LeftMargin + 1, 2));
    QCOMPARE(view.document()->position(), view.document()->buffer().position({50, 0}));

    view.document()->setPlainText(QStringLiteral("short again"));
    QTRY_VERIFY(!bar->isVisible());
    // Top row 50 does not exist in the new text, so the view has to come back to the start.
    QCOMPARE(view.topRow(), 0);
}

void tst_TextView::mouse_data()
{
    QTest::addColumn<QString>("action"); // click, shift-click, double, triple, middle
    QTest::addColumn<int>("row");
    QTest::addColumn<qreal>("column");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");

    // "one two three\n" then 100 'x' over three rows, then "last".
    QTest::newRow("click") << "click" << 0 << 4.2 << 4 << 4;
    // The caret goes to the nearer side of a character: 4.2 is in the left half of character 4,
    // and 4.8 in its right half, which gives 5.
    QTest::newRow("click-right-half-goes-after") << "click" << 0 << 4.8 << 5 << 5;
    // The first line takes 14 positions with its break, and the row above this one 40, so column 3
    // is position 57.
    QTest::newRow("click-second-row-of-wrapped-line") << "click" << 2 << 3.0 << 14 + 40 + 3 << 57;
    QTest::newRow("click-past-line-end") << "click" << 0 << 30.0 << 13 << 13;
    // Row 15 stands for a point near the bottom edge, below the text. Such a click goes to the
    // end: 14 + 100 + 1 + 4 = 119.
    QTest::newRow("click-below-text") << "click" << 15 << 2.0 << 119 << 119;
    // Row 4 is "last", which starts at 115. The anchor stays at 2, where mouse() puts the caret
    // beforehand.
    QTest::newRow("shift-click-extends") << "shift-click" << 4 << 2.0 << 117 << 2;
    QTest::newRow("double-click-word") << "double" << 0 << 5.0 << 7 << 4;
    // A double click on a blank takes the blank and not the word beside it.
    QTest::newRow("double-click-blank") << "double" << 0 << 3.0 << 4 << 3;
    // The whole line with its break, so that deleting the selection removes the line altogether.
    QTest::newRow("triple-click-line") << "triple" << 0 << 5.0 << 14 << 0;
}

void tst_TextView::mouse()
{
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(qreal, column);
    m_view->document()->setPlainText(QStringLiteral("one two three\n") + QString(100, u'x') + QStringLiteral("\nlast"));
    m_view->document()->setPosition(2);
    QWidget *viewport = m_view->viewport();
    const QPoint point = row == 15 ? QPoint(cellCenter(0, column).x(), viewport->height() - 2)
                                   : QPoint(int(TextView::LeftMargin + column * charWidth()), cellCenter(row, 0).y());
    if (action == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    } else if (action == QLatin1String("shift-click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, point);
    } else if (action == QLatin1String("double")) {
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    } else {
        // QtTest has no triple click; a double click followed by a click at the same point, within
        // the double-click time, stands for one.
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    }
    QTEST(int(m_view->document()->position()), "position");
    QTEST(int(m_view->document()->anchor()), "anchor");
}

void tst_TextView::mouseDrag_data()
{
    QTest::addColumn<int>("clicks"); // 1, 2 (words) or 3 (lines) before the drag
    QTest::addColumn<QPointF>("from"); // row, column
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("forward"); // the caret at the selection's end

    // "one two three\nfour five\nsix"
    QTest::newRow("characters") << 1 << QPointF(0, 1.7) << QPointF(1, 1.7) << "e two three\nfo" << true;
    // Column 1.7 is nearer to 2, so the ends are 2 and 14 + 2 = 16. The text is the same as
    // dragging forward; only the caret's side changes.
    QTest::newRow("characters-backward") << 1 << QPointF(1, 1.7) << QPointF(0, 1.7) << "e two three\nfo" << false;
    QTest::newRow("words") << 2 << QPointF(0, 5) << QPointF(1, 1) << "two three\nfour" << true;
    // The word first clicked stays selected whole when the drag goes back past its start, so the
    // anchor has to move to that word's far end.
    QTest::newRow("words-backward") << 2 << QPointF(1, 6) << QPointF(0, 5) << "two three\nfour five" << false;
    QTest::newRow("lines") << 3 << QPointF(0, 5) << QPointF(1, 1) << "one two three\nfour five\n" << true;
}

void tst_TextView::mouseDrag()
{
    QFETCH(int, clicks);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    m_view->document()->setPlainText(QStringLiteral("one two three\nfour five\nsix"));
    QWidget *viewport = m_view->viewport();
    // cellCenter() adds half a column, which is taken off again, so that the fractions in the
    // table are measured from the column's left edge.
    const QPoint start = cellCenter(int(from.x()), from.y() - 0.5);
    const QPoint end = cellCenter(int(to.x()), to.y() - 0.5);
    // One click needs only the press below, two only this double click, and three both: the press
    // after a double click is the third.
    if (clicks >= 2)
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, start);
    if (clicks != 2)
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Built by hand to name the left button as held during the move, which is what makes it a
    // drag.
    QMouseEvent move(QEvent::MouseMove, end, viewport->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, end);
    QTEST(m_view->document()->selectedText(), "selected");
    // The caret is at the end that was dragged, so its order with the anchor tells the direction.
    QTEST(m_view->document()->position() > m_view->document()->anchor(), "forward");
}

void tst_TextView::dragBelowScrolls_data()
{
    QTest::addColumn<int>("rowsBelow"); // how far below the view the pointer is
    QTest::addColumn<int>("step"); // the rows scrolled at each step

    QTest::newRow("just-below") << 0 << 1;
    QTest::newRow("five-rows-below") << 5 << 5;
}

// While the pointer is held below the view, it scrolls on, further at each
// step the farther the pointer is, and the selection follows.
void tst_TextView::dragBelowScrolls()
{
    QFETCH(int, rowsBelow);
    QFETCH(int, step);
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    m_view->document()->setPlainText(lines.join(QLatin1Char('\n')));
    QWidget *viewport = m_view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCenter(0, 1.7));
    // Half a row short of the full distance puts the pointer in the middle of the fifth row below
    // the edge. For 0 rows, two pixels below the edge are enough to scroll by one.
    const int past = rowsBelow == 0 ? 2 : int((rowsBelow - 0.5) * rowHeight());
    const QPoint below(cellCenter(0, 1.7).x(), viewport->height() + past);
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    const qint64 start = m_view->topRow(); // the move itself brings the caret's row in
    // Further scrolling comes from time passing, with the pointer still; two steps show that it
    // repeats.
    QTRY_VERIFY(m_view->topRow() >= start + 2 * step);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    const qint64 top = m_view->topRow();
    // Only whole steps were made, so the distance of the pointer sets the step and not the number
    // of steps.
    QCOMPARE((top - start) % step, 0);
    // The press was at column 1.7 plus half a column, 2.2, which is nearest to position 2.
    QCOMPARE(m_view->document()->anchor(), 2);
    // The selection follows to the last row in view, though the pointer is further down.
    QCOMPARE(m_view->document()->buffer().cursor(m_view->document()->position()).line, top + m_view->visibleRows() - 1);
    // Time enough for another step, had the release not stopped the scrolling.
    QTest::qWait(150);
    QCOMPARE(m_view->topRow(), top);
}

// Text keeps a margin as wide as the left one from the right edge, at every
// width of the view (at some, rows fill the width to the pixel).
void tst_TextView::rightMargin()
{
    m_view->document()->setPlainText(QString(400, u'M'));
    m_view->document()->setPosition(0);
    // A caret would count as ink in the check of the margin.
    m_other->setFocus(); // no caret
    const int start = m_window->width();
    // The widths tried cover one whole character, so each remainder between row and view comes up,
    // an exact fill included.
    for (int extra = 0; extra <= int(std::ceil(charWidth())); ++extra) {
        m_window->resize(start + extra, m_window->height());
        QTRY_COMPARE(m_window->width(), start + extra);
        const QImage image = m_view->viewport()->grab().toImage();
        // The grab is in device pixels while margins and row heights are in logical ones, so these
        // are scaled before use.
        const int scale = int(image.devicePixelRatio());
        const int from = (m_view->viewport()->width() - TextView::LeftMargin) * scale;
        for (int x = from; x < image.width(); ++x) {
            // 400 letters at about 40 to a row fill some ten rows, so the first three are full
            // ones.
            for (int y = 0; y < int(3 * rowHeight()) * scale; ++y) {
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    QFAIL(qPrintable(QStringLiteral("ink at x %1 of %2").arg(x).arg(image.width())));
            }
        }
    }
}

void tst_TextView::dropText_data()
{
    QTest::addColumn<QString>("source"); // own, own-ctrl, other
    QTest::addColumn<qreal>("column");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");

    // "one two three" with "two" (4-7) selected.
    QTest::newRow("move-forward") << "own" << 13.0 << "one  threetwo" << 10 << 13;
    // Both blanks around the moved word stay, which is why two stand together in the result.
    QTest::newRow("move-backward") << "own" << 0.0 << "twoone  three" << 0 << 3;
    // Nothing is taken out before the drop position, so the copy goes in at 13; in a move the same
    // place becomes 10, three characters earlier.
    QTest::newRow("ctrl-copies") << "own-ctrl" << 13.0 << "one two threetwo" << 13 << 16;
    QTest::newRow("onto-the-selection") << "own" << 5.0 << "one two three" << 4 << 7;
    // The edge of the selection counts as the selection itself: moving the word there would change
    // nothing and only add an undo step.
    QTest::newRow("onto-its-edge") << "own" << 7.0 << "one two three" << 4 << 7;
    // Text from elsewhere is put in at 13, and the view's own selected "two" is left in place,
    // though the drop allows a move.
    QTest::newRow("from-another-program") << "other" << 13.0 << "one two three\u0436\u0436" << 13 << 15;
}

// The drop handlers, given the events a drag over the view sends: a move
// within the view is one undo step.
void tst_TextView::dropText()
{
    QFETCH(QString, source);
    QFETCH(qreal, column);
    const QString text = QStringLiteral("one two three");
    m_view->document()->setPlainText(text);
    m_view->document()->setSelection(4, 7);
    std::unique_ptr<QMimeData> data;
    if (source == QLatin1String("other")) {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("\u0436\u0436"));
    } else {
        // The caller owns the data, hence the unique_ptr. The same event sequence is sent for own
        // and foreign data, so the view tells them apart by the object alone.
        data.reset(m_view->createDragData());
        QCOMPARE(data->text(), QStringLiteral("two"));
    }
    const Qt::KeyboardModifiers modifiers = source == QLatin1String("own-ctrl") ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint point(int(TextView::LeftMargin + column * charWidth()), cellCenter(0, 0).y());
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // A drop is preceded by an enter event in a real drag, so the view may rely on what it
    // prepared there.
    QDragEnterEvent enter(point, actions, data.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(m_view->viewport(), &enter);
    QDropEvent drop(point, actions, data.get(), Qt::LeftButton, modifiers);
    QApplication::sendEvent(m_view->viewport(), &drop);

    QTEST(m_view->document()->toPlainText(), "result");
    QTEST(int(m_view->document()->anchor()), "anchor");
    QTEST(int(m_view->document()->position()), "position");
    QCOMPARE(m_view->dropPosition(), -1);
    if (m_view->document()->toPlainText() != text) {
        // Taking out and putting in are two edits but one undo step: a single undo has to give the
        // text back.
        m_view->document()->undo();
        QCOMPARE(m_view->document()->toPlainText(), text);
    }
}

// A second caret shows where a drop would go while a drag is over the
// view; none over the selection it carries, none once the drag leaves.
void tst_TextView::dropCaretFollowsDrag()
{
    m_view->document()->setPlainText(QStringLiteral("one two three"));
    m_view->document()->setSelection(4, 7);
    const std::unique_ptr<QMimeData> data(m_view->createDragData());
    // Sends one move over the given column and tells whether the view would take a drop there.
    const auto moveTo = [&](qreal column) {
        const QPoint point(int(TextView::LeftMargin + column * charWidth()), cellCenter(0, 0).y());
        QDragMoveEvent move(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view->viewport(), &move);
        return move.isAccepted();
    };
    // At the line's end, where no glyph is drawn.
    const QRect caret = m_view->caretRect().translated(int(std::round(6 * charWidth())), 0);
    // The caret itself is at 7, the end of the selection; six characters further is 13, the end of
    // the line, where the drop caret is expected.
    const auto painted = [&] { return m_view->viewport()->grab().toImage().pixelColor(caret.center()); };
    QCOMPARE(painted(), QColor(Qt::white));
    QDragEnterEvent enter(cellCenter(0, 11), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Move events are only meaningful between an enter and a leave or drop, so the enter comes
    // first.
    QApplication::sendEvent(m_view->viewport(), &enter);
    QVERIFY(moveTo(13.0));
    QCOMPARE(m_view->dropPosition(), 13);
    QCOMPARE(painted(), QColor(Qt::black));
    // Column 5 is inside the dragged "two": the move is refused and the drop caret taken away
    // again.
    QVERIFY(!moveTo(5.0));
    QCOMPARE(m_view->dropPosition(), -1);
    QVERIFY(moveTo(1.0));
    QDragLeaveEvent leave;
    QApplication::sendEvent(m_view->viewport(), &leave);
    QCOMPARE(m_view->dropPosition(), -1);
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("one two three"));
}

void tst_TextView::pressInSelection_data()
{
    QTest::addColumn<int>("distance"); // how far the pointer moves with the button down
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("anchor");

    // "one two three", "two" selected, pressed on its middle.
    QTest::newRow("click-places-caret") << 0 << 5 << 5;
    QTest::newRow("short-of-drag-distance") << QApplication::startDragDistance() - 1 << 5 << 5;
    // Two pixels over the limit start a drag. Nobody takes the drop, so the selection is as
    // before, from 4 to 7.
    QTest::newRow("drag-keeps-selection") << QApplication::startDragDistance() + 2 << 7 << 4;
}

// A press inside the selection does not start a new selection: a release
// in place puts the caret there, a move far enough drags the selected text
// (here QDrag ends at once, with no drop target).
void tst_TextView::pressInSelection()
{
    QFETCH(int, distance);
    m_view->document()->setPlainText(QStringLiteral("one two three"));
    m_view->document()->setSelection(4, 7);
    QWidget *viewport = m_view->viewport();
    // Column 5.2 is in the left half of "w", so a click there means position 5, inside the
    // selection 4 to 7.
    const QPoint press(int(TextView::LeftMargin + 5.2 * charWidth()), cellCenter(0, 0).y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, press);
    QMouseEvent move(QEvent::MouseMove, press + QPoint(distance, 0), viewport->mapToGlobal(press + QPoint(distance, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    // The release is sent after a drag too. It has to be harmless then and must not collapse the
    // selection that was dragged.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, press + QPoint(distance, 0));
    QTEST(int(m_view->document()->position()), "position");
    QTEST(int(m_view->document()->anchor()), "anchor");
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("one two three"));
}

void tst_TextView::middleClickPastesPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("the platform has no primary selection");
    m_view->document()->setPlainText(QStringLiteral("one two"));
    m_view->document()->setSelection(0, 3);
    // The selection may be offered to the system a little later than it is made, so the test waits
    // for it.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("one"));
    // With the half column added, the point is at 7.3, past the seven characters, so the paste
    // goes to the end.
    QTest::mouseClick(m_view->viewport(), Qt::MiddleButton, {}, cellCenter(0, 6.8));
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("one twoone"));
    QCOMPARE(m_view->document()->position(), 10);
}

void tst_TextView::selectionPaintedOnlyWithFocus()
{
    m_view->document()->setPlainText(QStringLiteral("ab      cd"));
    m_view->document()->setSelection(1, 9);
    // A blank shows the plain background, so its pixel is exactly the highlight or exactly white,
    // with no glyph in the way.
    const QPoint selectedBlank = cellCenter(0, 4);
    const QPoint unselectedLetter = cellCenter(0, 9);
    // The caret, on top of the row's text, at the selection's end.
    const QPoint caret = m_view->caretRect().topLeft() + QPoint(0, 1);
    QVERIFY(qAbs(caret.x() - (TextView::LeftMargin + 9 * charWidth())) <= 1);
    QImage image = m_view->viewport()->grab().toImage();
    QCOMPARE(QColor(image.pixel(selectedBlank)), QColor(255, 0, 0));
    // Sampled at y 1, above the letter "d", where only the background is to be seen.
    QCOMPARE(QColor(image.pixel(unselectedLetter.x(), 1)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(caret)), QColor(Qt::black));

    m_other->setFocus();
    QTRY_VERIFY(!m_view->hasFocus());
    image = m_view->viewport()->grab().toImage();
    QCOMPARE(QColor(image.pixel(selectedBlank)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(caret)), QColor(Qt::white));
    // Losing the focus changes the painting only; the document keeps its selection, characters 1
    // to 8.
    QCOMPARE(m_view->document()->selectedText(), QStringLiteral("b      c"));
}

void tst_TextView::markedRangePaintedWithoutFocus()
{
    // As the editor window has it: no highlight without the focus.
    QPalette palette = m_view->palette();
    // Makes the inactive highlight as white as the page, so red below can only come from the
    // active colour.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    m_view->setPalette(palette);
    m_view->document()->setPlainText(QStringLiteral("ab      cd"));
    m_other->setFocus();
    QTRY_VERIFY(!m_view->hasFocus());
    m_view->setMarkedRange(1, 9);
    const QPoint markedBlank = cellCenter(0, 4);
    QCOMPARE(QColor(m_view->viewport()->grab().toImage().pixel(markedBlank)), QColor(255, 0, 0));
    // An edit drops the mark.
    m_view->document()->setPosition(0);
    m_view->document()->insertText(u"x");
    // A pair of -1 means no mark. The offsets would point at other characters after an edit, so
    // the mark is not moved along but given up.
    QCOMPARE(m_view->markedRange(), std::make_pair(qint64(-1), qint64(-1)));
    QCOMPARE(QColor(m_view->viewport()->grab().toImage().pixel(markedBlank)), QColor(Qt::white));
}

void tst_TextView::paintsWhatChanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");

    // The long line takes four rows of 40, so an edit near its start also changes the rows below
    // it.
    const QString wrapped = QStringLiteral("head\n") + QString(150, u'x') + QStringLiteral("\ntail\nend");
    QTest::newRow("typed-in-wrapped-line") << wrapped << 10 << "\"ab\"";
    QTest::newRow("backspace-in-wrapped-line") << wrapped << 10 << "Backspace";
    QTest::newRow("enter-splits-line") << wrapped << 10 << "Return";
    QTest::newRow("backspace-joins-lines") << wrapped << 5 << "Backspace";
    QTest::newRow("selection-grows") << wrapped << 10 << "Shift+Down Shift+Down";
    QTest::newRow("selection-shrinks") << wrapped << 10 << "Shift+Down Shift+Down Shift+Up";
    QTest::newRow("selection-collapses") << wrapped << 10 << "Shift+Down Right";
    QTest::newRow("select-all") << wrapped << 10 << "Ctrl+A";
    QTest::newRow("undo-of-line-break") << wrapped << 10 << "Return Ctrl+Z";
    QTest::newRow("caret-moves") << wrapped << 10 << "Down Down Down";
}

// What the view has painted on screen, after the events of the keys, is
// what a paint of everything shows: no row that changed was left stale.
void tst_TextView::paintsWhatChanged()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(QString, keys);
    m_view->document()->setPlainText(text);
    m_view->document()->setPosition(start);
    // The first paint is done before the keys, so that afterwards only what the view itself marks
    // as changed is painted.
    QCoreApplication::processEvents();
    sendKeys(m_view, keys);
    // Lets the pending updates be painted. Without this, the screen would still show the state
    // before the keys.
    QCoreApplication::processEvents();
    QWidget *viewport = m_view->viewport();
    const QPoint origin = viewport->mapTo(m_window.get(), QPoint(0, 0));
    // grabWindow() reads what is already painted, without asking the view to paint, so a row
    // forgotten by an update stays stale in it. viewport->grab() below paints all rows anew.
    const QImage screen =
        m_window->screen()
            ->grabWindow(m_window->winId(), origin.x(), origin.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Compared first, so that a different size is reported as such and not as a difference in the
    // picture.
    QCOMPARE(screen.size(), fresh.size());
    QVERIFY(screen == fresh);
}

// Many edits, moves and clicks drawn at random (with a fixed seed) among
// lines short, wrapped and empty: after each, the caret is in view and the
// screen shows what a paint of everything shows.
void tst_TextView::randomEditingPaintsWhatChanged()
{
    QApplication::setCursorFlashTime(0); // the caret never blinks between two grabs
    // A guard, because a failing QVERIFY2 leaves the function early, and the setting holds for the
    // whole application.
    const auto restoreFlash = qScopeGuard([] { QApplication::setCursorFlashTime(1000); });
    m_view->setLineColoring(
        [](QStringView text, std::vector<TextView::ColorRun> *runs) {
            // The search goes on after the pair just found, so the runs do not overlap and come in
            // rising order.
            for (qsizetype at = 0; (at = text.indexOf(u"ab", at)) >= 0; at += 2)
                runs->push_back({at, 2, Qt::blue});
        },
        2);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << (i % 7 == 3 ? QString(130, u'x') : i % 5 == 0 ? QString() : QStringLiteral("line %1 ab").arg(i));
    m_view->document()->setPlainText(lines.join(QLatin1Char('\n')));
    const QStringList actions = {
        "Left",      "Right",          "Up",          "Down",       "Home",     "End",         "PgDown",
        "PgUp",      "Ctrl+Home",      "Ctrl+End",    "Shift+Down", "Shift+Up", "Shift+Right", "Shift+PgDown",
        "Backspace", "Delete",         "Return",      "\"ab\"",     "\"жz\"",   "Ctrl+Z",      "Ctrl+Y",
        "Tab",       "Ctrl+Backspace", "Ctrl+Delete", "click"};
    // The seed makes the step number in a failure message enough to find the same state again.
    QRandomGenerator random(20240601);
    QWidget *viewport = m_view->viewport();
    const QPoint origin = viewport->mapTo(m_window.get(), QPoint(0, 0));
    for (int step = 0; step < 300; ++step) {
        const QString action = actions.at(int(random.bounded(qsizetype(actions.size()))));
        if (action == QLatin1String("click")) {
            // May fall on text, past a line's end or below the last line; all of these have to
            // leave the caret in view.
            const QPoint point(int(random.bounded(viewport->width())), int(random.bounded(viewport->height())));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
        } else {
            sendKeys(m_view, action);
        }
        QCoreApplication::processEvents();
        const QString where = QStringLiteral("step %1: %2").arg(step).arg(action);
        // Checked before the pictures, since a caret out of view would also make a difference
        // between them harder to explain.
        QVERIFY2(viewport->rect().contains(m_view->caretRect()), qPrintable(where));
        const QImage screen =
            m_window->screen()
                ->grabWindow(m_window->winId(), origin.x(), origin.y(), viewport->width(), viewport->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(screen == viewport->grab().toImage().convertToFormat(QImage::Format_RGB32), qPrintable(where));
    }
}

void tst_TextView::colorRunsPainted_data()
{
    QTest::addColumn<qsizetype>("context");
    QTest::addColumn<int>("prefix"); // characters before the text shown

    QTest::newRow("whole-lines") << qsizetype(-1) << 0;
    // The dots make the line longer than PartlyColoredLength, so the colouring is given a part of
    // it and its runs have to be brought to the right columns.
    QTest::newRow("part-of-long-line") << qsizetype(10) << int(TextView::PartlyColoredLength) * 2;
}

void tst_TextView::clicksFollowShapedGlyphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from"); // the stretch painted blue, found by its ink
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("low"); // a click at the ink's middle puts the caret in [low, high]
    QTest::addColumn<int>("high");
    QTest::addColumn<bool>("caretBefore"); // the caret at `from` stands at the ink's left

    const QString devanagari = QStringLiteral("नमस्ते नमस्ते x");
    // Size counts UTF-16 units, so the last character's index comes out right however many units
    // the text before it takes.
    const int d = int(devanagari.size()) - 1;
    // One narrow character is measured, so a click at its middle may round to either side: d or d
    // + 1 will do.
    QTest::newRow("after-devanagari") << devanagari << d << d + 1 << d << d + 1 << true;
    const QString thai = QStringLiteral("สวัสดีครับ x");
    const int t = int(thai.size()) - 1;
    QTest::newRow("after-thai") << thai << t << t + 1 << t << t + 1 << true;
    const QString emoji = QStringLiteral("👨‍👩‍👧‍👦👍🏽🇷🇺 x");
    const int e = int(emoji.size()) - 1;
    QTest::newRow("after-emoji-sequences") << emoji << e << e + 1 << e << e + 1 << true;
    const QString keycaps =
        QStringLiteral("1\uFE0F\u20E3#\u20E3🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F x");
    const int k = int(keycaps.size()) - 1;
    QTest::newRow("after-keycaps-and-subdivision-flag") << keycaps << k << k + 1 << k << k + 1 << true;
    const QString words = QStringLiteral("see 👩🏽‍💻 and \u2764\uFE0F or 🇩🇪😀 x");
    const int w = int(words.size()) - 1;
    QTest::newRow("after-emoji-between-words") << words << w << w + 1 << w << w + 1 << true;
    const QString marks = QStringLiteral("e\u0301e\u0301e\u0301e\u0301 x");
    // Four letters with an accent each are eight units and the blank is the ninth, so "x" is at
    // index 9.
    QTest::newRow("after-combining-marks") << marks << 9 << 10 << 9 << 10 << true;
    // Right to left: the paragraph's second word stands on the left.
    const QString arabic = QStringLiteral("مرحبا بالعالم");
    // The click has to land inside the word, so both its ends are left out: 7 to 12 for a word
    // from 6 to 13. The caret is not checked, as the first letter of a right-to-left word stands
    // at its right.
    QTest::newRow("arabic-left-word") << arabic << 6 << 13 << 7 << 12 << false;
    QTest::newRow("arabic-right-word") << arabic << 0 << 5 << 1 << 4 << false;
    const QString hebrew = QStringLiteral("שלום abc עולם");
    // The Latin word spans 5 to 8. Its edges border on text of the other direction, where one
    // position has two places on the screen, so only the inside is asked for.
    QTest::newRow("latin-inside-hebrew") << hebrew << 5 << 8 << 6 << 7 << false;
    QTest::newRow("hebrew-left-word") << hebrew << 9 << 13 << 10 << 12 << false;
}

// Where the glyphs are drawn is read from the painted pixels, not from the
// view's own measure: a click there and the caret must agree with them.
void tst_TextView::clicksFollowShapedGlyphs()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    const QColor blue(0, 0, 255);
    // The run ignores the text and names one fixed stretch, so the blue ink shows where these
    // characters were really drawn.
    m_view->setLineColoring(
        [&](QStringView, std::vector<TextView::ColorRun> *runs) {
            runs->push_back({from, to - from, blue});
        },
        -1);
    m_view->document()->setPlainText(text);
    m_view->document()->setPosition(0);
    const QImage image = m_view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    int inkLeft = image.width();
    int inkRight = -1;
    // Only the first row is searched, as the samples are meant to fit in one.
    for (int y = 0; y < int(rowHeight() * ratio); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Blue on white, antialiased: red and green equal (colour
            // emoji have blues of their own).
            if (pixel.blue() > 240 && qAbs(pixel.red() - pixel.green()) <= 2 && pixel.red() < 160) {
                inkLeft = qMin(inkLeft, x);
                inkRight = qMax(inkRight, x);
            }
        }
    }
    // Without this check, a stretch not painted at all would give a click at a senseless place and
    // a misleading message.
    QVERIFY2(inkRight >= 0, "the stretch is painted blue");
    const qreal left = inkLeft / ratio;
    // The last inked pixel is still part of the stretch, so its right edge is one further; both
    // are brought back to logical pixels.
    const qreal right = (inkRight + 1) / ratio;
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(int((left + right) / 2), int(rowHeight() / 2)));
    QFETCH(int, low);
    QFETCH(int, high);
    QVERIFY2(
        m_view->document()->position() >= low && m_view->document()->position() <= high,
        qPrintable(QStringLiteral("caret at %1, ink %2..%3").arg(m_view->document()->position()).arg(left).arg(right)));
    QFETCH(bool, caretBefore);
    if (caretBefore) {
        m_view->document()->setPosition(from);
        const int caret = m_view->caretRect().left();
        // The ink of a letter starts a little beside the point where the letter is placed, so the
        // caret may be up to 3 pixels left of it or 2 right.
        QVERIFY2(caret >= left - 3 && caret <= left + 2,
                 qPrintable(QStringLiteral("caret x %1, ink from %2").arg(caret).arg(left)));
    }
}

void tst_TextView::colorRunsPainted()
{
    QFETCH(qsizetype, context);
    QFETCH(int, prefix);
    const QColor blue(0, 0, 255);
    // Every "blue" is coloured; the long line is shown from its row with
    // "plain blue" on.
    m_view->setLineColoring(
        [&](QStringView text, std::vector<TextView::ColorRun> *runs) {
            // Positions are given within the text handed to the function, which for a long line is
            // only a part of it.
            for (qsizetype at = 0; (at = text.indexOf(u"blue", at)) >= 0; at += 4)
                runs->push_back({at, 4, blue});
        },
        context);
    const QString shown = QStringLiteral("plain blue");
    m_view->document()->setPlainText(QString(prefix, u'.') + shown);
    // The caret at the end brings the last row of a long line into view, and its rectangle then
    // tells where "plain blue" stands.
    m_view->document()->setPosition(m_view->document()->buffer().size());
    m_view->ensureCaretVisible();
    const QImage image = m_view->viewport()->grab().toImage();
    const int row = m_view->caretRect().center().y() / int(rowHeight());
    // Columns of the row's "plain" and of its "blue".
    const int plainColumn = int(m_view->caretRect().x() - TextView::LeftMargin) / int(charWidth()) - 10;
    // Looks from the left edge of the first column to the middle of the fourth one after it. From
    // "p" this ends in the "n", short of "blue".
    const auto hasColor = [&](int firstColumn, QColor color) {
        for (int x = cellCenter(row, firstColumn).x() - int(charWidth() / 2); x < cellCenter(row, firstColumn + 4).x();
             ++x) {
            for (int y = int(row * rowHeight()); y < int((row + 1) * rowHeight()); ++y) {
                if (isNear(image.pixel(x, y), color))
                    return true;
            }
        }
        return false;
    };
    QVERIFY(hasColor(plainColumn + 6, blue));
    // A run shifted by a wrong offset would colour "plain", so its absence there matters as much
    // as blue being found.
    QVERIFY(!hasColor(plainColumn, blue));
    QVERIFY(hasColor(plainColumn, Qt::black));
}

void tst_TextView::tallGlyphsSurvivePartialPaints_data()
{
    QTest::addColumn<QString>("tall");
    // The tall text is in row 1, so row 0 is checked for marks that reach up and row 2 for stacks
    // that reach down.
    QTest::addColumn<int>("repainted"); // the row painted alone

    // Thai tone marks and Devanagari candrabindus stacked over a letter.
    QTest::newRow("thai-marks-into-the-row-above") << QStringLiteral("\u0E1B\u0E31\u0E4A\u0E4A\u0E4A\u0E4A x") << 0;
    QTest::newRow("devanagari-marks-into-the-row-above")
        << QStringLiteral("\u0915\u0901\u0901\u0901\u0901\u0901 x") << 0;
    // Tibetan letters stacked under one another.
    QTest::newRow("tibetan-stack-into-the-row-below")
        << QStringLiteral("\u0F40\u0F90\u0FB1\u0FB2\u0F74 \u0F66\u0F92\u0FB2\u0F74\u0F56 x") << 2;
}

// Rows keep one height, so a glyph may reach into the next row. Painting
// that row alone (the caret's blink, a key typed there) must leave what a
// whole repaint leaves, not cut the glyph at the row's edge.
void tst_TextView::tallGlyphsSurvivePartialPaints()
{
    QFETCH(QString, tall);
    QFETCH(int, repainted);
    m_other->setFocus(); // no caret in the pictures
    QTRY_VERIFY(!m_view->hasFocus());
    QWidget *viewport = m_view->viewport();
    const QRect band(0, int(repainted * rowHeight()), viewport->width(), int(rowHeight()));
    // Three lines with the given text in the middle, so there is a neighbour row on either side
    // for its ink to reach into.
    const auto picture = [&](const QString &middle) {
        m_view->document()->setPlainText(QStringLiteral("first\n") + middle + QStringLiteral("\nlast"));
        return viewport->grab().toImage();
    };
    // The same lines with the middle one empty: what differs from this in the band is ink of the
    // tall row.
    const QImage without = picture(QString());
    const QImage whole = picture(tall);
    const qreal ratio = whole.devicePixelRatio();
    const QRect pixels(band.topLeft() * ratio, band.size() * ratio);
    // What the fonts here draw: with no ink of the tall row in the band
    // there is nothing to lose.
    if (whole.copy(pixels) == without.copy(pixels))
        QSKIP("the fonts here draw this text inside its row");

    QPixmap partial = viewport->grab();
    // Paints the band alone over a finished picture, at its own place. The background is filled
    // again there, so a neighbour's ink is lost unless that row is drawn too, clipped to the band.
    viewport->render(&partial, band.topLeft(), QRegion(band), {});
    QCOMPARE(partial.toImage().convertToFormat(whole.format()), whole);
}

void tst_TextView::emojiInkWhereShapedRowsPutIt_data()
{
    QTest::addColumn<QString>("emoji");

    QTest::newRow("face") << QStringLiteral("😀");
    QTest::newRow("family") << QStringLiteral("👨‍👩‍👧‍👦");
    QTest::newRow("skin-tone-and-flag") << QStringLiteral("👍🏽🇷🇺");
    QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3");
}

// Emoji on a plain row are drawn from pictures; a mark elsewhere in the
// row lays it out with Qt's text engine instead. The emoji's ink is in the
// same place either way: the same baseline, the same size.
void tst_TextView::emojiInkWhereShapedRowsPutIt()
{
    QFETCH(QString, emoji);
    m_other->setFocus(); // no caret in the pictures
    QTRY_VERIFY(!m_view->hasFocus());
    QWidget *viewport = m_view->viewport();
    // The smallest box, in device pixels, around what is not white in the emoji's columns.
    const auto inkBox = [&](const QString &text) {
        // Empty rows around, for ink that reaches into them.
        m_view->document()->setPlainText(QStringLiteral("\n") + text + QStringLiteral("\n"));
        const QImage image = viewport->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        // The emoji's columns: from the margin to where the space after them starts.
        const int right = int(m_view->characterRect(1 + emoji.size()).left() * ratio);
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = int(TextView::LeftMargin * ratio); x < right; ++x) {
                // The first pixel found starts the box, as a null QRect united with another gives
                // the other.
                if (QColor(image.pixel(x, y)) != QColor(Qt::white))
                    box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    };
    const QRect plain = inkBox(emoji + QStringLiteral(" e"));
    // Differs from the plain text by the accent only, which sits outside the measured columns but
    // makes the whole row go through the text engine.
    const QRect shaped = inkBox(emoji + QStringLiteral(" e\u0301"));
    QVERIFY(!plain.isEmpty());
    // One device pixel is allowed for the different rounding of the two ways of drawing.
    const auto near = [](int a, int b) { return qAbs(a - b) <= 1; };
    QVERIFY2(near(plain.left(), shaped.left()) && near(plain.right(), shaped.right()) && near(plain.top(), shaped.top())
                 && near(plain.bottom(), shaped.bottom()),
             qPrintable(QStringLiteral("plain %1,%2 %3x%4, shaped %5,%6 %7x%8")
                            .arg(plain.x())
                            .arg(plain.y())
                            .arg(plain.width())
                            .arg(plain.height())
                            .arg(shaped.x())
                            .arg(shaped.y())
                            .arg(shaped.width())
                            .arg(shaped.height())));
}

void tst_TextView::selectionUnderEmoji_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");

    const QString row = QStringLiteral("😀👍🏽🇷🇺😀 x");
    // The emoji take 2, 4, 4 and 2 units, together 12. The edges in these rows all fall between
    // whole emoji: 2, 6, 10 and 12.
    QTest::newRow("all-of-the-emoji") << row << 0 << 12;
    QTest::newRow("one-in-the-middle") << row << 2 << 6;
    QTest::newRow("flag-and-face") << row << 6 << 12;
    QTest::newRow("emoji-and-letter") << row << 10 << 14;
    // The family is four emoji and three joiners, 11 units from 3 to 14, so 2 to 15 takes the
    // blank on either side too.
    QTest::newRow("between-words") << QStringLiteral("ab 👨‍👩‍👧‍👦 cd") << 2 << 15;
}

// A stretch that holds emoji painted as selected: the highlight fills its
// background from the caret's x at its start to that at its end, the
// emoji stand on top of it, and nothing outside it changes.
void tst_TextView::selectionUnderEmoji()
{
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    const QColor base(200, 255, 200); // in no emoji here
    const QColor highlight(255, 0, 0);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, base);
    m_view->setPalette(palette);
    m_view->document()->setPlainText(text);
    m_view->document()->setPosition(from);
    // Measured while the view still has the focus and before the marking, so the expected edges
    // come from the caret and not from the painted highlight.
    const qreal left = m_view->caretRect().left();
    m_view->document()->setPosition(to);
    const qreal right = m_view->caretRect().left();
    // A marked range is painted as a selection, without a caret.
    m_other->setFocus();
    QTRY_VERIFY(!m_view->hasFocus());
    // The same state without the mark is the reference: a difference between the two pictures
    // comes from the mark alone.
    const QImage without = m_view->viewport()->grab().toImage();
    m_view->setMarkedRange(from, to);
    const QImage with = m_view->viewport()->grab().toImage();
    const qreal ratio = with.devicePixelRatio();
    int inkBefore = 0; // inside, what is not the background without the highlight
    int inkAfter = 0; // and what is not the highlight with it
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QColor before = without.pixelColor(x, y);
            const QColor after = with.pixelColor(x, y);
            const qreal at = x / ratio;
            // One pixel is left out at each edge, as the highlight may round either way there.
            // Pixels in that gap are in neither test.
            const bool inside = at >= left + 1 && at < right - 1 && y < int(rowHeight() * ratio);
            if (at < left - 1 || at >= right + 1 || y >= int((rowHeight() + 1) * ratio)) {
                if (before != after)
                    QFAIL(qPrintable(QStringLiteral("changed outside at %1,%2").arg(x).arg(y)));
            } else if (inside) {
                // Inside, the page colour must be gone altogether; a hole would mean the highlight
                // stopped short or was painted over.
                if (after == base)
                    QFAIL(qPrintable(QStringLiteral("no highlight at %1,%2").arg(x).arg(y)));
                // A comparison adds 1 when true, so these count the pixels of ink without and with
                // the highlight.
                inkBefore += before != base;
                inkAfter += after != highlight;
            }
        }
    }
    // The emoji stand on top of the highlight (in colours of their own, or
    // in the selected text's colour where the font draws them in one).
    QVERIFY(inkBefore > 0);
    // Half is enough, because edges blended with the background, or ink close to red, may be
    // counted differently in the two pictures.
    QVERIFY2(inkAfter >= inkBefore / 2, qPrintable(QStringLiteral("ink %1 of %2").arg(inkAfter).arg(inkBefore)));
}

void tst_TextView::coloringAfterEdit()
{
    // Each line coloured is counted; an edit colours only the line it changed.
    QStringList seen;
    // Only records the text it is given and adds no runs, so the list is the exact order of the
    // lines coloured.
    m_view->setLineColoring([&](QStringView text, std::vector<TextView::ColorRun> *) { seen << text.toString(); });
    m_view->document()->setPlainText(QStringLiteral("alpha\nbeta\ngamma"));
    // repaint() paints at once, while update() would wait for events, so the list can be read on
    // the next line.
    m_view->viewport()->repaint();
    QCOMPARE(seen, QStringList({"alpha", "beta", "gamma"}));
    seen.clear();
    m_view->viewport()->repaint();
    // Painting again takes the runs kept from before: a repaint alone does not colour anew.
    QCOMPARE(seen, QStringList());
    // "alpha" and its break take six positions, so 10 is the end of "beta".
    m_view->document()->setPosition(10);
    sendKeys(m_view, QStringLiteral("\"!\""));
    m_view->viewport()->repaint();
    QCOMPARE(seen, QStringList({"beta!"}));
    seen.clear();
    sendKeys(m_view, QStringLiteral("Return"));
    m_view->viewport()->repaint();
    // The split makes two lines out of one and both are coloured. "gamma" is pushed down a row but
    // keeps its runs, as its text is the same.
    QCOMPARE(seen, QStringList({"beta!", ""}));
}

void tst_TextView::longLine()
{
    QString line;
    // About 200,000 characters in one line, full of places where a row may break, so thousands of
    // rows belong to a single paragraph.
    for (int i = 0; line.size() < 200 * 1024; ++i)
        line += QStringLiteral("<a href=\"/p/%1\">x</a>").arg(i);
    m_view->document()->setPlainText(line);
    sendKeys(m_view, QStringLiteral("Ctrl+End \"Жz\""));
    QCOMPARE(m_view->document()->toPlainText(), line + QStringLiteral("Жz"));
    QCOMPARE(m_view->document()->position(), line.size() + 2);
    QVERIFY(m_view->viewport()->rect().contains(m_view->caretRect()));
    QVERIFY(m_view->verticalScrollBar()->value() > 0);
    // Scrolling to the end of a single line moves the bar by its rows, and bar and top row have to
    // agree as they do with many lines.
    QCOMPARE(m_view->verticalScrollBar()->value(), m_view->topRow());

    // Typed in the middle: the rest of the line moves along, the caret stays in view.
    m_view->document()->setPosition(line.size() / 2);
    // "q" goes in, the first Backspace takes it out, and the second takes the character before the
    // middle; hence size / 2 - 1 below.
    sendKeys(m_view, QStringLiteral("\"q\" Backspace Backspace"));
    QCOMPARE(m_view->document()->toPlainText(),
             line.left(line.size() / 2 - 1) + line.mid(line.size() / 2) + QStringLiteral("Жz"));
    QVERIFY(m_view->viewport()->rect().contains(m_view->caretRect()));
}

void tst_TextView::signals_()
{
    m_view->document()->setPlainText(QStringLiteral("abc"));
    QSignalSpy text(m_view->document(), &TextDocument::textChanged);
    QSignalSpy cursor(m_view, &TextView::cursorPositionChanged);
    QSignalSpy selection(m_view, &TextView::selectionChanged);

    sendKeys(m_view, QStringLiteral("Right"));
    QCOMPARE(text.count(), 0);
    // Moving without a selection is a change of the caret only.
    QCOMPARE(cursor.count(), 1);
    QCOMPARE(selection.count(), 0);

    sendKeys(m_view, QStringLiteral("Shift+Right"));
    QCOMPARE(cursor.count(), 2);
    QCOMPARE(selection.count(), 1);

    sendKeys(m_view, QStringLiteral("\"z\""));
    QCOMPARE(text.count(), 1);
    // Typing over the selected character ends the selection, which is the second change of it.
    QCOMPARE(selection.count(), 2);

    // A selection set at once is one change of the caret.
    m_view->document()->setSelection(3, 0);
    // The typed "z" took the place of "b" and left the caret at 2, where it was, so it added
    // nothing here. Only setSelection() brings the count from 2 to 3.
    QCOMPARE(cursor.count(), 3);
    QCOMPARE(selection.count(), 3);

    m_view->setLineColoring([](QStringView, std::vector<TextView::ColorRun> *runs) {
        runs->push_back({0, 1, Qt::red});
    });
    m_view->viewport()->repaint();
    // Colours are not part of the text: listeners that mark a document as modified must not hear
    // of them.
    QCOMPARE(text.count(), 1);
}

void tst_TextView::inputMethod()
{
    m_view->document()->setPlainText(QStringLiteral("ab"));
    m_view->document()->setPosition(1);
    const QImage before = m_view->viewport()->grab().toImage();
    QInputMethodEvent preedit(QStringLiteral("пр"), {});
    QApplication::sendEvent(m_view, &preedit);
    // What is being composed is not in the document yet, so it is neither saved nor undone.
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("ab"));
    // The preedit text is shown at the caret, not in the text.
    const QImage shown = m_view->viewport()->grab().toImage();
    // Starts one pixel right of the caret, so that the caret itself cannot make the difference,
    // and covers the two composed characters.
    const QRect preeditArea = m_view->caretRect().adjusted(1, 0, int(charWidth()) * 2, 0);
    QVERIFY(shown.copy(preeditArea) != before.copy(preeditArea));

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("привет"));
    QApplication::sendEvent(m_view, &commit);
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("aприветb"));
    // The caret was at 1 and six characters were committed, which also ends the composing.
    QCOMPARE(m_view->document()->position(), 7);

    QCOMPARE(m_view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("aприветb"));
    QCOMPARE(m_view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 7);
    const QRect caret = m_view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The view is asked in its own coordinates while caretRect() is in the viewport's, so they
    // differ by the viewport's position.
    QCOMPARE(caret, m_view->caretRect().translated(m_view->viewport()->pos()));

    // A replacement of the two characters before the caret.
    QInputMethodEvent replace;
    // The replacement is relative to the caret at 7: from 5, two characters, which are "ет".
    replace.setCommitString(QStringLiteral("ЕТ"), -2, 2);
    QApplication::sendEvent(m_view, &replace);
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("aпривЕТb"));

    // The selection is told when it is small, not copied out when large.
    m_view->document()->setSelection(1, 5);
    QCOMPARE(m_view->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("прив"));
    m_view->document()->setPlainText(QString(100000, u'x'));
    m_view->document()->selectAll();
    // Input methods ask often, so copying out a huge selection at each query would be slow; it is
    // answered as empty.
    QCOMPARE(m_view->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString());
    // The surrounding text is likewise limited, to 512 characters of the 100,000.
    QCOMPARE(m_view->inputMethodQuery(Qt::ImSurroundingText).toString().size(), 512);
}

// The text an input method composes stands at the caret and pushes the rest
// of the row aside: right of it the row looks as it will once the text is
// committed. The formats the input method sends are drawn (a background on
// the selected segment), and the caret stands where the input method says.
void tst_TextView::preeditPushesTextAside_data()
{
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<bool>("formatted");
    QTest::newRow("latin") << "xyz" << false;
    QTest::newRow("cyrillic") << "пр" << false;
    QTest::newRow("segment-selected") << "пр" << true;
}

void tst_TextView::preeditPushesTextAside()
{
    QFETCH(QString, preedit);
    QFETCH(bool, formatted);
    m_view->document()->setPlainText(QStringLiteral("alpha beta"));
    m_view->document()->setPosition(5);
    QList<QInputMethodEvent::Attribute> attributes;
    if (formatted) {
        QTextCharFormat selected;
        selected.setBackground(Qt::blue);
        // The format covers only the first composed character, so a background drawn over the rest
        // would be wrong as well.
        attributes.append({QInputMethodEvent::TextFormat, 0, 1, selected});
    }
    // Puts the input method's caret after the first composed character; the length 1 makes it
    // visible.
    attributes.append({QInputMethodEvent::Cursor, 1, 1, QVariant()});
    QInputMethodEvent compose(preedit, attributes);
    QApplication::sendEvent(m_view, &compose);
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("alpha beta"));
    const QImage composing = m_view->viewport()->grab().toImage();
    // Taken as the place where the composed text starts: the document's own caret is still at 5.
    const QRect caret = m_view->caretRect();

    m_view->document()->setPlainText(QStringLiteral("alpha") + preedit + QStringLiteral(" beta"));
    // The caret is drawn where it was while composing, so that it makes no difference between the
    // two pictures.
    m_view->document()->setPosition(6); // where the input method's caret stood
    const QImage committed = m_view->viewport()->grab().toImage();
    // The rest of the row starts after the whole composed text, with a pixel to spare for
    // rounding.
    const int after = caret.left() + int(std::ceil(QFontMetricsF(m_view->font()).horizontalAdvance(preedit))) + 1;
    const QRect rest(after, caret.top(), m_view->viewport()->width() - after, caret.height());
    QCOMPARE(composing.copy(rest), committed.copy(rest));
    const QRect before(0, caret.top(), caret.left(), caret.height());
    // Left of the composed text nothing may move either, as the text before the caret is not
    // touched.
    QCOMPARE(composing.copy(before), committed.copy(before));

    // The cell of the first composed character, one pixel in from its edges to stay clear of the
    // caret and of the neighbour.
    const QRect first(caret.left() + 1, caret.top() + 1, int(charWidth()) - 2, caret.height() - 2);
    bool blue = false;
    // A whole column of pixels is tried, as the glyph may cover some of them; a single pure blue
    // one proves the background.
    for (int y = first.top(); y <= first.bottom(); ++y)
        blue = blue || composing.pixelColor(first.left() + 1, y) == QColor(Qt::blue);
    QCOMPARE(blue, formatted);
}

// Edits as (start, end, text): the selection [start, end) replaced by text.
using Edits = QList<std::tuple<int, int, QString>>;

void tst_TextView::groupIsOneContentsChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Edits>("edits");
    const QString text = QStringLiteral("one <b>two</b>\nthree <b>four</b>\nfive");
    // Going from the end to the start, an edit does not shift the places of those still to come.
    QTest::newRow("last-to-first") << text << Edits{{26, 29, "<strong>"}, {7, 10, "<strong>"}};
    QTest::newRow("first-to-last") << text << Edits{{4, 7, "<i>"}, {11, 15, ""}, {27, 30, "x\ny"}};
    // The second edit is inside the six characters just inserted at 5 to 11, so it must not widen
    // what counts as removed from the old text.
    QTest::newRow("inside-what-was-inserted") << text << Edits{{5, 5, "abcdef"}, {7, 9, "Z"}};
    // The deletion from 2 to 12 swallows the three inserted characters, so only seven characters
    // of the old text are gone.
    QTest::newRow("over-what-was-inserted") << text << Edits{{5, 5, "abc"}, {2, 12, ""}};
    // The text ends up as it was, yet the group still reports one change that holds for it.
    QTest::newRow("typed-then-taken-back") << text << Edits{{3, 3, "xy"}, {3, 5, ""}};
    QTest::newRow("lines-joined") << text << Edits{{14, 15, " "}, {31, 32, " "}, {0, 0, "\n"}};
}

// The one change a group (and its undo and redo) reports, applied to the
// text before it, gives the text after it.
void tst_TextView::groupIsOneContentsChange()
{
    QFETCH(QString, text);
    QFETCH(Edits, edits);
    m_view->document()->setPlainText(text);
    QList<std::tuple<qint64, qint64, qint64>> changes;
    connect(m_view->document(), &TextDocument::contentsChange, this,
            [&changes](qint64 position, qint64 removed, qint64 added) {
                changes.append({position, removed, added});
            });
    m_view->document()->beginEditGroup();
    for (const auto &[start, end, inserted] : edits) {
        // Positions count in the text as the edits before have left it, not in the text at the
        // start of the group.
        m_view->document()->setSelection(start, end);
        m_view->document()->insertText(inserted);
    }
    // Listeners hear nothing until the group ends, so they do not see the text half changed.
    QVERIFY(changes.isEmpty());
    m_view->document()->endEditGroup();
    QCOMPARE(changes.size(), 1);
    const auto [position, removed, added] = changes.constFirst();
    const QString after = m_view->document()->toPlainText();
    QString followed = text;
    // Position and removed count in the old text, added in the new one. A range wider than needed
    // would pass too; one that misses a changed character would not.
    followed.replace(position, removed, after.mid(position, added));
    QCOMPARE(followed, after);
    // Its undo and redo are one change each too.
    for (const bool undo : {true, false}) {
        const QString before = m_view->document()->toPlainText();
        changes.clear();
        if (undo)
            m_view->document()->undo();
        else
            m_view->document()->redo();
        // The whole group goes back in one undo and comes again in one redo.
        QCOMPARE(m_view->document()->toPlainText(), undo ? text : after);
        QCOMPARE(changes.size(), 1);
        const auto [at, gone, come] = changes.constFirst();
        QString replayed = before;
        // The same rule as for the group, with the text before this undo or redo as the old one.
        replayed.replace(at, gone, m_view->document()->toPlainText().mid(at, come));
        QCOMPARE(replayed, m_view->document()->toPlainText());
    }
    changes.clear();
    // Outside a group every edit is told at once.
    m_view->document()->setSelection(0, 1);
    m_view->document()->insertText(QStringLiteral("Q"));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.constLast(), std::make_tuple(qint64(0), qint64(1), qint64(1)));
}

void tst_TextView::accessibleText()
{
    m_view->document()->setPlainText(QStringLiteral("one two\nthree"));
    // The interface belongs to Qt's accessibility cache, so it is not deleted here.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_view);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    // The line break counts as a character: 7 + 1 + 5 = 13, the same offsets the document uses.
    QCOMPARE(text->characterCount(), 13);
    QCOMPARE(text->text(4, 11), QStringLiteral("two\nthr"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(5, QAccessible::WordBoundary, &start, &end), QStringLiteral("two"));

    text->setCursorPosition(9);
    QCOMPARE(m_view->document()->position(), 9);
    QCOMPARE(text->cursorPosition(), 9);
    text->setSelection(0, 4, 7);
    QCOMPARE(m_view->document()->selectedText(), QStringLiteral("two"));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 7);
    // Takes away the marking only; the text stays, as the later checks on it show.
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);

    // Where a character is on the screen, and back.
    const QRect rect = text->characterRect(9);
    QVERIFY(!rect.isEmpty());
    // characterRect() and offsetAtPoint() both use screen coordinates. The middle of "h" has to
    // lead back to 9 and not round up to 10.
    QCOMPARE(text->offsetAtPoint(rect.center()), 9);
    QVERIFY(text->characterRect(4).left() < text->characterRect(5).left());
}

// What a screen reader asks: a "line" is a row as shown (Up and Down read
// one row, not the whole paragraph); edits through the editable-text
// interface are one undo step; a caret set through the interface is told
// and painted; each stretch says its font and colour.
void tst_TextView::accessibleRowsEditsAndAttributes()
{
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda");
    m_view->document()->setPlainText(words + QStringLiteral("\nend"));
    // Narrowed to about 24 characters with an allowance for frame and scroll bar, so that the 63
    // characters surely take several rows.
    m_view->resize(int(charWidth() * 24) + 40, 300);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_view);
    QAccessibleTextInterface *text = iface->textInterface();
    int start = -1;
    int end = -1;
    const QString firstRow = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, 0);
    QVERIFY2(end > 0 && end < words.size(), qPrintable(firstRow));
    // The row's end comes from the view's own layout, so the test does not depend on the exact
    // width of the font.
    QCOMPARE(qint64(end), m_view->rowBounds(0).second);
    const QString secondRow = text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, int(m_view->rowBounds(0).second));
    // A row may keep the blank it was broken at, which is trimmed off before comparing.
    QVERIFY(words.mid(start).startsWith(secondRow.trimmed()));
    // The offset is passed by value, so start can be both the question and the place for the
    // answer.
    QCOMPARE(text->textBeforeOffset(start, QAccessible::LineBoundary, &start, &end), firstRow);
    // The last row of the first line, then the next line's only row.
    const int lastRowOfLine = int(m_view->rowBounds(words.size()).first);
    // Going on from the last row of a paragraph leads to the first row of the next one, without
    // the line break as a row in between.
    QCOMPARE(text->textAfterOffset(lastRowOfLine, QAccessible::LineBoundary, &start, &end), QStringLiteral("end"));
    QCOMPARE(text->textAtOffset(7, QAccessible::ParagraphBoundary, &start, &end), words);
    QCOMPARE(text->textAtOffset(7, QAccessible::WordBoundary, &start, &end), QStringLiteral("beta"));

    QAccessibleEditableTextInterface *editable = iface->editableTextInterface();
    QVERIFY(editable);
    editable->replaceText(6, 10, QStringLiteral("BETA"));
    editable->insertText(0, QStringLiteral(">"));
    editable->deleteText(0, 1);
    QVERIFY(m_view->document()->toPlainText().startsWith(QStringLiteral("alpha BETA gamma")));
    // Three edits, three undos: each call of the interface is a step of its own, and they are not
    // merged as typing would be.
    m_view->document()->undo();
    m_view->document()->undo();
    m_view->document()->undo();
    QCOMPARE(m_view->document()->toPlainText(), words + QStringLiteral("\nend"));

    // The view hears of it as of any move: it tells the change (and with an
    // assistive technology listening, sends the caret event) and paints
    // the caret anew.
    QSignalSpy moved(m_view, &TextView::cursorPositionChanged);
    text->setCursorPosition(3);
    QCOMPARE(m_view->document()->position(), 3);
    // Exactly one signal: the move goes the usual way and is not told a second time by the
    // interface.
    QCOMPARE(moved.count(), 1);
    text->setSelection(0, 6, 10);
    QCOMPARE(moved.count(), 2);

    m_view->setLineColoring([](QStringView, std::vector<TextView::ColorRun> *runs) {
        runs->push_back({6, 4, QColor(255, 0, 0)});
    });
    const QString red = text->attributes(7, &start, &end);
    // The stretch around offset 7 is the coloured run, 6 characters in and 4 long, so a reader can
    // go on from its end.
    QCOMPARE(start, 6);
    QCOMPARE(end, 10);
    QVERIFY2(red.contains(QStringLiteral("color:rgb(255,0,0);")), qPrintable(red));
    QVERIFY2(red.contains(QStringLiteral("font-family:\"%1\"").arg(m_view->font().family())), qPrintable(red));
    text->attributes(2, &start, &end);
    QCOMPARE(start, 0);
    // Uncoloured text is a stretch too, which ends where the colour begins.
    QCOMPARE(end, 6);
}

void tst_TextView::contextMenu()
{
    m_view->document()->setPlainText(QStringLiteral("abc"));
    m_view->document()->setSelection(0, 1);
    // Without a parent nobody else deletes the menu, so the unique_ptr does.
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(nullptr));
    QList<bool> enabled;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            enabled << action->isEnabled();
    }
    // The clipboard may hold text from elsewhere, so the expected state of Paste is read and not
    // fixed.
    const bool paste = !QGuiApplication::clipboard()->text().isEmpty();
    // In order: undo, redo, cut, copy, paste, delete, select all. A fresh text has nothing to undo
    // or redo, and the selection enables cut, copy and delete.
    QCOMPARE(enabled, QList<bool>({false, false, true, true, paste, true, true}));

    // Found by object name, which stays the same when the menu's texts are translated.
    menu->findChild<QAction *>(QStringLiteral("edit-delete"))->trigger();
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("bc"));
    // Undo was disabled in the first menu, and a disabled action ignores trigger(); the deletion
    // makes it available in a new one.
    menu.reset(m_view->createContextMenu(nullptr));
    menu->findChild<QAction *>(QStringLiteral("edit-undo"))->trigger();
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("abc"));
}

void tst_TextView::contextMenuTexts_data()
{
    // The items in order, without their keys: Qt's texts of an edit control,
    // as they stand and with Qt's Russian translation (qtbase_ru.qm) loaded
    // the way the programs load it.
    QTest::addColumn<bool>("russian");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("untranslated") << false
                                  << QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"};
    QTest::newRow("russian") << true << QStringList{"&Отменить действие", "&Повторить действие", "&Вырезать",
                                                    "&Копировать",        "В&ставить",           "Удалить",
                                                    "Выделить всё"};
}

void tst_TextView::contextMenuTexts()
{
    QFETCH(bool, russian);
    QFETCH(QStringList, texts);
    QTranslator translator;
    if (russian) {
        // Looks for qtbase_ru.qm in Qt's own translations folder; the locale Russian, Russia falls
        // back from "ru_RU" to "ru".
        QVERIFY2(translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)),
                 "qtbase_ru.qm is missing from Qt's translations: install qt6-translations-l10n");
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // The texts are translated while the menu is made, so the translator has to be installed
    // before this line.
    std::unique_ptr<QMenu> menu(m_view->createContextMenu(nullptr));
    // Removed before the comparison, so that a failing one cannot leave the following tests in
    // Russian. In the untranslated row nothing was installed and the call does nothing.
    QCoreApplication::removeTranslator(&translator);
    // The keys shown in a menu stand after a tab in the action's text; the part before it is what
    // the table lists.
    QStringList shown;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            shown << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    QCOMPARE(shown, texts);
}

void tst_TextView::loadInPieces()
{
    m_view->document()->setPlainText(QStringLiteral("old"));
    sendKeys(m_view, QStringLiteral("\"x\""));
    m_view->document()->clear();
    QCOMPARE(m_view->document()->toPlainText(), QString());
    // Clearing for a load is not an edit: undo must not bring back the text of the former
    // document.
    QVERIFY(!m_view->document()->isUndoAvailable());
    sendKeys(m_view, QStringLiteral("\"typed\""));
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("typed"));
    m_view->document()->clear();
    // Both line breaks are split between their two characters, and the second has an empty piece
    // in the middle as well. The "\r" has to be remembered across pieces, or one break would
    // become two.
    for (const char *piece : {"one\r", "\ntwo\r", "", "\nthree"})
        m_view->document()->appendPiece(QString::fromLatin1(piece));
    // Ends the loading after the last piece; the text, the caret and the undo state are only
    // checked after it.
    m_view->document()->finishLoad();
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    // The caret is at the start, though pieces were added at the end.
    QCOMPARE(m_view->document()->position(), 0);
    QVERIFY(!m_view->document()->isUndoAvailable());
    // Down needs the line starts built from the pieces to be right: it leads to position 4, before
    // "two".
    sendKeys(m_view, QStringLiteral("Down \"2\""));
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("one\n2two\nthree"));
}

// Widgets need a full QApplication, so the main without a user interface that the other tests use
// would not do here.
QTEST_MAIN(tst_TextView)
#include "tst_textview.moc"
