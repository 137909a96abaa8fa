// The find bar and Go to line through the real window.

#include "editorfixture.h"
#include "elidedlabel.h"
#include "findcontroller.h"
#include "modal.h"
#include "textview.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

// Drives the editor's find bar with simulated keys, clicks and direct calls, then checks the
// document text, the marked or selected range, the focus and the bar's two labels. The tests that
// use the window get a new session from init(), and open() must run before any helper that reaches
// through m_form, because it writes the document and starts the window on it. Positions count
// characters with a line break as one, although the files are written with two-byte breaks.
// Results that arrive later, such as focus and match counts, are polled with the QTRY macros,
// while the rest is compared at once. Table-driven tests take their rows from the matching _data
// slot.
class TestFindBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openAndClose();
    void finding_data();
    void finding();
    void replacing_data();
    void replacing();
    void replaceAllIsOneUndoStep();
    void longReplaceAllShowsProgressAndCancels_data();
    void longReplaceAllShowsProgressAndCancels();
    void replaceKeepsTheFocusInTheBar_data();
    void replaceKeepsTheFocusInTheBar();
    void longStatusTextsKeepTheWindowsWidth();
    void statusTextsThatFitShowWhole_data();
    void statusTextsThatFitShowWhole();
    void replaceKeepsDocumentEncoding_data();
    void replaceKeepsDocumentEncoding();
    void countsMatches();
    void copyOfTheTextOnlyWhileTheBarIsOpen();
    void searchFollowsEveryEdit();
    void goToLine();

private:
    // Writes the bytes as the start document and shows the window on it; editor(), document(),
    // message() and child() are usable after this call and not before, as m_form is null until
    // then.
    void open(const QByteArray &bytes);
    // Looks a widget up by object name and by type T. The result is null when either does not
    // match, and the callers use it unchecked, so renaming a widget in the window or changing its
    // class must be followed here.
    template<class T = QWidget> T *child(const char *name) const { return m_form->findChild<T *>(QLatin1String(name)); }
    // Gives the label's whole text, even when what is painted has been cut short to fit the bar.
    QString message() const { return child<ElidedLabel>("FindMessage")->text(); }
    QWidget *editor() const { return m_form->editor(); }
    TextDocument *document() const { return m_form->document(); }
    // Sets all three options at once: a letter that is absent clears its box, so options from an
    // earlier call do not linger.
    void setFlags(const QString &flags);

    std::unique_ptr<EditorFixture::Session> m_session;
    // A plain pointer to the window that the session's start() returned; nothing here deletes it,
    // and it is cleared before the session goes.
    TForm1 *m_form = nullptr;
};

// Makes the session but no window yet, because the document has to be on disk before the window
// starts and each test supplies its own bytes through open().
void TestFindBar::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
}

void TestFindBar::cleanup()
{
    // Cleared first so that no pointer to the window outlives the session being destroyed on the
    // next line.
    m_form = nullptr;
    m_session.reset();
}

void TestFindBar::open(const QByteArray &bytes)
{
    // The file must exist before start(), which is called without a name and opens NoName.html.
    m_session->put(QStringLiteral("NoName.html"), bytes);
    m_form = m_session->start();
    // The window gets its focus through the event loop. Without this wait, a later check of where
    // the focus is could run before the editor has had it at all.
    QTRY_VERIFY(editor()->hasFocus());
}

// "flags": c = case-sensitive, w = whole words, r = regular expression.
void TestFindBar::setFlags(const QString &flags)
{
    // The letters are looked up one by one, so their order is free: "rc" and "cr" mean the same,
    // and an empty string clears every option.
    child<QCheckBox>("FindCase")->setChecked(flags.contains(u'c'));
    child<QCheckBox>("FindWholeWords")->setChecked(flags.contains(u'w'));
    child<QCheckBox>("FindRegularExpression")->setChecked(flags.contains(u'r'));
}

