#include "faultywrite.h"
#include "safefile.h"
#include "smallfs.h"
#include "testfiles.h"

#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::put;

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

struct stat lstatOf(const QString &path)
{
    struct stat st {
    };
    if (::lstat(native(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// A producer that hands over the bytes in one piece.
SafeFile::Producer whole(const QByteArray &bytes)
{
    return [&bytes](const SafeFile::Put &put) {
        put(bytes);
        return true;
    };
}

QString linkTarget(const QString &path)
{
    char buf[4096];
    const ssize_t n = ::readlink(native(path).constData(), buf, sizeof buf);
    return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, qsizetype(n)));
}

void symlink(const QString &target, const QString &link)
{
    QVERIFY2(::symlink(native(target).constData(), native(link).constData()) == 0, qPrintable(link));
}

void mkfifo(const QString &path)
{
    QVERIFY2(::mkfifo(native(path).constData(), 0644) == 0, qPrintable(path));
}

// The temporary files of saves in the directory.
QStringList tempFiles(const QString &dir)
{
    return entries(dir).filter(QStringLiteral(".kitsave-"));
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// No file without a name can be made, as on a file system without them: a
// copy written with its file is made from the file after its last piece.
void refuseFilesWithoutAName()
{
    SafeFile::setOpenUnnamedFunctionForTesting([](int, const char *, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    });
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeCreatesAndReplaces();
    void writeKeepsPermissions();
    void writeFollowsSymbolicLink();
    void createFailures_data();
    void createFailures();
    void diskFullLeavesOldContent();
    void writeWithCopyFaults_data();
    void writeWithCopyFaults();
    void writeWithCopyOnAFullDisk_data();
    void writeWithCopyOnAFullDisk();
    void copyOwnFaults_data();
    void copyOwnFaults();
    void deviceIsWrittenIntoNotReplaced();
    void pipeReaderThatStopsFailsTheWrite_data();
    void pipeReaderThatStopsFailsTheWrite();
    void readFailures_data();
    void readFailures();
    void copyOverAndRemove();
    void linkChains_data();
    void linkChains();
    void ownFileReplacesWhatIsAtItsName_data();
    void ownFileReplacesWhatIsAtItsName();
    void ownFileTakesModeAndGroup_data();
    void ownFileTakesModeAndGroup();
    void keepsHardLinksAndOwner_data();
    void keepsHardLinksAndOwner();
    void writingInPlaceFailsWhole_data();
    void writingInPlaceFailsWhole();
    void staleTemporaryFilesGoAtNextSave();
    void terminationSignalRemovesTemporaryFile_data();
    void terminationSignalRemovesTemporaryFile();
    void bigWritesGoInPieces_data();
    void bigWritesGoInPieces();
    void filesHaveANameWhenSynced_data();
    void filesHaveANameWhenSynced();
    void nameNotInUtf8_data();
    void nameNotInUtf8();
    void absolutePathBeyondPathMax();

private:
    QTemporaryDir *m_dir = nullptr;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static void addWriterRows();
    SafeFile::Error writeAs(const QString &writer, const QByteArray &text);
};

// The ways a file is written, as rows of a column "writer": replaced
// (write()), a backup copy (writeOwn()), written in place (a file with a
// second name), and with a copy written beside it or, where no file without
// a name can be made, made from it after its last piece.
void TestSafeFile::addWriterRows()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("replace") << "write";
    QTest::newRow("own") << "own";
    QTest::newRow("in-place") << "hard-linked";
    QTest::newRow("with a copy") << "with-copy";
    QTest::newRow("with a copy made from the file") << "with-copy-copied";
}

// Writes `text` over doc.html (or, for "own", ~doc.html) the way the row of
// addWriterRows() says; the failure of the file, else of its copy.
SafeFile::Error TestSafeFile::writeAs(const QString &writer, const QByteArray &text)
{
    if (writer == u"with-copy-copied")
        refuseFilesWithoutAName();
    put(path("doc.html"), "old");
    put(path("~doc.html"), "old copy");
    if (writer == u"hard-linked"
        && ::link(native(path("doc.html")).constData(), native(path("second.html")).constData()) != 0)
        return {SafeFile::Error::Create, errno, QStringLiteral("second name not made")};
    if (writer.startsWith(u"with-copy")) {
        const SafeFile::Written written = SafeFile::writeWithCopy(path("doc.html"), path("~doc.html"), whole(text));
        return written.file.failed() ? written.file : written.copy;
    }
    return writer == u"own" ? SafeFile::writeOwn(path("~doc.html"), text, path("doc.html"))
                            : SafeFile::write(path("doc.html"), text);
}

void TestSafeFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestSafeFile::cleanup()
{
    FaultyWrite::restore();
    QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete m_dir;
}

void TestSafeFile::writeCreatesAndReplaces()
{
    QVERIFY(!SafeFile::write(path("a.html"), "first version, longer").failed());
    QCOMPARE(contents(path("a.html")), QByteArray("first version, longer"));
    QVERIFY(!SafeFile::write(path("a.html"), "v2").failed());
    QCOMPARE(contents(path("a.html")), QByteArray("v2"));
    QVERIFY(!SafeFile::write(path("a.html"), QByteArray()).failed());
    QCOMPARE(QFileInfo(path("a.html")).size(), 0);
    QCOMPARE(entries(m_dir->path()), QStringList{"a.html"}); // no temporary left behind
}

void TestSafeFile::writeKeepsPermissions()
{
    put(path("p.html"), "x");
    QVERIFY(QFile::setPermissions(path("p.html"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(!SafeFile::write(path("p.html"), "y").failed());
    struct stat st {
    };
    QCOMPARE(::stat(QFile::encodeName(path("p.html")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0604));
}

void TestSafeFile::writeFollowsSymbolicLink()
{
    put(path("target.html"), "old");
    QVERIFY(QFile::link(path("target.html"), path("link.html")));
    QVERIFY(!SafeFile::write(path("link.html"), "new").failed());
    QVERIFY(QFileInfo(path("link.html")).isSymLink());
    QCOMPARE(contents(path("target.html")), QByteArray("new"));
}

void TestSafeFile::createFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("systemText");
    QTest::newRow("missing-directory") << "nodir/x.html"
                                       << "No such file or directory";
    QTest::newRow("directory-in-the-way") << "sub"
                                          << "Is a directory";
    QTest::newRow("read-only-file") << "ro"
                                    << "Permission denied";
    QTest::newRow("parent-is-a-file") << "plain/x.html"
                                      << "Not a directory";
    // Opening a pipe for writing waits for a reader; without one it fails.
    QTest::newRow("pipe-without-reader") << "fifo"
                                         << "No such device or address";
    QTest::newRow("link-to-pipe-without-reader") << "to-fifo"
                                                 << "No such device or address";
    QTest::newRow("link-loop") << "loop1"
                               << "Too many levels of symbolic links";
    QTest::newRow("chain-of-41-links") << "chain41"
                                       << "Too many levels of symbolic links";
    QTest::newRow("link-to-read-only-file") << "to-ro"
                                            << "Permission denied";
}

void TestSafeFile::createFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, systemText);
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    put(path("ro"), "read-only content");
    put(path("plain"), "p");
    QVERIFY(QFile::setPermissions(path("ro"), QFile::ReadOwner));
    mkfifo(path("fifo"));
    symlink("fifo", path("to-fifo"));
    symlink("ro", path("to-ro"));
    symlink("loop2", path("loop1"));
    symlink("loop1", path("loop2"));
    put(path("end"), "end of the chain");
    symlink("end", path("chain1"));
    for (int i = 2; i <= 41; ++i)
        symlink(QStringLiteral("chain%1").arg(i - 1), path(QStringLiteral("chain%1").arg(i)));
    const QStringList before = entries(m_dir->path());

    const SafeFile::Error e = SafeFile::write(path(name), "new");
    QCOMPARE(e.kind, SafeFile::Error::Create);
    QCOMPARE(e.message, QStringLiteral("Cannot create file \"%1\". %2").arg(path(name), systemText));
    QCOMPARE(contents(path("ro")), QByteArray("read-only content"));
    QCOMPARE(contents(path("end")), QByteArray("end of the chain"));
    QCOMPARE(contents(path("plain")), QByteArray("p"));
    QVERIFY(S_ISFIFO(lstatOf(path("fifo")).st_mode));
    QCOMPARE(linkTarget(path("loop1")), QStringLiteral("loop2"));
    QCOMPARE(linkTarget(path("chain41")), QStringLiteral("chain40"));
    QCOMPARE(entries(m_dir->path()), before);
}

void TestSafeFile::diskFullLeavesOldContent()
{
    const QByteArray old(1000, 'o');
    put(path("doc.html"), old);
    FaultyWrite::failAfter(10);
    const SafeFile::Error e = SafeFile::write(path("doc.html"), QByteArray(5000, 'n'));
    QCOMPARE(e.kind, SafeFile::Error::Write);
    QCOMPARE(e.message, QStringLiteral("Stream write error"));
    QCOMPARE(e.code, ENOSPC);
    QCOMPARE(contents(path("doc.html")), old);
    QCOMPARE(entries(m_dir->path()), QStringList{"doc.html"});
}

namespace {

// Three pieces of a megabyte, each of its own letter.
constexpr qsizetype kPiece = 1 << 20;
const QByteArray kPieces[] = {QByteArray(kPiece, 'a'), QByteArray(kPiece, 'b'), QByteArray(kPiece, 'c')};
// A file copied in two pieces of kWritePiece and a little more.
const QByteArray kWholeCopy = QByteArray(SafeFile::kWritePiece, 'a') + QByteArray(1000, 'b');

} // namespace

// A file written in pieces and its copy written beside it (or, where no
// file without a name can be made, copied from it): whatever write, copy,
// sync or naming fails, and wherever, the file is replaced whole or not at
// all, the copy whole and only after the file, or not at all; while the
// pieces are written at most one temporary file has a name, and none stays.
void TestSafeFile::writeWithCopyFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("in"); // the temporary file that fails
    // its bytes written or copied before it fails; for "name-taken", the
    // names it finds taken before one is free
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("unnamed"); // not 0: files without a name are refused with it
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<bool>("copyWritten");
    const QByteArray file = ".doc.html.";
    const QByteArray copy = ".~doc.html.";
    const int last = int(2 * kPiece + 10);
    const int none = EOPNOTSUPP;
    QTest::newRow("file full in its first piece") << "fail" << file << 1000 << ENOSPC << 0 << false << false;
    QTest::newRow("file full in its last piece") << "fail" << file << last << ENOSPC << 0 << false << false;
    QTest::newRow("file I/O error in the middle") << "fail" << file << int(kPiece + 7) << EIO << 0 << false << false;
    QTest::newRow("copy full at once") << "fail" << copy << 0 << ENOSPC << 0 << true << false;
    QTest::newRow("copy full in the middle") << "fail" << copy << last << ENOSPC << 0 << true << false;
    QTest::newRow("copy I/O error") << "fail" << copy << 1000 << EIO << 0 << true << false;
    QTest::newRow("interrupted, short writes and copies, opens and names retried")
        << "interrupt" << QByteArray() << 0 << 0 << 0 << true << true;
    QTest::newRow("file not synced, I/O error") << "sync" << file << 0 << EIO << 0 << false << false;
    QTest::newRow("copy not synced, I/O error") << "sync" << copy << 0 << EIO << 0 << true << false;
    QTest::newRow("copy not named, no room") << "link" << copy << 0 << ENOSPC << 0 << true << false;
    QTest::newRow("copy not named, I/O error") << "link" << copy << 0 << EIO << 0 << true << false;
    QTest::newRow("copy's names taken three times") << "name-taken" << copy << 3 << 0 << 0 << true << true;
    QTest::newRow("text refused after two pieces") << "refuse" << QByteArray() << 0 << 0 << 0 << false << false;
    // Where the file system has no files without a name, the copy is made
    // from the file after its last piece.
    const std::pair<const char *, int> refusals[] = {
        {"EOPNOTSUPP", EOPNOTSUPP}, {"EISDIR", EISDIR}, {"EINVAL", EINVAL}};
    for (const auto &[name, refusal] : refusals)
        QTest::addRow("no file without a name (%s)", name) << "none" << copy << 0 << 0 << refusal << true << true;
    QTest::newRow("no file without a name, file full in the middle")
        << "fail" << file << int(kPiece + 7) << ENOSPC << none << false << false;
    QTest::newRow("no file without a name, copy full in the middle")
        << "fail" << copy << last << ENOSPC << none << true << false;
    QTest::newRow("no file without a name, interrupted, short writes and copies")
        << "interrupt" << QByteArray() << 0 << 0 << none << true << true;
    QTest::newRow("copy through memory") << "no-copy" << copy << INT_MAX << 0 << none << true << true;
    QTest::newRow("copy through memory, full in the middle")
        << "no-copy" << copy << last << ENOSPC << none << true << false;
    QTest::newRow("no file without a name, copy not synced") << "sync" << copy << 0 << EIO << none << true << false;
}

void TestSafeFile::writeWithCopyFaults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, in);
    QFETCH(int, budget);
    QFETCH(int, error);
    QFETCH(int, unnamed);
    QFETCH(bool, fileWritten);
    QFETCH(bool, copyWritten);
    put(path("doc.html"), "old document");
    put(path("~doc.html"), "old copy");
    FaultyWrite::failAfterIn(in, SIZE_MAX);
    if (fault == u"fail")
        FaultyWrite::failAfterIn(in, size_t(budget), error);
    else if (fault == u"no-copy")
        FaultyWrite::copyNotSupported(in, size_t(budget), error);
    else if (fault == u"interrupt")
        FaultyWrite::interruptAndShorten(4096);
    else if (fault == u"sync")
        FaultyWrite::failSyncIn(in, error);
    else if (fault == u"link")
        FaultyWrite::failLinks(error);
    else if (fault == u"name-taken")
        FaultyWrite::failLinks(EEXIST, unsigned(budget));
    if (unnamed != 0)
        FaultyWrite::refuseUnnamed(unnamed);
    qsizetype mostNamed = 0;
    const SafeFile::Written written =
        SafeFile::writeWithCopy(path("doc.html"), path("~doc.html"), [&](const SafeFile::Put &put) {
            for (const QByteArray &piece : kPieces) {
                if (fault == u"refuse" && piece == kPieces[2])
                    return false;
                put(piece);
                mostNamed = std::max(mostNamed, tempFiles(m_dir->path()).size());
            }
            return true;
        });
    FaultyWrite::restore();

