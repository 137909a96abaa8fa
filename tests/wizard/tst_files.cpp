// Saving the style sheet, writing the preview file and choosing the name.

#include "apptitle.h"
#include "cssname.h"
#include "faultywrite.h"
#include "ioerror.h"
#include "modal.h"
#include "reference.h"
#include "runonlysettings.h"
#include "safefile.h"
#include "wizardfixture.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace WizardFixture;

namespace {

// The expected texts take their wording from strerror() on the machine running the test, so they
// hold under another language or C library too. The result is copied into a QString at once,
// because strerror() may reuse its buffer.
QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Turns text with bare carriage returns into the bytes a save produces: a line feed after each CR,
// then one more CR LF at the end. The worked example has 14 line breaks, so its 370 bytes grow by
// 14 + 2 to 386. Fit for Latin-1 text alone, since toLatin1() loses other characters; the Cyrillic
// row spells out its bytes instead.
QByteArray withCrLf(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    bytes.replace('\r', "\r\n");
    return bytes + "\r\n";
}

// Presses a button of the window and returns the error box it showed, if any.
std::shared_ptr<Modal::Seen> press(TFormSheetsmith &window, const char *button)
{
    // The watcher has to be in place before the click, because a modal box keeps click() from
    // returning until it is answered. The caller reads what was seen afterwards.
    auto seen = Modal::acceptMessageBox();
    control<QPushButton>(window, QLatin1String(button))->click();
    // A box has been answered by now; with none, stop waiting for one.
    Modal::stopWaiting(seen->watcher);
    return seen;
}

} // namespace

// Drives a real window through its named fields and buttons, then compares the bytes on disk and
// any error box. Save and preview are tested apart because they differ: save writes CR LF to the
// name in LEFileName, while preview writes bare CR to style.css in the program directory, and
// their error texts are worded differently. Most tests make their own ProgramDir and window, so
// rows do not depend on each other's files.
class TestWizardFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Qt Test pairs a function with its table by the _data suffix and runs it once per row.
    // cleanup() follows each row, also one that failed.
    void save_data();
    void save();
    void savedUnderTheNameAsTyped();
    void relativeNameAgainstCurrentDirectory();
    void saveFailures_data();
    void saveFailures();
    void saveWriteErrorKeepsTheOldFile();

    void preview_data();
    void preview();
    void previewFailures_data();
    void previewFailures();
    void ioErrorMessages_data();
    void ioErrorMessages();
    void unencodableCharacterWritesNothing_data();
    void unencodableCharacterWritesNothing();

    void cssName_data();
    void cssName();
    void chooseName_data();
    void chooseName();
    void dialogRemembersTheName();

private:
    // The current directory for the whole run, kept apart from the program directories so a test
    // can tell which of the two a relative name was resolved against. Its files stay until the
    // object is destroyed.
    QTemporaryDir m_cwd;
};

// Runs once, before the first test. The title set here is the caption the failure tests expect on
// their error boxes, and the current directory is moved so that relative names do not write into
// the build tree.
void TestWizardFiles::initTestCase()
{
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Sheetsmith"));
    QVERIFY(m_cwd.isValid());
    QDir::setCurrent(m_cwd.path());
}

void TestWizardFiles::cleanup()
{
    // A failed check returns from its test early, so an armed write fault is lifted here and not
    // at the end of the test. Otherwise it could break the writes of the next one.
    FaultyWrite::restore();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestWizardFiles::save_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("bytes");

    // With no field set, the five rules are still written, each with a line holding just a tab.
    // The number in the row name is the byte count that save() checks.
    QTest::newRow("fresh-79") << QStringList()
                              << QByteArray("BODY {\r\n\t\r\n}\r\nA {\r\n\t\r\n}\r\nA:visited {\r\n\t\r\n}\r\n"
                                            "A:active {\r\n\t\r\n}\r\nA:hover {\r\n\t\r\n}\r\n");
    QTest::newRow("worked-example-386") << workedExampleFields() << withCrLf(workedExampleText());
    // The file is in Windows-1251, one byte per letter: the five letters of the font name become
    // D8 F0 E8 F4 F2. In UTF-8 they would take ten bytes.
    QTest::newRow("cyrillic-in-windows-1251")
        << QStringList{"CBFontsDefault=Шрифт"}
        << QByteArray("BODY {\r\n\t\r\n}\r\nA {\r\n\tFONT-FAMILY: \xd8\xf0\xe8\xf4\xf2; "
                      "\r\n}\r\nA:visited {\r\n\t\r\n}\r\n"
                      "A:active {\r\n\t\r\n}\r\nA:hover {\r\n\t\r\n}\r\n");
}