void TestFindBar::openAndClose()
{
    open("one two\r\nthree\r\n");
    auto *bar = child<QToolBar>("FindToolBar");
    // The bar exists from the start and is merely hidden, which is why it can be fetched before
    // Ctrl+F and the same pointer used throughout.
    QVERIFY(!bar->isVisible());
    // The selection on one line is what the bar opens with.
    document()->setSelection(4, 7);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    auto *field = child<QLineEdit>("FindText");
    // In "one two" the characters from 4 up to 7 are "two"; nothing was typed in the field, so the
    // text can only have come from the selection.
    QCOMPARE(field->text(), QStringLiteral("two"));
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(!child<QLineEdit>("ReplaceText")->isVisible());
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(editor()->hasFocus());
    // Escape from the editor closes the bar too, and types nothing.
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(bar->isVisible());
    // Moves the focus out of the bar while it stays open, so that the Escape below is handled on
    // the editor's side and not by the field.
    editor()->setFocus();
    QTest::keyClick(editor(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(editor()->hasFocus());
    QCOMPARE(m_form->documentText(), QStringLiteral("one two\nthree\n"));
    // A selection over a line break is not taken; Ctrl+H shows the replace row.
    document()->setSelection(0, 10);
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    // The selection 0 to 10 is "one two", the break at 7, and "th". Since it crosses a line, the
    // field keeps the "two" it had from the first opening.
    QCOMPARE(field->text(), QStringLiteral("two"));
    QVERIFY(child<QLineEdit>("ReplaceText")->isVisible());
}

void TestFindBar::finding_data()
{
    // keys: "n" Enter in the field, "N" Shift+Enter, "3" F3 (in the editor),
    // "p" Shift+F3. The selection [start, end) and the bar's message after.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");
    // As characters the text is "cat" at 0, "Cat" at 4, a break at 7, "catalog" at 8 and "cat" at
    // 16. Each expected range below follows from these offsets; a row with start equal to end
    // expects no mark at all.
    const QByteArray doc = "cat Cat\r\ncatalog cat\r\n";
    QTest::newRow("first") << doc << "cat"
                           << ""
                           << "n" << 0 << 3 << "";
    QTest::newRow("next-ignoring-case") << doc << "cat"
                                        << ""
                                        << "nn" << 4 << 7 << "";
    QTest::newRow("f3-from-editor") << doc << "cat"
                                    << ""
                                    << "n3" << 4 << 7 << "";
    // With case respected, "Cat" at 4 is passed over, so the second Enter lands on the first three
    // letters of "catalog", 8 to 11.
    QTest::newRow("case-sensitive") << doc << "cat"
                                    << "c"
                                    << "nn" << 8 << 11 << "";
    // Whole words together with case leave two matches, at 0 and 16, so the second Enter reaches
    // 16. The rows that wrap rely on the same pair.
    QTest::newRow("whole-words") << doc << "cat"
                                 << "cw"
                                 << "nn" << 16 << 19 << "";
    QTest::newRow("wraps-around") << doc << "cat"
                                  << "cw"
                                  << "nnn" << 0 << 3 << "Поиск продолжен с начала";
    QTest::newRow("previous-wraps") << doc << "cat"
                                    << "cw"
                                    << "N" << 16 << 19 << "Поиск продолжен с конца";
    // Two Enters go to 0 and then 16, and Shift+F3 steps back to 0. No end of the text is crossed,
    // so the message must stay empty.
    QTest::newRow("shift-f3") << doc << "cat"
                              << "cw"
                              << "nnp" << 0 << 3 << "";
    // Case is ignored, so the three Enters match at 0, 4 and 16; "catalog" is skipped because \b
    // demands a word boundary right after the "t".
    QTest::newRow("regex") << doc << "c.t\\b"
                           << "r"
                           << "nnn" << 16 << 19 << "";
    // The space in the search text must not match the break at 7, though "Cat" and "catalog" stand
    // on either side of it.
    QTest::newRow("not-across-line-break") << doc << "Cat catalog"
                                           << ""
                                           << "n" << 0 << 0 << "Не найдено";
    // A regular expression may cross lines when it names the break: "Cat" at 4, the break at 7 and
    // the "cat" of "catalog" give 4 to 11.
    QTest::newRow("regex-asks-for-break") << doc << "Cat\\ncat"
                                          << "r"
                                          << "n" << 4 << 11 << "";
    QTest::newRow("not-found") << doc << "dog"
                               << ""
                               << "n" << 0 << 0 << "Не найдено";
    // An expression that gives up says so, forwards and backwards, never
    // "not found" while "needle" is there.
    const QByteArray haystack = QByteArray(40, 'a') + " needle\r\n";
    // The nested repeats can split the run of 40 letters in a huge number of ways before failing
    // for lack of a "z", so the engine reaches its limit at the start of the text, ahead of the
    // "needle" that the other branch would match.
    QTest::newRow("gives-up") << haystack << "(?:(a|a)+)+z|needle"
                              << "r"
                              << "n" << 0 << 0 << "Выражение слишком сложное";
    QTest::newRow("gives-up-backwards") << haystack << "(?:(a|a)+)+z|needle"
                                        << "r"
                                        << "N" << 0 << 0 << "Выражение слишком сложное";
    // The expected message is just the beginning of what is shown; the description of the error
    // follows it and is not compared.
    QTest::newRow("invalid-regex") << doc << "ca(t"
                                   << "r"
                                   << "n" << 0 << 0 << "Ошибка в выражении: ";
    // Both Cyrillic rows expect 7 to 13 for the second word: six letters and a space come before
    // it. The UTF-8 file uses two bytes for each letter, so a byte offset would give other
    // numbers.
    QTest::newRow("cyrillic-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2 \xef\xf0\xe8\xe2\xe5\xf2") << "ПРИВЕТ"
                                   << ""
                                   << "nn" << 7 << 13 << "";
    QTest::newRow("cyrillic-utf8") << QStringLiteral("Привет привет").toUtf8() << "ПРИВЕТ"
                                   << ""
                                   << "nn" << 7 << 13 << "";
}

void TestFindBar::finding()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, find);
    QFETCH(QString, flags);
    QFETCH(QString, keys);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, message);

    open(document);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    setFlags(flags);
    auto *field = child<QLineEdit>("FindText");
    field->setText(find);
    // F3 goes to the editor and Enter to the field, so a row can mix both routes and shows that
    // they continue from the same match.
    for (const QChar k : keys) {
        if (k == u'n')
            QTest::keyClick(field, Qt::Key_Return);
        else if (k == u'N')
            QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        else if (k == u'3')
            QTest::keyClick(editor(), Qt::Key_F3);
        else if (k == u'p')
            QTest::keyClick(editor(), Qt::Key_F3, Qt::ShiftModifier);
    }
    // The match is marked in the editor; once the bar closes, it is the
    // editor's selection.
    QVERIFY2(message.isEmpty() ? this->message().isEmpty() : this->message().startsWith(message),
             qPrintable(this->message()));
    // The count of an expression that gives up is no count at all.
    if (message == QStringLiteral("Выражение слишком сложное"))
        QTRY_COMPARE(child<ElidedLabel>("FindCount")->text(), QString());
    const std::pair<qint64, qint64> marked = m_form->editor()->markedRange();
    // Nothing may be marked after a failed search, which markedRange() reports as -1. The checks
    // below on range and selection do not apply, so the row ends here.
    if (start == end) {
        QCOMPARE(marked.first, qint64(-1));
        return;
    }
    QCOMPARE(int(marked.first), start);
    QCOMPARE(int(marked.second), end);
    QVERIFY(!QApplication::activeModalWidget()); // never a message box
    // While the bar is open the match is a mark; closing the bar is what turns it into the
    // document's selection, so Escape has to come before the two comparisons.
    QTest::keyClick(child<QLineEdit>("FindText"), Qt::Key_Escape);
    QCOMPARE(int(m_form->document()->selectionStart()), start);
    QCOMPARE(int(m_form->document()->selectionEnd()), end);
}

