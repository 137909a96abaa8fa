// The recovery journal without a window: its records read back as written,
// a journal cut anywhere gives its complete records, any other bytes give a
// clear answer; edits apply as the editor made them; and its files are of
// the user's own, never reached through a link.

#include "editjournal.h"
#include "journalfile.h"
#include "testfiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using EditJournal::Edit;
using EditJournal::Header;
using EditJournal::Parsed;
using TestFiles::contents;
using TestFiles::put;

// Lets damagedBytes_data() carry the status in a column of its own type; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(Parsed::Status)

namespace {

// A header with each field away from its default, so that a field lost in encoding shows up as a
// difference. The tests of fitsFile() also take it as the state of the file when the journal was
// begun.
Header fileHeader()
{
    Header h;
    h.path = QStringLiteral("/home/u/сайт/index.html");
    h.fileExists = true;
    h.size = 1234;
    h.modifiedNs = 1765000000123456789;
    // Twenty bytes with zeros among them: a hash handled as a C string would end at its first
    // byte.
    h.hash = QByteArray::fromHex("00ff10203040506070809000aabbccddeeff0102");
    h.baseLength = 1200;
    return h;
}

// Typing, a deletion, a replacement of a selection, a line break, text
// beyond the BMP and an empty edit.
std::vector<Edit> someEdits()
{
    // Each edit is position, characters removed, text inserted, and counts in the text left by the
    // edits before it. On "<html>" the first gives "<htmla>", the second "<htmlabc>" and the third
    // takes the "b" out again, leaving "<htmlac>". The emoji counts as two UTF-16 units.
    return {{5, 0, QStringLiteral("a")},     {6, 0, QStringLiteral("bc")}, {6, 1, QString()},
            {0, 3, QStringLiteral("XY\nZ")}, {2, 0, QStringLiteral("😀é")}, {0, 0, QString()}};
}

// Records follow one another with nothing between them, so the sizes of the encoded records add up
// to the offsets that cutAtEveryByte() uses.
QByteArray journalOf(const Header &header, const std::vector<Edit> &edits)
{
    QByteArray bytes = EditJournal::encode(header);
    for (const Edit &e : edits)
        bytes += EditJournal::encode(e);
    return bytes;
}

// The edits applied one QString::replace at a time.
QString plainlyApplied(QString text, const std::vector<Edit> &edits)
{
    // The plain reference for EditJournal::apply(). It does no checks of its own, so callers pass
    // only edits that fit the text.
    for (const Edit &e : edits)
        text.replace(qsizetype(e.position), qsizetype(e.removed), e.inserted);
    return text;
}

// Permission bits of the path itself: lstat does not go through a link. A path that cannot be read
// gives 0, which equals neither 0700 nor 0600, so the comparison fails.
mode_t modeOf(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

// Works on real files in a temporary state folder that init() makes anew, so no row sees a journal
// left by another. The slots up to baseText() need only bytes and strings; those from
// writerMakesPrivateFiles() on go through JournalWriter and JournalFiles.
class TestEditJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTrip_data();
    void roundTrip();
    void cutAtEveryByte();
    void damagedBytes_data();
    void damagedBytes();
    void applyStopsAtEditThatDoesNotFit_data();
    void applyStopsAtEditThatDoesNotFit();
    void applyMatchesPlainReplace();
    void headerFitsFile_data();
    void headerFitsFile();
    void baseText_data();
    void baseText();

    void writerMakesPrivateFiles();
    void writerNeverFollowsLink();
    void resumeCutsDamagedTail();
    void journalKeptElsewhereIsLeftAlone();
    void readRefusesLinksAndFolders();
    void moveAsideNeverReplaces();
    void journalsOfTwoDocumentsDiffer();

private:
    QString state(const QString &name = QString()) const { return m_state->path() + QLatin1Char('/') + name; }
    std::unique_ptr<QTemporaryDir> m_state;
};

void TestEditJournal::init()
{
    // Assigning the new folder destroys the old QTemporaryDir, which removes its files from disk.
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());
    // Set before a test asks for a journal path: it brings the journals under this folder instead
    // of the state folder of whoever runs the tests.
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
}