    const QByteArray text = kPieces[0] + kPieces[1] + kPieces[2];
    QCOMPARE(contents(path("doc.html")), fileWritten ? text : QByteArray("old document"));
    QCOMPARE(contents(path("~doc.html")), copyWritten ? text : QByteArray("old copy"));
    QCOMPARE(entries(m_dir->path()), (QStringList{"doc.html", "~doc.html"}));
    QVERIFY(mostNamed <= 1);
    if (fault == u"refuse")
        QCOMPARE(written.file.kind, SafeFile::Error::Encode);
    const SafeFile::Error &failed = fileWritten ? written.copy : written.file;
    QCOMPARE(failed.failed(), !copyWritten);
    if (fault == u"link") {
        QCOMPARE(failed.kind, SafeFile::Error::Create);
        QCOMPARE(failed.message,
                 QStringLiteral("Cannot create file \"%1\". %2").arg(path("~doc.html"), systemText(error)));
        QCOMPARE(failed.code, error);
    } else if (!copyWritten && fault != u"refuse") {
        QCOMPARE(failed.kind, SafeFile::Error::Write);
        QCOMPARE(failed.message, QStringLiteral("Stream write error"));
        QCOMPARE(failed.code, error);
    }
}

void TestSafeFile::writeWithCopyOnAFullDisk_data()
{
    QTest::addColumn<int>("pieceKb"); // four pieces of this size
    QTest::addColumn<bool>("fileWritten");
    QTest::addColumn<bool>("copyWritten");
    // 128 KB of tmpfs, 8 KB taken by the old files.
    QTest::newRow("room for both") << 8 << true << true;
    QTest::newRow("room for the file, not its copy") << 16 << true << false;
    QTest::newRow("room for neither") << 32 << false << false;
}

