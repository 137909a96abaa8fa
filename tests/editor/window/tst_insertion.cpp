// Colour and path insertion through the real dialogs, answered from a timer.

#include "modal.h"
#include "runonlysettings.h"
#include "editorfixture.h"
#include "mainwindow.h"
#include "textview.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QAbstractItemView>
#include <QCompleter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Runs the two insertion commands, N28Click for a colour and N29Click for a path, with their
// dialogs open. A click returns only after its dialog has closed, so the answer is handed to
// Modal::whenShown() beforehand. One session serves the whole class, but init() starts it anew for
// each test and row, and the tests rely on dialogs that then remember no earlier pick.
class TestInsertion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void colourReplacesSelection();
    void colourDialogRemembersThePickNotTheCancel();
    void customColoursKeptOnConfirmDroppedOnCancel();
    void colourCancelChangesNothing();

    void pathDialogSettings();
    void pathTypedExactly_data();
    void pathTypedExactly();
    void pathDialogOpensOnLastFile();
    void pathDialogStartsInTheDocumentsFolder();
    void pathCancelChangesNothing();
    void completionListGoesWithTheDialog();

private:
    void setText(const QString &text, int anchor, int position);
    void pickColour(const QColor &colour, bool accept, QColor *shownOn = nullptr);
    void pickPath(const QString &path, bool accept, QStringList *shownOn = nullptr);

    // Declared before m_session and therefore destroyed after it, so the folder is still there
    // while the session ends.
    QTemporaryDir m_home;
    EditorFixture::Session m_session;
    TForm1 *m_form = nullptr;
    TextDocument *m_document = nullptr;
};

void TestInsertion::initTestCase()
{
    // Where Qt would store its dialogs' state for this user.
    QVERIFY(m_home.isValid());
    // Has to happen before the first dialog opens, so that anything Qt stores lands in the
    // temporary folder, where cleanupTestCase() looks for it.
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/.config")).toUtf8());
    RunOnlySettings::apply();

    QVERIFY(m_session.isValid());
    // Put in place once, before the first start(); the session and its folder stay the same for
    // all tests.
    m_session.put(QStringLiteral("NoName.html"), "<html></html>");
}

void TestInsertion::init()
{
    m_form = m_session.start();
    // Fetched again with each start, since it belongs to the form just created.
    m_document = m_form->document();
}

void TestInsertion::cleanup()
{
    m_session.close();
    m_form = nullptr;
    // A dialog still open here would take the input meant for the next test, so it is reported
    // with the test that left it.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestInsertion::cleanupTestCase()
{
    // Custom colours were set and the dialogs are gone: nothing of them may
    // have reached the user's settings.
    QVERIFY(!QFile::exists(m_home.filePath(QStringLiteral(".config/QtProject.conf"))));
    // Hidden entries have to be included, because the .config folder starts with a dot and would
    // be passed over. The whole path is searched, so a folder of that name counts as well as a
    // file.
    QDirIterator it(m_home.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        QVERIFY2(!name.contains(QStringLiteral("QtProject")), qPrintable(name));
    }
}

void TestInsertion::setText(const QString &text, int anchor, int position)
{
    // The text comes first because both positions refer to it. Tests call this before they create
    // a ChangeCount, which keeps the preparation out of the count.
    m_document->setPlainText(text);
    m_document->setSelection(anchor, position);
}

// Runs N28Click; the dialog, once shown, reports the colour it opened on,
// gets `colour` and is confirmed or cancelled.
void TestInsertion::pickColour(const QColor &colour, bool accept, QColor *shownOn)
{
    // The handler runs while the click below is still waiting, so it can write to these locals by
    // reference. If another window shows up, it is closed to let the click return, and the flag
    // stays false and fails the check.
    bool answered = false;
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QColorDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        answered = true;
        // Read before the new colour is set, otherwise it would report the colour passed in and
        // not the one the dialog opened on.
        if (shownOn)
            *shownOn = dialog->currentColor();
        dialog->setCurrentColor(colour);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    m_form->N28Click();
    QVERIFY(answered);
}

void TestInsertion::pickPath(const QString &path, bool accept, QStringList *shownOn)
{
    bool answered = false;
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        answered = true;
        // Taken before the name field is changed, so it holds what the dialog offered by itself.
        if (shownOn)
            *shownOn = dialog->selectedFiles();
        // Typed into the name field and confirmed with Enter, as a user does.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // The text is entered even when the dialog is to be cancelled, so that a later call can
        // tell whether a cancelled name was remembered.
        name->setText(path);
        if (!accept) {
            dialog->reject();
            return;
        }
        QTest::keyClick(name, Qt::Key_Return);
    });
    m_form->N29Click();
    QVERIFY(answered);
}

