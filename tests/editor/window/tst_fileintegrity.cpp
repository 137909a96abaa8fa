// Every way the editor writes a user's file, under every way writing can
// fail: the existing file keeps its bytes (or holds wholly the new text),
// the error box says what went wrong, and nothing half-written is left.

#include "addresslimit.h"
#include "apptitle.h"
#include "editorfixture.h"
#include "faultywrite.h"
#include "markedchild.h"
#include "modal.h"
#include "safefile.h"
#include "smallfs.h"
#include "testfiles.h"
#include "mainwindow.h"
#include "textview.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::put;

const QByteArray kOld = "old text\r\n";

// The child of killedWhileSaving: opens the document, fills the editor with
// ~50 MB, and saves; its writes stop half-way and say so on stdout.
int saveAndWaitToBeKilled(const QString &programDir, const QString &document)
{
    TForm1 form(programDir, document);
    form.setOpener([](const QString &, const QString &) { return QString(); });
    form.FormActivate();
    QString text;
    const QString line = QStringLiteral("<p>Строка с текстом для сохранения, номер %1</p>\n");
    for (int i = 0; text.size() < 50 * 1000 * 1000; ++i)
        text += line.arg(i);
    form.document()->setPlainText(text);
    SafeFile::setWriteFunctionForTesting([](int fd, const void *buf, size_t count) -> ssize_t {
        static size_t written = 0;
        if (written > 25 * 1000 * 1000) {
            std::fputs("midway\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        }
        const ssize_t n = ::write(fd, buf, std::min<size_t>(count, 1 << 20));
        if (n > 0)
            written += size_t(n);
        return n;
    });
    form.N4Click();
    return 3; // not reached: the parent kills us half-way
}

} // namespace

class TestFileIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writeFailures_data();
    void writeFailures();
    void failedBackupCopyStaysSilent_data();
    void failedBackupCopyStaysSilent();
    void directoryWithoutWritePermission_data();
    void directoryWithoutWritePermission();
    void killedWhileSaving_data();
    void killedWhileSaving();
    void fullFileSystem();
    void outOfMemoryIsReported_data();
    void outOfMemoryIsReported();
    void editsOutOfMemory_data();
    void editsOutOfMemory();

private:
    QString dir(const QString &name = QString()) const { return m_session->dir(name); }
    void start(const QString &document);
    QStringList hiddenFiles() const;

    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestFileIntegrity::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    put(dir("NoName.html"), "skeleton\r\n");
}

void TestFileIntegrity::cleanup()
{
    FaultyWrite::restore();
    m_session->close();
    m_form = nullptr;
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwx"), m_session->dir()});
    m_session.reset();
}

void TestFileIntegrity::start(const QString &document)
{
    m_form = m_session->start(document);
}

QStringList TestFileIntegrity::hiddenFiles() const
{
    QStringList found;
    QDirIterator it(m_session->dir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
            found << path;
    }
    return found;
}

void TestFileIntegrity::writeFailures_data()
{
    QTest::addColumn<QString>("command"); // save, check, yes, saveas, copy
    QTest::addColumn<QString>("fault"); // disk-full, read-only, missing-dir, directory
    QTest::addColumn<QString>("message"); // %1: the target's full name

    const QString readOnly = QStringLiteral("Cannot create file \"%1\". Permission denied.");
    const QString missing = QStringLiteral("Cannot create file \"%1\". No such file or directory.");
    const QString isDir = QStringLiteral("Cannot create file \"%1\". Is a directory.");
    const QString full = QStringLiteral("Stream write error.");
    for (const char *command : {"save", "check", "yes", "saveas", "copy"}) {
        QTest::addRow("%s/disk-full", command) << command << "disk-full" << full;
        QTest::addRow("%s/read-only", command) << command << "read-only" << readOnly;
        QTest::addRow("%s/missing-dir", command) << command << "missing-dir" << missing;
        // The file dialogs open a directory rather than take it as a name.
        if (qstrcmp(command, "saveas") != 0 && qstrcmp(command, "copy") != 0)
            QTest::addRow("%s/directory", command) << command << "directory" << isDir;
    }
}

