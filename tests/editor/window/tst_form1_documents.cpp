// The editor window's documents: start-up, the save question, New, Open,
// Save, Save as, Copy selection to file, F9 and their failures, all driven
// through the real window with real files in a temporary program directory.

#include "apptitle.h"
#include "editorfixture.h"
#include "faultywrite.h"
#include "modal.h"
#include "testfiles.h"
#include "mainwindow.h"
#include "textview.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::put;

// Arms a handler for the next window shown and returns at once, so it has to run before the dialog
// opens. The two pointers are captured by value and written to when the dialog appears, so the
// strings they point to must still exist then. A null pointer skips that output.
void cancelFileDialog(QString *shownName = nullptr, QString *shownFilter = nullptr)
{
    Modal::whenShown([shownName, shownFilter](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        // Taking the first element of an empty list is not allowed, so with nothing selected the
        // caller's string keeps its old value. What is stored is a full path, not the bare name
        // that the dialog's field shows.
        if (shownName && !dialog->selectedFiles().isEmpty())
            *shownName = dialog->selectedFiles().constFirst();
        if (shownFilter)
            *shownFilter = dialog->selectedNameFilter();
        dialog->reject();
    });
}

// What a file dialog showed when it opened: the text of its name field, the
// filter item and the directory.
struct ShownDialog {
    // The raw text of the field, so after an accepted choice this is a bare name such as "b.php",
    // without its folder.
    QString name;
    QString filter;
    // An absolute path, taken before the test moves the dialog elsewhere.
    QString directory;
};

// Notes what the next file dialog shows, then does as a user who types
// `typed` into its name field, picks the last filter item, goes into
// `directory` and cancels.
void typeThenCancel(ShownDialog *shown, const QString &typed, const QString &directory)
{
    // The first function picks out a file dialog, so a message box shown earlier is passed over
    // and the static_cast below holds. The second copies `typed` and `directory`, because the
    // caller's temporaries are gone by the time the dialog appears; `shown` is still the caller's
    // object and must outlive the dialog.
    Modal::whenShownMatching(
        [](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
        [=](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            // These are the object names of the child widgets in Qt's own widget dialog. The check
            // below fails if the dialog on screen has no such children.
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(field && types);
            *shown = {field->text(), dialog->selectedNameFilter(), dialog->directory().absolutePath()};
            // From here on the dialog is changed, so the snapshot above has to come first;
            // otherwise it would record this function's own edits and not what the program put
            // there.
            dialog->setDirectory(directory);
            types->setCurrentIndex(types->count() - 1);
            // Setting the index from code does not emit activated(), and the dialog applies a
            // filter on that signal, so it is emitted by hand as if the user had picked the item.
            emit types->activated(types->count() - 1);
            // The field may already hold a remembered name such as "b.php"; without clearing it
            // the key clicks would be mixed into that text.
            field->clear();
            QTest::keyClicks(field, typed);
            dialog->reject();
        });
}

// The final CR LF matters: Save ends the last line with CR LF, so a document loaded from these
// bytes and saved unedited gives exactly the same bytes back. Several tests compare against that.
const QByteArray kStartBytes = "<html>\r\n\xcf\xf0\xe8\xe2\xe5\xf2\r\n</html>\r\n"; // "Привет" in cp1251

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each row of its
// _data function, so rows share no files and no window. init() stops short of opening the window
// because many tests first put files in place or pass an argument; those call start() themselves,
// and m_form is null until they do.
class TestForm1Documents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void createdWithSkeleton();
    void startWithoutArgumentOpensNoName();
    void startWithFirstArgumentOnly();
    void startWithMissingFile();
    void laterActivationsDoNotReload();
    void saveQuestionBox();
    void saveQuestionCentredWhateverItsSize_data();
    void saveQuestionCentredWhateverItsSize();
    void leavingTheDocument_data();
    void leavingTheDocument();
    void cancelKeepsProgramRunning();
    void failedYesKeepsWindowOpen();
    void newBindsNoName();
    void openThroughDialog();
    void failedOpenKeepsCaption();
    void openDialogFileTypes();
    void cancelledDialogChangesNothing_data();
    void cancelledDialogChangesNothing();
    void saveFormat_data();
    void saveFormat();
    void unencodableCharacterIsNeverWritten_data();
    void unencodableCharacterIsNeverWritten();
    void saveAsCompletesExtensionAndRemembers();
    void saveAsOntoOwnName();
    void copySelectionToFile_data();
    void copySelectionToFile();
    void checkCommandSavesThenOpens();
    void checkCommandOnUnwritableFile();
    void checkCommandSaysWhyNothingOpened();
    void xdgOpenerReportsAFolderItCannotEnter();
    void unreadDocumentIsNeverWritten_data();
    void unreadDocumentIsNeverWritten();
    void everyCodePageByteSurvivesOpenAndSave();
    void rtfDocumentShownAsText();
    void encodingKeptThroughEveryWrite_data();
    void encodingKeptThroughEveryWrite();
    void newDocumentDeclaringUtf8_data();
    void newDocumentDeclaringUtf8();
    void saveFailures_data();
    void saveFailures();

private:
    // Gives a path inside the session's temporary directory, or the directory itself for an empty
    // name. It goes through m_session, so it can be used only between init() and the reset in
    // cleanup().
    QString dir(const QString &name = QString()) const { return m_session->dir(name); }
    TForm1 *start(const QString &argument = QString());
    void type(const QString &text);

    std::unique_ptr<EditorFixture::Session> m_session;
    // Points at the window handed out by the session and is not deleted here. cleanup() sets it to
    // null before the session goes, so that no stale pointer is carried into the next test.
    TForm1 *m_form = nullptr;
};

// NoName.html is what the program opens when started without an argument, so it has to be on disk
// before start() is called.
void TestForm1Documents::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    put(dir("NoName.html"), kStartBytes);
}

void TestForm1Documents::cleanup()
{
    // Leave without touching the files any further.
    m_session->close();
    m_form = nullptr;
    // One test leaves ro.html read-only, so write access is given back before the session goes. It
    // must precede the reset because dir() needs the session. In tests without that file the call
    // merely returns false.
    QFile::setPermissions(dir("ro.html"), QFile::ReadOwner | QFile::WriteOwner);
    m_session.reset();
    // Fails when more than one top-level widget is left and one of them is still modal, which
    // means a box was left unanswered and would block the next test.
    QVERIFY(QApplication::topLevelWidgets().size() <= 1 || !QApplication::activeModalWidget());
}