// A disk that really fills up while the file and its copy are written side
// by side: the file is replaced whole or not at all, the copy only whole,
// the old ones stay byte for byte, the error is the disk's, and no file is
// left taking room.
void TestSafeFile::writeWithCopyOnAFullDisk()
{
    QFETCH(int, pieceKb);
    QFETCH(bool, fileWritten);
    QFETCH(bool, copyWritten);
    const QString where = path("small");
    SmallFileSystem small(where, QStringLiteral("128k"));
    if (!small.mounted())
        QSKIP(small.skipReason());
    const QString document = where + QStringLiteral("/doc.html");
    const QString copy = where + QStringLiteral("/~doc.html");
    put(document, "old document");
    put(copy, "old copy");
    const QByteArray piece(pieceKb * 1024, 'n');
    const SafeFile::Written written = SafeFile::writeWithCopy(document, copy, [&](const SafeFile::Put &put) {
        for (int i = 0; i < 4; ++i)
            put(piece);
        return true;
    });

    const QByteArray text = piece.repeated(4);
    QCOMPARE(contents(document), fileWritten ? text : QByteArray("old document"));
    QCOMPARE(contents(copy), copyWritten ? text : QByteArray("old copy"));
    QCOMPARE(entries(where), (QStringList{"doc.html", "~doc.html"}));
    const SafeFile::Error &failed = fileWritten ? written.copy : written.file;
    QCOMPARE(failed.failed(), !copyWritten);
    if (!copyWritten) {
        QCOMPARE(failed.kind, SafeFile::Error::Write);
        QCOMPARE(failed.code, ENOSPC);
    }
    // What the failed save took is given back: the old files and 112 KB of
    // text fit again.
    if (!fileWritten)
        QVERIFY(!SafeFile::write(document, QByteArray(112 * 1024, 'n')).failed());
}

void TestSafeFile::copyOwnFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("budget"); // bytes copied into the copy's temporary file before it fails
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("copied");
    const int last = int(kWholeCopy.size() - 10);
    QTest::newRow("full at once") << "fail" << 0 << ENOSPC << false;
    QTest::newRow("full in the middle") << "fail" << int(SafeFile::kWritePiece + 7) << ENOSPC << false;
    QTest::newRow("I/O error near the end") << "fail" << last << EIO << false;
    QTest::newRow("interrupted, short copies") << "interrupt" << 0 << 0 << true;
    QTest::newRow("through memory") << "no-copy" << INT_MAX << 0 << true;
    QTest::newRow("through memory, full in the middle")
        << "no-copy" << int(SafeFile::kWritePiece + 7) << ENOSPC << false;
    QTest::newRow("no document") << "missing" << 0 << ENOENT << false;
}

// The backup copy made from the document as it is on disk: on any failure
// the earlier copy stays byte for byte and no temporary file is left.
void TestSafeFile::copyOwnFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, budget);
    QFETCH(int, error);
    QFETCH(bool, copied);
    if (fault != u"missing")
        put(path("doc.html"), kWholeCopy);
    put(path("~doc.html"), "old copy");
    if (fault == u"fail")
        FaultyWrite::failAfterIn(".~doc.html.", size_t(budget), error);
    else if (fault == u"no-copy")
        FaultyWrite::copyNotSupported(".~doc.html.", size_t(budget), error);
    else if (fault == u"interrupt")
        FaultyWrite::interruptAndShorten(4096);
    const SafeFile::Error e = SafeFile::copyOwn(path("doc.html"), path("~doc.html"));
    FaultyWrite::restore();

    QCOMPARE(contents(path("~doc.html")), copied ? kWholeCopy : QByteArray("old copy"));
    if (fault != u"missing")
        QCOMPARE(contents(path("doc.html")), kWholeCopy);
    QCOMPARE(entries(m_dir->path()).filter(QStringLiteral(".kitsave-")), QStringList());
    QCOMPARE(e.failed(), !copied);
    QCOMPARE(e.code, error);
    if (fault == u"missing")
        QCOMPARE(e.message, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path("doc.html")));
    else if (!copied)
        QCOMPARE(e.message, QStringLiteral("Stream write error"));
}

