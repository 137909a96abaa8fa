// The recovery journal: what it adds to a keystroke on a 20 MB document
// (with and without it in the same run, alternating), the size of the
// journal of 10,000 keystrokes, the time to recover them onto the 20 MB
// text, and a kill test: a child window typing at random is killed with
// SIGKILL at random moments, and after the restart and Yes the text must be
// one the child showed at most 2 s before the kill.
// Run from a Release build:
//   build-rel/bench/bench_journal [megabytes]        parts 1 to 3 (default 20 MB)
//   build-rel/bench/bench_journal kill [runs] [seed] part 4 (default 100 runs, seed 22)

#include "benchtext.h"
#include "editjournal.h"
#include "textdocument.h"
#include "journalfile.h"
#include "mainwindow.h"
#include "runonlysettings.h"
#include "textview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr qint64 MB = 1024 * 1024;

qint64 monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Clicks the button of this caption in every message box that opens while
// it lives.
class Answerer
{
public:
    explicit Answerer(const QString &button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [button] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
                    if (b->text() == button)
                        b->click();
                }
            }
        });
        m_timer.start(5);
    }

private:
    QTimer m_timer;
};

std::unique_ptr<TForm1> openWindow(const QString &dir, const QString &document)
{
    auto form = std::make_unique<TForm1>(dir, document);
    form->setOpener({});
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        std::fprintf(stderr, "the window was not shown\n");
    form->FormActivate();
    QCoreApplication::processEvents();
    return form;
}

// A letter, then Backspace, each painted: the GUI thread's CPU time per key
// in ms (the journal's writing runs on a thread of its own).
double keyCpuMs(TextView *view, int pairs)
{
    std::vector<double> times;
    for (int i = 0; i < pairs; ++i) {
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace}) {
            const qint64 start = BenchText::cpuNs();
            QTest::keyClick(view, key);
            QCoreApplication::processEvents();
            times.push_back(double(BenchText::cpuNs() - start) / 1e6);
        }
    }
    return BenchText::median(times);
}

int measure(qint64 megabytes)
{
    QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("lines.html"));
    if (!BenchText::writeLines(doc, megabytes * MB))
        return 1;
    auto form = openWindow(dir.path() + QLatin1Char('/'), doc);
    TextView *view = form->editor();
    TextDocument *document = form->document();
    document->setPosition(document->lineStart(document->lineCount() / 2) + 10);
    view->ensureCaretVisible();
    QCoreApplication::processEvents();

    // 1. Alternating blocks with the journal off and on.
    std::vector<double> off;
    std::vector<double> on;
    for (int block = 0; block < 10; ++block) {
        form->setJournalOn(false);
        off.push_back(keyCpuMs(view, 50));
        form->setJournalOn(true);
        on.push_back(keyCpuMs(view, 50));
    }
    const double offMs = BenchText::median(off);
    const double onMs = BenchText::median(on);
    std::printf("1. keystroke on %lld MB, GUI thread CPU, median of 10 blocks of 100 keys: without journal %.4f ms, "
                "with %.4f ms, difference %+.4f ms\n",
                megabytes, offMs, onMs, onMs - offMs);

    // 2. 10,000 keystrokes of typing: letters, spaces, Enter, Backspace.
    form->setJournalOn(false);
    form->setJournalOn(true);
    QRandomGenerator random(22);
    for (int i = 0; i < 10000; ++i) {
        const int r = int(random.bounded(40));
        if (r == 0)
            QTest::keyClick(view, Qt::Key_Return);
        else if (r < 4)
            QTest::keyClick(view, Qt::Key_Backspace);
        else if (r < 9)
            QTest::keyClick(view, Qt::Key_Space);
        else
            QTest::keyClick(view, char('a' + random.bounded(26)));
    }
    QCoreApplication::processEvents();
    form->flushJournal();
    const QString journal = form->journalPath();
    const QByteArray bytes = JournalFiles::read(journal).value_or(QByteArray());
    std::printf("2. journal of 10,000 keystrokes: %lld bytes (%.1f bytes per key)\n", qlonglong(bytes.size()),
                double(bytes.size()) / 10000.0);

    // 3. Recovering them onto the file's text: parse and apply; then the
    // whole start of a window that offers them back and is answered Yes.
    const QString shown = form->documentText();
    QFile file(doc);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString base = QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r'));
    std::vector<double> recoveries;
    for (int round = 0; round < 5; ++round) {
        QString text = base;
        QElapsedTimer clock;
        clock.start();
        const EditJournal::Parsed parsed = EditJournal::parse(bytes);
        const qsizetype applied = EditJournal::apply(&text, parsed.edits);
        recoveries.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (applied != qsizetype(parsed.edits.size()) || text != shown) {
            std::printf("3. FAILED: the journal does not give the text shown\n");
            return 1;
        }
    }
    // The window goes as a killed one would: its journal stays.
    const QString copy = journal + QStringLiteral(".bench");
    QFile::remove(copy);
    QFile::copy(journal, copy);
    form.reset();
    QFile::remove(journal);
    QFile::rename(copy, journal);
    QElapsedTimer clock;
    clock.start();
    Answerer yes(QStringLiteral("&Да"));
    auto again = openWindow(dir.path() + QLatin1Char('/'), doc);
    const double startMs = double(clock.nsecsElapsed()) / 1e6;
    const bool same = again->documentText() == shown;
    std::printf("3. recovery of %zu edits on %lld MB: parse and apply median %.1f ms of 5; window start with the "
                "question answered Yes %.0f ms (text %s)\n",
                EditJournal::parse(bytes).edits.size(), megabytes, BenchText::median(recoveries), startMs,
                same ? "as shown" : "DIFFERENT");
    return same ? 0 : 1;
}

