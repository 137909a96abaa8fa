// What each command does to a document file F and its backup copy B, on
// real files, with no window: the table of the document's life.

#include "diskchange.h"
#include "documentformat.h"
#include "documentfile.h"
#include "documentsession.h"
#include "knownfile.h"
#include "memorylimit.h"
#include "testfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using TestFiles::contents;
using TestFiles::put;

namespace {

// What contents() has to give for a path with no file, so that a row can tell a deleted file from
// an empty one.
const QByteArray kMissing = "<missing>";
// CR LF on disk: loading it must give "old\n", and saved texts are expected back with CR LF too.
const QByteArray kOld = "old\r\n";

// The backup copy made at open, disturbed: another program writes over the
// start of the document just before the copy is made, or the copy fails.
QByteArray g_document;
// Both globals outlive a data row, so the test that uses them sets both again before it installs
// disturbedCopy.
bool g_copyFails = false;
// Stands in for the copying call while a document is opened. Depending on the globals it fails,
// overwrites the document first, or just copies.
ssize_t disturbedCopy(int from, off_t *fromOffset, int to, off_t *toOffset, size_t count)
{
    if (g_copyFails) {
        // Fails as a system call does: -1 with the cause in errno.
        errno = EIO;
        return -1;
    }
    if (!g_document.isEmpty()) {
        // ReadWrite does not truncate, so "new" over "old\r\n" leaves "new\r\n", still 5 bytes.
        // The QFile closes at the end of this block, which puts its buffered bytes into the
        // document before the copy below reads it.
        QFile file(QFile::decodeName(g_document));
        if (!file.open(QIODevice::ReadWrite) || file.write("new") < 0)
            return -1;
        // Disturbs once only: a further call for the rest of the data finds the name empty and
        // goes straight to the copy.
        g_document.clear();
    }
    return ::copy_file_range(from, fromOffset, to, toOffset, count, 0);
}

} // namespace

// Lets the enum be a column type in changesOnDisk's table.
Q_DECLARE_METATYPE(KnownFile::Change)

class TestDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void events_data();
    void events();
    void failedLoadBindsNameWithoutBackup();
    void failedSaveKeepsFileAndBindsName_data();
    void failedSaveKeepsFileAndBindsName();
    void failedKeepKeepsBackup();
    void backupCopyAtOpenIsTheFileAsRead_data();
    void backupCopyAtOpenIsTheFileAsRead();
    void unencodableTextIsNeverWritten();
    void saveSelectionLeavesDocumentAlone();
    void utf8DocumentHoldsEveryCharacter();
    void onlyItsOwnBackupCopyIsRestored_data();
    void onlyItsOwnBackupCopyIsRestored();
    void tooLargeIsRefused();
    void memoryFiles_data();
    void memoryFiles();
    void cgroupPaths();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void changesOnDisk_data();
    void changesOnDisk();
    void changeIsReportedOnce();
    void revertLeavesAnotherProgramsFile_data();
    void revertLeavesAnotherProgramsFile();