void TestSafeFile::deviceIsWrittenIntoNotReplaced()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("this system has no /dev/full");
    const SafeFile::Error full = SafeFile::write(QStringLiteral("/dev/full"), "text");
    QCOMPARE(full.kind, SafeFile::Error::Write);
    QCOMPARE(full.code, ENOSPC);
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    QVERIFY(!SafeFile::write(QStringLiteral("/dev/null"), "text").failed());
    QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());

    // A pipe that someone reads is written into.
    mkfifo(path("fifo"));
    const int reader = ::open(native(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QVERIFY(!SafeFile::write(path("fifo"), "through the pipe").failed());
    char buf[64] = {};
    const ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    QCOMPARE(QByteArray(buf, int(qMax<ssize_t>(n, 0))), QByteArray("through the pipe"));
    QVERIFY(S_ISFIFO(lstatOf(path("fifo")).st_mode));
    QCOMPARE(entries(m_dir->path()), QStringList{"fifo"});
}

// A pipe (reached through a link) whose reader goes away after ten bytes,
// or never reads at all: the write fails with the system's text; it neither
// ends the program with SIGPIPE nor waits for good.
void TestSafeFile::pipeReaderThatStopsFailsTheWrite_data()
{
    QTest::addColumn<bool>("readsSome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("reader-goes-away") << true << int(EPIPE) << "Stream write error: Broken pipe";
    QTest::newRow("reader-never-reads") << false << int(ETIMEDOUT) << "Stream write error: Connection timed out";
}

void TestSafeFile::pipeReaderThatStopsFailsTheWrite()
{
    QFETCH(bool, readsSome);
    QFETCH(int, code);
    QFETCH(QString, message);
    mkfifo(path("fifo"));
    QVERIFY(QFile::link(path("fifo"), path("page.html")));
    const int reader = ::open(native(path("fifo")).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    std::thread readTen;
    if (readsSome) {
        readTen = std::thread([reader] {
            char buf[10];
            size_t got = 0;
            while (got < sizeof buf) {
                pollfd in{reader, POLLIN, 0};
                ::poll(&in, 1, 1000);
                const ssize_t n = ::read(reader, buf + got, sizeof buf - got);
                if (n > 0)
                    got += size_t(n);
            }
            ::close(reader);
        });
    }
    const SafeFile::Error e = SafeFile::write(path("page.html"), QByteArray(4 << 20, 'x'));
    if (readTen.joinable())
        readTen.join();
    else
        ::close(reader);
    QCOMPARE(e.kind, SafeFile::Error::Write);
    QCOMPARE(e.code, code);
    QCOMPARE(e.message, message);
    QVERIFY(S_ISFIFO(lstatOf(path("fifo")).st_mode));
}

void TestSafeFile::readFailures_data()
{
    QTest::addColumn<QString>("reader"); // read: the user's file; own: a backup copy
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("systemText");
    for (const char *reader : {"read", "own"}) {
        QTest::addRow("%s/missing", reader) << reader << "none.html"
                                            << "No such file or directory";
        QTest::addRow("%s/directory", reader) << reader << "sub"
                                              << "Is a directory";
        // Opening a pipe for reading would wait for a writer for good.
        QTest::addRow("%s/pipe", reader) << reader << "fifo"
                                         << "Invalid argument";
        // A device never ends: reading it would take all memory.
        QTest::addRow("%s/dev-zero", reader) << reader << "/dev/zero"
                                             << "Invalid argument";
        QTest::addRow("%s/dev-null", reader) << reader << "/dev/null"
                                             << "Invalid argument";
    }
    QTest::newRow("read/link-to-pipe") << "read"
                                       << "to-fifo"
                                       << "Invalid argument";
    QTest::newRow("read/link-loop") << "read"
                                    << "loop1"
                                    << "Too many levels of symbolic links";
    // A backup copy is never read through a link.
    QTest::newRow("own/link-to-file") << "own"
                                      << "to-file"
                                      << "Too many levels of symbolic links";
    QTest::newRow("own/link-to-pipe") << "own"
                                      << "to-fifo"
                                      << "Too many levels of symbolic links";
}

void TestSafeFile::readFailures()
{
    QFETCH(QString, reader);
    QFETCH(QString, name);
    QFETCH(QString, systemText);
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    mkfifo(path("fifo"));
    symlink("fifo", path("to-fifo"));
    put(path("file"), "text");
    symlink("file", path("to-file"));
    symlink("loop2", path("loop1"));
    symlink("loop1", path("loop2"));
    const QString file = name.startsWith(QLatin1Char('/')) ? name : path(name);

    QByteArray out = "stale";
    QElapsedTimer clock;
    clock.start();
    const SafeFile::Error e =
        reader == QLatin1String("own") ? SafeFile::readOwn(file, &out) : SafeFile::read(file, &out);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(e.kind, SafeFile::Error::Open);
    QCOMPARE(e.message, QStringLiteral("Cannot open file \"%1\". %2").arg(file, systemText));
    QVERIFY(out.isEmpty());
    QCOMPARE(contents(path("file")), QByteArray("text"));
    QVERIFY(S_ISFIFO(lstatOf(path("fifo")).st_mode));
}

void TestSafeFile::copyOverAndRemove()
{
    put(path("b"), "backup");
    put(path("f"), "newer");
    QVERIFY(SafeFile::copyOver(path("b"), path("f")));
    QCOMPARE(contents(path("f")), QByteArray("backup"));
    QVERIFY(!SafeFile::copyOver(path("missing"), path("f")));
    QCOMPARE(contents(path("f")), QByteArray("backup"));
    QVERIFY(SafeFile::remove(path("b")));
    QVERIFY(!SafeFile::remove(path("b")));
}

void TestSafeFile::linkChains_data()
{
    // The document is site/doc.html; links are "name=target", %1 standing
    // for the test directory. `final` is the file the text must land in.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("final");

    QTest::newRow("relative-chain") << QStringList{"site/doc.html=mid.html", "site/mid.html=../real/site.html"}
                                    << "real/site.html";
    // Each relative target counts from the directory of its own link.
    QTest::newRow("relative-across-directories")
        << QStringList{"site/doc.html=../links/mid.html", "links/mid.html=../real/site.html"} << "real/site.html";
    QTest::newRow("absolute-then-relative")
        << QStringList{"site/doc.html=%1/links/mid.html", "links/mid.html=../real/site.html"} << "real/site.html";
    // As writing through a link to a missing file does: the file is made.
    QTest::newRow("dangling-end") << QStringList{"site/doc.html=mid.html", "site/mid.html=../real/new.html"}
                                  << "real/new.html";
    QStringList forty{"site/doc.html=l1"};
    for (int i = 1; i < 39; ++i)
        forty << QStringLiteral("site/l%1=l%2").arg(i).arg(i + 1);
    forty << QStringLiteral("site/l39=../real/site.html");
    QTest::newRow("forty-links") << forty << "real/site.html";
}

void TestSafeFile::linkChains()
{
    QFETCH(QStringList, links);
    QFETCH(QString, final);
    for (const char *sub : {"site", "links", "real"})
        QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(sub)));
    put(path("real/site.html"), "old");
    for (const QString &link : links) {
        const QStringList parts = link.split(QLatin1Char('='));
        symlink(QString(parts.at(1)).replace(QLatin1String("%1"), m_dir->path()), path(parts.at(0)));
    }

    QVERIFY(!SafeFile::write(path("site/doc.html"), "new").failed());
    QCOMPARE(contents(path(final)), QByteArray("new"));
    QVERIFY(lstatOf(path(final)).st_nlink == 1);
    if (final != QLatin1String("real/site.html"))
        QCOMPARE(contents(path("real/site.html")), QByteArray("old"));
    for (const QString &link : links) {
        const QStringList parts = link.split(QLatin1Char('='));
        QCOMPARE(linkTarget(path(parts.at(0))), QString(parts.at(1)).replace(QLatin1String("%1"), m_dir->path()));
    }
    for (const char *sub : {"site", "links", "real"})
        QCOMPARE(tempFiles(path(QString::fromLatin1(sub))), QStringList());

    // Read back along the same chain.
    QByteArray back;
    QVERIFY(!SafeFile::read(path("site/doc.html"), &back).failed());
    QCOMPARE(back, QByteArray("new"));
}

void TestSafeFile::ownFileReplacesWhatIsAtItsName_data()
{
    QTest::addColumn<QString>("atName");
    QTest::addColumn<bool>("replaced"); // else the write fails and nothing changes
    for (const char *atName : {"nothing", "file", "read-only-file", "link-to-file", "link-to-read-only-file",
                               "dangling-link", "link-loop", "pipe", "hard-link"})
        QTest::newRow(atName) << atName << true;
    QTest::newRow("directory") << "directory" << false;
}

// The backup copy site/~index.html of site/index.html: whatever stands at
// its name is replaced by a regular file of our own, and nothing is written
// through it, least of all ../elsewhere/important.conf.
void TestSafeFile::ownFileReplacesWhatIsAtItsName()
{
    QFETCH(QString, atName);
    QFETCH(bool, replaced);
    QVERIFY(QDir(m_dir->path()).mkdir("site"));
    QVERIFY(QDir(m_dir->path()).mkdir("elsewhere"));
    put(path("site/index.html"), "document");
    put(path("elsewhere/important.conf"), "important");
    const QString backup = path("site/~index.html");
    if (atName == QLatin1String("file")) {
        put(backup, "older backup");
    } else if (atName == QLatin1String("read-only-file")) {
        put(backup, "older backup");
        QVERIFY(QFile::setPermissions(backup, QFile::ReadOwner));
    } else if (atName == QLatin1String("link-to-file")) {
        symlink("../elsewhere/important.conf", backup);
    } else if (atName == QLatin1String("link-to-read-only-file")) {
        QVERIFY(QFile::setPermissions(path("elsewhere/important.conf"), QFile::ReadOwner));
        symlink("../elsewhere/important.conf", backup);
    } else if (atName == QLatin1String("dangling-link")) {
        symlink("../elsewhere/missing.conf", backup);
    } else if (atName == QLatin1String("link-loop")) {
        symlink("~index.html", backup);
    } else if (atName == QLatin1String("pipe")) {
        mkfifo(backup);
    } else if (atName == QLatin1String("hard-link")) {
        QVERIFY(::link(native(path("elsewhere/important.conf")).constData(), native(backup).constData()) == 0);
    } else if (atName == QLatin1String("directory")) {
        QVERIFY(QDir().mkdir(backup));
    }

    const SafeFile::Error e = SafeFile::writeOwn(backup, "backup", path("site/index.html"));
    if (replaced) {
        QVERIFY2(!e.failed(), qPrintable(e.message));
        const struct stat st = lstatOf(backup);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(st.st_nlink, nlink_t(1));
        QCOMPARE(contents(backup), QByteArray("backup"));
        QByteArray back;
        QVERIFY(!SafeFile::readOwn(backup, &back).failed());
        QCOMPARE(back, QByteArray("backup"));
    } else {
        QCOMPARE(e.kind, SafeFile::Error::Create);
        QCOMPARE(e.message, QStringLiteral("Cannot create file \"%1\". Is a directory").arg(backup));
        QVERIFY(QFileInfo(backup).isDir());
    }
    QCOMPARE(contents(path("site/index.html")), QByteArray("document"));
    QCOMPARE(contents(path("elsewhere/important.conf")), QByteArray("important"));
    QCOMPARE(entries(path("elsewhere")), QStringList{"important.conf"});
    QCOMPARE(tempFiles(path("site")), QStringList());
    QFile::setPermissions(path("elsewhere/important.conf"), QFile::ReadOwner | QFile::WriteOwner);
}

void TestSafeFile::ownFileTakesModeAndGroup_data()
{
    QTest::addColumn<int>("documentMode"); // -1: no document
    QTest::addColumn<int>("earlierBackupMode"); // -1: no earlier backup copy
    QTest::addColumn<bool>("otherGroup"); // the document belongs to group 65534
    QTest::addColumn<int>("expectedMode");
    // "write": writeOwn(); "copy": copyOwn() from the document; "beside":
    // writeWithCopy() of the document, the copy written beside it
    QTest::addColumn<QString>("made");

    QTest::newRow("0600") << 0600 << -1 << false << 0600 << "write";
    QTest::newRow("0640") << 0640 << -1 << false << 0640 << "write";
    QTest::newRow("0644") << 0644 << -1 << false << 0644 << "write";
    QTest::newRow("0400") << 0400 << -1 << false << 0400 << "write";
    QTest::newRow("0600-over-0644-backup") << 0600 << 0644 << false << 0600 << "write";
    QTest::newRow("0640-other-group") << 0640 << -1 << true << 0640 << "write";
    QTest::newRow("no-document") << -1 << -1 << false << 0600 << "write";
    QTest::newRow("copied/0640") << 0640 << -1 << false << 0640 << "copy";
    QTest::newRow("copied/0400") << 0400 << -1 << false << 0400 << "copy";
    QTest::newRow("copied/0600-over-0644-backup") << 0600 << 0644 << false << 0600 << "copy";
    QTest::newRow("copied/0640-other-group") << 0640 << -1 << true << 0640 << "copy";
    QTest::newRow("beside/0640") << 0640 << -1 << false << 0640 << "beside";
    QTest::newRow("beside/0604") << 0604 << -1 << false << 0604 << "beside";
    QTest::newRow("beside/0600-over-0644-backup") << 0600 << 0644 << false << 0600 << "beside";
    QTest::newRow("beside/0640-other-group") << 0640 << -1 << true << 0640 << "beside";
}

void TestSafeFile::ownFileTakesModeAndGroup()
{
    QFETCH(int, documentMode);
    QFETCH(int, earlierBackupMode);
    QFETCH(bool, otherGroup);
    QFETCH(int, expectedMode);
    QFETCH(QString, made);
    const QString document = path("secret.php");
    const QString backup = path("~secret.php");
    if (documentMode >= 0) {
        put(document, "<?php $password = 1; ?>");
        QCOMPARE(::chmod(native(document).constData(), mode_t(documentMode)), 0);
    }
    if (otherGroup) {
        if (::geteuid() != 0)
            QSKIP("giving a file another group needs root");
        QCOMPARE(::chown(native(document).constData(), uid_t(-1), gid_t(65534)), 0);
    }
    if (earlierBackupMode >= 0) {
        put(backup, "earlier");
        QCOMPARE(::chmod(native(backup).constData(), mode_t(earlierBackupMode)), 0);
    }

    const QByteArray text = "<?php $password = 1; ?>";
    if (made == u"copy") {
        QVERIFY(!SafeFile::copyOwn(document, backup).failed());
    } else if (made == u"beside") {
        const SafeFile::Written written = SafeFile::writeWithCopy(document, backup, whole(text));
        QVERIFY(!written.file.failed() && !written.copy.failed());
    } else {
        QVERIFY(!SafeFile::writeOwn(backup, text, document).failed());
    }
    const struct stat st = lstatOf(backup);
    QCOMPARE(int(st.st_mode & 07777), expectedMode);
    if (documentMode >= 0)
        QCOMPARE(st.st_gid, lstatOf(document).st_gid);
    QCOMPARE(contents(backup), QByteArray("<?php $password = 1; ?>"));
    if (documentMode >= 0)
        QCOMPARE(contents(document), QByteArray("<?php $password = 1; ?>"));
}

void TestSafeFile::keepsHardLinksAndOwner_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("hard-link/longer") << "hard-link" << QByteArray("a longer new text than before");
    QTest::newRow("hard-link/shorter") << "hard-link" << QByteArray("new");
    QTest::newRow("hard-link/empty") << "hard-link" << QByteArray();
    QTest::newRow("other-owner/longer") << "other-owner" << QByteArray("a longer new text than before");
    QTest::newRow("other-owner/shorter") << "other-owner" << QByteArray("new");
}