// Keeps the window in m_form for the helpers as well as returning it. With an empty argument the
// program opens NoName.html from its own directory.
TForm1 *TestForm1Documents::start(const QString &argument)
{
    m_form = m_session->start(argument);
    return m_form;
}

// Sends real key events to the editor at its current cursor position. Right after a file is opened
// that is the start of the text, so "q" typed into "p" gives "qp". QTest turns the characters into
// Latin-1, so Cyrillic text has to go through TypeText() instead.
void TestForm1Documents::type(const QString &text)
{
    QTest::keyClicks(m_form->editor(), text);
}

// create() without showing or activating the window leaves it before its first activation, which
// is when a document is opened. The skeleton text and the bare caption can therefore be seen
// although NoName.html exists.
void TestForm1Documents::createdWithSkeleton()
{
    TForm1 &form = *m_session->create();
    QCOMPARE(form.documentText(),
             QStringLiteral("<html>\n<head>\n<title>\nName page\n</title>\n</head>\n\n<body>\n\n</body>\n</html>"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tagwright"));
    QCOMPARE(form.programDir(), dir());
}

// Opening decodes the Windows-1251 bytes and turns CR LF into a single line feed, while the backup
// copy keeps the original bytes. Loading must not count as an edit, or Undo would empty a freshly
// opened document.
void TestForm1Documents::startWithoutArgumentOpensNoName()
{
    start();
    QCOMPARE(m_form->documentText(), QStringLiteral("<html>\nПривет\n</html>\n"));
    QCOMPARE(m_form->currentFileName(), dir("NoName.html"));
    QCOMPARE(contents(dir("~NoName.html")), kStartBytes);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("NoName.html - Tagwright"));
    QCOMPARE(AppTitle::get(), QStringLiteral("NoName.html - Tagwright"));
    QVERIFY(m_form->editor()->hasFocus());
    QVERIFY(m_form->document()->isUndoAvailable() == false);
}

void TestForm1Documents::startWithFirstArgumentOnly()
{
    put(dir("first.php"), "<?php ?>");
    start(dir("first.php"));
    QCOMPARE(m_form->currentFileName(), dir("first.php"));
    QCOMPARE(m_form->documentText(), QStringLiteral("<?php ?>"));
    QVERIFY(QFile::exists(dir("~first.php")));
    // A backup copy is made on opening, so its absence shows that NoName.html was not opened on
    // the way to the named file.
    QVERIFY(!QFile::exists(dir("~NoName.html")));
}

// A failed open leaves an empty editor and the bare caption but keeps the requested name. The
// second half relies on this: typing "abc" and saving creates missing.html and its backup copy,
// both with "abc" and CR LF, and only then does the caption carry the name.
void TestForm1Documents::startWithMissingFile()
{
    // Armed before start(), because the box may open while start() is still running and nothing
    // else would close it.
    const auto seen = Modal::acceptMessageBox();
    start(dir("missing.html"));
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("Tagwright"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->text,
             QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(dir("missing.html")));
    QCOMPARE(m_form->documentText(), QString());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tagwright"));
    QVERIFY(!QFile::exists(dir("~missing.html")));

    type("abc");
    m_form->N4Click();
    QCOMPARE(contents(dir("missing.html")), QByteArray("abc\r\n"));
    QCOMPARE(contents(dir("~missing.html")), QByteArray("abc\r\n"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("missing.html - Tagwright"));
}

// Checks a direct second call of FormActivate() and then a real round trip through another window.
// The typed "X" is not saved, so a reload by either route would lose it and the texts would
// differ.
void TestForm1Documents::laterActivationsDoNotReload()
{
    start();
    type("X");
    const QString text = m_form->documentText();
    m_form->FormActivate();
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(m_form->documentText(), text);
}

void TestForm1Documents::saveQuestionBox()
{
    start();
    QStringList order;
    bool yesIsDefault = false;
    // Capturing locals by reference works here because AskSaveCurrent() does not return until the
    // box has been closed, so they are alive for as long as the handler runs.
    Modal::whenShown([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Подтверждение"));
        QCOMPARE(box->text(), QStringLiteral("Сохранить текущий файл \"%1\"?").arg(dir("NoName.html")));
        QCOMPARE(box->icon(), QMessageBox::Question);
        QCOMPARE(box->textFormat(), Qt::PlainText); // a name like "<h1>x.html" is shown as it is
        // findChildren() returns the buttons in object order, which need not be the order on
        // screen. Sorting by global x position gives the order in which a user reads them.
        auto buttons = box->findChildren<QPushButton *>();
        std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        for (QPushButton *b : buttons)
            order << b->text();
        yesIsDefault = box->defaultButton() && box->defaultButton()->text() == QStringLiteral("&Да");
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Escape counts as Cancel: the function returns false, so the caller must not go on to leave
    // the document, and the backup copy stays in place.
    QVERIFY(!m_form->AskSaveCurrent());
    QCOMPARE(order, (QStringList{"&Да", "&Нет", "&Отмена"}));
    QVERIFY(yesIsDefault);
    QVERIFY(QFile::exists(dir("~NoName.html")));
}

void TestForm1Documents::saveQuestionCentredWhateverItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("short") << "a.html";
    // The slashes make this a file two folders deep. The name has 60 + 1 + 60 + 1 + 60 + 5 = 187
    // characters before the directory is added, enough to make the text of the box wrap and change
    // its size.
    QTest::newRow("long-wraps") << QString(60, QLatin1Char('n')) + QStringLiteral("/") + QString(60, QLatin1Char('m'))
            + QStringLiteral("/") + QString(60, QLatin1Char('p')) + QStringLiteral(".html");
}

void TestForm1Documents::saveQuestionCentredWhateverItsSize()
{
    QFETCH(QString, name);
    // Creates the parent folders of the long name. For "a.html" the path is the session directory
    // itself, and mkpath() also returns true for a directory that exists.
    QVERIFY(QDir(m_session->dir()).mkpath(QFileInfo(dir(name)).path()));
    put(dir(name), "x");
    start(dir(name));
    // A value far outside the tolerance of two pixels, so the final check fails if the handler
    // never gets to measure the box.
    QPoint offset(1000, 1000);
    Modal::whenShown([&](QWidget *w) {
        // Measures the outer frame, title bar included, against the part of the screen not taken
        // by panels. Both centres are read anew at each call, since the frame can still move.
        const auto offCentre = [w] { return w->frameGeometry().center() - w->screen()->availableGeometry().center(); };
        // Its frame may come a moment after it shows; how far off it stays
        // is checked below.
        static_cast<void>(QTest::qWaitFor([&] {
            const QPoint now = offCentre();
            return qAbs(now.x()) <= 2 && qAbs(now.y()) <= 2;
        }));
        // Measured again after the wait, whether that succeeded or timed out, so the failure
        // message gives the distance at which the box really stayed.
        offset = offCentre();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QVERIFY(!m_form->AskSaveCurrent());
    QVERIFY2(qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2 off centre").arg(offset.x()).arg(offset.y())));
}

void TestForm1Documents::leavingTheDocument_data()
{
    // Steps: t = type "X" at the start, s = Save, f = F9, then the answer to the
    // save question of the command in "leave" (close or new).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("backupLeft");
    // "X" is only in the editor when the window closes. Yes writes it to the file, and having left
    // the document the program removes the backup copy.
    QTest::newRow("yes-after-change") << "t"
                                      << "close"
                                      << "&Да" << QByteArray("X") + kStartBytes << false;
    // Nothing has changed since the save, yet the question is still expected. The test waits for
    // it to appear and answers Yes.
    QTest::newRow("yes-right-after-save") << "s"
                                          << "close"
                                          << "&Да" << kStartBytes << false;
    // F9 writes "X" plus the start bytes to the file but leaves the backup copy as it was on
    // opening. No then puts the backup copy back, so the file ends with the start bytes.
    QTest::newRow("no-after-f9") << "tf"
                                 << "close"
                                 << "&Нет" << kStartBytes << false;
    // After the first "t" and "s", file and backup copy both hold one X. The second "t" and "f"
    // put two in the file alone. No goes back to the backup copy, so one X is left: the state of
    // the last Save, not that of the opening.
    QTest::newRow("no-returns-to-last-save") << "tstf"
                                             << "new"
                                             << "&Нет" << QByteArray("X") + kStartBytes << false;
    // Cancel undoes nothing: the file keeps what F9 wrote, and the backup copy stays because the
    // document is still open.
    QTest::newRow("cancel-after-f9") << "tf"
                                     << "close"
                                     << "&Отмена" << QByteArray("X") + kStartBytes << true;
}

void TestForm1Documents::leavingTheDocument()
{
    QFETCH(QString, steps);
    QFETCH(QString, leave);
    QFETCH(QString, answer);
    QFETCH(QByteArray, file);
    QFETCH(bool, backupLeft);

    start();
    for (const QChar step : steps) {
        if (step == u't') {
            // Moves the cursor back to the start before each "X", so the expected file is the
            // start bytes with the letters in front.
            m_form->document()->setPosition(0);
            type("X");
        } else if (step == u's') {
            m_form->N4Click();
        } else if (step == u'f') {
            m_form->N8Click();
        }
    }
    // Armed after the steps, since neither Save nor F9 is expected to ask anything here; the
    // answer is meant for the question of the leaving command alone.
    const auto seen = Modal::clickWhenShown(answer);
    if (leave == QLatin1String("close"))
        m_form->close();
    else
        m_form->N2Click();
    QTRY_VERIFY(seen->shown);
    QCOMPARE(contents(dir("NoName.html")), file);
    QCOMPARE(QFile::exists(dir("~NoName.html")), backupLeft);
    // New keeps the window whatever the answer, so only "close" can hide it, and then only if the
    // answer was not Cancel.
    QCOMPARE(m_form->isVisible(), leave != QLatin1String("close") || answer == QStringLiteral("&Отмена"));
}

// Goes through the real Ctrl+Q shortcut. After Cancel the window and the unsaved text remain, and
// the file still has its start bytes because nothing was written before the answer.
void TestForm1Documents::cancelKeepsProgramRunning()
{
    start();
    type("keep");
    const QString text = m_form->documentText();
    const auto seen = Modal::clickWhenShown(QStringLiteral("&Отмена"));
    QTest::keyClick(m_form->editor(), Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(seen->shown);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->documentText(), text);
    QCOMPARE(contents(dir("NoName.html")), kStartBytes);
}

// Yes leads to a save that fails, and a failed save has to stop the closing, or the text would be
// lost. Both answers are armed in advance because the error box follows the question within the
// same close() call.
void TestForm1Documents::failedYesKeepsWindowOpen()
{
    start();
    QVERIFY(QFile::setPermissions(dir("NoName.html"), QFile::ReadOwner));
    const auto question = Modal::clickWhenShown(QStringLiteral("&Да"));
    const auto error = Modal::acceptErrorBox();
    m_form->close();
    QTRY_VERIFY(error->shown);
    QVERIFY(error->text.startsWith(QStringLiteral("Cannot create file \"%1\".").arg(dir("NoName.html"))));
    QVERIFY(m_form->isVisible());
    QVERIFY(QFile::exists(dir("~NoName.html")));
    // cleanup() gives write access back only to ro.html, so this test restores its own file.
    QFile::setPermissions(dir("NoName.html"), QFile::ReadOwner | QFile::WriteOwner);
}

// New binds the name NoName.html without reading the file, which exists here with the start bytes:
// the editor is empty and no backup copy is made. The file on disk is replaced only by the later
// Save.
void TestForm1Documents::newBindsNoName()
{
    put(dir("a.html"), "aaa");
    start(dir("a.html"));
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    m_form->N2Click();
    QCOMPARE(m_form->currentFileName(), dir("NoName.html"));
    QCOMPARE(m_form->documentText(), QString());
    QVERIFY(!m_form->document()->isUndoAvailable());
    QCOMPARE(m_form->windowTitle(), QStringLiteral("NoName.html - Tagwright"));
    QVERIFY(!QFile::exists(dir("~NoName.html")));
    type("fresh");
    m_form->N4Click();
    QCOMPARE(contents(dir("NoName.html")), QByteArray("fresh\r\n"));
}

void TestForm1Documents::openThroughDialog()
{
    put(dir("b.html"), "bbb\n");
    // A backup copy left over from earlier must be replaced when the file is opened; otherwise a
    // later No would bring these old bytes back.
    put(dir("~b.html"), "stale backup");
    start();
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    // N3Click() blocks first on the save question and then in the file dialog, so the timer fires
    // inside its event loop. The delay gives the question time to be answered before the handler
    // for the file dialog is armed.
    QTimer::singleShot(100, [this] { Modal::chooseFile(dir("b.html")); });
    m_form->N3Click();
    QCOMPARE(m_form->currentFileName(), dir("b.html"));
    QCOMPARE(m_form->documentText(), QStringLiteral("bbb\n"));
    QCOMPARE(contents(dir("~b.html")), QByteArray("bbb\n"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("b.html - Tagwright"));

    // The dialog shows the last chosen name again; a cancel opens nothing.
    QString shown;
    // The save question comes before the dialog, so No has already been answered when the dialog
    // is cancelled. The document must stay open all the same.
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    QTimer::singleShot(100, [&] { cancelFileDialog(&shown); });
    m_form->N3Click();
    QCOMPARE(shown, dir("b.html"));
    QCOMPARE(m_form->currentFileName(), dir("b.html"));
    QCOMPARE(m_form->documentText(), QStringLiteral("bbb\n"));
}

// The file types as captioned; "Any File (*.*)" lists names without a dot too.
void TestForm1Documents::openDialogFileTypes()
{
    put(dir("README"), "r");
    put(dir("page.php"), "p");
    start();
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    QStringList captions;
    QStringList listed;
    // The file dialog's handler is armed late for the same reason: it checks that its window is a
    // QFileDialog and would fail on the save question.
    QTimer::singleShot(100, [&] {
        Modal::whenShown([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            QVERIFY(dialog);
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            for (int i = 0; i < types->count(); ++i)
                captions << types->itemText(i);
            dialog->setDirectory(m_session->dir());
            types->setCurrentIndex(types->count() - 1);
            emit types->activated(types->count() - 1);
            auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
            QVERIFY(view);
            QElapsedTimer clock;
            clock.start();
            // The dialog fills its list in the background, so the names are polled for up to five
            // seconds. The list is cleared on each pass to hold one look at the model, not a sum
            // of several.
            while (clock.elapsed() < 5000) {
                listed.clear();
                const QModelIndex root = view->rootIndex();
                for (int r = 0; r < view->model()->rowCount(root); ++r)
                    listed << view->model()->index(r, 0, root).data().toString();
                if (listed.contains(QStringLiteral("README")))
                    break;
                // Runs the event loop for a moment; without it the model could not take in new
                // entries and the loop would see the same list until its time ran out.
                QTest::qWait(20);
            }
            dialog->reject();
        });
    });
    m_form->N3Click();
    QCOMPARE(captions,
             (QStringList{"Html (*.html *.htm)", "Php (*.php)", "JavaScript (*.js)", "Text File (*.txt)",
                          "Any File (*.*)"}));
    QVERIFY2(listed.contains(QStringLiteral("README")) && listed.contains(QStringLiteral("page.php")),
             qPrintable(listed.join(QLatin1Char(' '))));
}

void TestForm1Documents::cancelledDialogChangesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("document");
    for (const char *command : {"open", "save-as", "copy-selection"}) {
        // An empty document stands for the default NoName.html in the program directory. The
        // "-elsewhere" rows open a file in a subfolder, which tells the document's folder apart
        // from the program's. Three commands with two documents make six rows.
        QTest::addRow("%s", command) << command << "";
        QTest::addRow("%s-elsewhere", command) << command << "site/page.html";
    }
}

// Whatever is typed or picked in a cancelled dialog is gone the next time:
// it shows the last accepted choice, or at first no name, the first item
// and the document's folder.
void TestForm1Documents::cancelledDialogChangesNothing()
{
    QFETCH(QString, command);
    QFETCH(QString, document);
    put(dir("b.php"), "b");
    QVERIFY(QDir(m_session->dir()).mkdir("sub"));
    QString startDocument = dir("NoName.html");
    if (!document.isEmpty()) {
        QVERIFY(QDir(m_session->dir()).mkdir("site"));
        startDocument = dir(document);
        put(startDocument, "<p>");
    }
    start(document.isEmpty() ? QString() : startDocument);
    QCOMPARE(m_form->currentFileName(), startDocument);
    // Open has a dialog of its own, while Save as and Copy selection share SDFile. They are found
    // as children of the window, so what a user leaves behind in one could still be there the next
    // time it is shown.
    QFileDialog *dialog = m_form->findChild<QFileDialog *>(command == "open" ? "ODFile" : "SDFile");
    QVERIFY(dialog);
    const QString startDirectory = QFileInfo(startDocument).absolutePath();
    // If the document's folder were also the current directory, a dialog that ignored the document
    // could still pass the checks below.
    QVERIFY(startDirectory != QDir::currentPath());
    // Runs the command; `answer` answers its file dialog.
    const auto run = [&](const std::function<void()> &answer) {
        // Open asks the save question first, so its dialog handler is armed 100 ms later. The
        // other two commands go straight to the dialog and need no delay. In both cases the timer
        // is set before the command, which blocks until the dialog has closed.
        if (command == "open") {
            Modal::clickWhenShown(QStringLiteral("&Нет"));
            QTimer::singleShot(100, answer);
            m_form->N3Click();
        } else {
            QTimer::singleShot(0, answer);
            command == "save-as" ? m_form->N5Click() : m_form->N20Click();
        }
    };

    ShownDialog first, second;
    // Two cancelled rounds are needed: the first shows the initial state and leaves behind a typed
    // name, the last filter and the folder "sub"; the second shows whether any of that survived.
    run([&] { typeThenCancel(&first, QStringLiteral("typed"), dir("sub")); });
    run([&] { typeThenCancel(&second, QStringLiteral("again"), dir("sub")); });
    QCOMPARE(first.name, QString());
    QCOMPARE(second.name, QString());
    QCOMPARE(second.filter, QStringLiteral("Html (*.html *.htm)"));
    QCOMPARE(first.directory, startDirectory);
    QCOMPARE(second.directory, startDirectory);
    QCOMPARE(m_form->currentFileName(), startDocument);

    // After an accepted choice, a cancel leaves that choice in place.
    run([this] { Modal::chooseFile(dir("b.php"), QStringLiteral("Php (*.php)")); });
    // The first of these rounds shows what the accepted choice left, the second whether a cancel
    // in between disturbed it.
    run([&] { typeThenCancel(&first, QStringLiteral("other"), dir("sub")); });
    run([&] { typeThenCancel(&second, QStringLiteral("more"), dir("sub")); });
    QCOMPARE(first.name, QStringLiteral("b.php"));
    QCOMPARE(second.name, QStringLiteral("b.php"));
    QCOMPARE(second.filter, QStringLiteral("Php (*.php)"));
    // Compared as QDir objects, so the way the path is spelled does not matter. In the
    // copy-selection row with a document in "site" the document does not move, so there this
    // folder can come only from the accepted choice.
    QCOMPARE(QDir(second.directory), QDir(m_session->dir()));
}

// Here a document was open before the failure. The editor is emptied and the new name is already
// bound, but the caption still shows the last document that opened successfully.
void TestForm1Documents::failedOpenKeepsCaption()
{
    start();
    const auto seen = Modal::acceptMessageBox();
    QVERIFY(!m_form->OpenDocument(dir("gone.html"), true));
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("NoName.html - Tagwright"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("NoName.html - Tagwright"));
    QCOMPARE(m_form->documentText(), QString());
    QCOMPARE(m_form->currentFileName(), dir("gone.html"));
}

void TestForm1Documents::saveFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // An empty text gives an empty file, without a lone line break. Otherwise each line ends in CR
    // LF: "a\nb" gets one added at its end, while "a\n" already has its break and gets no second
    // one.
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("no-final-break") << "a\nb" << QByteArray("a\r\nb\r\n");
    QTest::newRow("final-break") << "a\n" << QByteArray("a\r\n");
    // The literal is split after \xa0 because a hex escape takes in as many hex digits as follow,
    // and "b" is one. The no-break space must come out as byte A0 and not as an ordinary space.
    QTest::newRow("nbsp-kept") << QStringLiteral("a\u00a0b")
                               << QByteArray("a\xa0"
                                             "b\r\n");
    QTest::newRow("cyrillic") << QStringLiteral("Ёж") << QByteArray("\xa8\xe6\r\n");
    QTest::newRow("tab") << "\tx" << QByteArray("\tx\r\n");
}

// NoName.html was read as Windows-1251, so that is the encoding expected here. Save brings the
// backup copy up to date too, so both files are compared with the same bytes.
void TestForm1Documents::saveFormat()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    start();
    m_form->document()->setPlainText(text);
    m_form->N4Click();
    QCOMPARE(contents(dir("NoName.html")), bytes);
    QCOMPARE(contents(dir("~NoName.html")), bytes);
}

void TestForm1Documents::unencodableCharacterIsNeverWritten_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("named");
    // Line and position are counted from 1. In "ok\nbad " four characters stand before the tested
    // one on the second line, which puts it at position 5.
    QTest::newRow("cjk") << QStringLiteral("\u4e2d") << QStringLiteral("(U+4E2D) в строке 2, позиции 5");
    // A line separator is a character like any other, not a line break.
    QTest::newRow("line-separator") << QStringLiteral("\u2028") << QStringLiteral("(U+2028) в строке 2, позиции 5");
    QTest::newRow("paragraph-separator") << QStringLiteral("\u2029")
                                         << QStringLiteral("(U+2029) в строке 2, позиции 5");
}

void TestForm1Documents::unencodableCharacterIsNeverWritten()
{
    QFETCH(QString, character);
    QFETCH(QString, named);
    start();
    m_form->document()->setPlainText(QStringLiteral("ok\nbad ") + character + QStringLiteral(" here"));
    const auto seen = Modal::acceptMessageBox();
    m_form->N4Click();
    QVERIFY(seen->shown);
    QVERIFY2(seen->text.contains(named), qPrintable(seen->text));
    // The refusal must come without harm to either file: the document and its backup copy still
    // have the bytes from before the Save, not a version with the character replaced or cut off.
    QCOMPARE(contents(dir("NoName.html")), kStartBytes);
    QCOMPARE(contents(dir("~NoName.html")), kStartBytes);

    // The Yes answer then behaves like a failed save: the window stays.
    const auto question = Modal::clickWhenShown(QStringLiteral("&Да"));
    const auto error = Modal::acceptErrorBox();
    m_form->close();
    QTRY_VERIFY(error->shown);
    QVERIFY(m_form->isVisible());
}

void TestForm1Documents::saveAsCompletesExtensionAndRemembers()
{
    start();
    type("new ");
    // Save as asks no question before its dialog, so the handler can be armed as soon as the event
    // loop runs. The chosen name "page" has no extension and takes ".php" from the selected
    // filter.
    QTimer::singleShot(0, [this] { Modal::chooseFile(dir("page"), QStringLiteral("Php (*.php)")); });
    m_form->N5Click();
    QCOMPARE(m_form->currentFileName(), dir("page.php"));
    QCOMPARE(contents(dir("page.php")), QByteArray("new ") + kStartBytes);
    QCOMPARE(contents(dir("~page.php")), QByteArray("new ") + kStartBytes);
    // The previous document went back to its backup copy, which is gone.
    QCOMPARE(contents(dir("NoName.html")), kStartBytes);
    QVERIFY(!QFile::exists(dir("~NoName.html")));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("page.php - Tagwright"));

    // Copy selection to file shares the dialog and its memory.
    QString shownName, shownFilter;
    QTimer::singleShot(0, [&] { cancelFileDialog(&shownName, &shownFilter); });
    m_form->N20Click();
    QCOMPARE(shownName, dir("page.php"));
    QCOMPARE(shownFilter, QStringLiteral("Php (*.php)"));

    // An extension of its own is kept whatever the filter.
    QTimer::singleShot(0, [this] { Modal::chooseFile(dir("notes.txt"), QStringLiteral("Php (*.php)")); });
    m_form->N5Click();
    QCOMPARE(m_form->currentFileName(), dir("notes.txt"));
}

// Save as normally puts the previous document back from its backup copy. When the new name is the
// old one, that step would overwrite the text just saved, so the file and the backup copy must
// both hold the new text.
void TestForm1Documents::saveAsOntoOwnName()
{
    put(dir("a.html"), "old\r\n");
    start(dir("a.html"));
    m_form->document()->setPlainText(QStringLiteral("newer"));
    QTimer::singleShot(0, [this] { Modal::chooseFile(dir("a.html")); });
    m_form->N5Click();
    QCOMPARE(contents(dir("a.html")), QByteArray("newer\r\n"));
    QCOMPARE(contents(dir("~a.html")), QByteArray("newer\r\n"));
}

void TestForm1Documents::copySelectionToFile_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("bytes");
    // In "abcd\nxyz" the break is at position 4 and "x" at 5, and the end of a selection is
    // exclusive. So 3 to 6 takes "d", the break and "x", and 4 to 7 takes the break and "xy". The
    // copy is written like a document, with CR LF at the end.
    QTest::newRow("nothing-selected") << 2 << 2 << QByteArray();
    QTest::newRow("three-characters") << 1 << 4 << QByteArray("bcd\r\n");
    QTest::newRow("across-lines") << 3 << 6 << QByteArray("d\r\nx\r\n");
    QTest::newRow("starting-with-break") << 4 << 7 << QByteArray("\r\nxy\r\n");
}

void TestForm1Documents::copySelectionToFile()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, bytes);
    start();
    m_form->document()->setPlainText(QStringLiteral("abcd\nxyz"));
    m_form->document()->setSelection(from, to);
    QTimer::singleShot(0, [this] { Modal::chooseFile(dir("part.html")); });
    m_form->N20Click();
    QCOMPARE(contents(dir("part.html")), bytes);
    // The copy is a side file: the document keeps its name, caption and backup copy, and the new
    // file gets no backup copy of its own.
    QCOMPARE(m_form->currentFileName(), dir("NoName.html"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("NoName.html - Tagwright"));
    QCOMPARE(contents(dir("~NoName.html")), kStartBytes);
    QVERIFY(!QFile::exists(dir("~part.html")));
}