private:
    // Valid only once init() has made the folder; before that m_dir is null.
    QString path(const QString &name) const { return m_dir->path() + QLatin1Char('/') + name; }
    // Owns the folder of the current test. Its destructor removes the folder with the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDocumentFile::init()
{
    // Qt Test calls init() before each test function and each data row. Assigning the new folder
    // destroys the one before, so no row sees files another row left.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDocumentFile::events_data()
{
    // Steps, separated by blanks, on the document "doc.html" (holding "old"):
    //   load        open it
    //   new         bind to "new.html" without reading
    //   save:T      Save with text T          f9:T   the check command's save
    //   yes:T       the Yes answer            no     the No answer   cancel  Cancel
    //   as:N:T      Save as name N with text T
    // then the bytes of doc.html, ~doc.html and of the extra file named.
    QTest::addColumn<QString>("steps");
    // kMissing in a bytes column means there must be no such file; an empty QByteArray means a
    // file of zero bytes, or, in the last column, no extra file to check.
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QByteArray>("otherBytes");

    QTest::newRow("open-makes-backup") << "load" << kOld << kOld << "" << QByteArray();
    QTest::newRow("save-writes-both") << "load save:a" << QByteArray("a\r\n") << QByteArray("a\r\n") << ""
                                      << QByteArray();
    // A save without backup changes the document alone, so the backup copy still holds what No
    // will go back to.
    QTest::newRow("f9-leaves-backup") << "load f9:a" << QByteArray("a\r\n") << kOld << "" << QByteArray();
    QTest::newRow("yes-writes-and-deletes-backup")
        << "load yes:a" << QByteArray("a\r\n") << kMissing << "" << QByteArray();
    // No copies "old" back over "a" and then deletes the backup copy.
    QTest::newRow("no-after-f9-returns") << "load f9:a no" << kOld << kMissing << "" << QByteArray();
    // save:a puts "a" into both files and f9:b changes only the document, so No goes back to "a",
    // not to "old".
    QTest::newRow("no-returns-to-last-save")
        << "load save:a f9:b no" << QByteArray("a\r\n") << kMissing << "" << QByteArray();
    // Yes has deleted the backup copy, so the No after it has nothing to copy back and "a" stays.
    QTest::newRow("no-without-backup-leaves-file")
        << "load yes:a no" << QByteArray("a\r\n") << kMissing << "" << QByteArray();
    // Binding to another name touches neither file of the document before it, and makes no backup
    // copy for the new name.
    QTest::newRow("new-makes-no-backup") << "load new" << kOld << kOld << "~new.html" << kMissing;
    // doc.html is bound but never loaded here, hence no ~doc.html; the save creates new.html.
    QTest::newRow("new-then-save") << "new save:n" << kOld << kMissing << "new.html" << QByteArray("n\r\n");
    // Save as gives the old document the No treatment: f9:a is undone from ~doc.html, that copy is
    // deleted, and only p.php receives "b".
    QTest::newRow("save-as-returns-old-document")
        << "load f9:a as:p.php:b" << kOld << kMissing << "p.php" << QByteArray("b\r\n");
    QTest::newRow("save-as-backs-up-new-name")
        << "load as:p.php:b" << kOld << kMissing << "~p.php" << QByteArray("b\r\n");
    // Under its own name the document is not rolled back first; it behaves as a Save and writes
    // "b" to both files.
    QTest::newRow("save-as-onto-own-name")
        << "load f9:a as:doc.html:b" << QByteArray("b\r\n") << QByteArray("b\r\n") << "" << QByteArray();
    QTest::newRow("cancel-leaves-all") << "load f9:a cancel" << QByteArray("a\r\n") << kOld << "" << QByteArray();
    // "save:" splits into "save" and an empty text. Other texts gain a closing CR LF when written,
    // but an empty one gives a file of zero bytes.
    QTest::newRow("empty-text-zero-bytes") << "load save:" << QByteArray() << QByteArray() << "" << QByteArray();
}

void TestDocumentFile::events()
{
    QFETCH(QString, steps);
    QFETCH(QByteArray, document);
    QFETCH(QByteArray, backup);
    QFETCH(QString, other);
    QFETCH(QByteArray, otherBytes);

    put(path("doc.html"), kOld);
    DocumentSession session;
    // A reference to the session's own file, so steps made through the session and steps made
    // directly on the file act on one state.
    DocumentFile &file = session.file();
    // Gives the steps a name to work on even in a row that does not begin with load.
    file.bind(path("doc.html"));
    using Answer = DocumentSession::Answer;
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Verbs that take a text need their colon even when it is empty, since parts.at(1) must
        // exist.
        const QStringList parts = step.split(QLatin1Char(':'));
        const QString &verb = parts.at(0);
        SafeFile::Error error;
        if (verb == QLatin1String("load")) {
            QString text;
            QVERIFY(!file.load(path("doc.html"), &text).failed());
            // Every load in the table comes first in its row, before anything has changed the
            // document.
            QCOMPARE(text, QStringLiteral("old\n"));
        } else if (verb == QLatin1String("new")) {
            file.bind(path("new.html"));
        } else if (verb == QLatin1String("save")) {
            QVERIFY(!file.save(file.name(), parts.at(1), true).failed());
        } else if (verb == QLatin1String("f9")) {
            QVERIFY(!file.save(file.name(), parts.at(1), false).failed());
        } else if (verb == QLatin1String("yes")) {
            QVERIFY(session.leave(Answer::Yes, TextFile::whole(parts.at(1)), &error));
            QVERIFY(!error.failed());
        } else if (verb == QLatin1String("no")) {
            // The text is passed but must not be written: if it were, "unused" would turn up in
            // the byte checks below.
            QVERIFY(session.leave(Answer::No, TextFile::whole(u"unused"), &error));
        } else if (verb == QLatin1String("cancel")) {
            // Cancel is the answer for which leave() returns false: the document is not left and
            // its files stay as they are.
            QVERIFY(!session.leave(Answer::Cancel, TextFile::whole(u"unused"), &error));
        } else if (verb == QLatin1String("as")) {
            QVERIFY(!session.saveAs(path(parts.at(1)), TextFile::whole(parts.at(2))).failed());
            // Save as also moves the document to the new name, so a later save would go there.
            QCOMPARE(file.name(), path(parts.at(1)));
        } else {
            // A misspelt step fails the row instead of being passed over.
            QFAIL(qPrintable(step));
        }
    }
    // Only the state after the last step is compared, so each row is written to let its earlier
    // steps show in the final bytes.
    QCOMPARE(contents(path("doc.html")), document);
    QCOMPARE(contents(path("~doc.html")), backup);
    if (!other.isEmpty())
        QCOMPARE(contents(path(other)), otherBytes);
}