void TestFindBar::replacing_data()
{
    // "r" presses Replace, "a" Replace all.
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    // With nothing found yet, Replace acts as a search and leaves the text alone; it takes the
    // second press, in the next row, to change the first "cat".
    QTest::newRow("first-press-finds") << "cat"
                                       << ""
                                       << "dog"
                                       << "r"
                                       << "cat Cat\ncatalog cat\n";
    QTest::newRow("second-press-replaces") << "cat"
                                           << ""
                                           << "dog"
                                           << "rr"
                                           << "dog Cat\ncatalog cat\n";
    // Matching ignores case but the replacement is inserted as typed, so "Cat" becomes "dog" and
    // not "Dog", and "catalog" becomes "dogalog".
    QTest::newRow("all") << "cat"
                         << ""
                         << "dog"
                         << "a"
                         << "dog dog\ndogalog dog\n";
    QTest::newRow("all-whole-words-case") << "cat"
                                          << "cw"
                                          << "dog"
                                          << "a"
                                          << "dog Cat\ncatalog dog\n";
    // Group 1 is "c" and group 2 is "at", so \2\1 turns "cat" into "atc" and "catalog" into
    // "atcalog". "Cat" is left as it is because the row also asks for case.
    QTest::newRow("all-regex-groups") << "(c)(at)"
                                      << "rc"
                                      << "\\2\\1"
                                      << "a"
                                      << "atc Cat\natcalog atc\n";
    // "$" matches without taking a character: before each of the two breaks and at the very end of
    // the text. That makes three insertions, the last on the empty final line, and the replacing
    // must step past an empty match to finish.
    QTest::newRow("all-line-ends") << "$"
                                   << "r"
                                   << ";"
                                   << "a"
                                   << "cat Cat;\ncatalog cat;\n;";
}