void TestForm1Documents::checkCommandSavesThenOpens()
{
    QVERIFY(QDir(m_session->dir()).mkdir("site"));
    put(dir("site/p.html"), "p\r\n");
    start(dir("site/p.html"));
    // The text is "p" and a line break, so its end is the start of the second line, and the typed
    // "q" becomes a line of its own.
    m_form->document()->setPosition(m_form->document()->length());
    type("q");
    QTest::keyClick(m_form->editor(), Qt::Key_F9);
    QCOMPARE(contents(dir("site/p.html")), QByteArray("p\r\nq\r\n"));
    QCOMPARE(contents(dir("site/~p.html")), QByteArray("p\r\n"));
    // The opener is given the saved page first and then the folder that holds it. The backup copy
    // still has the old text, because F9 does not update it.
    QCOMPARE(m_session->opened(), (QStringList{dir("site/p.html"), dir("site")}));
}

// F9 saves; when nothing can be started to show the page, the error box
// says why instead of nothing happening.
void TestForm1Documents::checkCommandSaysWhyNothingOpened()
{
    put(dir("p.html"), "p\r\n");
    start(dir("p.html"));
    m_session->setOpenerFails(QStringLiteral("chdir: File name too long"));
    type("q");
    const auto seen = Modal::acceptErrorBox();
    QTest::keyClick(m_form->editor(), Qt::Key_F9);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Cannot open file \"%1\". chdir: File name too long.").arg(dir("p.html")));
    // The save comes before the attempt to open the page, so the file has the new text even though
    // nothing was shown.
    QCOMPARE(contents(dir("p.html")), QByteArray("qp\r\n"));
}