// The document is site/doc.html; Save as and Copy selection to file write
// out/target.html. The fault is set up on the file the command writes.
void TestFileIntegrity::writeFailures()
{
    QFETCH(QString, command);
    QFETCH(QString, fault);
    QFETCH(QString, message);
    const bool toOtherFile = command == QLatin1String("saveas") || command == QLatin1String("copy");

    QVERIFY(QDir(m_session->dir()).mkpath(QStringLiteral("site")));
    QVERIFY(QDir(m_session->dir()).mkpath(QStringLiteral("out")));
    put(dir("site/doc.html"), kOld);
    put(dir("out/target.html"), kOld);
    start(dir("site/doc.html"));
    QTest::keyClicks(m_form->editor(), QStringLiteral("new "));
    m_form->document()->selectAll();
    QTest::keyClicks(m_form->editor(), QStringLiteral("a much longer new text than the old one"));
    m_form->document()->selectAll();

    QString target = toOtherFile ? dir("out/target.html") : dir("site/doc.html");
    if (fault == QLatin1String("disk-full")) {
        FaultyWrite::failAfter(4);
    } else if (fault == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
    } else if (fault == QLatin1String("missing-dir")) {
        if (toOtherFile) {
            target = dir("gone/target.html");
        } else {
            QVERIFY(QDir(m_session->dir()).rename(QStringLiteral("site"), QStringLiteral("moved")));
        }
    } else {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkdir(target));
    }

    const auto seen = Modal::acceptErrorBox();
    if (command == QLatin1String("save")) {
        QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    } else if (command == QLatin1String("check")) {
        QTest::keyClick(m_form->editor(), Qt::Key_F9);
    } else if (command == QLatin1String("yes")) {
        Modal::clickWhenShown(QStringLiteral("&Да"));
        m_form->close();
    } else if (command == QLatin1String("saveas")) {
        Modal::chooseFile(target);
        m_form->N5Click();
    } else {
        Modal::chooseFile(target);
        m_form->N20Click();
    }
    FaultyWrite::restore();

    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, message.contains(QLatin1String("%1")) ? message.arg(target) : message);
    QCOMPARE(seen->icon, QMessageBox::Critical);

    // The file that was to be written is as it was; so are the document
    // (Save as has returned it to its backup copy, which held the same) and
    // its backup copy, wherever they are now.
    const bool documentMoved = fault == QLatin1String("missing-dir") && !toOtherFile;
    const QString site = documentMoved ? dir("moved/") : dir("site/");
    if (fault == QLatin1String("disk-full") || fault == QLatin1String("read-only"))
        QCOMPARE(contents(target), kOld);
    if (fault == QLatin1String("directory"))
        QVERIFY(QFileInfo(target).isDir());
    if (toOtherFile || documentMoved)
        QCOMPARE(contents(site + QStringLiteral("doc.html")), kOld);
    if (command != QLatin1String("saveas"))
        QCOMPARE(contents(site + QStringLiteral("~doc.html")), kOld);
    if (command == QLatin1String("yes"))
        QVERIFY(m_form->isVisible()); // the failed save keeps the window open
    QCOMPARE(hiddenFiles(), QStringList());
}

void TestFileIntegrity::failedBackupCopyStaysSilent_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("disk-full") << "disk-full";
    QTest::newRow("read-only") << "read-only";
}

// The No answer copies the backup over the document. When that fails, the
// document keeps its newer content whole, the backup copy stays for another
// try, and, as for every backup copy, nothing is reported.
void TestFileIntegrity::failedBackupCopyStaysSilent()
{
    QFETCH(QString, fault);
    put(dir("doc.html"), kOld);
    start(dir("doc.html"));
    QTest::keyClicks(m_form->editor(), QStringLiteral("newer "));
    QTest::keyClick(m_form->editor(), Qt::Key_F9);
    const QByteArray newer = contents(dir("doc.html"));
    QCOMPARE(newer, QByteArray("newer ") + kOld);

    if (fault == QLatin1String("disk-full")) {
        FaultyWrite::failAfter(3);
    } else {
        QVERIFY(QFile::setPermissions(dir("doc.html"), QFile::ReadOwner));
    }
    Modal::clickWhenShown(QStringLiteral("&Нет"));
    QVERIFY(m_form->AskSaveCurrent());
    FaultyWrite::restore();
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(contents(dir("doc.html")), newer);
    QCOMPARE(contents(dir("~doc.html")), kOld);
    QCOMPARE(hiddenFiles(), QStringList());
}

void TestFileIntegrity::directoryWithoutWritePermission_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("save") << "save";
    QTest::newRow("yes") << "yes";
    QTest::newRow("saveas") << "saveas";
}

