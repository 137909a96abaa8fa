/*
 * Exercises SafeFile's write, read, copyOver and remove on real files, checking the returned
 * error's kind, message and code as well as what is left on disk. Qt Test calls init and cleanup
 * around every test function and every data row, so each run starts in an empty temporary
 * directory reached through m_dir and path. The _data slots supply rows to the slot of the same
 * name. FaultyWrite makes writing fail on demand, and that state outlives a test until cleanup
 * restores it.
 */
#include "faultywrite.h"
#include "safefile.h"
#include "testfiles.h"

#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestFiles::contents;
using TestFiles::put;

// Hidden is included so that a leftover temporary file whose name starts with a dot is listed too.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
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
    void deviceIsWrittenIntoNotReplaced();
    void readFailures_data();
    void readFailures();
    void copyOverAndRemove();

private:
    QTemporaryDir *m_dir = nullptr;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestSafeFile::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
}

void TestSafeFile::cleanup()
{
    // A failed QVERIFY or QCOMPARE returns from the test at once, so the fault is lifted here,
    // where it also happens after a failure, and not at the end of the test.
    FaultyWrite::restore();
    QFile::setPermissions(path("ro"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    delete m_dir;
}

void TestSafeFile::writeCreatesAndReplaces()
{
    QVERIFY(!SafeFile::write(path("a.html"), "first version, longer").failed());
    QCOMPARE(contents(path("a.html")), QByteArray("first version, longer"));
    // The second text is shorter than the first, 2 bytes after 21, so a write that failed to drop
    // the old tail would show up in the comparison.
    QVERIFY(!SafeFile::write(path("a.html"), "v2").failed());
    QCOMPARE(contents(path("a.html")), QByteArray("v2"));
    // Empty data is a valid write: it must succeed and leave a file of size 0.
    QVERIFY(!SafeFile::write(path("a.html"), QByteArray()).failed());
    QCOMPARE(QFileInfo(path("a.html")).size(), 0);
    QCOMPARE(entries(m_dir->path()), QStringList{"a.html"}); // no temporary left behind
}

void TestSafeFile::writeKeepsPermissions()
{
    put(path("p.html"), "x");
    // Owner read and write plus read for others, without the group, is 0604. Common defaults such
    // as 0644 or 0600 differ from it, so a newly created file can't match by chance.
    QVERIFY(QFile::setPermissions(path("p.html"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    QVERIFY(!SafeFile::write(path("p.html"), "y").failed());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path("p.html")).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    QCOMPARE(st.st_mode & 0777, mode_t(0604));
}

void TestSafeFile::writeFollowsSymbolicLink()
{
    put(path("target.html"), "old");
    QVERIFY(QFile::link(path("target.html"), path("link.html")));
    QVERIFY(!SafeFile::write(path("link.html"), "new").failed());
    // Replacing the link itself would leave a regular file here and the old text in the target, so
    // both ends are checked.
    QVERIFY(QFileInfo(path("link.html")).isSymLink());
    QCOMPARE(contents(path("target.html")), QByteArray("new"));
}

void TestSafeFile::createFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("systemText");
    // The texts are the system's own for ENOENT, EISDIR, EACCES and ENOTDIR. Names are relative to
    // the temporary directory, and createFailures sets up what they refer to.
    QTest::newRow("missing-directory") << "nodir/x.html" << "No such file or directory";
    QTest::newRow("directory-in-the-way") << "sub" << "Is a directory";
    QTest::newRow("read-only-file") << "ro" << "Permission denied";
    QTest::newRow("parent-is-a-file") << "plain/x.html" << "Not a directory";
}

void TestSafeFile::createFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, systemText);
    // All obstacles are made for every row, whichever one it uses. mkdir fails on an existing
    // directory, so this relies on init giving each row a fresh one.
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    put(path("ro"), "read-only content");
    put(path("plain"), "p");
    QVERIFY(QFile::setPermissions(path("ro"), QFile::ReadOwner));

    const SafeFile::Error e = SafeFile::write(path(name), "new");
    QCOMPARE(e.kind, SafeFile::Error::Create);
    // The two-argument arg fills both places in one pass, so a percent sign in the path can't be
    // taken for a place marker.
    QCOMPARE(e.message, QStringLiteral("Cannot create file \"%1\". %2").arg(path(name), systemText));
    QCOMPARE(contents(path("ro")), QByteArray("read-only content"));
}

void TestSafeFile::diskFullLeavesOldContent()
{
    const QByteArray old(1000, 'o');
    put(path("doc.html"), old);
    // Armed only after the old document is in place, so that the setup comes before the fault.
    FaultyWrite::failAfter(10);
    const SafeFile::Error e = SafeFile::write(path("doc.html"), QByteArray(5000, 'n'));
    QCOMPARE(e.kind, SafeFile::Error::Write);
    QCOMPARE(e.message, QStringLiteral("Stream write error"));
    QCOMPARE(e.code, ENOSPC);
    // The old 1000 bytes must survive whole: neither truncated nor partly overwritten by the 5000
    // new ones. The directory listing then shows that the failed attempt left no second file.
    QCOMPARE(contents(path("doc.html")), old);
    QCOMPARE(entries(m_dir->path()), QStringList{"doc.html"});
}

void TestSafeFile::deviceIsWrittenIntoNotReplaced()
{
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        QSKIP("this system has no /dev/full");
    // On Linux every write to /dev/full fails with ENOSPC, which gives a real full-disk error
    // without FaultyWrite.
    const SafeFile::Error full = SafeFile::write(QStringLiteral("/dev/full"), "text");
    QCOMPARE(full.kind, SafeFile::Error::Write);
    QCOMPARE(full.code, ENOSPC);
    // Had the write put a new file in the device's place, the path would now be a regular file.
    QVERIFY(!QFileInfo(QStringLiteral("/dev/full")).isFile());
    QVERIFY(!SafeFile::write(QStringLiteral("/dev/null"), "text").failed());
    QVERIFY(!QFileInfo(QStringLiteral("/dev/null")).isFile());
}

void TestSafeFile::readFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("systemText");
    QTest::newRow("missing") << "none.html" << "No such file or directory";
    // Linux lets a directory be opened for reading and fails only at the read, yet readFailures
    // expects the kind Open for this row as well.
    QTest::newRow("directory") << "sub" << "Is a directory";
}

void TestSafeFile::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, systemText);
    QVERIFY(QDir(m_dir->path()).mkdir("sub"));
    // Starts non-empty to prove that a failed read clears the caller's buffer instead of leaving
    // earlier data in it.
    QByteArray out = "stale";
    const SafeFile::Error e = SafeFile::read(path(name), &out);
    QCOMPARE(e.kind, SafeFile::Error::Open);
    QCOMPARE(e.message, QStringLiteral("Cannot open file \"%1\". %2").arg(path(name), systemText));
    QVERIFY(out.isEmpty());
}

void TestSafeFile::copyOverAndRemove()
{
    put(path("b"), "backup");
    put(path("f"), "newer");
    QVERIFY(SafeFile::copyOver(path("b"), path("f")));
    QCOMPARE(contents(path("f")), QByteArray("backup"));
    // A missing source must be reported as false and leave the destination as it was.
    QVERIFY(!SafeFile::copyOver(path("missing"), path("f")));
    QCOMPARE(contents(path("f")), QByteArray("backup"));
    QVERIFY(SafeFile::remove(path("b")));
    // Removing a file that is already gone counts as failure.
    QVERIFY(!SafeFile::remove(path("b")));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