void TestFindBar::replacing()
{
    QFETCH(QString, find);
    QFETCH(QString, flags);
    QFETCH(QString, replacement);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    open("cat Cat\r\ncatalog cat\r\n");
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    setFlags(flags);
    child<QLineEdit>("FindText")->setText(find);
    child<QLineEdit>("ReplaceText")->setText(replacement);
    for (const QChar k : keys)
        child<QPushButton>(k == u'r' ? "Replace" : "ReplaceAll")->click();
    QCOMPARE(m_form->documentText(), text);
}

void TestFindBar::replaceAllIsOneUndoStep()
{
    open("a-b-c-d\r\n");
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("-"));
    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("+"));
    child<QPushButton>("ReplaceAll")->click();
    QCOMPARE(m_form->documentText(), QStringLiteral("a+b+c+d\n"));
    QCOMPARE(message(), QStringLiteral("Заменено: 3"));
    // The bar's own change leaves the focus in the bar.
    QVERIFY(child<QLineEdit>("FindText")->hasFocus());
    // The key is sent straight to the editor, wherever the focus is. One undo has to bring back
    // all three hyphens.
    QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m_form->documentText(), QStringLiteral("a-b-c-d\n"));
}

// A Replace all over many matches works a slice at a time: the bar shows
// how far it has come, and Escape (in the bar or in the editor) or a change
// of the text stops it with the text as it was; left alone it finishes as
// one undo step.
void TestFindBar::longReplaceAllShowsProgressAndCancels_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("expected");
    QTest::newRow("escape-in-bar") << "bar"
                                   << "Замена отменена";
    QTest::newRow("escape-in-editor") << "editor"
                                      << "Замена отменена";
    QTest::newRow("typing") << "typing"
                            << "Замена отменена: текст изменён";
    QTest::newRow("left-alone") << ""
                                << "Заменено: 400000";
}