// A document with a second name keeps it; a document that belongs to another
// user keeps its owner and group. As root the other-owner case saves as the
// unprivileged user "nobody" into root's world-writable file.
void TestSafeFile::keepsHardLinksAndOwner()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, text);
    const QByteArray old = "the old text of the document";
    const QString document = path("doc.html");
    put(document, old);
    const struct stat before = lstatOf(document);

    if (setup == QLatin1String("hard-link")) {
        QCOMPARE(::link(native(document).constData(), native(path("other-name.html")).constData()), 0);
        QVERIFY(!SafeFile::write(document, text).failed());
        QCOMPARE(contents(path("other-name.html")), text);
        QCOMPARE(lstatOf(document).st_nlink, nlink_t(2));
    } else {
        if (::geteuid() != 0)
            QSKIP("needs root to make a file of one user that another may write");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv is missing");
        QCOMPARE(::chmod(native(m_dir->path()).constData(), 0777), 0);
        QCOMPARE(::chmod(native(document).constData(), 0666), 0);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIT_SAFEFILE_WRITE"), document);
        env.insert(QStringLiteral("KIT_SAFEFILE_TEXT"), QString::fromLatin1(text.toHex()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(setpriv,
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QCoreApplication::applicationFilePath()});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        if (child.exitCode() == 126 || child.exitCode() == 127 || output.contains("Permission denied\n"))
            QSKIP("\"nobody\" cannot run this test program here");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QCOMPARE(lstatOf(document).st_uid, before.st_uid);
        QCOMPARE(lstatOf(document).st_gid, before.st_gid);
    }
    QCOMPARE(contents(document), text);
    QCOMPARE(lstatOf(document).st_ino, before.st_ino);
    QCOMPARE(tempFiles(m_dir->path()), QStringList());
}