void TestWizardFiles::save()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, bytes);

    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    const QString out = dir.file(QStringLiteral("out.css"));
    // An existing longer file is replaced whole.
    QFile old(out);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 1000 bytes is more than any row expects, so a save that overwrote without cutting the file
    // short would leave a tail of x and fail the comparison.
    old.write(QByteArray(1000, 'x'));
    old.close();

    setFields(window, fields);
    setField(window, QStringLiteral("LEFileName"), out);
    QVERIFY(!press(window, "ButtonSave")->shown);
    QCOMPARE(contents(out), bytes);
    if (QByteArray(QTest::currentDataTag()) == "fresh-79")
        QCOMPARE(bytes.size(), 79);
    // The sizes pin the expected bytes themselves. For this row they are computed by withCrLf(),
    // so a slip there would otherwise go unnoticed if the program made the same one.
    if (QByteArray(QTest::currentDataTag()) == "worked-example-386")
        QCOMPARE(bytes.size(), 386);
    // Saving again writes the fields as they are now.
    setField(window, QStringLiteral("PaddingRight"), QStringLiteral("3"));
    QVERIFY(!press(window, "ButtonSave")->shown);
    // PADDING-LEFT comes before PADDING-RIGHT, and a side that is not set is left out. The worked
    // example therefore starts with 10px and then 3px, the other rows with 3px at once.
    QVERIFY(contents(out).startsWith(QByteArray("BODY {\r\n\t")
                                     + (fields.contains("PaddingLeft=10") ? "PADDING-LEFT: 10px; " : "")
                                     + "PADDING-RIGHT: 3px; "));
}

// Saving adds no extension to a name typed into the field; ".css" is added when the name is chosen
// in the dialog, which chooseName() covers.
void TestWizardFiles::savedUnderTheNameAsTyped()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    setField(window, QStringLiteral("LEFileName"), dir.file(QStringLiteral("plain")));
    QVERIFY(!press(window, "ButtonSave")->shown);
    QCOMPARE(contents(dir.file(QStringLiteral("plain"))).size(), 79);
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("plain.css"))));
}

// A relative name counts from the process's current directory, not from the program directory
// given to the window. Both places are checked, so a stray second copy would show as well.
void TestWizardFiles::relativeNameAgainstCurrentDirectory()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    setField(window, QStringLiteral("LEFileName"), QStringLiteral("relative.css"));
    QVERIFY(!press(window, "ButtonSave")->shown);
    QCOMPARE(contents(m_cwd.filePath(QStringLiteral("relative.css"))).size(), 79);
    QVERIFY(!QFile::exists(dir.file(QStringLiteral("relative.css"))));
}

void TestWizardFiles::saveFailures_data()
{
    QTest::addColumn<QString>("name"); // below the program directory unless empty
    QTest::addColumn<QString>("setup"); // what lies in the way
    QTest::addColumn<QString>("message"); // %1: full path

    // This message has no %1, and the later arg() call returns such a text unchanged.
    QTest::newRow("empty-name") << ""
                                << ""
                                << "Cannot create file \"\". " + systemText(ENOENT) + ".";
    QTest::newRow("missing-folder") << "missing/out.css"
                                    << ""
                                    << "Cannot create file \"%1\". " + systemText(ENOENT) + ".";
    QTest::newRow("directory-in-the-way") << "out.css"
                                          << "dir"
                                          << "Cannot create file \"%1\". " + systemText(EISDIR) + ".";
    QTest::newRow("read-only-file") << "out.css"
                                    << "read-only"
                                    << "Cannot create file \"%1\". " + systemText(EACCES) + ".";
    // ProgramDir supplies page.html as an ordinary file, so using it as a folder gives ENOTDIR,
    // where a folder that does not exist gives ENOENT.
    QTest::newRow("file-as-folder") << "page.html/out.css"
                                    << ""
                                    << "Cannot create file \"%1\". " + systemText(ENOTDIR) + ".";
}