// A directory the user may not write in: no file can be made in it, but a
// file the user may write is written over in place. Save writes the
// document and says that its backup copy could not be made; the Yes answer
// writes it and leaves; Save as to a new name fails and writes nothing.
// Root may write anywhere, so as root this test runs itself again as the
// unprivileged user "nobody".
void TestFileIntegrity::directoryWithoutWritePermission()
{
    QFETCH(QString, command);
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("running as root and setpriv is missing: root ignores directory permissions");
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            setpriv,
            {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("directoryWithoutWritePermission:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        if (child.exitCode() == 126 || child.exitCode() == 127 || output.contains("Permission denied\n"))
            QSKIP("running as root and \"nobody\" cannot run this test program here");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        return;
    }

    QVERIFY(QDir(m_session->dir()).mkpath(QStringLiteral("locked")));
    put(dir("locked/doc.html"), kOld);
    start(dir("locked/doc.html"));
    QTest::keyClicks(m_form->editor(), QStringLiteral("new "));
    QVERIFY(::chmod(QFile::encodeName(dir("locked")).constData(), 0555) == 0);

    if (command == QLatin1String("yes")) {
        const auto question = Modal::clickWhenShown(QStringLiteral("&Да"));
        m_form->close();
        QTRY_VERIFY(question->shown);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(contents(dir("locked/doc.html")), QByteArray("new ") + kOld);
        return;
    }
    const auto seen = Modal::acceptErrorBox();
    if (command == QLatin1String("save")) {
        QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    } else {
        Modal::chooseFile(dir("locked/other.html"));
        m_form->N5Click();
    }
    QTRY_VERIFY(seen->shown);
    const QString target = command == QLatin1String("save") ? dir("locked/~doc.html") : dir("locked/other.html");
    QCOMPARE(seen->text, QStringLiteral("Cannot create file \"%1\". Permission denied.").arg(target));
    QCOMPARE(contents(dir("locked/doc.html")), command == QLatin1String("save") ? QByteArray("new ") + kOld : kOld);
    QVERIFY(!QFile::exists(dir("locked/other.html")));
    QCOMPARE(hiddenFiles(), QStringList());
}

void TestFileIntegrity::killedWhileSaving_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// A signal in the middle of writing a 50 MB document: the file on disk is
// the old one, byte for byte.
void TestFileIntegrity::killedWhileSaving()
{
    QFETCH(int, signal);
    put(dir("big.html"), kOld);
    MarkedChild child;
    QVERIFY(child.start(QStringLiteral("KIT_SAVE_AND_DIE"), dir() + QLatin1Char('\n') + dir("big.html")));
    QVERIFY2(child.waitFor("midway", 240000), child.errors().constData());
    QVERIFY(QFileInfo(dir("big.html")).size() == kOld.size());
    QVERIFY(child.kill(signal));

    QCOMPARE(contents(dir("big.html")), kOld);
    QCOMPARE(contents(dir("~big.html")), kOld);
    if (signal == SIGKILL) {
        // The half-written temporary file is what SIGKILL leaves behind; it
        // is hidden, never taken for the document, and the next save of the
        // document removes it.
        QVERIFY(hiddenFiles().size() <= 1);
        QVERIFY(!SafeFile::write(dir("big.html"), kOld).failed());
    }
    // SIGTERM removes it before the program ends.
    QCOMPARE(hiddenFiles(), QStringList());
    QCOMPARE(contents(dir("big.html")), kOld);
}

// A real file system that fills up: a 64 KB tmpfs holding a 30 KB document
// and its backup copy; saving 50 KB there fails part-way.
void TestFileIntegrity::fullFileSystem()
{
    const SmallFileSystem small(dir("small"), QStringLiteral("64k"));
    if (!small.mounted())
        QSKIP(small.skipReason());

    const QByteArray old = QByteArray(30 * 1024 - 2, 'o') + "\r\n";
    put(dir("small/doc.html"), old);
    start(dir("small/doc.html"));
    QCOMPARE(contents(dir("small/~doc.html")), old);
    m_form->document()->setPosition(m_form->document()->length());
    m_form->document()->insertText(QString(20 * 1024, QLatin1Char('n')));

    const auto seen = Modal::acceptErrorBox();
    QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("Stream write error."));
    QCOMPARE(contents(dir("small/doc.html")), old);
    QCOMPARE(contents(dir("small/~doc.html")), old);
    QCOMPARE(hiddenFiles(), QStringList());
    m_session->close(); // no file of the mount stays open
    m_form = nullptr;
}