void TestSafeFile::writingInPlaceFailsWhole_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("no-room-to-reserve") << "no-room-to-reserve";
    QTest::newRow("io-error-while-writing") << "io-error-while-writing";
}

// Writing into a hard-linked document that cannot take the new text: both
// names keep the old text byte for byte.
void TestSafeFile::writingInPlaceFailsWhole()
{
    QFETCH(QString, fault);
    QString where = m_dir->path();
    std::optional<SmallFileSystem> small;
    QByteArray old = "old text of a document with two names\r\n";
    QByteArray text(5000, 'n');
    if (fault == QLatin1String("no-room-to-reserve")) {
        where = path("small");
        small.emplace(where, QStringLiteral("64k"));
        if (!small->mounted())
            QSKIP(small->skipReason());
        old = QByteArray(30 * 1024 - 2, 'o') + "\r\n";
        text = QByteArray(100 * 1024, 'n');
    }
    const QString document = where + QStringLiteral("/doc.html");
    const QString second = where + QStringLiteral("/second.html");
    put(document, old);
    QCOMPARE(::link(native(document).constData(), native(second).constData()), 0);

    if (fault == QLatin1String("io-error-while-writing")) {
        // The disk fails once, after a few bytes of the new text.
        static int calls;
        calls = 0;
        SafeFile::setWriteFunctionForTesting([](int fd, const void *buf, size_t count) -> ssize_t {
            ++calls;
            if (calls == 1)
                return ::write(fd, buf, std::min<size_t>(count, 7));
            if (calls == 2) {
                errno = EIO;
                return -1;
            }
            return ::write(fd, buf, count);
        });
    }
    const SafeFile::Error e = SafeFile::write(document, text);
    FaultyWrite::restore();
    QCOMPARE(e.kind, SafeFile::Error::Write);
    QCOMPARE(e.message, QStringLiteral("Stream write error"));
    QCOMPARE(e.code, fault == QLatin1String("io-error-while-writing") ? EIO : ENOSPC);
    QCOMPARE(contents(document), old);
    QCOMPARE(contents(second), old);
    QCOMPARE(tempFiles(where), QStringList());
}

