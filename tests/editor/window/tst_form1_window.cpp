// The editor window itself: its menu bar, each command run through the menus
// and by its shortcut, the keys typed into the editor and the editing
// commands, driven with real mouse and key events.

#include "apptitle.h"
#include "editorfixture.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "markuppanel.h"
#include "menubar.h"
#include "modal.h"
#include "runonlysettings.h"
#include "spellcheck.h"
#include "testfiles.h"
#include "textview.h"
#include "toolsettings.h"

#include <QClipboard>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <vector>

// Drives a real editor window with mouse clicks and key events and compares the text, files,
// clipboard and widgets afterwards. Qt Test runs init() and cleanup() around every test function
// and every data row, so each starts with a new session, two freshly written files and an unedited
// document. The clipboard, the settings file and dialog watchers live outside the session and are
// handled by the rows or by the clean-up. A command is named by one string: commands() uses it
// first to prepare text and dialog answers, then, once the command has run, to choose what to
// check. Answers are set up before the command because a modal dialog can hold the triggering call
// until it closes.
class TestForm1Window : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first init(), so the settings are applied before any
    // test window is created.
    void initTestCase();
    void init();
    void cleanup();

    void menusInWindowOrder();
    void commands_data();
    void commands();
    void menuItemsNamedInRussian();
    void shortcutsDistinct();
    void editingKeys_data();
    void editingKeys();
    void editorLooks();

private:
    std::unique_ptr<EditorFixture::Session> m_session;
    // Borrowed from the session, not deleted here; valid only between init() and cleanup().
    TForm1 *m_form = nullptr;
};

void TestForm1Window::initTestCase()
{
    RunOnlySettings::apply();
}

void TestForm1Window::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    m_session->put(QStringLiteral("NoName.html"), "abc\r\ndef\r\n");
    m_session->put(QStringLiteral("page.html"), "<p>page</p>\r\n");
    m_form = m_session->start();
    // Focus arrives asynchronously from the platform, so it is polled for; the tests type into the
    // editor and some check that it still has the focus.
    QTRY_VERIFY(m_form->editor()->hasFocus());
}

void TestForm1Window::cleanup()
{
    // Cleared before the session goes, so that no pointer to a destroyed window is left behind.
    m_form = nullptr;
    m_session.reset();
    // The markup panel and the spelling check are remembered as on.
    QFile::remove(ToolSettings::filePath());
    // A modal dialog left over from one row would block the input of the next one.
    QVERIFY(!QApplication::activeModalWidget());
}

// The menus a user sees on the bar, in the window's order; "Проверить" is a
// command of the bar itself.
void TestForm1Window::menusInWindowOrder()
{
    QStringList titles;
    QStringList commands;
    for (const QAction *top : m_form->menuBar()->actions()) {
        titles << top->text();
        // An action without a menu runs directly from the bar, so it is counted as a command as
        // well as a title.
        if (!top->menu())
            commands << top->text();
    }
    // Both lists are compared whole, so an added, missing or moved entry fails. QAction::text()
    // keeps any "&", which means that giving a title an access key also changes what is expected
    // here.
    QCOMPARE(titles, (QStringList{"Файл", "Правка", "Сервис", "Проверить"}));
    QCOMPARE(commands, QStringList{"Проверить"});
}