void TestDocumentFile::failedLoadBindsNameWithoutBackup()
{
    DocumentFile file;
    // Starts non-empty to show that a failed load clears the caller's text rather than leaving it
    // alone.
    QString text = QStringLiteral("stale");
    const SafeFile::Error e = file.load(path("missing.html"), &text);
    QCOMPARE(e.kind, SafeFile::Error::Open);
    QCOMPARE(e.message, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path("missing.html")));
    QCOMPARE(text, QString());
    // The name is bound although nothing was read, so a save that follows has a file to create.
    QCOMPARE(file.name(), path("missing.html"));
    QVERIFY(!QFile::exists(path("~missing.html")));
}

void TestDocumentFile::failedSaveKeepsFileAndBindsName_data()
{
    QTest::addColumn<bool>("backup");
    QTest::newRow("save") << true;
    QTest::newRow("f9") << false;
}

void TestDocumentFile::failedSaveKeepsFileAndBindsName()
{
    QFETCH(bool, backup);
    // A directory in the way of the file cannot be replaced.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("taken.html")));
    DocumentFile file;
    // Bound to another name first, so that the check of the name below shows the failed save
    // rebinding it.
    file.bind(path("doc.html"));
    const SafeFile::Error e = file.save(path("taken.html"), u"text", backup);
    QCOMPARE(e.kind, SafeFile::Error::Create);
    QCOMPARE(file.name(), path("taken.html"));
    QVERIFY(QFileInfo(path("taken.html")).isDir());
    // Even when a backup copy is asked for, none is made for a document that could not be written.
    QVERIFY(!QFile::exists(path("~taken.html")));
}

void TestDocumentFile::failedKeepKeepsBackup()
{
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    // The document becomes a directory after its backup copy was made, so the write inside keep()
    // is sure to fail.
    QVERIFY(QFile::remove(path("doc.html")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("doc.html")));
    QCOMPARE(file.keep(u"new").kind, SafeFile::Error::Create);
    // keep() is the Yes answer, which deletes the backup copy after writing. The deletion must
    // depend on the write: here the copy holds the only "old" left.
    QCOMPARE(contents(path("~doc.html")), kOld);
}

void TestDocumentFile::backupCopyAtOpenIsTheFileAsRead_data()
{
    QTest::addColumn<QString>("disturbance");
    QTest::addColumn<QByteArray>("backup");
    // It tells whether the backup copy is trusted: "old" where No copied it back, "a" where No had
    // nothing of its own to restore.
    QTest::addColumn<QByteArray>("afterNo"); // the document after Save without backup (F9) and No
    QTest::newRow("none") << "" << kOld << kOld;
    // The text shown is the one read, and so is its backup copy.
    QTest::newRow("document written meanwhile") << "write" << kOld << kOld;
    // No backup copy of this document: the earlier one is left, never restored.
    QTest::newRow("copy fails") << "fail" << QByteArray("earlier") << QByteArray("a\r\n");
}