void TestFindBar::longReplaceAllShowsProgressAndCancels()
{
    QFETCH(QString, stop);
    QFETCH(QString, expected);
    // One long line: 400,000 matches take many slices.
    const QByteArray line = QByteArray("<div>x</div> ").repeated(200000);
    open(line);
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("div"));
    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("span"));
    child<QPushButton>("ReplaceAll")->click();
    QVERIFY2(message().startsWith(QStringLiteral("Заменяется: ")), qPrintable(message()));
    // The click returns while the work is still going on, and by then the document must be
    // untouched: the result is put in as a whole at the end, which is what lets a cancel leave the
    // text as it was.
    QCOMPARE(m_form->documentText(), QString::fromLatin1(line));

    if (stop == u"bar") {
        QTest::keyClick(child<QLineEdit>("ReplaceText"), Qt::Key_Escape);
    } else if (stop == u"editor") {
        editor()->setFocus();
        QTest::keyClick(editor(), Qt::Key_Escape);
    } else if (stop == u"typing") {
        editor()->setFocus();
        // The edit itself goes through: "q" lands at the start, where the caret is after opening,
        // and the replacing gives way to it with a message of its own.
        QTest::keyClick(editor(), Qt::Key_Q);
    } else {
        // Only this row needs the event loop to run the slices to their end, hence the long limit.
        // The undo after it is a single step for all 400,000 changes.
        QTRY_COMPARE_WITH_TIMEOUT(message(), expected, 30000);
        QCOMPARE(m_form->documentText(),
                 QString::fromLatin1(line).replace(QStringLiteral("div"), QStringLiteral("span")));
        QTest::keyClick(editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_form->documentText(), QString::fromLatin1(line));
        return;
    }
    QCOMPARE(message(), expected);
    // Nothing more happens once it is stopped; the bar stays open.
    QTest::qWait(200);
    QCOMPARE(message(), expected);
    // The Escape that stops the replacing is used up by it; the same key closes the bar when no
    // replacing is running.
    QVERIFY(child<QToolBar>("FindToolBar")->isVisible());
    QString text = QString::fromLatin1(line);
    if (stop == u"typing")
        text.prepend(u'q');
    QCOMPARE(m_form->documentText(), text);
}

// Replacing one match after another, with Enter in the replace field or with
// the button, keeps the focus in the bar: the next key is never typed over
// the match shown next.
void TestFindBar::replaceKeepsTheFocusInTheBar_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("enter") << false;
    QTest::newRow("mouse") << true;
}

void TestFindBar::replaceKeepsTheFocusInTheBar()
{
    QFETCH(bool, byMouse);
    open(QStringLiteral("бета Бета БЕТА бета\r\n").toUtf8());
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("бета"));
    auto *replace = child<QLineEdit>("ReplaceText");
    QTest::mouseClick(replace, Qt::LeftButton);
    QTRY_VERIFY(replace->hasFocus());
    QTest::keyClicks(replace, QStringLiteral("X"));
    auto *button = child<QPushButton>("Replace");
    for (int i = 0; i < 3; ++i) {
        // Taken before each press, since for the Enter row the focus must stay on exactly the
        // widget that had it. A mouse press moves it to the button instead.
        QWidget *before = QApplication::focusWidget();
        if (byMouse)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(replace, Qt::Key_Return);
        // Lets focus changes that were put off to the event loop happen now, so the checks below
        // see the final state.
        QCoreApplication::processEvents();
        QVERIFY(child<QToolBar>("FindToolBar")->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(QApplication::focusWidget(), byMouse ? button : before);
    }
    // The first press finds, the next two replace.
    QCOMPARE(m_form->documentText(), QStringLiteral("X X БЕТА бета\n"));
    // The third word is marked at this point. A key that reached the editor would type over it, so
    // the unchanged text proves the key went elsewhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    QCOMPARE(m_form->documentText(), QStringLiteral("X X БЕТА бета\n"));
}

// A status text longer than the bar is cut short with its whole text in the
// tooltip; the window keeps the width the user gave it.
void TestFindBar::longStatusTextsKeepTheWindowsWidth()
{
    open(QByteArray("abc abc\r\n").repeated(2000));
    m_form->resize(600, 400);
    QTRY_COMPARE(m_form->width(), 600);
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    setFlags(QStringLiteral("r"));
    auto *field = child<QLineEdit>("FindText");
    // The group is never closed, which makes the expression invalid; the 80 extra letters make the
    // search text itself long too.
    const QString invalid = QStringLiteral("(abc") + QString(80, QLatin1Char('x'));
    field->setText(invalid);
    QTest::keyClick(field, Qt::Key_Return);
    auto *shown = child<ElidedLabel>("FindMessage");
    QVERIFY(shown->text().startsWith(QStringLiteral("Ошибка в выражении: ")));
    // The layout answers a new label text through posted events; without this the width would be
    // compared before the window had a chance to grow.
    QCoreApplication::processEvents();
    QCOMPARE(m_form->width(), 600);
    // The width alone might not have changed yet, so the smallest size the window asks for is
    // checked as well: a long message must not raise it above 600.
    QVERIFY(m_form->minimumSizeHint().width() <= 600);
    QCOMPARE(shown->toolTip(), shown->text());
    QVERIFY(shown->geometry().right() <= child<QWidget>("FindBar")->width());
}