// The child of the kill test: types at random into doc.html and prints,
// after every key, the time and the hash of the text on screen.
int typeUntilKilled(const QString &dir, quint32 seed)
{
    auto form = openWindow(dir, dir + QStringLiteral("doc.html"));
    TextView *view = form->editor();
    TextDocument *document = form->document();
    QRandomGenerator random(seed);
    const auto tell = [&] {
        const QByteArray hash = QCryptographicHash::hash(form->documentText().toUtf8(), QCryptographicHash::Sha1);
        std::printf("%lld %s\n", monotonicMs(), hash.toHex().constData());
        std::fflush(stdout);
    };
    tell();
    for (;;) {
        const int r = int(random.bounded(60));
        if (r == 0)
            document->setPosition(random.bounded(document->length() + 1));
        else if (r < 3)
            QTest::keyClick(view, Qt::Key_Return);
        else if (r < 8)
            QTest::keyClick(view, Qt::Key_Backspace);
        else if (r == 8)
            QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
        else
            form->TypeText(QString(QChar(u'а' + random.bounded(32))));
        tell();
        QTest::qWait(int(random.bounded(2, 30)));
    }
}

int killTest(int runs, quint32 seed)
{
    QRandomGenerator random(seed);
    int failed = 0;
    int recovered = 0;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        QTemporaryDir state;
        qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
        const QString program = dir.path() + QLatin1Char('/');
        QFile doc(program + QStringLiteral("doc.html"));
        if (!doc.open(QIODevice::WriteOnly))
            return 1;
        for (int line = 0; line < 2000; ++line)
            doc.write("<p>line " + QByteArray::number(line) + " of the document</p>\r\n");
        doc.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIT_BENCH_TYPE"), program + QLatin1Char('\n') + QString::number(seed + run));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        child.waitForStarted();
        QByteArray out;
        while (!out.contains('\n') && child.waitForReadyRead(10000))
            out += child.readAllStandardOutput();
        const qint64 killAt = monotonicMs() + random.bounded(200, 4000);
        while (monotonicMs() < killAt) {
            child.waitForReadyRead(int(qMax<qint64>(1, killAt - monotonicMs())));
            out += child.readAllStandardOutput();
        }
        const qint64 killedAt = monotonicMs();
        const pid_t pid = pid_t(child.processId());
        if (pid <= 0) {
            std::printf("run %d: the child ended before the kill: %s\n", run, child.readAllStandardError().constData());
            return 1;
        }
        ::kill(pid, SIGKILL);
        child.waitForFinished(10000);
        out += child.readAllStandardOutput();

        // The texts shown from 2 s before the kill on (and the last one
        // shown before those, which was still on screen then), in the order
        // shown: several may share a millisecond.
        std::vector<std::pair<qint64, QByteArray>> shown;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                shown.emplace_back(parts[0].toLongLong(), parts[1]);
        }
        QList<QByteArray> acceptable;
        size_t first = 0;
        while (first < shown.size() && shown[first].first < killedAt - 2000)
            ++first;
        for (size_t i = first > 0 ? first - 1 : 0; i < shown.size(); ++i)
            acceptable << shown[i].second;

        bool asked = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                asked = box->objectName() == QLatin1String("RecoverQuestion");
                for (QAbstractButton *b : box->findChildren<QAbstractButton *>()) {
                    if (b->text() == QStringLiteral("&Да") || b->text() == QLatin1String("OK"))
                        b->click();
                }
            }
        });
        answer.start(5);
        auto form = openWindow(program, program + QStringLiteral("doc.html"));
        const QByteArray hash = QCryptographicHash::hash(form->documentText().toUtf8(), QCryptographicHash::Sha1);
        const bool ok = acceptable.contains(hash.toHex());
        recovered += asked ? 1 : 0;
        if (!ok) {
            ++failed;
            std::printf("run %d: FAILED (killed %lld ms after start, %zu texts shown)\n", run,
                        shown.empty() ? qint64(0) : killedAt - shown.front().first, shown.size());
        }
        form->setJournalOn(false);
        form.reset();
    }
    std::printf("4. kill test: %d runs, seed %u: %d recovered with Yes, %d failed\n", runs, seed, recovered, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray child = qgetenv("KIT_BENCH_TYPE");
    if (!child.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RunOnlySettings::apply();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!child.isEmpty()) {
        const QList<QByteArray> parts = child.split('\n');
        return typeUntilKilled(QFile::decodeName(parts.value(0)), parts.value(1).toUInt());
    }
    const QStringList args = QCoreApplication::arguments();
    if (args.value(1) == QLatin1String("kill"))
        return killTest(args.size() > 2 ? qMax(1, args[2].toInt()) : 100, args.size() > 3 ? args[3].toUInt() : 22);
    return measure(args.size() > 1 ? qMax(1LL, args[1].toLongLong()) : 20);
}
