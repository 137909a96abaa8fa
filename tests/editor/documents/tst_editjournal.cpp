// The recovery journal without a window: its records read back as written,
// a journal cut anywhere gives its complete records, any other bytes give a
// clear answer; edits apply as the editor made them; its files are of the
// user's own, never reached through a link; and a disk that fails or loses
// its power leaves a journal of a recent moment, never a wrong one.

#include "editjournal.h"
#include "journalfile.h"
#include "powercut.h"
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

Q_DECLARE_METATYPE(Parsed::Status)
Q_DECLARE_METATYPE(PowerCut::Loss)
Q_DECLARE_METATYPE(PowerCut::Call)

namespace {

Header fileHeader()
{
    Header h;
    h.path = QStringLiteral("/home/u/сайт/index.html");
    h.fileExists = true;
    h.size = 1234;
    h.modifiedNs = 1765000000123456789;
    h.hash = QByteArray::fromHex("00ff10203040506070809000aabbccddeeff0102");
    h.baseLength = 1200;
    return h;
}

// Typing, a deletion, a replacement of a selection, a line break, text
// beyond the BMP and an empty edit.
std::vector<Edit> someEdits()
{
    return {{5, 0, QStringLiteral("a")},     {6, 0, QStringLiteral("bc")}, {6, 1, QString()},
            {0, 3, QStringLiteral("XY\nZ")}, {2, 0, QStringLiteral("😀é")}, {0, 0, QString()}};
}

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
    for (const Edit &e : edits)
        text.replace(qsizetype(e.position), qsizetype(e.removed), e.inserted);
    return text;
}

mode_t modeOf(const QString &path)
{
    struct stat st {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

class TestEditJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
    void powerCutLeavesRecentText_data();
    void powerCutLeavesRecentText();
    void failedCallsAreWrittenAgain_data();
    void failedCallsAreWrittenAgain();

private:
    // Types random edits, the writer syncing half a second after the first
    // of them, until the power goes at the `cutAt`-th call (0: never), then
    // checks what the disk kept; *calls: the calls made.
    void typeUntilPowerCut(quint32 seed, qint64 cutAt, PowerCut::Loss loss, bool resumed, qint64 *calls);
    QString state(const QString &name = QString()) const { return m_state->path() + QLatin1Char('/') + name; }
    std::unique_ptr<QTemporaryDir> m_state;
};

void TestEditJournal::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
}

void TestEditJournal::cleanup()
{
    PowerCut::uninstall();
}

void TestEditJournal::roundTrip_data()
{
    QTest::addColumn<Header>("header");
    QTest::addColumn<bool>("withEdits");
    QTest::newRow("file-text") << fileHeader() << true;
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
    QCOMPARE(parsed.bytesThrough(qsizetype(edits.size())), bytes.size());
}