// A status text in a label as wide as the text asks for shows whole, in
// every font, and one pixel less cuts it with "…" and a tooltip.
void TestFindBar::statusTextsThatFitShowWhole_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    for (const char *family : {"DejaVu Sans", "Noto Sans", "Liberation Sans"}) {
        // Families that are not installed are left out, since Qt would quietly use another font
        // and the row would test that one under the wrong name.
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            continue;
        for (int points : {8, 9, 10, 11, 13})
            QTest::addRow("%s-%d", family, points) << QString::fromLatin1(family) << points;
    }
}

void TestFindBar::statusTextsThatFitShowWhole()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    ElidedLabel label;
    label.setFont(QFont(family, points));
    label.show(); // a hidden widget hears of its new size only when shown
    // From one digit to eight, so that the rounding of text widths is tried at several lengths.
    // The label is reused, so each round also has to drop the tooltip left by the one before.
    for (int n : {1, 660000, 1234567, 99999999}) {
        const QString text = QStringLiteral("Совпадений: %1").arg(n);
        label.setText(text);
        label.resize(label.sizeHint());
        QCOMPARE(label.shownText(), text);
        QVERIFY(label.toolTip().isEmpty());
        // One pixel under the size hint is the tightest case: together with the check above it
        // pins the hint to the exact width at which the text stops fitting.
        label.resize(label.sizeHint().width() - 1, label.height());
        QVERIFY(label.shownText().endsWith(u'…'));
        QCOMPARE(label.toolTip(), text);
    }
}

// The same words are replaced in two encodings. The bytes are compared after saving, because the
// text in the editor looks alike in both; the line ends must come back as two bytes as well.
void TestFindBar::replaceKeepsDocumentEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("cp1251") << QByteArray("\xea\xee\xf2 \xea\xee\xf2\r\n")
                            << QByteArray("\xef\xb8\xf1 \xef\xb8\xf1\r\n");
    QTest::newRow("utf8") << QStringLiteral("кот кот\r\n").toUtf8() << QStringLiteral("пёс пёс\r\n").toUtf8();
}

void TestFindBar::replaceKeepsDocumentEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, saved);
    open(bytes);
    QTest::keyClick(editor(), Qt::Key_H, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("кот"));
    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("пёс"));
    child<QPushButton>("ReplaceAll")->click();
    m_form->N4Click();
    QCOMPARE(m_session->contents(QStringLiteral("NoName.html")), saved);
}

void TestFindBar::countsMatches()
{
    // Matches do not overlap, so 200,000 letters hold 100,000 pairs; counting a match at each
    // position would give 199,999.
    open(QByteArray(200000, 'x') + "\r\n");
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("xx"));
    QTRY_COMPARE(child<ElidedLabel>("FindCount")->text(), QStringLiteral("Совпадений: 100000"));
    // A change of the text counts again.
    document()->setPosition(document()->length());
    m_form->TypeText(QStringLiteral("xx"));
    QTRY_COMPARE(child<ElidedLabel>("FindCount")->text(), QStringLiteral("Совпадений: 100001"));
}