void TestEditJournal::roundTrip_data()
{
    QTest::addColumn<Header>("header");
    QTest::addColumn<bool>("withEdits");
    QTest::newRow("file-text") << fileHeader() << true;
    // A default header stands for a file that does not exist; size, time and hash stay unset and
    // have to come back so.
    Header missing;
    missing.base = Header::Base::Empty;
    missing.path = QStringLiteral("NoName.html");
    QTest::newRow("missing-file-empty-base") << missing << true;
    QTest::newRow("header-only") << fileHeader() << false;
    Header unknownHash = fileHeader();
    unknownHash.hash.clear();
    QTest::newRow("hash-unknown") << unknownHash << true;
}

void TestEditJournal::roundTrip()
{
    QFETCH(Header, header);
    QFETCH(bool, withEdits);
    const std::vector<Edit> edits = withEdits ? someEdits() : std::vector<Edit>();
    const QByteArray bytes = journalOf(header, edits);
    const Parsed parsed = EditJournal::parse(bytes);
    QCOMPARE(parsed.status, Parsed::Status::Complete);
    QVERIFY(parsed.header == header);
    QVERIFY(parsed.edits == edits);
    QCOMPARE(parsed.completeBytes, bytes.size());
    // bytesThrough(n) is the offset where the n-th edit ends. For the header-only row n is 0, and
    // the answer is the end of the header.
    QCOMPARE(parsed.bytesThrough(qsizetype(edits.size())), bytes.size());
}

// Whatever byte the writing stopped at, the journal gives the records
// complete before it, and applying them gives the text as it was then.
void TestEditJournal::cutAtEveryByte()
{
    const std::vector<Edit> edits = someEdits();
    const QByteArray bytes = journalOf(fileHeader(), edits);
    const QString base = QStringLiteral("<html>\n</html>\n");
    // ends[0] is where the header ends and ends[k] where the k-th edit ends: seven offsets for six
    // edits.
    std::vector<qsizetype> ends{EditJournal::encode(fileHeader()).size()};
    for (const Edit &e : edits)
        ends.push_back(ends.back() + EditJournal::encode(e).size());

    // The bound is inclusive, so the uncut journal is tried as well.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const Parsed parsed = EditJournal::parse(QByteArrayView(bytes).first(cut));
        if (cut < ends.front()) {
            QCOMPARE(parsed.status, Parsed::Status::NoHeader);
            QVERIFY(parsed.edits.empty());
            continue;
        }
        // Counts the records that end at or before the cut, less one for the header. A cut at
        // ends[2] has three such ends and gives 2 edits; one byte earlier it gives 1.
        const qsizetype complete = qsizetype(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin()) - 1;
        QCOMPARE(qsizetype(parsed.edits.size()), complete);
        QCOMPARE(parsed.completeBytes, ends[size_t(complete)]);
        // A cut exactly between two records cannot be told from a journal that simply ended there,
        // so it counts as Complete.
        QCOMPARE(parsed.status, cut == ends[size_t(complete)] ? Parsed::Status::Complete : Parsed::Status::CutShort);
        QString text = base;
        QCOMPARE(EditJournal::apply(&text, parsed.edits), complete);
        QCOMPARE(text, plainlyApplied(base, std::vector<Edit>(edits.begin(), edits.begin() + complete)));
    }
}