void TestDocumentFile::backupCopyAtOpenIsTheFileAsRead()
{
    QFETCH(QString, disturbance);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, afterNo);
    put(path("doc.html"), kOld);
    // Bytes that no load would produce, so the check can tell a backup copy made now from one left
    // in place.
    put(path("~doc.html"), "earlier");
    // Empty in the other rows, which makes disturbedCopy skip the overwriting.
    g_document = disturbance == u"write" ? QFile::encodeName(path("doc.html")) : QByteArray();
    g_copyFails = disturbance == u"fail";
    SafeFile::setCopyFunctionForTesting(disturbedCopy);
    DocumentFile file;
    QString text;
    const SafeFile::Error e = file.load(path("doc.html"), &text);
    // Taken out before the first check: a failing check returns from the function at once and
    // would leave the replacement in place for the tests after it.
    SafeFile::setCopyFunctionForTesting(nullptr);
    QVERIFY(!e.failed());
    QCOMPARE(text, QStringLiteral("old\n"));
    QCOMPARE(contents(path("~doc.html")), backup);
    // Hidden files are listed as well, so a temporary file left by the copying would show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"doc.html", "~doc.html"}));

    // The text ends in a line break already and gets no second one: "a\n" is written as "a\r\n",
    // just as "a" is.
    QVERIFY(!file.save(file.name(), u"a\n", false).failed());
    // In the "write" row the document on disk was "new" when it was closed, yet No brings back
    // "old", the text the user was shown.
    file.revert();
    QCOMPARE(contents(path("doc.html")), afterNo);
}

void TestDocumentFile::unencodableTextIsNeverWritten()
{
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    const SafeFile::Error e = file.save(file.name(), u"a\nb\u4e2d", true);
    QCOMPARE(e.kind, SafeFile::Error::Encode);
    QVERIFY2(e.message.contains(QStringLiteral("в строке 2, позиции 2")), qPrintable(e.message));
    QCOMPARE(contents(path("doc.html")), kOld);
    // A backup copy was asked for too, so encoding has to fail before either file is touched.
    QCOMPARE(contents(path("~doc.html")), kOld);
}

void TestDocumentFile::saveSelectionLeavesDocumentAlone()
{
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    QVERIFY(!file.saveSelection(path("part.txt"), u"abc", u"whole").failed());
    // Only the selection is written, not the whole text passed beside it, and it gains the closing
    // CR LF as a document does.
    QCOMPARE(contents(path("part.txt")), QByteArray("abc\r\n"));
    // Unlike Save as, the document keeps its name, and so a later save still goes to doc.html.
    QCOMPARE(file.name(), path("doc.html"));
    QCOMPARE(contents(path("doc.html")), kOld);
    QCOMPARE(contents(path("~doc.html")), kOld);
}

void TestDocumentFile::utf8DocumentHoldsEveryCharacter()
{
    // D0 AF is the letter Я in UTF-8. One such sequence is enough to settle the encoding, where
    // plain ASCII would leave it open.
    put(path("doc.html"), "\xd0\xaf\n");
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    QCOMPARE(file.encodingFor(text), TextEncoding::Utf8);
    // Neither character exists in Windows-1251, but both can be written here: U+4E2D takes three
    // bytes and U+1F600 four.
    QVERIFY(!file.save(file.name(), u"\u4e2d\U0001F600", true).failed());
    QCOMPARE(contents(path("doc.html")), QByteArray("\xe4\xb8\xad\xf0\x9f\x98\x80\r\n"));
    // A lone surrogate is no character in any encoding.
    QCOMPARE(file.save(file.name(), QString(QChar(0xd800)), true).kind, SafeFile::Error::Encode);
    // The refused save leaves the bytes of the save before it.
    QCOMPARE(contents(path("doc.html")), QByteArray("\xe4\xb8\xad\xf0\x9f\x98\x80\r\n"));
}

// The No answer copies back only the backup copy this document wrote, as it
// wrote it; "F9" has put "new" into the document before it.
void TestDocumentFile::onlyItsOwnBackupCopyIsRestored_data()
{
    QTest::addColumn<QString>("what");
    // The copy is deleted once restored, so kMissing marks the rows where No used it, apart from
    // "stale-unreplaceable".
    QTest::addColumn<QByteArray>("backupAfter");
    QTest::newRow("own") << "own" << kMissing;
    // A read-only copy left by an earlier run is replaced by one of our own.
    QTest::newRow("stale-read-only-replaced") << "stale-read-only" << kMissing;
    // One that cannot be replaced stays, and is never restored.
    QTest::newRow("stale-unreplaceable") << "stale-unreplaceable" << kMissing;
    // A copy that is no longer ours is neither restored nor deleted.
    QTest::newRow("changed-since") << "changed-since" << QByteArray("changed\r\n");
    // "OLD\r\n" has the 5 bytes of "old\r\n", so a comparison of sizes alone would take it for our
    // own.
    QTest::newRow("same-size-rewritten") << "same-size-rewritten" << QByteArray("OLD\r\n");
    // These bytes are read through the link: they show that the link and the file it points to are
    // both still there.
    QTest::newRow("replaced-by-link") << "replaced-by-link" << QByteArray("elsewhere\r\n");
}