// The program's own opener gives back why it started nothing: a folder
// whose path is longer than the system can enter (nothing is started, the
// failure comes before xdg-open would run).
void TestForm1Documents::xdgOpenerReportsAFolderItCannotEnter()
{
    QString folder = m_session->dir();
    const QString part(200, QLatin1Char('d'));
    // Adds 201 bytes a time until the path is longer than PATH_MAX. The parts stay short so that
    // the total length is what fails. The size is that of the encoded name because the limit
    // counts bytes, not characters. The folder is never created.
    while (QFile::encodeName(folder).size() <= PATH_MAX)
        folder += QLatin1Char('/') + part;
    const QString why = TForm1::openWithXdgOpen(folder + QStringLiteral("/p.html"), folder);
    QVERIFY2(why.contains(QStringLiteral("File name too long")), qPrintable(why));
}

// A document that could not be read shows an empty editor; neither the
// open's own change of the editor's text nor its clearing after the error
// lets Save, F9 or the Yes answer write that emptiness over the file.
void TestForm1Documents::unreadDocumentIsNeverWritten_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("command");
    // Two causes with three commands make six rows, such as "denied-f9" and "too-large-yes".
    for (const char *cause : {"denied", "too-large"}) {
        for (const char *command : {"save", "f9", "yes"})
            QTest::addRow("%s-%s", cause, command) << cause << command;
    }
}