void TestEditJournal::damagedBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Parsed::Status>("status");
    QTest::addColumn<int>("edits");

    const QByteArray good = journalOf(fileHeader(), someEdits());
    const qsizetype headerEnd = EditJournal::encode(fileHeader()).size();
    // Works on a copy and flips a single bit, so the byte is sure to differ whatever it was.
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    QTest::newRow("empty") << QByteArray() << Parsed::Status::NoHeader << 0;
    QTest::newRow("a-document") << QByteArray("<html>\r\n<body>text</body>\r\n</html>\r\n") << Parsed::Status::NoHeader
                                << 0;
    QByteArray noise(4096, '\0');
    // The fixed seed gives the same noise at each run, so a failure can be repeated.
    QRandomGenerator random(22);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("noise") << noise << Parsed::Status::NoHeader << 0;
    QTest::newRow("flipped-header") << flipped(headerEnd - 3) << Parsed::Status::NoHeader << 0;
    // Twenty bytes from the end is inside the last record, so the five before it still count.
    // Should the empty edit's record become shorter than that, the flip would hit the fifth edit
    // instead.
    QTest::newRow("flipped-last-edit") << flipped(good.size() - 20) << Parsed::Status::CutShort << 5;
    // The first byte after the header belongs to the first edit's length. With the length wrong
    // there is no way to find the next record, so none of the six is given.
    QTest::newRow("flipped-first-length") << flipped(headerEnd) << Parsed::Status::CutShort << 0;
    // Zeros such as a file grown but not yet written holds: they make no record, and the six edits
    // before them stay.
    QTest::newRow("zeros-after") << good + QByteArray(64, '\0') << Parsed::Status::CutShort << 6;
    QTest::newRow("edit-first") << EditJournal::encode(someEdits().front()) << Parsed::Status::NoHeader << 0;
    // A header is accepted at the front only; a second one ends the reading as damage does.
    QTest::newRow("header-twice") << journalOf(fileHeader(), {}) + EditJournal::encode(fileHeader())
                                  << Parsed::Status::CutShort << 0;

    QByteArray odd = EditJournal::encode(Edit{1, 0, QStringLiteral("ab")});
    odd.chop(1); // the frame's length then runs past the end
    QTest::newRow("cut-inside-text") << journalOf(fileHeader(), {}) + odd << Parsed::Status::CutShort << 0;
    // The record itself is whole here; the negative number alone makes it refused, so apply() is
    // not handed such an edit.
    QTest::newRow("negative-position") << journalOf(fileHeader(), {Edit{-1, 0, QStringLiteral("x")}})
                                       << Parsed::Status::CutShort << 0;
    QTest::newRow("negative-removed") << journalOf(fileHeader(), {Edit{0, -5, QString()}}) << Parsed::Status::CutShort
                                      << 0;
}

void TestEditJournal::damagedBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Parsed::Status, status);
    QFETCH(int, edits);
    const Parsed parsed = EditJournal::parse(bytes);
    QCOMPARE(parsed.status, status);
    QCOMPARE(int(parsed.edits.size()), edits);
    QVERIFY(parsed.completeBytes <= bytes.size());
    // With no header, nothing is worth keeping, and a writer resuming at completeBytes would start
    // from an empty file.
    if (status == Parsed::Status::NoHeader)
        QCOMPARE(parsed.completeBytes, 0);
}

void TestEditJournal::applyStopsAtEditThatDoesNotFit_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("removed");
    QTest::addColumn<int>("applied");
    QTest::addColumn<QString>("text");
    // The first edit inserts "ab" at 0, the second is the row's, the third
    // inserts "?" at 0.
    QTest::newRow("at-end") << "xyz" << qint64(5) << qint64(0) << 3 << "?abxyz!";
    // After the first edit the text is "abxyz", five characters. 2 + 3 reaches exactly its end and
    // fits; the rows below go one past it or far beyond.
    QTest::newRow("removes-to-end") << "xyz" << qint64(2) << qint64(3) << 3 << "?ab!";
    QTest::newRow("past-end") << "xyz" << qint64(6) << qint64(0) << 1 << "abxyz";
    QTest::newRow("removes-past-end") << "xyz" << qint64(4) << qint64(2) << 1 << "abxyz";
    // Position plus removed would overflow a qint64 here, so the check for fit cannot rest on that
    // sum.
    QTest::newRow("huge-removed") << "xyz" << qint64(1) << std::numeric_limits<qint64>::max() << 1 << "abxyz";
    QTest::newRow("huge-position") << "" << std::numeric_limits<qint64>::max() << qint64(1) << 1 << "ab";
}