void TestDocumentFile::onlyItsOwnBackupCopyIsRestored()
{
    QFETCH(QString, what);
    QFETCH(QByteArray, backupAfter);
    put(path("doc.html"), kOld);
    if (what == QLatin1String("stale-read-only")) {
        // Left by an earlier run and not replaceable now.
        put(path("~doc.html"), "foreign\r\n");
        // The owner may not write to it, so loading is expected to put a new file in its place,
        // and the row then ends like "own".
        QVERIFY(QFile::setPermissions(path("~doc.html"), QFile::ReadOwner));
    } else if (what == QLatin1String("stale-unreplaceable")) {
        // A directory that is not empty can be neither replaced by a file nor simply removed.
        // contents() reads no bytes from it, which is why this row too expects kMissing.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("~doc.html/inside")));
    }
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    // The changes below come after the load, so our own backup copy was made and noted first, and
    // only then disturbed.
    if (what == QLatin1String("changed-since")) {
        put(path("~doc.html"), "changed\r\n");
    } else if (what == QLatin1String("same-size-rewritten")) {
        QTest::qSleep(10); // a later modification time
        put(path("~doc.html"), "OLD\r\n");
    } else if (what == QLatin1String("replaced-by-link")) {
        put(path("elsewhere"), "elsewhere\r\n");
        QVERIFY(QFile::remove(path("~doc.html")));
        QVERIFY(QFile::link(path("elsewhere"), path("~doc.html")));
    }
    QVERIFY(!file.save(file.name(), u"new", false).failed());
    file.revert();
    // In the other rows the document must keep the "new\r\n" of the save, since No finds no copy
    // it may use.
    const bool restored = what == QLatin1String("own") || what == QLatin1String("stale-read-only");
    QCOMPARE(contents(path("doc.html")), restored ? kOld : QByteArray("new\r\n"));
    QCOMPARE(contents(path("~doc.html")), backupAfter);
    QFile::setPermissions(path("~doc.html"), QFile::ReadOwner | QFile::WriteOwner);
}

// The system's memory files as the size check reads them; anything else
// gives "unknown" (-1), never a wrong number.
void TestDocumentFile::memoryFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("value");
    // 2048 kB is 2048 * 1024 = 2097152 bytes, the same as 2 << 20. The MemTotal line must not be
    // taken for it.
    QTest::newRow("meminfo") << "meminfo" << QByteArray("MemTotal: 100 kB\nMemAvailable:    2048 kB\n")
                             << qint64(2 << 20);
    QTest::newRow("meminfo-missing") << "meminfo" << QByteArray("MemTotal: 100 kB\n") << qint64(-1);
    // The figure is scaled only when the unit is kB; another unit makes the whole answer unknown.
    QTest::newRow("meminfo-unit") << "meminfo" << QByteArray("MemAvailable: 2048 MB\n") << qint64(-1);
    // The number itself fits in 64 bits, but times 1024 it is about 1.02e21, beyond the 9.2e18 a
    // qint64 holds. The multiplication has to be checked, not only the parsing.
    QTest::newRow("meminfo-huge") << "meminfo" << QByteArray("MemAvailable: 999999999999999999 kB\n") << qint64(-1);
    QTest::newRow("meminfo-junk") << "meminfo" << QByteArray("MemAvailable: -5 kB\n") << qint64(-1);
    // "max" is how a cgroup says it has no limit, so there is no number to return.
    QTest::newRow("cgroup-max") << "cgroup" << QByteArray("max\n") << qint64(-1);
    QTest::newRow("cgroup-bytes") << "cgroup" << QByteArray("536870912\n") << qint64(536870912);
    QTest::newRow("cgroup-empty") << "cgroup" << QByteArray() << qint64(-1);
    // 23 digits do not fit in a qint64, so here the parsing itself has to fail.
    QTest::newRow("cgroup-overflow") << "cgroup" << QByteArray("99999999999999999999999") << qint64(-1);
    // The first field counts pages: 1000 * 4096 = 4096000 bytes. The fields after it play no part.
    QTest::newRow("statm") << "statm" << QByteArray("1000 200 30 4 0 5 0\n") << qint64(1000 * 4096);
    // A bad first field gives unknown; the 200 after it is not taken instead.
    QTest::newRow("statm-junk") << "statm" << QByteArray("x 200\n") << qint64(-1);
}