void TestInsertion::colourReplacesSelection()
{
    // Selects "red". Its 3 characters give way to the 7 of "#ABCDEF" (171, 205 and 239 are AB, CD
    // and EF), which puts the caret at 7 + 7 = 14.
    setText(QStringLiteral("color: red;"), 7, 10);
    EditorFixture::ChangeCount changes(m_form);
    pickColour(QColor(171, 205, 239), true);
    QCOMPARE(m_form->documentText(), QStringLiteral("color: #ABCDEF;"));
    QCOMPARE(int(m_document->position()), 14);
    QVERIFY(!m_document->hasSelection());
    // The count equals the number of characters inserted; the removal of "red" adds nothing to it.
    QCOMPARE(changes.count(), 7);
}

void TestInsertion::colourDialogRemembersThePickNotTheCancel()
{
    setText(QString(), 0, 0);
    QColor shown;
    pickColour(QColor(1, 2, 3), true, &shown);
    // The test before this one picked another colour, yet black is expected: the new start has
    // forgotten it.
    QCOMPARE(shown, QColor(Qt::black));
    pickColour(QColor(9, 9, 9), false, &shown);
    QCOMPARE(shown, QColor(1, 2, 3));
    pickColour(QColor(255, 0, 0), true, &shown);
    // Still the first pick, as the cancelled (9, 9, 9) came in between.
    QCOMPARE(shown, QColor(1, 2, 3));
    // Each confirmed colour goes in at the caret, behind the one before it, with two digits per
    // channel even for small values such as 1.
    QCOMPARE(m_form->documentText(), QStringLiteral("#010203#FF0000"));
}

void TestInsertion::customColoursKeptOnConfirmDroppedOnCancel()
{
    // Notes the custom colours as the dialog shows them, adds the dialog's
    // colour to them with the dialog's own button, and closes.
    const auto addCustom = [this](const QColor &colour, bool accept) {
        // Filled before the call adds its own colour, so each call shows what the previous one
        // left behind. If no colour dialog appears it stays empty and the comparisons below fail.
        QList<QColor> shown;
        Modal::whenShown([&](QWidget *w) {
            auto *dialog = qobject_cast<QColorDialog *>(w);
            if (!dialog) {
                w->close();
                return;
            }
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                shown << QColorDialog::customColor(i);
            dialog->setCurrentColor(colour);
            // The button is found by a word in its English label, so this depends on Qt's own
            // dialog with untranslated texts.
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text().contains(QStringLiteral("Custom")))
                    button->click();
            }
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        m_form->N28Click();
        return shown;
    };
    // A slot nobody has set is white, so this is the list as it looks before any addition.
    const QList<QColor> none(QColorDialog::customCount(), QColor(Qt::white));
    const auto count = [](const QList<QColor> &colours, const QColor &colour) { return colours.count(colour); };

    QCOMPARE(addCustom(QColor(10, 20, 30), false), none);
    // The cancelled addition is gone; this one is confirmed and stays.
    QCOMPARE(addCustom(QColor(40, 50, 60), true), none);
    // Shows the confirmed colour in one slot and white in the others. The call itself is
    // cancelled, so the next one must see the very same list.
    const QList<QColor> kept = addCustom(QColor(70, 80, 90), false);
    QCOMPARE(count(kept, QColor(40, 50, 60)), 1);
    QCOMPARE(count(kept, QColor(Qt::white)), QColorDialog::customCount() - 1);
    QCOMPARE(addCustom(QColor(0, 0, 0), false), kept);
}

void TestInsertion::colourCancelChangesNothing()
{
    // The anchor lies behind the position, so the checks below also notice a cancel that turns the
    // selection round or collapses it.
    setText(QStringLiteral("abcdef"), 4, 1);
    EditorFixture::ChangeCount changes(m_form);
    pickColour(QColor(1, 2, 3), false);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(int(m_document->anchor()), 4);
    QCOMPARE(int(m_document->position()), 1);
}

void TestInsertion::pathDialogSettings()
{
    // Found by its object name without a click, so the dialog has to exist as soon as the form has
    // started.
    auto *dialog = m_form->findChild<QFileDialog *>(QStringLiteral("ODInsAddrFile"));
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Выберите имя файла для вставки"));
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    // This mode lets the user confirm a name that doesn't exist, which the missing-file and
    // missing-directory rows below need.
    QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
    QCOMPARE(dialog->nameFilters().size(), 1);
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemText(0), QStringLiteral("Все файлы (*.*)"));
}

void TestInsertion::pathTypedExactly_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("plain") << "pages"
                           << "index.html" << true;
    // No extension may be added to a name without a dot.
    QTest::newRow("no-dot") << "pages"
                            << "Makefile" << true;
    // The characters #, | and the angle brackets must reach the document unchanged, in the
    // folder's name as well as in the file's.
    QTest::newRow("notation-characters") << "a#13|b"
                                         << "x><y|#13<z>.html" << true;
    QTest::newRow("cyrillic") << "Страницы"
                              << "Главная страница.htm" << true;
    QTest::newRow("missing-file") << "pages"
                                  << "нет такого.html" << false;
    // Here not even the folder is created, so the dialog has to accept a path of which no part
    // below the session's folder exists.
    QTest::newRow("missing-directory") << "нет#13каталога"
                                       << "a|b.html" << false;
}