// Files that killed saves left behind go at the next successful save of the
// same file, and only those.
void TestSafeFile::staleTemporaryFilesGoAtNextSave()
{
    put(path("doc.html"), "old");
    const QByteArray full(100000, 'x');
    put(path(".doc.html.kitsave-Ab3dE9"), full); // ours, of doc.html: goes
    put(path(".other.html.kitsave-Ab3dE9"), full); // of another document
    put(path(".doc.html.kitsave-Ab3dE9x"), full); // not our pattern
    put(path(".doc.html.Ab3dE9"), full); // not our pattern
    put(path("target"), "linked");
    symlink("target", path(".doc.html.kitsave-LinkEd")); // not a regular file
    QVERIFY(QDir(m_dir->path()).mkdir(".doc.html.kitsave-DirEct"));
    put(path(".doc.html.kitsave-Locked"), full); // a save under way holds it
    const int held = ::open(native(path(".doc.html.kitsave-Locked")).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        put(path(".doc.html.kitsave-NobodY"), full); // another user's
        QCOMPARE(::chown(native(path(".doc.html.kitsave-NobodY")).constData(), 65534, 65534), 0);
    }
    QStringList expected = entries(m_dir->path());
    expected.removeOne(".doc.html.kitsave-Ab3dE9");

    QVERIFY(!SafeFile::write(path("doc.html"), "new").failed());
    ::close(held);
    QCOMPARE(entries(m_dir->path()), expected);
    QCOMPARE(contents(path("doc.html")), QByteArray("new"));
    QCOMPARE(contents(path("target")), QByteArray("linked"));
    for (const char *kept :
         {".other.html.kitsave-Ab3dE9", ".doc.html.kitsave-Ab3dE9x", ".doc.html.Ab3dE9", ".doc.html.kitsave-Locked"})
        QCOMPARE(contents(path(QString::fromLatin1(kept))), full);

    // The backup copy's leftovers go at its next write the same way.
    put(path(".~doc.html.kitsave-Zz9999"), full);
    QVERIFY(!SafeFile::writeOwn(path("~doc.html"), "new", path("doc.html")).failed());
    QVERIFY(!entries(m_dir->path()).contains(".~doc.html.kitsave-Zz9999"));
}

namespace {

int g_notify = -1;

// Writes a little of the file, tells the parent, then waits to be killed.
ssize_t writeAndWait(int fd, const void *buf, size_t count)
{
    const ssize_t n = ::write(fd, buf, std::min<size_t>(count, 4096));
    (void)!::write(g_notify, "w", 1);
    for (;;)
        ::pause();
    return n;
}

} // namespace

void TestSafeFile::terminationSignalRemovesTemporaryFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("signal");
    for (const char *writer : {"write", "own", "with-copy"}) {
        QTest::addRow("%s/SIGTERM", writer) << writer << int(SIGTERM);
        QTest::addRow("%s/SIGINT", writer) << writer << int(SIGINT);
        QTest::addRow("%s/SIGHUP", writer) << writer << int(SIGHUP);
    }
}

// A big file is written a piece at a time, so that a termination signal
// that comes during the save is acted on within one piece (the write of a
// regular file runs to its end before a handler runs), whichever way the
// file is written.
void TestSafeFile::bigWritesGoInPieces_data()
{
    addWriterRows();
}

void TestSafeFile::bigWritesGoInPieces()
{
    QFETCH(QString, writer);
    static size_t largest;
    static int calls;
    static size_t largestCopy;
    largest = 0;
    calls = 0;
    largestCopy = 0;
    SafeFile::setCopyFunctionForTesting([](int from, off_t *fromOffset, int to, off_t *toOffset, size_t count) {
        largestCopy = std::max(largestCopy, count);
        return ::copy_file_range(from, fromOffset, to, toOffset, count, 0);
    });
    SafeFile::setWriteFunctionForTesting([](int fd, const void *buf, size_t count) -> ssize_t {
        largest = std::max(largest, count);
        ++calls;
        return ::write(fd, buf, count);
    });
    const QByteArray text = QByteArray(3 * SafeFile::kWritePiece + 5, 'n');
    const SafeFile::Error e = writeAs(writer, text);
    FaultyWrite::restore();
    QVERIFY2(!e.failed(), qPrintable(e.message));
    QCOMPARE(contents(path(writer == u"own" ? "~doc.html" : "doc.html")), text);
    if (writer.startsWith(u"with-copy"))
        QCOMPARE(contents(path("~doc.html")), text);
    QCOMPARE(largest, size_t(SafeFile::kWritePiece));
    // The copy written beside the file takes its pieces as the file does.
    QCOMPARE(calls, writer == u"with-copy" ? 8 : 4);
    if (writer == u"with-copy-copied")
        QCOMPARE(largestCopy, size_t(SafeFile::kWritePiece));
}

void TestSafeFile::filesHaveANameWhenSynced_data()
{
    addWriterRows();
}

// Every file a save syncs has its name by then, so that the sync writes
// its count of links: on a file system without a journal a file named
// after its sync (a copy written without a name) would count no link on
// disk, and be taken for deleted after a crash.
void TestSafeFile::filesHaveANameWhenSynced()
{
    QFETCH(QString, writer);
    static nlink_t fewest;
    static int syncs;
    fewest = 1000;
    syncs = 0;
    SafeFile::setSyncFunctionForTesting([](int fd, bool dataOnly) {
        struct stat st {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            fewest = std::min(fewest, st.st_nlink);
            ++syncs;
        }
        return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    });
    const SafeFile::Error e = writeAs(writer, QByteArray(3 * kPiece, 'n'));
    FaultyWrite::restore();
    QVERIFY2(!e.failed(), qPrintable(e.message));
    QCOMPARE(syncs, writer.startsWith(u"with-copy") ? 2 : 1);
    QVERIFY(fewest >= 1);
}

// A child process stops in the middle of writing and gets the signal: it
// ends by that signal, and leaves the directory as it was.
void TestSafeFile::terminationSignalRemovesTemporaryFile()
{
    QFETCH(QString, writer);
    QFETCH(int, signal);
    put(path("doc.html"), "old");
    put(path("~doc.html"), "old backup");
    const QStringList before = entries(m_dir->path());
    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        // The test library's own handlers are not the program's.
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            ::signal(sig, SIG_DFL);
        ::close(pipeFds[0]);
        g_notify = pipeFds[1];
        SafeFile::setWriteFunctionForTesting(writeAndWait);
        const QByteArray text(1 << 20, 'n');
        if (writer == QLatin1String("own"))
            SafeFile::writeOwn(path("~doc.html"), text, path("doc.html"));
        else if (writer == QLatin1String("with-copy"))
            SafeFile::writeWithCopy(path("doc.html"), path("~doc.html"), whole(text));
        else
            SafeFile::write(path("doc.html"), text);
        ::_exit(3); // not reached
    }
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    ::close(pipeFds[1]);
    pollfd ready{pipeFds[0], POLLIN, 0};
    QCOMPARE(::poll(&ready, 1, 30000), 1);
    ::close(pipeFds[0]);
    QCOMPARE(entries(m_dir->path()).size(), before.size() + 1); // the write is under way
    QCOMPARE(::kill(pid, signal), 0);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    reaper.pid = 0;
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), signal);
    QCOMPARE(entries(m_dir->path()), before);
    QCOMPARE(contents(path("doc.html")), QByteArray("old"));
    QCOMPARE(contents(path("~doc.html")), QByteArray("old backup"));
}