void TestDocumentFile::memoryFiles()
{
    // The functions take the file's text as an argument, so the rows need neither the real system
    // files nor a particular machine. The page size is passed in as 4096 for the same reason.
    QFETCH(QString, kind);
    QFETCH(QByteArray, text);
    QFETCH(qint64, value);
    if (kind == QLatin1String("meminfo"))
        QCOMPARE(MemoryLimit::memAvailable(text), value);
    else if (kind == QLatin1String("cgroup"))
        QCOMPARE(MemoryLimit::cgroupValue(text), value);
    else
        QCOMPARE(MemoryLimit::mappedSize(text, 4096), value);
}

// The process's own cgroup folders, v2 and v1; a path that climbs out is
// none.
void TestDocumentFile::cgroupPaths()
{
    // The v2 entry is the line that begins with "0::"; the cpu line before it is passed over.
    QCOMPARE(MemoryLimit::cgroupPath("12:cpu:/a\n0::/user.slice/app.scope\n"), QByteArray("/user.slice/app.scope"));
    // A ".." in the path gives an empty result, so it can never lead out of the folder the path is
    // appended to.
    QCOMPARE(MemoryLimit::cgroupPath("0::/../../etc\n"), QByteArray());
    QCOMPARE(MemoryLimit::cgroupV1MemoryPath("5:devices:/\n4:memory:/process_api/x\n0::/\n"),
             QByteArray("/process_api/x"));
    // In v1 several controllers may share a line, so memory has to be found within the
    // comma-separated list.
    QCOMPARE(MemoryLimit::cgroupV1MemoryPath("4:cpu,memory:/a\n"), QByteArray("/a"));
    // The refused path yields nothing; the "0::/" line is not used in its place.
    QCOMPARE(MemoryLimit::cgroupV1MemoryPath("4:memory:/../x\n0::/\n"), QByteArray());
    // Asks the running system: whatever it offers, some memory must be found.
    QVERIFY(MemoryLimit::available() > 0);
}