void TestWizardFiles::saveFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, setup);
    QFETCH(QString, message);

    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    // The empty name goes into the field unjoined, so that row tests an empty field and not the
    // path of the directory.
    const QString path = name.isEmpty() ? QString() : dir.file(name);
    if (setup == QLatin1String("dir"))
        QVERIFY(QDir().mkdir(path));
    if (setup == QLatin1String("read-only")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    }
    // Listed after the obstacle is in place, so the comparison below shows just what the failed
    // save left behind. Hidden entries are included to catch temporary files whose names start
    // with a dot. The current directory is watched too, as a name without a folder would land
    // there.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList cwdBefore = QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    setField(window, QStringLiteral("LEFileName"), path);
    setFields(window, workedExampleFields());

    auto seen = press(window, "ButtonSave");
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("Sheetsmith"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    // The box gives the full path and the system's reason, unlike the preview's messages, which
    // name no file.
    QCOMPARE(seen->text, message.arg(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), cwdBefore);
    if (setup == QLatin1String("read-only"))
        QCOMPARE(contents(path), QByteArray("old"));
    // The window stays as it was.
    QCOMPARE(window.GetAllText(), workedExampleText());
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFileName"))->text(), path);
}

// A write that breaks off halfway must leave the earlier file whole. The first save puts 79 good
// bytes in place; the second, with other fields, is made to fail, and the same 79 bytes must still
// be there.
void TestWizardFiles::saveWriteErrorKeepsTheOldFile()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    const QString out = dir.file(QStringLiteral("out.css"));
    setField(window, QStringLiteral("LEFileName"), out);
    QVERIFY(!press(window, "ButtonSave")->shown);
    const QByteArray old = contents(out);
    QCOMPARE(old.size(), 79);

    setFields(window, workedExampleFields());
    FaultyWrite::failAfter(5, ENOSPC);
    auto seen = press(window, "ButtonSave");
    QVERIFY(seen->shown);
    // The text stays general although the cause is ENOSPC; the preview reports the same error as
    // "Disk full."
    QCOMPARE(seen->text, QStringLiteral("Stream write error."));
    QCOMPARE(contents(out), old);
    // Exactly these two names: a partly written temporary file must not remain after the failure.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"out.css", "page.html"}));
}

void TestWizardFiles::preview_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("bytes");

    // The preview writes the text as composed, with bare CR and nothing after the last brace.
    // These 63 bytes and the 79 of a save differ by 14 line feeds and the closing CR LF.
    QTest::newRow("fresh-63")
        << QStringList()
        << QByteArray("BODY {\r\t\r}\rA {\r\t\r}\rA:visited {\r\t\r}\rA:active {\r\t\r}\rA:hover {\r\t\r}");
    QTest::newRow("worked-example-370") << workedExampleFields() << workedExampleText().toLatin1();
}

// LEFileName is not set here: the preview's target is style.css in the program directory, whatever
// name a save would use.
void TestWizardFiles::preview()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, bytes);

    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    setFields(window, fields);
    QVERIFY(!press(window, "ButtonPreview")->shown);
    QCOMPARE(contents(dir.file(QStringLiteral("style.css"))), bytes);
    QCOMPARE(bytes.size(), QByteArray(QTest::currentDataTag()).endsWith("63") ? 63 : 370);
    // A second press replaces the file.
    setField(window, QStringLiteral("PaddingLeft"), QStringLiteral("0"));
    // With these fields at zero, the BODY rule of the worked example no longer opens with its
    // padding but with COLOR. The fresh row is unchanged by them and stays empty.
    setField(window, QStringLiteral("FontSize"), QStringLiteral("0"));
    setField(window, QStringLiteral("IncludeFonts"), QStringLiteral("0"));
    QVERIFY(!press(window, "ButtonPreview")->shown);
    QVERIFY(contents(dir.file(QStringLiteral("style.css")))
                .startsWith(fields.isEmpty() ? "BODY {\r\t\r}" : "BODY {\r\tCOLOR: #000000; BACKGROUND-COLOR"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"page.html", "style.css"}));
}

void TestWizardFiles::previewFailures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    // The expected texts are those of ioErrorMessages_data() with a full stop added, so a change
    // of wording has to be made in both tables.
    QTest::newRow("program-directory-gone") << "gone"
                                            << "Invalid filename.";
    QTest::newRow("read-only-style") << "read-only"
                                     << "File access denied.";
    QTest::newRow("directory-in-the-way") << "dir"
                                          << "File access denied.";
    QTest::newRow("disk-full") << "ENOSPC"
                               << "Disk full.";
    QTest::newRow("quota") << "EDQUOT"
                           << "Disk full.";
    // A code with no wording of its own is shown as a number. On Linux EIO is 5, which gives "I/O
    // error 5."
    QTest::newRow("device-error") << "EIO" << QStringLiteral("I/O error %1.").arg(EIO);
}