// The child of the out-of-memory tests. "open": with its address space
// limited to what it uses plus 200 MB, opens the document. Any other action
// opens the document first, then runs the action through the window with
// 16 MB to spare. Prints whether the text is what it was before the action,
// and the message of the error box.
int runWithLittleMemory(const QString &action, const QString &programDir, const QString &document)
{
    const auto seen = Modal::acceptErrorBox();
    TForm1 form(programDir, QString());
    form.setOpener([](const QString &, const QString &) { return QString(); });
    form.show();
    QWidget *editor = form.editor();
    if (action == u"open") {
        if (!limitAddressSpace(200 * 1024 * 1024))
            return 2;
        const bool opened = form.OpenDocument(document, true);
        if (!QTest::qWaitFor([&] { return seen->shown; }, 10000))
            return 3;
        std::printf("opened=%d text=%d message=%s\n", int(opened), int(form.documentText().size()),
                    qPrintable(seen->text));
        std::fflush(stdout);
        return 0;
    }
    // The window opens its start document when first activated.
    if (!QTest::qWaitForWindowActive(&form))
        return 6;
    if (!form.OpenDocument(document, true))
        return 4;
    editor->setFocus();
    TextDocument *edited = form.document();
    edited->setPosition(edited->length() / 2);
    if (action == u"paste") {
        QGuiApplication::clipboard()->setText(QString(edited->length(), QLatin1Char('p')));
    } else if (action == u"undo-big-delete") {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    } else if (action == u"replace-all") {
        QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
        form.findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("x"));
        form.findChild<QLineEdit *>(QStringLiteral("ReplaceText"))->setText(QStringLiteral("yy"));
    }
    const QString before = form.documentText();
    if (!limitAddressSpace(16 * 1024 * 1024))
        return 2;
    if (action == u"paste") {
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    } else if (action == u"snippet") {
        // The first entry of the first button that has a menu of snippets.
        const QList<QAction *> entries = form.findChild<QMenu *>(QStringLiteral("MenuInsert"))->actions();
        for (QAction *entry : entries) {
            if (entry->menu() && !entry->menu()->actions().isEmpty()) {
                entry->menu()->actions().constFirst()->trigger();
                break;
            }
        }
    } else if (action == u"undo-big-delete") {
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    } else if (action == u"replace-all") {
        form.findChild<QPushButton *>(QStringLiteral("ReplaceAll"))->click();
    } else {
        return 5;
    }
    const bool shown = QTest::qWaitFor([&] { return seen->shown; }, 10000);
    limitAddressSpace(0);
    const QString after = form.documentText();
    std::printf("same=%d message=%s\n", int(after == before), shown ? qPrintable(seen->text) : "-");
    std::fflush(stdout);
    return 0;
}

QByteArray runChild(const QString &action, const QString &programDir, const QString &document)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIT_LITTLE_MEMORY"), QStringList{action, programDir, document}.join(u'\n'));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return "child crashed or hung: " + child.readAllStandardError();
    if (child.exitCode() != 0)
        return "child failed with " + QByteArray::number(child.exitCode());
    return child.readAllStandardOutput();
}

// A document larger than the memory the process may still take (its
// address-space limit counts, and so do its lines: empty lines cost many
// times their two bytes) ends the open with an error box; the program goes
// on, the file is untouched.
void TestFileIntegrity::outOfMemoryIsReported_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qint64>("size");
    // One line of 400 MB: far more bytes than 200 MB leave room for.
    QTest::newRow("bytes") << QByteArray() << qint64(400) * 1024 * 1024;
    // 12 MB would fit as bytes, not as 6 million lines.
    QTest::newRow("empty-lines") << QByteArray("\r\n") << qint64(12) * 1024 * 1024;
}

void TestFileIntegrity::outOfMemoryIsReported()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QByteArray, line);
    QFETCH(qint64, size);
    {
        QFile big(dir("big.html"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        if (line.isEmpty())
            QVERIFY(big.resize(size));
        else
            QCOMPARE(big.write(line.repeated(int(size / line.size()))), size);
    }
    const QByteArray out = runChild(QStringLiteral("open"), dir(), dir("big.html"));
    QVERIFY2(out.startsWith("opened=0 text=0 message=Cannot open file \"" + QFile::encodeName(dir("big.html"))
                            + "\". File too large: "),
             out.constData());
    QCOMPARE(QFileInfo(dir("big.html")).size(), size);
}

// An edit that needs more memory than there is, whichever way the user
// makes it, is not made: the window says "Out of memory", the text is as it
// was, and the program goes on.
void TestFileIntegrity::editsOutOfMemory_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action : {"paste", "snippet", "replace-all", "undo-big-delete"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void TestFileIntegrity::editsOutOfMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QString, action);
    // One line of 40 million characters: 80 MB in the editor, and each
    // action needs at least as much again.
    const QByteArray text = QByteArray(40 * 1000 * 1000, 'x');
    put(dir("big.html"), text);
    const QByteArray out = runChild(action, dir(), dir("big.html"));
    QCOMPARE(out, QByteArray("same=1 message=Out of memory.\n"));
    QCOMPARE(contents(dir("big.html")), text);
}

int main(int argc, char *argv[])
{
    const QByteArray child = qgetenv("KIT_SAVE_AND_DIE");
    const QByteArray littleMemory = qgetenv("KIT_LITTLE_MEMORY");
    QApplication app(argc, argv);
    if (!littleMemory.isEmpty()) {
        const QStringList parts = QString::fromLocal8Bit(littleMemory).split(QLatin1Char('\n'));
        return runWithLittleMemory(parts.value(0), parts.value(1), parts.value(2));
    }
    if (!child.isEmpty()) {
        const QStringList parts = QString::fromLocal8Bit(child).split(QLatin1Char('\n'));
        return saveAndWaitToBeKilled(parts.value(0), parts.value(1));
    }
    TestFileIntegrity test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileintegrity.moc"