void TestForm1Documents::unreadDocumentIsNeverWritten()
{
    QFETCH(QString, cause);
    QFETCH(QString, command);
    const QByteArray head = "secret\r\n";
    const QString doc = dir("w.html");
    put(doc, head);
    qint64 size = head.size();
    if (cause == QLatin1String("too-large")) {
        // Sparse: larger than the editor can hold, next to no room on disk.
        size = qMax(DocumentFile::sizeLimit() + 1, qint64(20) << 30);
        // ReadWrite opens the file without emptying it, so resize() keeps the eight bytes of
        // `head` in front and adds a hole behind them. A file system that cannot do this skips the
        // row instead of failing it.
        QFile file(doc);
        if (!file.open(QIODevice::ReadWrite) || !file.resize(size))
            QSKIP("no sparse file of 20 GB here");
    }
    const auto error = Modal::acceptErrorBox();
    // The first activation opens the document and reports the error.
    const auto open = [&] {
        m_form = m_session->create(doc);
        m_form->show();
        m_form->FormActivate();
    };
    if (cause == QLatin1String("denied")) {
        // Root reads any file: the window opens it as "nobody", for whom
        // mode 200 is unreadable.
        QVERIFY(::chmod(QFile::encodeName(dir()).constData(), 0777) == 0);
        // Takes away read access but leaves write access, so the open fails while a mistaken write
        // would still get through and be noticed at the end.
        QVERIFY(::chmod(QFile::encodeName(doc).constData(), 0222) == 0);
        // Only root can change to another user here; an ordinary user is already stopped by the
        // file mode. The switch back must wait until the error has been shown, so that the read
        // happens without root's rights, and must come before the chmod, which needs the owner or
        // root.
        const uid_t self = ::geteuid();
        if (self == 0)
            QVERIFY(::seteuid(65534) == 0);
        open();
        QTRY_VERIFY(error->shown);
        if (self == 0)
            QVERIFY(::seteuid(0) == 0);
        QVERIFY(::chmod(QFile::encodeName(doc).constData(), 0600) == 0);
    } else {
        open();
        QTRY_VERIFY(error->shown);
    }
    QVERIFY2(error->text.contains(cause == QLatin1String("denied") ? QStringLiteral("Permission denied")
                                                                   : QStringLiteral("File too large")),
             qPrintable(error->text));
    // The name stays bound to the unread file, so the commands below do have a target and could
    // overwrite it.
    QCOMPARE(m_form->currentFileName(), doc);

    if (command != QLatin1String("yes")) {
        // The menu's command, as its shortcut (Ctrl+S, F9) triggers it.
        auto *action = m_form->findChild<QAction *>(command == QLatin1String("save") ? "N4" : "N8");
        QVERIFY(action);
        action->trigger();
    } else {
        const auto question = Modal::clickWhenShown(QStringLiteral("&Да"));
        m_form->close();
        QTRY_VERIFY(question->shown);
    }
    // Size and first bytes together show that the file was neither replaced nor cut. Only the head
    // is read, since the large file has at least 20 GiB.
    QCOMPARE(QFileInfo(doc).size(), size);
    QFile file(doc);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(head.size()), head);
    QVERIFY(!QFile::exists(dir("~w.html")));
}