void TestInsertion::pathTypedExactly()
{
    QFETCH(QString, directory);
    QFETCH(QString, name);
    QFETCH(bool, exists);

    const QString dir = m_session.dir(directory);
    const QString path = dir + QLatin1Char('/') + name;
    // The empty file is closed at the end of this block, before the dialog looks at the folder.
    if (exists) {
        QVERIFY(QDir().mkpath(dir));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // The opening part up to the quote is 9 characters long, so 9 to 12 selects "old" and the
    // caret must end at 9 plus the length of the path.
    setText(QStringLiteral("<a href=\"old\">"), 9, 12);
    EditorFixture::ChangeCount changes(m_form);
    pickPath(path, true);
    const QString expected = QStringLiteral("<a href=\"") + path + QStringLiteral("\">");
    QCOMPARE(m_form->documentText(), expected);
    QCOMPARE(int(m_document->position()), int(9 + path.size()));
    QVERIFY(!m_document->hasSelection());
    QCOMPARE(changes.count(), int(path.size()));
}

void TestInsertion::pathDialogOpensOnLastFile()
{
    const QString path = m_session.dir(QStringLiteral("last#1.html"));
    // Opening for writing creates the file, so the dialog has a real one to select when it opens
    // again.
    QFile(path).open(QIODevice::WriteOnly);
    setText(QString(), 0, 0);
    pickPath(path, true);
    QStringList shown;
    pickPath(m_session.dir(QStringLiteral("typed.html")), false, &shown);
    QCOMPARE(shown, QStringList{path});
    // What was typed into the cancelled dialog is gone.
    pickPath(QString(), false, &shown);
    QCOMPARE(shown, QStringList{path});
}

// Before its first choice the dialog shows the document's folder, where
// the paths of a page usually lead.
void TestInsertion::pathDialogStartsInTheDocumentsFolder()
{
    QVERIFY(QDir(m_session.dir()).mkpath(QStringLiteral("site")));
    const QString page = m_session.dir(QStringLiteral("site/page.html"));
    m_session.put(QStringLiteral("site/page.html"), "<p>");
    // A second start within this test, now with a page in a subfolder. Only m_form is renewed, so
    // the rest of the test goes through it and not through m_document.
    m_form = m_session.start(page);
    QCOMPARE(m_form->currentFileName(), page);
    QString shown;
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        // Read while the dialog is open and before anything is typed, so it is the folder the
        // dialog chose by itself.
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    m_form->N29Click();
    QCOMPARE(shown, QFileInfo(page).absolutePath());
}

void TestInsertion::pathCancelChangesNothing()
{
    setText(QStringLiteral("abcdef"), 2, 5);
    EditorFixture::ChangeCount changes(m_form);
    pickPath(QString(), false);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(m_form->documentText(), QStringLiteral("abcdef"));
    QCOMPARE(int(m_document->anchor()), 2);
    QCOMPARE(int(m_document->position()), 5);
}

// The name field's completion list drops down while a name is typed; Enter
// takes the name, and once the dialog has closed the next key goes into the
// editor, not into a list left on the screen.
void TestInsertion::completionListGoesWithTheDialog()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Two names begin with "alp", so the list has something to offer while the third name doesn't
    // match.
    for (const char *name : {"alpha1.html", "alpha2.html", "beta.html"})
        QVERIFY(QFile(folder.filePath(QLatin1String(name))).open(QIODevice::WriteOnly));
    setText(QString(), 0, 0);
    // A guarded pointer turns null if the list is deleted, so the check after the click can tell a
    // hidden list from a destroyed one.
    QPointer<QWidget> list;
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        dialog->setDirectory(folder.path());
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field && field->completer());
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // The folder's names are listed a moment after the dialog opens.
        QTRY_VERIFY(dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"))
                        ->model()
                        ->rowCount(dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"))->rootIndex())
                    == 3);
        // Keys as the window system delivers them: to an open list first.
        const auto typeKeys = [dialog](const char *keys) {
            for (const char *k = keys; *k; ++k)
                QTest::keyClick(dialog->windowHandle(), *k);
        };
        // Three letters open the list, and the rest is typed while it is showing, so those keys
        // have to pass through the list to the field.
        typeKeys("alp");
        list = field->completer()->popup();
        QTRY_VERIFY(list->isVisible());
        typeKeys("ha1");
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    });
    m_form->N29Click();
    // The name is taken as typed, "alpha1", and not completed to "alpha1.html".
    QCOMPARE(m_form->documentText(), folder.filePath(QStringLiteral("alpha1")));
    QVERIFY(list);
    QTRY_VERIFY(!list->isVisible());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    // The key below goes to the window and not to the editor widget, so it reaches the text only
    // if the focus is back there. Sending it earlier could lose it.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->editor());
    QTest::keyClick(m_form->windowHandle(), Qt::Key_X);
    QCOMPARE(m_form->documentText(), folder.filePath(QStringLiteral("alpha1")) + QLatin1Char('x'));
}

// The class is declared in this source file and not in a header, so the generated moc code has to
// be included here, after the declaration.
QTEST_MAIN(TestInsertion)
#include "tst_insertion.moc"