// An edit that does not fit the text stops the applying there: what came
// after it was made on another text.
void TestEditJournal::applyStopsAtEditThatDoesNotFit()
{
    QFETCH(QString, base);
    QFETCH(qint64, position);
    QFETCH(qint64, removed);
    QFETCH(int, applied);
    QFETCH(QString, text);
    QString result = base;
    // The third edit would fit any text. That "?" is missing from the results of the failing rows
    // shows that applying stopped, not that it skipped one edit.
    const std::vector<Edit> edits{{0, 0, QStringLiteral("ab")}, {position, removed, QStringLiteral("!")}, {0, 0, "?"}};
    QCOMPARE(EditJournal::apply(&result, edits), qsizetype(applied));
    QCOMPARE(result, text);
}

// Many edits at random places, small and large, jumping about the text or
// following each other as typing does: the same text as replacing each in
// turn.
void TestEditJournal::applyMatchesPlainReplace()
{
    QRandomGenerator random(2211);
    QString base;
    for (int i = 0; i < 3000; ++i)
        base += QChar(u'a' + random.bounded(26));
    std::vector<Edit> edits;
    // The length is tracked alongside, so each edit made below is sure to fit the text it meets.
    qsizetype size = base.size();
    qsizetype caret = 100;
    for (int i = 0; i < 4000; ++i) {
        Edit e;
        // One edit in ten jumps to a random place, the end included; the others go on from the
        // caret, as typing does.
        if (random.bounded(10) == 0)
            caret = random.bounded(size + 1);
        e.position = caret;
        // A quarter of the edits remove something, at most 40 characters and no more than stand
        // after the caret.
        e.removed = random.bounded(4) == 0 ? random.bounded(qMin<qsizetype>(size - caret, 40) + 1) : 0;
        // One in ten inserts up to 8999 characters, the rest none to two, so that both long pastes
        // and single keys are mixed.
        const int length = random.bounded(10) == 0 ? random.bounded(9000) : random.bounded(3);
        for (int k = 0; k < length; ++k)
            e.inserted += QChar(u'A' + random.bounded(26));
        size += e.inserted.size() - e.removed;
        caret = e.position + e.inserted.size();
        edits.push_back(e);
    }
    QString text = base;
    QCOMPARE(EditJournal::apply(&text, edits), qsizetype(edits.size()));
    QCOMPARE(text, plainlyApplied(base, edits));
}

void TestEditJournal::headerFitsFile_data()
{
    QTest::addColumn<Header>("now");
    QTest::addColumn<bool>("fits");
    const Header h = fileHeader();
    QTest::newRow("same") << h << true;
    Header other = h;
    // The path takes no part in the comparison: the same file reached by another name still fits.
    other.path = QStringLiteral("/home/u/link-to-site/index.html");
    QTest::newRow("other-name-of-it") << other << true;
    other = h;
    other.size += 1;
    QTest::newRow("size") << other << false;
    other = h;
    other.modifiedNs += 1;
    QTest::newRow("time") << other << false;
    other = h;
    other.hash[0] = 'x';
    QTest::newRow("hash") << other << false;
    other = h;
    other.hash.clear();
    // An unknown hash does not pass for a match, even with size and time equal.
    QTest::newRow("hash-unknown") << other << false;
    other = Header();
    QTest::newRow("deleted") << other << false;
}

void TestEditJournal::headerFitsFile()
{
    QFETCH(Header, now);
    QFETCH(bool, fits);
    QCOMPARE(fileHeader().fitsFile(now), fits);
    Header missing;
    // A journal begun with no file on disk fits as long as there is still none.
    QCOMPARE(missing.fitsFile(now), !now.fileExists);
}