// Whatever byte the writing stopped at, the journal gives the records
// complete before it, and applying them gives the text as it was then.
void TestEditJournal::cutAtEveryByte()
{
    const std::vector<Edit> edits = someEdits();
    const QByteArray bytes = journalOf(fileHeader(), edits);
    const QString base = QStringLiteral("<html>\n</html>\n");
    std::vector<qsizetype> ends{EditJournal::encode(fileHeader()).size()};
    for (const Edit &e : edits)
        ends.push_back(ends.back() + EditJournal::encode(e).size());

    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        const Parsed parsed = EditJournal::parse(QByteArrayView(bytes).first(cut));
        if (cut < ends.front()) {
            QCOMPARE(parsed.status, Parsed::Status::NoHeader);
            QVERIFY(parsed.edits.empty());
            continue;
        }
        const qsizetype complete = qsizetype(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin()) - 1;
        QCOMPARE(qsizetype(parsed.edits.size()), complete);
        QCOMPARE(parsed.completeBytes, ends[size_t(complete)]);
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
    const auto flipped = [&](qsizetype at) {
        QByteArray b = good;
        b[at] = char(b[at] ^ 0x40);
        return b;
    };
    QTest::newRow("empty") << QByteArray() << Parsed::Status::NoHeader << 0;
    QTest::newRow("a-document") << QByteArray("<html>\r\n<body>text</body>\r\n</html>\r\n") << Parsed::Status::NoHeader
                                << 0;
    QByteArray noise(4096, '\0');
    QRandomGenerator random(22);
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("noise") << noise << Parsed::Status::NoHeader << 0;
    QTest::newRow("flipped-header") << flipped(headerEnd - 3) << Parsed::Status::NoHeader << 0;
    QTest::newRow("flipped-last-edit") << flipped(good.size() - 20) << Parsed::Status::CutShort << 5;
    QTest::newRow("flipped-first-length") << flipped(headerEnd) << Parsed::Status::CutShort << 0;
    QTest::newRow("zeros-after") << good + QByteArray(64, '\0') << Parsed::Status::CutShort << 6;
    QTest::newRow("edit-first") << EditJournal::encode(someEdits().front()) << Parsed::Status::NoHeader << 0;
    QTest::newRow("header-twice") << journalOf(fileHeader(), {}) + EditJournal::encode(fileHeader())
                                  << Parsed::Status::CutShort << 0;

    QByteArray odd = EditJournal::encode(Edit{1, 0, QStringLiteral("ab")});
    odd.chop(1); // the frame's length then runs past the end
    QTest::newRow("cut-inside-text") << journalOf(fileHeader(), {}) + odd << Parsed::Status::CutShort << 0;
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
    QTest::newRow("removes-to-end") << "xyz" << qint64(2) << qint64(3) << 3 << "?ab!";
    QTest::newRow("past-end") << "xyz" << qint64(6) << qint64(0) << 1 << "abxyz";
    QTest::newRow("removes-past-end") << "xyz" << qint64(4) << qint64(2) << 1 << "abxyz";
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
    qsizetype size = base.size();
    qsizetype caret = 100;
    for (int i = 0; i < 4000; ++i) {
        Edit e;
        if (random.bounded(10) == 0)
            caret = random.bounded(size + 1);
        e.position = caret;
        e.removed = random.bounded(4) == 0 ? random.bounded(qMin<qsizetype>(size - caret, 40) + 1) : 0;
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
    QTest::newRow("saved-without-final-break") << 0 << qint64(3) << "abc\n"
                                               << "abc";
    QTest::newRow("other-length") << 0 << qint64(2) << "abc\n"
                                  << "<none>";
    QTest::newRow("no-break-to-take-off") << 0 << qint64(3) << "abcd"
                                          << "<none>";
    QTest::newRow("empty-base") << 1 << qint64(0) << "abc\n"
                                << "";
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
    put(path, good + QByteArray("\x10\x00\x00\x00garbage", 11));
    const Edit next{0, 0, QStringLiteral("next")};
    {
        JournalWriter writer;
        writer.resume(path, good.size());
        writer.flush();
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
    QVERIFY(JournalFiles::inUse(path));
    {
        JournalWriter other;
        other.start(path, EditJournal::encode(Header()));
        other.append(EditJournal::encode(someEdits().back()));
        other.flush();
    }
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
    QCOMPARE(JournalFiles::read(state("tagwright/journal")).value_or("<none>"), QByteArray("bytes"));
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
    QVERIFY(JournalFiles::pathFor(state("a/index.html")) != JournalFiles::pathFor(state("b/index.html")));
    QCOMPARE(JournalFiles::pathFor(state("link/index.html")), JournalFiles::pathFor(state("a/index.html")));
    QCOMPARE(JournalFiles::pathFor(state("a/../a/index.html")), JournalFiles::pathFor(state("a/index.html")));
}

namespace {

// An edit of `text` as typing, deleting, pasting and replacing make them.
Edit randomEdit(const QString &text, QRandomGenerator &random)
{
    static const QString kTyped[] = {QStringLiteral("a"), QStringLiteral("я"), QStringLiteral("\n"),
                                     QStringLiteral("😀"), QStringLiteral("<p>")};
    Edit e;
    e.position = qint64(random.bounded(quint64(text.size() + 1)));
    const qint64 left = text.size() - e.position;
    switch (random.bounded(6)) {
    case 0: // Delete or Backspace
        e.removed = qMin<qint64>(left, 1 + random.bounded(2));
        break;
    case 1: // a paste
        e.inserted = QStringLiteral("вставка ").repeated(1 + random.bounded(20));
        break;
    case 2: // a selection typed over
        e.removed = qMin<qint64>(left, random.bounded(40));
        e.inserted = kTyped[random.bounded(int(std::size(kTyped)))];
        break;
    default:
        e.inserted = kTyped[random.bounded(int(std::size(kTyped)))];
    }
    return e;
}

} // namespace

void TestEditJournal::typeUntilPowerCut(quint32 seed, qint64 cutAt, PowerCut::Loss loss, bool resumed, qint64 *calls)
{
    constexpr qint64 kBatchMs = 500; // the writer's batch interval
    constexpr qint64 kAtMostMs = 2000; // how old the text recovered may be
    QRandomGenerator random(seed);
    const QString path = JournalFiles::pathFor(state("doc.html"));
    QFile::remove(path);
    Header header = fileHeader();
    QString text = QStringLiteral("<html>\n<body>\n</body>\n</html>\n");
    header.baseLength = text.size();
    const QString base = text;
    // The text at each moment (after 0, 1, 2, … edits) and when it began.
    std::vector<QString> texts{text};
    std::vector<qint64> times{0};
    // The edits that a completed sync put on the disk; -1: not the header.
    qsizetype synced = -1;
    qint64 now = 0;
    qint64 cutTime = -1;
    {
        JournalWriter writer(std::chrono::hours(1));
        const auto typed = [&](const Edit &e) {
            text.replace(qsizetype(e.position), qsizetype(e.removed), e.inserted);
            texts.push_back(text);
            times.push_back(now);
        };
        const auto sync = [&](qint64 at) {
            writer.flush();
            if (PowerCut::isCut() && cutTime < 0)
                cutTime = at;
            if (cutTime < 0)
                synced = qsizetype(texts.size()) - 1;
        };
        if (resumed) {
            // Killed before: complete records, then what the kill left of
            // the next one.
            QByteArray bytes = EditJournal::encode(header);
            for (int i = 1 + random.bounded(4); i > 0; --i) {
                const Edit e = randomEdit(text, random);
                bytes += EditJournal::encode(e);
                typed(e);
            }
            const qsizetype good = bytes.size();
            const QByteArray next = EditJournal::encode(randomEdit(text, random));
            bytes += random.bounded(2) ? next.left(1 + random.bounded(int(next.size()) - 1))
                                       : QByteArray(1 + random.bounded(30), '\0');
            QVERIFY(QDir().mkpath(state("tagwright")));
            put(path, bytes);
            PowerCut::install();
            if (cutAt > 0)
                PowerCut::cutAt(cutAt, loss, seed);
            writer.resume(path, good);
            sync(0);
        } else {
            PowerCut::install();
            if (cutAt > 0)
                PowerCut::cutAt(cutAt, loss, seed);
            writer.start(path, EditJournal::encode(header));
        }
        qint64 waitingSince = -1; // the first edit not yet synced
        for (int i = 0; i < 40 && cutTime < 0; ++i) {
            now += random.bounded(400);
            if (waitingSince >= 0 && now - waitingSince >= kBatchMs) {
                sync(waitingSince + kBatchMs);
                waitingSince = -1;
                if (cutTime >= 0)
                    break;
            }
            const Edit e = randomEdit(text, random);
            writer.append(EditJournal::encode(e));
            typed(e);
            if (waitingSince < 0)
                waitingSince = now;
        }
        if (cutTime < 0 && waitingSince >= 0)
            sync(waitingSince + kBatchMs);
        if (cutTime < 0)
            cutTime = now + kBatchMs;
        *calls = PowerCut::calls();
    }
    const QByteArray left = PowerCut::onDisk(path);
    PowerCut::uninstall();

    const Parsed parsed = EditJournal::parse(left);
    qsizetype moment = 0;
    if (parsed.status == Parsed::Status::NoHeader) {
        // Nothing synced yet: the file's own text is what comes back.
        QCOMPARE(synced, -1);
    } else {
        QCOMPARE(parsed.header, header);
        QString recovered = base;
        QCOMPARE(EditJournal::apply(&recovered, parsed.edits), qsizetype(parsed.edits.size()));
        moment = qsizetype(parsed.edits.size());
        QVERIFY(moment < qsizetype(texts.size()));
        QCOMPARE(recovered, texts[size_t(moment)]);
        QVERIFY2(moment >= synced, qPrintable(QStringLiteral("%1 edits synced, %2 recovered").arg(synced).arg(moment)));
    }
    // That text was on screen until the next edit.
    if (moment + 1 < qsizetype(texts.size()))
        QVERIFY2(
            cutTime - times[size_t(moment + 1)] <= kAtMostMs,
            qPrintable(QStringLiteral("the text of %1 ms before the cut").arg(cutTime - times[size_t(moment + 1)])));
}

// The power goes at a random call while edits are typed and synced, many
// times with fixed seeds: the journal the disk keeps gives the text of a
// moment at most two seconds before, never a wrong text. The same for a
// journal recovered after a kill and written on.
void TestEditJournal::powerCutLeavesRecentText_data()
{
    QTest::addColumn<PowerCut::Loss>("loss");
    QTest::addColumn<bool>("resumed");
    const std::pair<const char *, PowerCut::Loss> losses[] = {{"unsynced bytes dropped", PowerCut::Loss::Dropped},
                                                              {"cut short", PowerCut::Loss::CutShort},
                                                              {"zeros", PowerCut::Loss::Zeros},
                                                              {"garbage", PowerCut::Loss::Garbage}};
    for (const auto &[name, loss] : losses) {
        QTest::newRow(name) << loss << false;
        QTest::addRow("%s, resumed after a kill", name) << loss << true;
    }
}

void TestEditJournal::powerCutLeavesRecentText()
{
    QFETCH(PowerCut::Loss, loss);
    QFETCH(bool, resumed);
    for (quint32 run = 0; run < 100; ++run) {
        const quint32 seed = 22 + run;
        // The same typing uncut, to count its calls; then cut at one.
        qint64 calls = 0;
        typeUntilPowerCut(seed, 0, loss, resumed, &calls);
        if (QTest::currentTestFailed())
            return;
        const qint64 cutAt = 1 + qint64(QRandomGenerator(seed).bounded(quint64(calls)));
        typeUntilPowerCut(seed, cutAt, loss, resumed, &calls);
        if (QTest::currentTestFailed()) {
            qWarning("seed %u, cut at call %lld", seed, cutAt);
            return;
        }
    }
}

// Writes or syncs that fail (the disk full, an I/O error), or are
// interrupted and short: what the disk holds stays the journal's first
// records, complete; once the calls work again everything handed over is
// on it, written again after the last sync that succeeded, never appended
// to bytes that failed. The failure is told once, and when it is over.
void TestEditJournal::failedCallsAreWrittenAgain_data()
{
    QTest::addColumn<QList<PowerCut::Call>>("calls"); // that fail
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("alone"); // tried again with no new records
    using C = PowerCut::Call;
    QTest::newRow("write, disk full") << QList<C>{C::Write} << ENOSPC << false;
    QTest::newRow("write, I/O error") << QList<C>{C::Write} << EIO << false;
    QTest::newRow("sync, I/O error") << QList<C>{C::Sync} << EIO << false;
    QTest::newRow("sync, disk full") << QList<C>{C::Sync} << ENOSPC << false;
    QTest::newRow("sync, then the cut back too") << QList<C>{C::Sync, C::Truncate} << EIO << false;
    QTest::newRow("sync, tried again alone") << QList<C>{C::Sync} << EIO << true;
    QTest::newRow("open, from the start") << QList<C>{C::Open} << EACCES << false;
    QTest::newRow("interrupted and short writes") << QList<C>() << 0 << false;
}

void TestEditJournal::failedCallsAreWrittenAgain()
{
    QFETCH(QList<PowerCut::Call>, calls);
    QFETCH(int, error);
    QFETCH(bool, alone);
    const QString path = JournalFiles::pathFor(state("doc.html"));
    const QByteArray header = EditJournal::encode(fileHeader());
    const std::vector<Edit> edits = someEdits();
    const auto journalThrough = [&](size_t count) {
        return journalOf(fileHeader(), std::vector<Edit>(edits.begin(), edits.begin() + qsizetype(count)));
    };
    std::mutex toldMutex;
    QList<int> told;
    PowerCut::install();
    const bool fromStart = calls.contains(PowerCut::Call::Open);
    // Short enough to try again soon, long enough that records are
    // handed over before it.
    JournalWriter writer(alone ? std::chrono::milliseconds(20) : std::chrono::hours(1));
    writer.setListener([&](int e) {
        const std::lock_guard<std::mutex> lock(toldMutex);
        told << e;
    });
    const auto toldNow = [&] {
        const std::lock_guard<std::mutex> lock(toldMutex);
        return told;
    };
    writer.start(path, header);
    size_t handed = 0;
    const auto type = [&](size_t count) {
        for (; count > 0; --count)
            writer.append(EditJournal::encode(edits[handed++]));
        writer.flush();
    };
    if (!fromStart) {
        type(2);
        QCOMPARE(PowerCut::onDisk(path), journalThrough(2));
    }
    for (const PowerCut::Call call : calls)
        PowerCut::fail(call, error);
    if (calls.isEmpty())
        PowerCut::interruptAndShorten();
    // Two batches while it fails: told once.
    type(1);
    type(1);
    const QByteArray kept = fromStart ? QByteArray() : journalThrough(2);
    if (!calls.isEmpty()) {
        QCOMPARE(PowerCut::onDisk(path), kept);
        QCOMPARE(toldNow(), QList<int>{error});
    }
    PowerCut::heal();
    if (alone)
        QTRY_COMPARE(PowerCut::onDisk(path), journalThrough(handed));
    type(edits.size() - handed);
    QCOMPARE(PowerCut::onDisk(path), journalOf(fileHeader(), edits));
    QCOMPARE(contents(path), journalOf(fileHeader(), edits));
    QCOMPARE(toldNow(), calls.isEmpty() ? QList<int>() : (QList<int>{error, 0}));
    // Failing again after that is told again.
    PowerCut::fail(PowerCut::Call::Sync, EIO);
    writer.append(EditJournal::encode(edits.front()));
    writer.flush();
    QCOMPARE(toldNow(), calls.isEmpty() ? QList<int>{EIO} : (QList<int>{error, 0, EIO}));
    writer.discard();
}

QTEST_GUILESS_MAIN(TestEditJournal)
#include "tst_editjournal.moc"