void TestSafeFile::nameNotInUtf8_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name"); // ~ marks the backup copy's name
    QTest::addColumn<QString>("message");
    const QString text = systemText(EILSEQ);
    QTest::newRow("read") << "read"
                          << ""
                          << "Cannot open file \"%1\". " + text;
    QTest::newRow("read-own") << "read-own"
                              << "~"
                              << "Cannot open file \"%1\". " + text;
    QTest::newRow("write") << "write"
                           << ""
                           << "Cannot create file \"%1\". " + text;
    QTest::newRow("write-own") << "write-own"
                               << "~"
                               << "Cannot create file \"%1\". " + text;
}

// "caf\xE9.html" is Latin-1, not UTF-8: its decoded name reads "caf\uFFFD.html",
// which encodes as another file's name, "caf\xEF\xBF\xBD.html". Neither file
// is read or written, and no file of a third name appears.
void TestSafeFile::nameNotInUtf8()
{
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QByteArray dir = native(m_dir->path()) + '/';
    for (const QByteArray &raw : {QByteArray("caf\xE9.html"), QByteArray("~caf\xE9.html")}) {
        const int fd = ::open((dir + raw).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "latin-1 name", 12), ssize_t(12));
        ::close(fd);
    }
    put(path(QString::fromUtf8("caf\uFFFD.html")), "another file");
    put(path(QString::fromUtf8("~caf\uFFFD.html")), "another backup");
    const QString decoded = QFile::decodeName(dir + name.toLatin1() + "caf\xE9.html");
    QVERIFY(decoded.contains(QChar::ReplacementCharacter));
    const QStringList before = entries(m_dir->path());

    QByteArray out = "stale";
    SafeFile::Error e;
    if (operation == QLatin1String("read"))
        e = SafeFile::read(decoded, &out);
    else if (operation == QLatin1String("read-own"))
        e = SafeFile::readOwn(decoded, &out);
    else if (operation == QLatin1String("write"))
        e = SafeFile::write(decoded, "new");
    else
        e = SafeFile::writeOwn(decoded, "new", QFile::decodeName(dir + "caf\xE9.html"));
    QCOMPARE(e.message, message.arg(decoded));
    QVERIFY(out == "stale" || out.isEmpty());
    QCOMPARE(entries(m_dir->path()), before);
    QCOMPARE(contents(QFile::decodeName(dir) + QString::fromUtf8("caf\uFFFD.html")), QByteArray("another file"));
    QCOMPARE(contents(QFile::decodeName(dir) + QString::fromUtf8("~caf\uFFFD.html")), QByteArray("another backup"));
    for (const QByteArray &raw : {QByteArray("caf\xE9.html"), QByteArray("~caf\xE9.html")}) {
        QFile f;
        const int fd = ::open((dir + raw).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QVERIFY(f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(f.readAll(), QByteArray("latin-1 name"));
    }
    QVERIFY(!SafeFile::copyOver(decoded, path("target.html")));
    QVERIFY(!SafeFile::remove(decoded));
    QCOMPARE(entries(m_dir->path()), before);
    for (const QByteArray &raw : {QByteArray("caf\xE9.html"), QByteArray("~caf\xE9.html")})
        QCOMPARE(::unlink((dir + raw).constData()), 0); // names QTemporaryDir cannot spell
}

// The current directory lies deeper than PATH_MAX: a relative name still
// gets its absolute form, as the program that opens the document needs it.
// Once the current directory is gone, no absolute name can be formed.
void TestSafeFile::absolutePathBeyondPathMax()
{
    const QByteArray start = QDir::currentPath().toLocal8Bit();
    struct Back {
        QByteArray dir;
        ~Back() { (void)!::chdir(dir.constData()); }
    } back{start};
    QCOMPARE(::chdir(native(m_dir->path()).constData()), 0);
    const QByteArray step(200, 'd');
    QString expected = m_dir->path();
    for (int i = 0; i < 25; ++i) {
        QCOMPARE(::mkdir(step.constData(), 0755), 0);
        QCOMPARE(::chdir(step.constData()), 0);
        expected += QLatin1Char('/') + QString::fromLatin1(step);
    }
    QVERIFY(expected.size() > PATH_MAX);
    expected += QStringLiteral("/doc.html");

    QString full;
    QVERIFY(!SafeFile::absolutePath(QStringLiteral("doc.html"), &full).failed());
    QCOMPARE(full, expected);
    QCOMPARE(SafeFile::fullName(QStringLiteral("./doc.html")), expected);
    QVERIFY(!SafeFile::absolutePath(QStringLiteral("/etc/../etc/hosts"), &full).failed());
    QCOMPARE(full, QStringLiteral("/etc/hosts"));

    QCOMPARE(::mkdir("gone", 0755), 0);
    QCOMPARE(::chdir("gone"), 0);
    QCOMPARE(::rmdir("../gone"), 0);
    const SafeFile::Error e = SafeFile::absolutePath(QStringLiteral("doc.html"), &full);
    QCOMPARE(e.kind, SafeFile::Error::Open);
    QCOMPARE(e.message, QStringLiteral("Cannot open file \"doc.html\". No such file or directory"));
    QVERIFY(full.isEmpty());
    QCOMPARE(SafeFile::fullName(QStringLiteral("doc.html")), QStringLiteral("doc.html"));

    (void)!::chdir(start.constData());
    // A tree deeper than PATH_MAX is more than QDir removes.
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path(QString::fromLatin1(step))}), 0);
}

// As root, keepsHardLinksAndOwner runs this program again as another user
// to do one write.
int main(int argc, char *argv[])
{
    const QByteArray target = qgetenv("KIT_SAFEFILE_WRITE");
    if (!target.isEmpty()) {
        const SafeFile::Error e =
            SafeFile::write(QFile::decodeName(target), QByteArray::fromHex(qgetenv("KIT_SAFEFILE_TEXT")));
        if (e.failed())
            std::fprintf(stderr, "%s\n", qPrintable(e.message));
        return e.failed() ? 1 : 0;
    }
    QCoreApplication app(argc, argv);
    TestSafeFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safefile.moc"