void TestWizardFiles::previewFailures()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    ProgramDir dir;
    QString programDir = dir.path();
    const QString style = dir.file(QStringLiteral("style.css"));
    QFile old(style);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old style");
    // The old text has to be on disk before the chain below arms a write fault or takes away write
    // permission, or the test's own setup would fail.
    old.close();
    if (setup == QLatin1String("gone"))
        programDir = dir.file(QStringLiteral("gone/"));
    else if (setup == QLatin1String("read-only"))
        QVERIFY(::chmod(QFile::encodeName(style).constData(), 0444) == 0);
    else if (setup == QLatin1String("dir"))
        QVERIFY(QFile::remove(style) && QDir().mkdir(style));
    else if (setup == QLatin1String("ENOSPC"))
        FaultyWrite::failAfter(5, ENOSPC);
    else if (setup == QLatin1String("EDQUOT"))
        FaultyWrite::failAfter(5, EDQUOT);
    else if (setup == QLatin1String("EIO"))
        FaultyWrite::failAfter(5, EIO);

    // In the "gone" row the window gets a folder that does not exist, while style still names the
    // file one level up. The check on that file then shows that the preview did not fall back to
    // the parent folder.
    TFormSheetsmith window(programDir);
    setFields(window, workedExampleFields());
    auto seen = press(window, "ButtonPreview");
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("Sheetsmith"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    QCOMPARE(seen->text, message);
    if (setup != QLatin1String("dir"))
        QCOMPARE(contents(style), QByteArray("old style"));
    // page.html and style.css make two. In the "dir" row style.css is a directory, which
    // QDir::Files does not count, so one is left. A leftover temporary file would raise either
    // number.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), setup == QLatin1String("dir") ? 1 : 2);
    QCOMPARE(window.GetAllText(), workedExampleText());
}

// Sorts the system's codes into a few messages: bad path, too many open files, no permission, no
// room. The last two rows stand for the rest, which show their number.
void TestWizardFiles::ioErrorMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("ENOENT") << ENOENT << "Invalid filename";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Invalid filename";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "Invalid filename";
    QTest::newRow("ELOOP") << ELOOP << "Invalid filename";
    QTest::newRow("EMFILE") << EMFILE << "Too many open files";
    QTest::newRow("ENFILE") << ENFILE << "Too many open files";
    QTest::newRow("EACCES") << EACCES << "File access denied";
    QTest::newRow("EPERM") << EPERM << "File access denied";
    QTest::newRow("EROFS") << EROFS << "File access denied";
    QTest::newRow("EISDIR") << EISDIR << "File access denied";
    QTest::newRow("ETXTBSY") << ETXTBSY << "File access denied";
    QTest::newRow("ENOSPC") << ENOSPC << "Disk full";
    QTest::newRow("EDQUOT") << EDQUOT << "Disk full";
    QTest::newRow("EFBIG") << EFBIG << "Disk full";
    QTest::newRow("EIO") << EIO << QStringLiteral("I/O error %1").arg(EIO);
    QTest::newRow("EXDEV") << EXDEV << QStringLiteral("I/O error %1").arg(EXDEV);
}

// Calls the mapping directly, which reaches codes that are hard to bring about on a real disk,
// such as ENFILE or EROFS.
void TestWizardFiles::ioErrorMessages()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QCOMPARE(IoError::message(code), message);
}

void TestWizardFiles::unencodableCharacterWritesNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("save") << "ButtonSave";
    QTest::newRow("preview") << "ButtonPreview";
}

// Windows-1251 has no Chinese characters, so the text cannot be encoded, and this must come out
// before the file is touched. The first press leaves a good file to compare with.
void TestWizardFiles::unencodableCharacterWritesNothing()
{
    QFETCH(QString, button);

    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    const QString out =
        dir.file(button == QLatin1String("ButtonSave") ? QStringLiteral("out.css") : QStringLiteral("style.css"));
    setField(window, QStringLiteral("LEFileName"), out);
    QVERIFY(!press(window, button.toLatin1().constData())->shown);
    const QByteArray old = contents(out);

    setField(window, QStringLiteral("CBFontsHover"), QStringLiteral("字体"));
    auto seen = press(window, button.toLatin1().constData());
    QVERIFY(seen->shown);
    // U+5B57 is the first of the two characters typed, so the message tells the user which one to
    // look for.
    QVERIFY2(seen->text.contains(QStringLiteral("U+5B57")), qPrintable(seen->text));
    QCOMPARE(contents(out), old);
}