// F9 saves before it opens anything, so a failed save must stop it: the error names the file, the
// opener is not called and the bytes stay as they were.
void TestForm1Documents::checkCommandOnUnwritableFile()
{
    put(dir("ro.html"), "locked");
    QVERIFY(QFile::setPermissions(dir("ro.html"), QFile::ReadOwner));
    start(dir("ro.html"));
    const auto seen = Modal::acceptMessageBox();
    m_form->N8Click();
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(dir("ro.html")));
    QVERIFY(m_session->opened().isEmpty());
    QCOMPARE(contents(dir("ro.html")), QByteArray("locked"));
}

void TestForm1Documents::everyCodePageByteSurvivesOpenAndSave()
{
    // Every byte value but NUL, CR and LF, the no-break space A0 included,
    // on one line of a CR LF file.
    QByteArray bytes;
    // The values 1 to 255 without CR and LF are 253 bytes. Among them is 98, which Windows-1251
    // assigns to no character but which must still come back unchanged.
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes.append(char(b));
    }
    bytes.append("\r\n");
    put(dir("all.html"), bytes);
    start(dir("all.html"));
    QVERIFY(m_form->documentText().contains(QChar(0x00A0)));
    QVERIFY(m_form->documentText().contains(QStringLiteral("АБВ")));
    QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(contents(dir("all.html")), bytes);
}