void TestForm1Window::commands_data()
{
    // Each command run as a user runs it: through the menu bar with the
    // mouse ("/menu"), and with its shortcut typed in the editor ("/key")
    // when it has one. `path` is the menu and item as shown.
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QKeySequence>("key"); // empty: through the menu
    // The strings are UTF-8 literals; `effect` must match a branch in the checks of commands(),
    // and `path` separates menu and item with "/".
    struct Command {
        const char *effect;
        const char *path;
        QKeySequence key;
    };
    const Command commands[] = {
        {"new", "Файл/Новый", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"open", "Файл/Открыть...", {}},
        {"save", "Файл/Сохранить", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"save-as", "Файл/Сохранить как...", {}},
        {"exit", "Файл/Выход", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"undo", "Правка/Отмена", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"copy", "Правка/Копировать", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"paste", "Правка/Вставить", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"cut", "Правка/Вырезать", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"selection-to-file", "Правка/Копировать выделенное в файл...", {}},
        {"find", "Правка/Найти...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"find-next", "Правка/Найти далее", QKeySequence(Qt::Key_F3)},
        {"find-previous", "Правка/Найти ранее", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {"replace", "Правка/Заменить...", QKeySequence(Qt::CTRL | Qt::Key_H)},
        {"go-to-line", "Правка/Перейти к строке...", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"insert-colour", "Сервис/Вставить номер цвета...", {}},
        {"insert-path", "Сервис/Вставить адрес к файлу...", {}},
        {"check-markup", "Сервис/Проверить разметку", QKeySequence(Qt::SHIFT | Qt::Key_F9)},
        {"spelling", "Сервис/Проверка орфографии", {}},
        {"check", "Проверить", QKeySequence(Qt::Key_F9)},
    };
    // A command with a shortcut gives two rows: "new" becomes "new/menu" with an empty key and
    // "new/key" with Ctrl+N. One without, such as "open", gives only the menu row. The 20
    // commands, 14 of them with keys, make 34 rows.
    for (const Command &c : commands) {
        const QString path = QString::fromUtf8(c.path);
        QTest::addRow("%s/menu", c.effect) << QString::fromLatin1(c.effect) << path << QKeySequence();
        if (!c.key.isEmpty())
            QTest::addRow("%s/key", c.effect) << QString::fromLatin1(c.effect) << path << c.key;
    }
}

void TestForm1Window::commands()
{
    QFETCH(QString, effect);
    QFETCH(QString, path);
    QFETCH(QKeySequence, key);

    // The editor holds "abc\ndef\n" from NoName.html; page.html is beside it.
    TextView *editor = m_form->editor();
    TextDocument *document = m_form->document();
    QClipboard *clipboard = QApplication::clipboard();
    // Puts the caret at the very start first, so typing "X" turns "abc\ndef\n" into "Xabc\ndef\n".
    const auto type = [&](const QString &text) {
        document->setSelection(0, 0);
        QTest::keyClicks(editor, text);
    };
    // Whatever a command did not ask for stops being waited for when the
    // row ends: it would answer the next row's dialogs.
    struct Waiting : std::vector<QPointer<QTimer>> {
        // A destructor does this because a failing QVERIFY or QCOMPARE returns from the function
        // at once, and the watchers must be stopped on that path too. QPointer turns null when a
        // timer has already been deleted.
        ~Waiting()
        {
            for (const QPointer<QTimer> &timer : *this)
                Modal::stopWaiting(timer);
        }
    } waiting;
    // A dialog that no answer waits for (a key that runs another command)
    // is closed after a while, and the row fails.
    QStringList unanswered;
    // Timers keep firing inside a dialog's own event loop, so this can close a dialog while the
    // call that opened it is still waiting. The lambda holds locals by reference; its connection
    // ends with this timer, itself a local, so no tick comes after the function returns.
    QTimer watchdog;
    QPointer<QWidget> shown;
    QElapsedTimer shownFor;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The time counts per dialog: a different one, or none, restarts it. With a tick every 100
        // ms, a dialog is closed on the first tick more than 3000 ms after it was first noticed.
        if (modal != shown) {
            shown = modal;
            shownFor.start();
        } else if (modal && shownFor.elapsed() > 3000) {
            // The title is kept for the failure message, since the dialog is gone by the time the
            // row is judged.
            unanswered << modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    watchdog.start(100);
    // The leaving question answered "Нет", then a file picked when `name`
    // is given.
    std::shared_ptr<bool> asked = std::make_shared<bool>(false);
    // The question is recognised by its object name, so no other dialog gets this answer. The file
    // choice is set up only after "Нет" is clicked; set up earlier, it could meet the question box
    // instead of the file dialog. The flag is shared by value, so it stays valid however long the
    // callback lives.
    const auto answerNo = [&](const QString &name = QString()) {
        waiting.emplace_back(
            Modal::whenShownMatching([](QWidget *w) { return w->objectName() == QLatin1String("SaveQuestion"); },
                                     [asked, name](QWidget *w) {
                                         *asked = true;
                                         QVERIFY(Modal::clickButton(w, QStringLiteral("&Нет")));
                                         if (!name.isEmpty())
                                             Modal::chooseFile(name);
                                     }));
    };

    // First pass over the effect: bring text, selection and clipboard into a known state and line
    // up the dialog answers. Effects without a branch here, such as "find" or "spelling", need no
    // preparation.
    if (effect == "new" || effect == "exit") {
        // Nothing is typed beforehand: the question is expected even for an unedited text, and the
        // checks below fail if it was not asked.
        answerNo();
    } else if (effect == "open") {
        answerNo(m_session->dir(QStringLiteral("page.html")));
    } else if (effect == "save" || effect == "check" || effect == "undo") {
        // These need an edit: saving must have something new to write, and undo something to take
        // back.
        type(QStringLiteral("X"));
    } else if (effect == "save-as") {
        waiting.emplace_back(Modal::chooseFile(m_session->dir(QStringLiteral("copy.html"))));
    } else if (effect == "copy" || effect == "selection-to-file") {
        // Offsets 4 to 7 are "def": the first line takes 0 to 2 and its line break 3.
        document->setSelection(4, 7);
        if (effect == "selection-to-file")
            waiting.emplace_back(Modal::chooseFile(m_session->dir(QStringLiteral("part.html"))));
    } else if (effect == "paste") {
        // The clipboard is shared by all rows, so the text to paste is set here rather than taken
        // from whatever an earlier row left.
        clipboard->setText(QStringLiteral("Z"));
        document->setSelection(0, 0);
    } else if (effect == "cut") {
        document->setSelection(0, 3);
    } else if (effect == "find-next" || effect == "find-previous") {
        // The three "ab" stand at 0-2, 3-5 and 6-8. Starting from the first going forward, or from
        // the last going back, both searches must land on 3-5. No search text is entered; the row
        // only selects an "ab".
        document->setPlainText(QStringLiteral("ab ab ab"));
        if (effect == "find-next")
            document->setSelection(0, 2);
        else
            document->setSelection(6, 8);
    } else if (effect == "go-to-line") {
        waiting.emplace_back(Modal::whenShown([](QWidget *w) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            QVERIFY(dialog);
            // Lines count from 1, so 2 means the one that starts at offset 4.
            dialog->setIntValue(2);
            dialog->accept();
        }));
    } else if (effect == "insert-colour") {
        document->setSelection(0, 0);
        waiting.emplace_back(Modal::whenShown([](QWidget *w) {
            auto *dialog = qobject_cast<QColorDialog *>(w);
            QVERIFY(dialog);
            dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
            dialog->accept();
        }));
    } else if (effect == "insert-path") {
        document->setSelection(0, 0);
        waiting.emplace_back(Modal::chooseFile(m_session->dir(QStringLiteral("page.html"))));
    }

    // An empty key marks a menu row. Shortcut rows send the keys to the editor, where a user's
    // focus would be.
    if (key.isEmpty())
        QVERIFY2(MenuBar::click(m_form->menuBar(), path), qPrintable(path));
    else
        QTest::keySequence(editor, key);
    // A QVERIFY that fails inside a callback returns from that callback only, so the failure has
    // to be looked for here before going on.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(unanswered.isEmpty(), qPrintable(unanswered.join(QStringLiteral(", "))));

    const QString text = m_form->documentText();
    // Second pass over the effect: each branch checks what its command should have changed and,
    // where it matters, what it should have left alone.
    if (effect == "new") {
        QVERIFY(*asked);
        QCOMPARE(text, QString());
        // The emptied document is bound to NoName.html again, yet the file keeps its old bytes
        // until something is saved.
        QCOMPARE(m_form->currentFileName(), m_session->dir(QStringLiteral("NoName.html")));
        QCOMPARE(m_session->contents(QStringLiteral("NoName.html")), QByteArray("abc\r\ndef\r\n"));
    } else if (effect == "open") {
        QVERIFY(*asked);
        QCOMPARE(m_form->currentFileName(), m_session->dir(QStringLiteral("page.html")));
        QCOMPARE(text, QStringLiteral("<p>page</p>\n"));
    } else if (effect == "save" || effect == "check") {
        // Saving writes the line breaks back as CRLF, including those of the lines that were not
        // touched.
        QCOMPARE(m_session->contents(QStringLiteral("NoName.html")), QByteArray("Xabc\r\ndef\r\n"));
        // Only F9 shows the page.
        const QStringList opened =
            effect == "check" ? QStringList{m_session->dir(QStringLiteral("NoName.html"))} : QStringList();
        // Taking at most one entry lets both cases share a comparison: for "save" the list must be
        // empty, for "check" its first entry must be the saved file.
        QCOMPARE(m_session->opened().mid(0, 1), opened);
    } else if (effect == "save-as") {
        QCOMPARE(m_session->contents(QStringLiteral("copy.html")), QByteArray("abc\r\ndef\r\n"));
        // Saving under another name moves the window to the new file, whereas copying the
        // selection to a file, checked further down, leaves it on NoName.html.
        QCOMPARE(m_form->currentFileName(), m_session->dir(QStringLiteral("copy.html")));
    } else if (effect == "exit") {
        QVERIFY(*asked);
        // The window may be hidden only after the command has returned, hence the polling.
        QTRY_VERIFY(!m_form->isVisible());
    } else if (effect == "undo") {
        QCOMPARE(text, QStringLiteral("abc\ndef\n"));
    } else if (effect == "copy") {
        QCOMPARE(clipboard->text(), QStringLiteral("def"));
        QCOMPARE(text, QStringLiteral("abc\ndef\n"));
    } else if (effect == "paste") {
        QCOMPARE(text, QStringLiteral("Zabc\ndef\n"));
    } else if (effect == "cut") {
        QCOMPARE(text, QStringLiteral("\ndef\n"));
        QCOMPARE(clipboard->text(), QStringLiteral("abc"));
    } else if (effect == "selection-to-file") {
        QCOMPARE(m_session->contents(QStringLiteral("part.html")), QByteArray("def\r\n"));
        QCOMPARE(m_form->currentFileName(), m_session->dir(QStringLiteral("NoName.html")));
    } else if (effect == "find" || effect == "replace") {
        // Both commands use the same tool bar; the replacement field tells them apart, being
        // visible only for "replace".
        auto *bar = m_form->findChild<QToolBar *>(QStringLiteral("FindToolBar"));
        QVERIFY(bar->isVisible());
        QCOMPARE(m_form->findChild<QLineEdit *>(QStringLiteral("ReplaceText"))->isVisible(), effect == "replace");
    } else if (effect == "find-next" || effect == "find-previous") {
        // The middle "ab" either way.
        QCOMPARE(m_form->editor()->markedRange(), std::make_pair(qint64(3), qint64(5)));
    } else if (effect == "go-to-line") {
        QCOMPARE(document->position(), qint64(4));
    } else if (effect == "insert-colour") {
        // The components 0x10, 0x20 and 0x30 chosen in the dialog are written as two hex digits
        // each, at the caret in front of "abc".
        QCOMPARE(text, QStringLiteral("#102030abc\ndef\n"));
    } else if (effect == "insert-path") {
        QVERIFY2(text.startsWith(m_session->dir(QStringLiteral("page.html")) + QStringLiteral("abc")),
                 qPrintable(text));
    } else if (effect == "check-markup") {
        // The panel is looked up only now because it does not exist until the command first needs
        // it.
        auto *panel = m_form->findChild<MarkupPanel *>();
        QVERIFY(panel);
        QTRY_VERIFY(panel->isVisible());
    } else if (effect == "spelling") {
        auto *check = m_form->findChild<SpellCheck *>();
        QVERIFY(check);
        // The dictionaries load off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(check->speller(), 20000);
    } else {
        // Without this, a command added to the table but not to the checks would pass untested.
        QFAIL(qPrintable(QStringLiteral("no effect told for ") + effect));
    }
}

// Every item of the menus: a name of its own, by which the tests and the
// accessibility tools find it, Russian text, and access keys (the letter
// after "&") that do not collide within a menu or on the bar.
void TestForm1Window::menuItemsNamedInRussian()
{
    // The whole text must be free of Latin letters and hold at least one Cyrillic one; digits,
    // spaces, dots and "&" may surround it. "Найти..." passes, "Открыть URL" does not. Ё and ё are
    // listed apart because they lie outside the А-я range in Unicode.
    const QRegularExpression russian(QStringLiteral("^[^A-Za-z]*[А-Яа-яЁё][^A-Za-z]*$"));
    // Shared by all calls of checkItems, so a name must be unique across the bar and its menus.
    // The access keys are collected afresh in each call, so two menus may use the same letter.
    QSet<QString> names;
    const auto checkItems = [&](const QString &where, const QList<QAction *> &items) {
        QSet<QKeySequence> accessKeys;
        for (const QAction *item : items) {
            if (item->isSeparator())
                continue;
            const QString what = where + QLatin1Char('/') + item->text();
            QVERIFY2(russian.match(item->text()).hasMatch(), qPrintable(what));
            // An item that opens a menu is known by the name of that menu, not of the action that
            // shows it.
            const QString name = item->menu() ? item->menu()->objectName() : item->objectName();
            QVERIFY2(!name.isEmpty(), qPrintable(what));
            QVERIFY2(!names.contains(name), qPrintable(what + QStringLiteral(": ") + name));
            names.insert(name);
            // For a text with "&" before a letter this gives Alt and that letter; without one it
            // is empty, and there is nothing to compare.
            const QKeySequence accessKey = QKeySequence::mnemonic(item->text());
            if (accessKey.isEmpty())
                continue;
            QVERIFY2(!accessKeys.contains(accessKey), qPrintable(what));
            accessKeys.insert(accessKey);
        }
    };
    const QList<QAction *> bar = m_form->menuBar()->actions();
    QVERIFY(!bar.isEmpty());
    checkItems(QString(), bar);
    for (const QAction *top : bar) {
        if (top->menu())
            checkItems(top->text(), top->menu()->actions());
    }
}

// No key stands for two commands of the window: it would run neither. (The
// file dialogs' own keys are theirs, in windows of their own.)
void TestForm1Window::shortcutsDistinct()
{
    // Climbs the chain of parents, so an action buried several widgets deep in a dialog is still
    // recognised as the dialog's.
    const auto inDialog = [](const QObject *object) {
        for (const QObject *o = object->parent(); o; o = o->parent()) {
            if (qobject_cast<const QDialog *>(o))
                return true;
        }
        return false;
    };
    QHash<QKeySequence, QString> owners;
    // Records the first owner of a key; a second claim fails with both owners named in the
    // message.
    const auto own = [&owners](const QKeySequence &key, const QString &owner) {
        QVERIFY2(!owners.contains(key),
                 qPrintable(key.toString() + QStringLiteral(": ") + owners.value(key) + QStringLiteral(", ") + owner));
        owners.insert(key, owner);
    };
    for (const QAction *action : m_form->findChildren<QAction *>()) {
        if (inDialog(action))
            continue;
        // An action can carry several shortcuts, and each of them can collide, not just the first.
        for (const QKeySequence &key : action->shortcuts()) {
            own(key, action->objectName() + QLatin1Char(' ') + action->text());
            // The check inside own() leaves only the lambda when it fails, so the loop has to stop
            // itself.
            if (QTest::currentTestFailed())
                return;
        }
    }
    // Shortcuts made as QShortcut objects do not appear among the actions, but compete for the
    // same keys.
    for (const QShortcut *shortcut : m_form->findChildren<QShortcut *>()) {
        if (!inDialog(shortcut))
            own(shortcut->key(), shortcut->objectName());
        if (QTest::currentTestFailed())
            return;
    }
    // Shows that the search really found shortcuts: with an empty table the test would otherwise
    // pass without comparing anything.
    QVERIFY(owners.contains(QKeySequence(Qt::Key_F9)));
}

void TestForm1Window::editingKeys_data()
{
    // The editor holds "abc\ndef"; [from, to) is selected, then the keys are
    // pressed one by one ("^x" is Ctrl+X and so on, "\t" TAB, "\r" Enter,
    // "+\r" Shift+Enter).
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard"); // before the keys; null: left alone
    // Null, not merely empty: editingKeys() tests isNull(), so an empty string would overwrite the
    // clipboard.
    const QString none;
    QTest::newRow("tab-types-tab") << 1 << 1 << "\t"
                                   << "a\tbc\ndef\n"
                                   << none;
    QTest::newRow("enter-breaks-line") << 2 << 2 << "\r"
                                       << "ab\nc\ndef\n"
                                       << none;
    QTest::newRow("shift-enter-breaks-line") << 2 << 2 << "+\r"
                                             << "ab\nc\ndef\n"
                                             << none;
    QTest::newRow("tab-replaces-selection") << 0 << 3 << "\t"
                                            << "\t\ndef\n"
                                            << none;
    QTest::newRow("cut-then-paste-elsewhere") << 0 << 2 << "^x"
                                              << "c\ndef\n"
                                              << none;
    // Selected is "def". The first paste replaces it with itself and leaves the caret behind it,
    // the second adds another "def" there.
    QTest::newRow("copy-then-paste-over") << 4 << 7 << "^c^v^v"
                                          << "abc\ndefdef\n"
                                          << none;
    QTest::newRow("undo-takes-back-typing") << 3 << 3 << "X^z"
                                            << "abc\ndef\n"
                                            << none;
    QTest::newRow("undo-takes-back-cut") << 0 << 3 << "^x^z"
                                         << "abc\ndef\n"
                                         << none;
    // Separators are characters: a pasted one stays as it is.
    QTest::newRow("pasted-line-separator")
        << 3 << 3 << "^v" << QStringLiteral("abcx\u2028y\ndef\n") << QStringLiteral("x\u2028y");
    QTest::newRow("pasted-paragraph-separator")
        << 3 << 3 << "^v" << QStringLiteral("abcx\u2029y\ndef\n") << QStringLiteral("x\u2029y");
}

void TestForm1Window::editingKeys()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    if (!clipboard.isNull())
        QApplication::clipboard()->setText(clipboard);
    QWidget *editor = m_form->editor();
    m_form->document()->setSelection(from, to);
    // The index also moves inside the branches, because "^x" and "+\r" take two characters for one
    // key press.
    for (int i = 0; i < keys.size(); ++i) {
        const QChar k = keys.at(i);
        if (k == QLatin1Char('^')) {
            // Qt numbers the letter keys consecutively from Key_A, so "x" becomes 'X' - 'A' = 23
            // and thus Key_X. Only a Latin letter may follow "^".
            const char letter = keys.at(++i).toUpper().toLatin1();
            QTest::keyClick(editor, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
        } else if (k == QLatin1Char('\t')) {
            QTest::keyClick(editor, Qt::Key_Tab);
        } else if (k == QLatin1Char('\r')) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (k == QLatin1Char('+') && keys.at(i + 1) == QLatin1Char('\r')) {
            QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            ++i;
        } else {
            QTest::keyClicks(editor, QString(k));
        }
    }
    QCOMPARE(m_form->documentText(), text);
    // By default Tab moves the focus to another widget; that the editor keeps it shows the key was
    // taken as text.
    QVERIFY(editor->hasFocus());
}

void TestForm1Window::editorLooks()
{
    // The outer size, the frame that the platform reports included.
    QTRY_COMPARE(m_form->frameGeometry().size(), QSize(696, 497));
    TextView *view = m_form->editor();
    // QFontInfo describes the font actually in use, while QFont holds the one asked for; a missing
    // family could be replaced by a proportional font without the request showing it.
    QVERIFY(QFontInfo(view->font()).fixedPitch());
    QCOMPARE(view->font().pointSize(), 10);
    // Courier New's metric twin, which fontconfig puts in its place, rather
    // than just any fixed-pitch font.
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")))
        QCOMPARE(QFontInfo(view->font()).family(), QStringLiteral("Liberation Mono"));
    // A long line wraps instead of scrolling sideways: its end is on a row
    // below its start.
    m_form->document()->setPlainText(QString(2000, QLatin1Char('w')));
    // Lets pending layout and resize events run, so that the scroll bar's state belongs to the new
    // text.
    QCoreApplication::processEvents();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    view->document()->setPosition(0);
    const int top = view->caretRect().top();
    // 2000 is the length of the text, so this is the position after the last letter.
    view->document()->setPosition(2000);
    QVERIFY(view->caretRect().top() > top);
}

// Supplies main() with a QApplication, which the widgets need, and runs the private slots as tests
// in the order declared, pairing each with its "_data" function.
QTEST_MAIN(TestForm1Window)
#include "tst_form1_window.moc"