// The rule is that ".css" is added when the last part of the path has no dot at all. A dot at the
// start or the end counts as one, so "/d/.style" and "/d/style." stay as they are, and letter case
// is kept.
void TestWizardFiles::cssName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("name");

    QTest::newRow("no-extension") << "/d/style"
                                  << "/d/style.css";
    QTest::newRow("css") << "/d/style.css"
                         << "/d/style.css";
    QTest::newRow("other-extension") << "/d/style.txt"
                                     << "/d/style.txt";
    QTest::newRow("two-extensions") << "/d/style.tar.gz"
                                    << "/d/style.tar.gz";
    QTest::newRow("ends-in-dot") << "/d/style."
                                 << "/d/style.";
    QTest::newRow("dot-file") << "/d/.style"
                              << "/d/.style";
    // The dot of the folder must not count. A search through the whole path would find it and
    // leave the name without an extension.
    QTest::newRow("dot-in-folder-only") << "/d.x/style"
                                        << "/d.x/style.css";
    QTest::newRow("no-folder") << "style"
                               << "style.css";
    QTest::newRow("upper-case-extension") << "/d/STYLE.CSS"
                                          << "/d/STYLE.CSS";
}

void TestWizardFiles::cssName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, name);
    QCOMPARE(withCssExtension(chosen), name);
}

void TestWizardFiles::chooseName_data()
{
    QTest::addColumn<QString>("typed"); // empty: the dialog is cancelled
    QTest::addColumn<QString>("field"); // relative to the folder shown

    QTest::newRow("no-extension") << "site"
                                  << "site.css";
    QTest::newRow("css") << "site.css"
                         << "site.css";
    QTest::newRow("other-extension") << "site.txt"
                                     << "site.txt";
    QTest::newRow("ends-in-dot") << "site."
                                 << "site.";
    QTest::newRow("cancel") << ""
                            << "";
}

void TestWizardFiles::chooseName()
{
    QFETCH(QString, typed);
    QFETCH(QString, field);

    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    // A known text in the field, so that the cancel row can show it was left alone.
    setField(window, QStringLiteral("LEFileName"), QStringLiteral("before"));
    QTemporaryDir shown;
    const QString folder = shown.path();
    bool checked = false;
    // Set up before the dialog is opened, because RefOpenFileClick() returns after the dialog has
    // closed. The checks inside end just this function when they fail, and the flag tells the test
    // that it ran at all.
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        checked = true;
        QCOMPARE(dialog->objectName(), QStringLiteral("SaveDialog"));
        QCOMPARE(dialog->nameFilters(), QStringList{"Css File (*.css)"});
        // With a default suffix Qt would complete the name itself. It has to be empty so that the
        // program's own rule decides, as for "site.", which keeps its dot.
        QCOMPARE(dialog->defaultSuffix(), QString());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        // Before the first choice, the program directory.
        QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        if (typed.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        // fileNameEdit is the object name of the name box in Qt's own file dialog, so this relies
        // on that dialog and not the platform's.
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    window.RefOpenFileClick();
    QVERIFY(checked);
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFileName"))->text(),
             field.isEmpty() ? QStringLiteral("before") : folder + QLatin1Char('/') + field);
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty()); // nothing written
}

// The dialog keeps the last accepted name apart from the field. Typing into the field or
// cancelling the dialog must not change what it offers next.
void TestWizardFiles::dialogRemembersTheName()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    const QString folder = m_cwd.path();
    Modal::whenShown([&](QWidget *w) {
        auto *dialog = static_cast<QFileDialog *>(w);
        dialog->setDirectory(folder);
        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("first"));
        static_cast<QDialog *>(dialog)->accept();
    });
    // The link's click opens the dialog.
    emit control<TReference>(window, QStringLiteral("RefOpenFile"))->clicked();
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFileName"))->text(), folder + QLatin1String("/first.css"));

    // The field is typed over; the dialog still offers what was chosen in it.
    setField(window, QStringLiteral("LEFileName"), QStringLiteral("typed.css"));
    // A name typed into a cancelled dialog is not offered again.
    QStringList offered;
    // Two rounds are needed: the first types "cancelled" and rejects, the second looks whether
    // that name comes back. Both must be offered first.css.
    for (const QString &typed : {QStringLiteral("cancelled"), QString()}) {
        Modal::whenShown([&](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            // Read before the name box is changed, since selectedFiles() follows what is typed
            // there.
            offered = dialog->selectedFiles();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typed);
            dialog->reject();
        });
        window.RefOpenFileClick();
        QCOMPARE(offered, QStringList{folder + QLatin1String("/first.css")});
    }
    QCOMPARE(control<QLineEdit>(window, QStringLiteral("LEFileName"))->text(), QStringLiteral("typed.css"));
}

QTEST_MAIN(TestWizardFiles)
#include "tst_files.moc"