// A document is written back in the encoding it was read with, whichever
// command writes it; "Ж" is typed at its end.
void TestForm1Documents::encodingKeptThroughEveryWrite_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("written");

    const QByteArray utf8 = "<p>\xd0\xaf</p>\r\n";
    // The typed letter becomes a last line of its own, so the expected result is the original
    // bytes followed by this.
    const QByteArray utf8Zhe = "\xd0\x96\r\n";
    QTest::newRow("utf8-save") << utf8 << "<p>Я</p>\n"
                               << "save" << utf8 + utf8Zhe;
    QTest::newRow("utf8-f9") << utf8 << "<p>Я</p>\n"
                             << "f9" << utf8 + utf8Zhe;
    QTest::newRow("utf8-yes") << utf8 << "<p>Я</p>\n"
                              << "yes" << utf8 + utf8Zhe;
    // F9 has already written the added line when the window closes, and No then brings back the
    // bytes as they were opened.
    QTest::newRow("utf8-no") << utf8 << "<p>Я</p>\n"
                             << "no" << utf8;
    QTest::newRow("utf8-save-as") << utf8 << "<p>Я</p>\n"
                                  << "save-as" << utf8 + utf8Zhe;
    QTest::newRow("utf8-selection") << utf8 << "<p>Я</p>\n"
                                    << "selection" << utf8 + utf8Zhe;
    QTest::newRow("utf8-bom") << QByteArray("\xef\xbb\xbf") + utf8 << "<p>Я</p>\n"
                              << "save" << QByteArray("\xef\xbb\xbf") + utf8 + utf8Zhe;
    // The input ends in a bare LF and the saved file in CR LF: the encoding is kept, the line
    // ending is not.
    QTest::newRow("utf8-not-cyrillic") << QByteArray("caf\xc3\xa9 \xe2\x82\xac\n") << "café €\n"
                                       << "save" << QByteArray("caf\xc3\xa9 \xe2\x82\xac\r\n") + utf8Zhe;
    // UTF-16 with its mark in either byte order, a surrogate pair included.
    const auto utf16 = [](const QString &text, bool little) {
        // The encoder writes no byte order mark by default, so the rows put it in front
        // themselves.
        QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QByteArray(encoder.encode(text));
    };
    for (const bool little : {true, false}) {
        const QByteArray mark = little ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
        const QString page = QStringLiteral("<p>Я \U0001F600</p>\r\n");
        for (const char *command : {"save", "yes", "save-as"})
            QTest::addRow("utf16%s-%s", little ? "le" : "be", command)
                << mark + utf16(page, little) << QStringLiteral("<p>Я \U0001F600</p>\n") << command
                << mark + utf16(page + QStringLiteral("Ж\r\n"), little);
    }
    // Line and paragraph separators inside a script's string stay as they are.
    QTest::newRow("utf8-separators") << QByteArray("var s = \"a\xe2\x80\xa8"
                                                   "b\xe2\x80\xa9"
                                                   "c\";\r\n")
                                     << QStringLiteral("var s = \"a\u2028b\u2029c\";\n") << "save"
                                     << QByteArray("var s = \"a\xe2\x80\xa8"
                                                   "b\xe2\x80\xa9"
                                                   "c\";\r\n")
            + utf8Zhe;
    // Pure ASCII bytes fit both encodings, so the declaration in the text decides, and the added
    // letter is written as the two UTF-8 bytes D0 96. The next row has no declaration and gets the
    // single byte C6.
    QTest::newRow("ascii-declaring-utf8") << QByteArray("<meta charset=utf-8>\r\n") << "<meta charset=utf-8>\n"
                                          << "save" << QByteArray("<meta charset=utf-8>\r\n") + utf8Zhe;
    QTest::newRow("ascii") << QByteArray("<p>x</p>\r\n") << "<p>x</p>\n"
                           << "save" << QByteArray("<p>x</p>\r\n\xc6\r\n");
    // DF would begin a two-byte sequence in UTF-8, but "<" cannot continue it, so the bytes are
    // not valid UTF-8 and are read as Windows-1251.
    QTest::newRow("cp1251") << QByteArray("<p>\xdf</p>\r\n") << "<p>Я</p>\n"
                            << "save" << QByteArray("<p>\xdf</p>\r\n\xc6\r\n");
    QTest::newRow("cp1251-save-as") << QByteArray("<p>\xdf</p>\r\n") << "<p>Я</p>\n"
                                    << "save-as" << QByteArray("<p>\xdf</p>\r\n\xc6\r\n");
}