// The text the bar searches is held while the bar is open: closing it lets
// the copy go, so typing afterwards costs what it costs before any search.
void TestFindBar::copyOfTheTextOnlyWhileTheBarIsOpen()
{
    open(QByteArray(5000, 'x') + "ab\r\n");
    auto *find = m_form->findChild<FindController *>();
    QVERIFY(find);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    child<QLineEdit>("FindText")->setText(QStringLiteral("ab"));
    m_form->findNext();
    // The 5,000 letters before it put "ab" at 5000 to 5002, so the copy must reach at least 5,002
    // characters to contain the match.
    QCOMPARE(m_form->editor()->markedRange(), std::make_pair(qint64(5000), qint64(5002)));
    QVERIFY(find->copySize() >= 5002);
    QTest::keyClick(child<QLineEdit>("FindText"), Qt::Key_Escape);
    QVERIFY(!find->isOpen());
    QCOMPARE(find->copySize(), 0);
    // Typing with the bar closed must not build the copy again, which the next line checks.
    m_form->TypeText(QStringLiteral("ab"));
    QCOMPARE(find->copySize(), 0);
    // The next search takes the text as it is then.
    document()->setPosition(0);
    // Searches for the "ab" still in the field after the bar was closed, starting from position 0,
    // and so has to take a new copy of the text.
    m_form->findNext();
    QCOMPARE(m_form->editor()->markedRange(), std::make_pair(qint64(5000), qint64(5002)));
}

// The bar searches the text as it follows each change; after edits of every
// kind it still is the document's text: the count of all characters, of
// line breaks and of "ab" agrees with the text itself.
void TestFindBar::searchFollowsEveryEdit()
{
    open("ab\r\ncd ab\r\n");
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    setFlags(QStringLiteral("r"));
    auto *field = child<QLineEdit>("FindText");
    auto *count = child<ElidedLabel>("FindCount");
    // Compares three counts shown by the bar with counts made directly on the document's text. For
    // the opening text, "ab", break, "cd ab", break, they are 9 characters, 2 breaks and 2 times
    // "ab". A followed text that lost or doubled a piece would disagree in at least the first.
    const auto agree = [&](const char *step) {
        const QString text = m_form->documentText();
        const struct {
            QString pattern;
            qsizetype expected;
        } checks[] = {{QStringLiteral("(?s)."), text.size()},
                      {QStringLiteral("\\n"), text.count(QLatin1Char('\n'))},
                      {QStringLiteral("ab"), text.count(QStringLiteral("ab"))}};
        for (const auto &c : checks) {
            field->setText(c.pattern);
            m_form->findNext(); // searches the followed text first
            QTRY_COMPARE_WITH_TIMEOUT(count->text(), QStringLiteral("Совпадений: %1").arg(c.expected), 3000);
            if (QTest::currentTestFailed())
                qWarning("after %s", step);
        }
    };
    agree("open");
    document()->setPosition(document()->length());
    m_form->TypeText(QStringLiteral("ab\nxy"));
    agree("typing at the end");
    document()->setPosition(0);
    m_form->TypeText(QStringLiteral("ab"));
    agree("typing at the start");
    // The text now begins "abab", break, "cd ab". The range 1 to 7 is "bab", the break and "cd";
    // six characters with one break give way to five with two, so both the length and the number
    // of lines change in the middle.
    document()->setSelection(1, 7);
    document()->insertText(QStringLiteral("Q\nR\nS"));
    agree("replacing across lines");
    m_form->N21Click();
    agree("undo");
    document()->selectAll();
    // Leaves an empty document, for which the bar has to show a count of 0 and not an empty label.
    document()->insertText(QString());
    agree("deleting everything");
    document()->setPlainText(QStringLiteral("ab ab\nab"));
    agree("a new text");
    // The replacement contains the search text, so the three matches of "ab ab", break, "ab"
    // become six; text just inserted must not be searched again by the same run.
    child<QLineEdit>("ReplaceText")->setText(QStringLiteral("abab"));
    field->setText(QStringLiteral("ab"));
    m_form->replaceAll();
    agree("replace all");
}

void TestFindBar::goToLine()
{
    open("one\r\ntwo\r\nthree\r\n");
    // Has to be set up before Ctrl+G: the position is compared right after the key click, so the
    // dialog must be answered while that call is still running.
    Modal::whenShown([](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        QVERIFY(dialog);
        // The break after "three" opens an empty fourth line, and it counts as one the user can go
        // to.
        QCOMPARE(dialog->intMaximum(), 4);
        dialog->setIntValue(3);
        dialog->accept();
    });
    QTest::keyClick(editor(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(document()->lineOf(document()->position()), 2);
    QCOMPARE(document()->position(), document()->lineStart(2));
    QCOMPARE(m_form->focusWidget(), editor());
}

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