// A sparse file far larger than the memory is refused before reading, and
// nothing writes over it afterwards.
void TestDocumentFile::tooLargeIsRefused()
{
    QFile big(path("huge.html"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // One byte over the limit would be enough, but the size is at least 20 GiB (20 << 30 bytes),
    // so a small limit still gets a file that is plainly huge.
    const qint64 size = qMax(DocumentFile::sizeLimit() + 1, qint64(20) << 30);
    if (!big.resize(size))
        QSKIP("this file system holds no sparse file of that size");
    // Closed so that the load meets the file as another program would have left it.
    big.close();
    DocumentFile file;
    QString text;
    const SafeFile::Error e = file.load(path("huge.html"), &text);
    QCOMPARE(e.kind, SafeFile::Error::Open);
    // Only the start is compared, because what follows the colon is not fixed by this test.
    QVERIFY2(e.message.startsWith(QStringLiteral("Cannot open file \"%1\". File too large: ").arg(path("huge.html"))),
             qPrintable(e.message));
    QVERIFY(text.isEmpty());
    QVERIFY(!QFile::exists(path("~huge.html")));
    // The text is empty and unchanged since the refused load. keep() reports success but writes
    // nothing; otherwise Yes would replace the huge file with an empty one.
    QVERIFY(!file.keep(text).failed());
    QCOMPARE(QFileInfo(path("huge.html")).size(), size);
}

// A document whose file exists but cannot be read shows an empty editor;
// until the text changes, nothing writes that emptiness over the file.
void TestDocumentFile::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("command");
    // Whether the user changed the text after the failed load; this alone decides if a command may
    // write.
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QByteArray>("after");
    // Six rows for each of two causes, twelve in all. The text stays empty throughout, so where a
    // write is allowed the file ends with zero bytes.
    for (const char *cause : {"denied", "out-of-memory"}) {
        QTest::addRow("%s-save", cause) << cause << "save" << false << kOld;
        QTest::addRow("%s-f9", cause) << cause << "f9" << false << kOld;
        QTest::addRow("%s-yes", cause) << cause << "yes" << false << kOld;
        QTest::addRow("%s-no", cause) << cause << "no" << false << kOld;
        QTest::addRow("%s-typed-then-save", cause) << cause << "save" << true << QByteArray();
        QTest::addRow("%s-typed-then-yes", cause) << cause << "yes" << true << QByteArray();
    }
}

void TestDocumentFile::unreadableFileIsLeftAlone()
{
    QFETCH(QString, cause);
    QFETCH(QString, command);
    QFETCH(bool, typed);
    QFETCH(QByteArray, after);
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    if (cause == QLatin1String("denied")) {
        // Root reads any file: read as another user, for whom mode 200 is
        // unreadable.
        QVERIFY(QFile::setPermissions(m_dir->path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther));
        // The other user may still write to the file, so it is the reading alone that is refused.
        QVERIFY(QFile::setPermissions(path("doc.html"), QFile::WriteOwner | QFile::WriteOther));
        // Only the effective user changes below, so the process can become root again afterwards.
        // Run by an ordinary user, the test needs no switch, as the mode shuts out the owner too.
        const uid_t self = ::geteuid();
        if (self == 0)
            QVERIFY(::seteuid(65534) == 0);
        // The error is checked only after root is back: a failing check returns at once and would
        // leave the later tests running as the other user.
        const SafeFile::Error e = file.load(path("doc.html"), &text);
        if (self == 0)
            QVERIFY(::seteuid(0) == 0);
        QCOMPARE(e.kind, SafeFile::Error::Open);
        // The file can be read again from here on, so the commands below hold back only because
        // the document remembers the failed load.
        QVERIFY(QFile::setPermissions(path("doc.html"), QFile::ReadOwner | QFile::WriteOwner));
    } else {
        // Memory runs out while the text goes into the editor.
        bool thrown = false;
        try {
            // This form of load() hands the text to a function instead of a QString. An exception
            // from that function must come out to the caller and still leave the document marked
            // as not read.
            file.load(path("doc.html"), [](QStringView) { throw std::bad_alloc(); });
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        // Without the exception the document would count as read, and the rows would check
        // something else.
        QVERIFY(thrown);
    }
    // Reports an edit, after which even an empty text is the user's own and may be written.
    if (typed)
        file.textChanged();
    if (command == QLatin1String("save"))
        QVERIFY(!file.save(file.name(), text, true).failed());
    else if (command == QLatin1String("f9"))
        QVERIFY(!file.save(file.name(), text, false).failed());
    else if (command == QLatin1String("yes"))
        QVERIFY(!file.keep(text).failed());
    else
        file.revert();
    QCOMPARE(contents(path("doc.html")), after);
}

// What another program did to the document's file since it was read, bound
// or written here. A file touched, or written again with the same bytes, is
// no change; the document's own writes (the backup copy included) are none.
void TestDocumentFile::changesOnDisk_data()
{
    // How the document came to know its file: by reading it, by being bound where no file was, or
    // by saving it along with its backup copy.
    QTest::addColumn<QString>("start"); // load, bind-missing, save-with-backup
    QTest::addColumn<QString>("how");
    QTest::addColumn<KnownFile::Change>("change");
    using C = KnownFile::Change;
    QTest::newRow("untouched") << "load"
                               << "none" << C::None;
    QTest::newRow("own-save-and-backup") << "save-with-backup"
                                         << "none" << C::None;
    // A new modification time with the same bytes is no change, so a differing time can only
    // prompt a closer look.
    QTest::newRow("touched") << "load"
                             << "touched" << C::None;
    // Another file now stands under the name, but with the same bytes, so the identity of the file
    // does not decide either.
    QTest::newRow("same-bytes-renamed-over") << "load"
                                             << "same-bytes-renamed-over" << C::None;
    QTest::newRow("rewritten") << "load"
                               << "rewritten" << C::Changed;
    // Neither size nor time gives this change away, so an answer resting on those two would miss
    // it.
    QTest::newRow("same-size-time-kept") << "load"
                                         << "same-size-time-kept" << C::Changed;
    QTest::newRow("renamed-over") << "load"
                                  << "renamed-over" << C::Changed;
    // Compared with the file as saved, not as first loaded, so the save has to renew what is
    // known.
    QTest::newRow("renamed-over-after-save") << "save-with-backup"
                                             << "renamed-over" << C::Changed;
    QTest::newRow("deleted") << "load"
                             << "deleted" << C::Deleted;
    // The absence of a file is a known state as well, and a file that appears there is a change
    // from it.
    QTest::newRow("created-where-none-was") << "bind-missing"
                                            << "created" << C::Changed;
    QTest::newRow("still-missing") << "bind-missing"
                                   << "none" << C::None;
}

void TestDocumentFile::changesOnDisk()
{
    QFETCH(QString, start);
    QFETCH(QString, how);
    QFETCH(KnownFile::Change, change);
    DocumentFile file;
    if (start == QLatin1String("bind-missing")) {
        // doc.html is never created in this branch, so the document is bound to a name without a
        // file.
        file.bind(path("doc.html"));
    } else {
        put(path("doc.html"), kOld);
        QString text;
        QVERIFY(!file.load(path("doc.html"), &text).failed());
        if (start == QLatin1String("save-with-backup"))
            QVERIFY(!file.save(file.name(), u"mine", true).failed());
    }
    DiskChange::apply(path("doc.html"), how);
    QCOMPARE(file.diskChange(), change);
    // Asking again gives the same answer: a look changes nothing.
    QCOMPARE(file.diskChange(), change);
}

void TestDocumentFile::changeIsReportedOnce()
{
    using C = KnownFile::Change;
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    DiskChange::apply(path("doc.html"), QStringLiteral("rewritten"));
    // Unlike diskChange(), this leaves out a change already marked as reported, so that the user
    // is told of it once.
    QCOMPARE(file.unreportedDiskChange(), C::Changed);
    // Marks the file as it is now, not changes in general: a different state of it afterwards
    // counts as unreported again.
    file.markDiskChangeReported();
    QCOMPARE(file.unreportedDiskChange(), C::None);
    // Still a change for a save over it.
    QCOMPARE(file.diskChange(), C::Changed);
    // A further change is a new one.
    DiskChange::apply(path("doc.html"), QStringLiteral("renamed-over"));
    QCOMPARE(file.unreportedDiskChange(), C::Changed);
    file.markDiskChangeReported();
    DiskChange::apply(path("doc.html"), QStringLiteral("deleted"));
    // A deletion after reported changes is news of its own kind, and once marked it falls silent
    // too.
    QCOMPARE(file.unreportedDiskChange(), C::Deleted);
    file.markDiskChangeReported();
    QCOMPARE(file.unreportedDiskChange(), C::None);
    // Written here again: nothing to tell.
    QVERIFY(!file.save(file.name(), u"mine", true).failed());
    // The save makes the file on disk ours, which clears the change itself along with its reported
    // mark.
    QCOMPARE(file.unreportedDiskChange(), C::None);
    QCOMPARE(file.diskChange(), C::None);
}

// The No answer copies the backup copy back only over the file as it was
// read or written here: another program's file is never rolled back.
void TestDocumentFile::revertLeavesAnotherProgramsFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QByteArray>("fileAfter");
    QTest::addColumn<QByteArray>("backupAfter");
    // "mine" is saved without a backup copy before each row's event, so "old" here shows that No
    // did go back.
    QTest::newRow("untouched") << "none" << kOld << kMissing;
    QTest::newRow("touched") << "touched" << kOld << kMissing;
    // The other program's bytes stay, and our backup copy is kept instead of deleted, so the old
    // text is not lost.
    QTest::newRow("rewritten") << "rewritten" << DiskChange::theirs() << kOld;
    QTest::newRow("renamed-over") << "renamed-over" << DiskChange::theirs() << kOld;
    // No does not create the file again; the old text remains in the backup copy.
    QTest::newRow("deleted") << "deleted" << kMissing << kOld;
}

void TestDocumentFile::revertLeavesAnotherProgramsFile()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, fileAfter);
    QFETCH(QByteArray, backupAfter);
    put(path("doc.html"), kOld);
    DocumentFile file;
    QString text;
    QVERIFY(!file.load(path("doc.html"), &text).failed());
    // Makes the document differ from its backup copy, and notes the file as written here, which is
    // the state the later change is judged against.
    QVERIFY(!file.save(file.name(), u"mine", false).failed());
    DiskChange::apply(path("doc.html"), how);
    file.revert();
    QCOMPARE(contents(path("doc.html")), fileAfter);
    QCOMPARE(contents(path("~doc.html")), backupAfter);
}

// Runs without a window system: nothing in these tests needs more than a QCoreApplication.
QTEST_GUILESS_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"