void TestForm1Documents::encodingKeptThroughEveryWrite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, command);
    QFETCH(QByteArray, written);

    put(dir("doc.html"), bytes);
    start(dir("doc.html"));
    QCOMPARE(m_form->documentText(), shown);
    m_form->document()->setPosition(m_form->document()->length());
    // TypeText() is used because QTest's key clicks go through Latin-1, which has no such letter.
    m_form->TypeText(QStringLiteral("Ж"));

    QString target = dir("doc.html");
    if (command == QLatin1String("save")) {
        QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(contents(dir("~doc.html")), written);
    } else if (command == QLatin1String("f9")) {
        QTest::keyClick(m_form->editor(), Qt::Key_F9);
    } else if (command == QLatin1String("yes") || command == QLatin1String("no")) {
        // Both answers are given after F9 has written the change, so Yes must leave the new bytes
        // in the file and No must undo what is already on disk.
        QTest::keyClick(m_form->editor(), Qt::Key_F9);
        const auto seen =
            Modal::clickWhenShown(command == QLatin1String("yes") ? QStringLiteral("&Да") : QStringLiteral("&Нет"));
        m_form->close();
        QTRY_VERIFY(seen->shown);
    } else if (command == QLatin1String("save-as")) {
        target = dir("copy.html");
        QTimer::singleShot(0, [target] { Modal::chooseFile(target); });
        m_form->N5Click();
        QCOMPARE(contents(dir("~copy.html")), written);
        // Save as leaves the previous document with the bytes it was opened with; the added line
        // goes to the new file alone.
        QCOMPARE(contents(dir("doc.html")), bytes);
    } else if (command == QLatin1String("selection")) {
        target = dir("part.html");
        m_form->document()->selectAll();
        QTimer::singleShot(0, [target] { Modal::chooseFile(target); });
        m_form->N20Click();
    }
    QCOMPARE(contents(target), written);
}

// A document that was not read is Windows-1251 unless its text declares
// UTF-8 when it is written.
void TestForm1Documents::newDocumentDeclaringUtf8_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("plain") << "Я" << QByteArray("\xdf\r\n");
    // The declaration is typed, not read from a file, so the encoding has to be chosen from the
    // text at the time of the save.
    QTest::newRow("declared") << "<meta charset=\"utf-8\">Я" << QByteArray("<meta charset=\"utf-8\">\xd0\xaf\r\n");
}

void TestForm1Documents::newDocumentDeclaringUtf8()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, written);
    start();
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    m_form->N2Click();
    m_form->TypeText(typed);
    m_form->N4Click();
    QCOMPARE(contents(dir("NoName.html")), written);
}

void TestForm1Documents::rtfDocumentShownAsText()
{
    put(dir("letter.rtf"),
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 "
        "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, {\\b world}\\par second line\\par }");
    start(dir("letter.rtf"));
    // The hex escapes are decoded by the code page that the header names, the bold group leaves
    // only its text, and the closing \par adds no empty line after the last one.
    QCOMPARE(m_form->documentText(), QStringLiteral("Привет, world\nsecond line"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("letter.rtf - Tagwright"));
    // Saved back, it is the plain text.
    QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(contents(dir("letter.rtf")), QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, world\r\nsecond line\r\n"));
}

void TestForm1Documents::saveFailures_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("message");
    QTest::newRow("read-only-file") << "read-only"
                                    << "Cannot create file \"%1\". Permission denied.";
    QTest::newRow("directory-in-the-way") << "directory"
                                          << "Cannot create file \"%1\". Is a directory.";
    QTest::newRow("disk-full") << "disk-full"
                               << "Stream write error.";
}

// Save on a document whose file cannot be replaced: the box names the
// failure, the file and its backup copy keep their bytes, the caption stays.
void TestForm1Documents::saveFailures()
{
    QFETCH(QString, setUp);
    QFETCH(QString, message);
    put(dir("doc.html"), "old text\r\n");
    start(dir("doc.html"));
    m_form->document()->setPosition(m_form->document()->length());
    // The text is far longer than the 5 given to failAfter() below, so the disk-full row is sure
    // to run out in the middle of the write.
    type("new text that is longer than the budget");
    if (setUp == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(dir("doc.html"), QFile::ReadOwner));
    } else if (setUp == QLatin1String("directory")) {
        // Replaces the open document's file with a directory of the same name. That row has no
        // file left to compare, which is why the byte check further down leaves it out.
        QVERIFY(QFile::remove(dir("doc.html")));
        QVERIFY(QDir(m_session->dir()).mkdir("doc.html"));
    } else {
        FaultyWrite::failAfter(5);
    }
    const auto seen = Modal::acceptMessageBox();
    QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    // Normal writing is restored before anything is checked, so that a failing check, which leaves
    // the function at once, cannot carry the fault into the next test.
    FaultyWrite::restore();
    QTRY_VERIFY(seen->shown);
    // The disk-full message has no %1; arg() then returns the text unchanged, so one comparison
    // serves the three rows.
    QCOMPARE(seen->text, message.arg(dir("doc.html")));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->caption, QStringLiteral("doc.html - Tagwright"));
    if (setUp != QLatin1String("directory"))
        QCOMPARE(contents(dir("doc.html")), QByteArray("old text\r\n"));
    QCOMPARE(contents(dir("~doc.html")), QByteArray("old text\r\n"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("doc.html - Tagwright"));
    QFile::setPermissions(dir("doc.html"), QFile::ReadOwner | QFile::WriteOwner);
    // Names starting with a dot are listed only with the Hidden flag. A failed save must not leave
    // a hidden temporary file next to the document.
    const QStringList leftovers = QDir(m_session->dir()).entryList(QDir::Hidden | QDir::Files);
    QVERIFY2(std::none_of(leftovers.begin(), leftovers.end(), [](const QString &f) { return f.startsWith('.'); }),
             qPrintable(leftovers.join(' ')));
}

// Supplies main() with a QApplication and runs the test slots. The .moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestForm1Documents)
#include "tst_form1_documents.moc"