// The text the edits start from is the file's text, or that text without
// the final line break a save added to a text that had none.
void TestEditJournal::baseText_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("fileText");
    QTest::addColumn<QString>("text"); // "<none>": does not fit
    QTest::newRow("same") << 0 << qint64(4) << "abc\n"
                          << "abc\n";
    // The file's text has four characters and the base had three. One less, with a line break
    // last, means the break was added by the save, so it is taken off.
    QTest::newRow("saved-without-final-break") << 0 << qint64(3) << "abc\n"
                                               << "abc";
    QTest::newRow("other-length") << 0 << qint64(2) << "abc\n"
                                  << "<none>";
    // Also one character less, but the last is "d": taking it off would lose text, so nothing
    // fits.
    QTest::newRow("no-break-to-take-off") << 0 << qint64(3) << "abcd"
                                          << "<none>";
    QTest::newRow("empty-base") << 1 << qint64(0) << "abc\n"
                                << "";
    // An empty base has length 0 by definition; any other length contradicts it.
    QTest::newRow("empty-base-of-other-length") << 1 << qint64(5) << "abc\n"
                                                << "<none>";
}

void TestEditJournal::baseText()
{
    QFETCH(int, base);
    QFETCH(qint64, length);
    QFETCH(QString, fileText);
    QFETCH(QString, text);
    Header h;
    h.base = Header::Base(base);
    h.baseLength = length;
    QCOMPARE(h.baseText(fileText).value_or(QStringLiteral("<none>")), text);
}

// The folder 0700 and the journal 0600 whatever the umask, what was handed
// over on disk after flush(), and nothing left after discard().
void TestEditJournal::writerMakesPrivateFiles()
{
    // With the umask at 0 the system takes no permission away, so 0700 and 0600 have to come from
    // the writer's own calls.
    const mode_t oldMask = ::umask(0);
    const QString path = JournalFiles::pathFor(state("doc.html"));
    QCOMPARE(QFileInfo(path).absolutePath(), state("tagwright"));
    const QByteArray header = EditJournal::encode(fileHeader());
    const QByteArray edit = EditJournal::encode(someEdits().front());
    {
        JournalWriter writer;
        writer.start(path, header);
        writer.append(edit);
        writer.flush();
        // Read back at once through the file system: flush() returns only when the bytes handed
        // over are in the file.
        QCOMPARE(contents(path), header + edit);
        QCOMPARE(int(modeOf(state("tagwright"))), 0700);
        QCOMPARE(int(modeOf(path)), 0600);
        writer.discard();
        QVERIFY(!QFile::exists(path));
        QVERIFY(!writer.isOpen());
        // Gone, and not written again by what is left of it.
        writer.append(edit);
        writer.flush();
        QVERIFY(!QFile::exists(path));
    }
    ::umask(oldMask);
}

// A link planted at the journal's name is never written through; the file
// it leads to stays as it was.
void TestEditJournal::writerNeverFollowsLink()
{
    const QString path = JournalFiles::pathFor(state("doc.html"));
    // The folder is made by hand, since the link has to stand at the journal's name before a
    // writer starts.
    QVERIFY(QDir().mkpath(state("tagwright")));
    put(state("victim"), "victim's bytes");
    QVERIFY(QFile::link(state("victim"), path));
    {
        JournalWriter writer;
        writer.start(path, EditJournal::encode(fileHeader()));
        writer.append(EditJournal::encode(someEdits().front()));
        writer.flush();
    }
    QCOMPARE(contents(state("victim")), QByteArray("victim's bytes"));
    // The link is still there, so the writer neither wrote through it nor put a file in its place.
    QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(!JournalFiles::read(path));
}

// A journal recovered goes on after its complete records; the damaged tail
// is cut off before anything new is written.
void TestEditJournal::resumeCutsDamagedTail()
{
    const QString path = JournalFiles::pathFor(state("doc.html"));
    QVERIFY(QDir().mkpath(state("tagwright")));
    const QByteArray good = journalOf(fileHeader(), someEdits());
    // The 11 counts the four bytes given as escapes and the seven letters; without it the literal
    // would end at its first zero. "g" is no hex digit, so the last escape ends before it.
    put(path, good + QByteArray("\x10\x00\x00\x00garbage", 11));
    const Edit next{0, 0, QStringLiteral("next")};
    {
        JournalWriter writer;
        writer.resume(path, good.size());
        writer.flush();
        // Checked before anything is appended: resuming alone already cuts the file to its
        // complete records.
        QCOMPARE(contents(path), good);
        writer.append(EditJournal::encode(next));
    } // the writer's end writes what is pending
    std::vector<Edit> edits = someEdits();
    edits.push_back(next);
    const Parsed parsed = EditJournal::parse(contents(path));
    QCOMPARE(parsed.status, Parsed::Status::Complete);
    QVERIFY(parsed.edits == edits);
}

// A journal another writer keeps is in use; a second writer on it gives up
// without cutting or writing anything.
void TestEditJournal::journalKeptElsewhereIsLeftAlone()
{
    const QString path = JournalFiles::pathFor(state("doc.html"));
    const QByteArray first = journalOf(fileHeader(), someEdits());
    JournalWriter keeper;
    keeper.start(path, first);
    keeper.flush();
    // The keeper stays open across the block below, and its hold is seen even from within the same
    // process.
    QVERIFY(JournalFiles::inUse(path));
    {
        JournalWriter other;
        other.start(path, EditJournal::encode(Header()));
        other.append(EditJournal::encode(someEdits().back()));
        other.flush();
    }
    // The other writer has started, appended, flushed and been destroyed by now; none of these
    // touched the keeper's bytes.
    QCOMPARE(contents(path), first);
    keeper.discard();
    QVERIFY(!JournalFiles::inUse(path));
    QVERIFY(!QFile::exists(path));
}

void TestEditJournal::readRefusesLinksAndFolders()
{
    QVERIFY(QDir().mkpath(state("tagwright/folder")));
    put(state("tagwright/journal"), "bytes");
    QVERIFY(QFile::link(state("tagwright/journal"), state("tagwright/link")));
    // value_or keeps a refusal apart from an empty file, which would also compare as no bytes.
    QCOMPARE(JournalFiles::read(state("tagwright/journal")).value_or("<none>"), QByteArray("bytes"));
    // The target is an ordinary journal in the same folder, readable by its own name just above;
    // only the link makes it refused.
    QVERIFY(!JournalFiles::read(state("tagwright/link")));
    QVERIFY(!JournalFiles::read(state("tagwright/folder")));
    QVERIFY(!JournalFiles::read(state("tagwright/missing")));
}

void TestEditJournal::moveAsideNeverReplaces()
{
    QVERIFY(QDir().mkpath(state("tagwright")));
    const QString path = state("tagwright/a.journal");
    put(path, "first");
    const std::optional<QString> first = JournalFiles::moveAside(path);
    QVERIFY(first);
    put(path, "second");
    const std::optional<QString> second = JournalFiles::moveAside(path);
    QVERIFY(second);
    // Both moves start from the same name within moments, and the first file has to survive the
    // second move.
    QVERIFY(*first != *second);
    QVERIFY(first->startsWith(path + QStringLiteral(".recovered-")));
    QCOMPARE(contents(*first), QByteArray("first"));
    QCOMPARE(contents(*second), QByteArray("second"));
    QVERIFY(!QFile::exists(path));
}

// Same file name in two folders, a name and a link to it.
void TestEditJournal::journalsOfTwoDocumentsDiffer()
{
    QVERIFY(QDir().mkpath(state("a")));
    QVERIFY(QDir().mkpath(state("b")));
    put(state("a/index.html"), "a");
    QVERIFY(QFile::link(state("a"), state("link")));
    // b/index.html was not created: a journal path is given for a document that does not exist yet
    // too.
    QVERIFY(JournalFiles::pathFor(state("a/index.html")) != JournalFiles::pathFor(state("b/index.html")));
    // The link stands in the folder part of the path. Two names of one document lead to one
    // journal, or each window would keep its own.
    QCOMPARE(JournalFiles::pathFor(state("link/index.html")), JournalFiles::pathFor(state("a/index.html")));
    QCOMPARE(JournalFiles::pathFor(state("a/../a/index.html")), JournalFiles::pathFor(state("a/index.html")));
}

QTEST_GUILESS_MAIN(TestEditJournal)
#include "tst_editjournal.moc"
