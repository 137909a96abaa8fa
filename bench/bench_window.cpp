// The editor window on big files, with the benchmarks' config.ini of 100
// words: opening a file until it is painted and coloured (time and peak
// memory), one keystroke in 20 MB of ordinary lines, and a keystroke then
// Save (with the backup copy) in a line of 10 MB and in the lines. Wall time
// of the GUI thread, which does all of this work; medians.
// Run from a Release build: build-rel/bench/bench_window [megabytes] [rounds]
// (default 20 MB of lines, 3 rounds of opening).

#include "benchtext.h"
#include "benchwindow.h"
#include "benchwords.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "procstatus.h"
#include "runonlysettings.h"
#include "textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

constexpr qint64 MB = 1024 * 1024;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The window in a program directory of its own, with the words.
class Window
{
public:
    TForm1 *open()
    {
        if (!writeFile(m_dir.filePath(QStringLiteral("config.ini")), benchConfig())
            || !writeFile(m_dir.filePath(QStringLiteral("NoName.html")), QByteArray()))
            return nullptr;
        m_form = std::make_unique<TForm1>(m_dir.path() + QLatin1Char('/'));
        m_form->setOpener({});
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            return nullptr;
        m_form->FormActivate();
        QCoreApplication::processEvents();
        return m_form.get();
    }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
};

// Opens the file and paints the window; the time, or -1 on a failure.
double openAndPaint(TForm1 *form, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    if (!form->OpenDocument(path, true))
        return -1;
    form->editor()->viewport()->repaint();
    QCoreApplication::processEvents();
    return BenchText::msSince(clock);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RunOnlySettings::apply();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const qint64 megabytes = args.size() > 1 ? qMax(1LL, args[1].toLongLong()) : 20;
    const int rounds = args.size() > 2 ? qMax(1, args[2].toInt()) : 3;

    Window window;
    TForm1 *form = window.open();
    if (!form)
        return 1;
    TextView *view = form->editor();

    // 1. Opening until painted and coloured, and the peak memory above the
    // empty window.
    const QString lines = window.path("lines.html");
    if (!BenchText::writeLines(lines, megabytes * MB))
        return 1;
    const double size = double(QFile(lines).size());
    // The peak of the first round, from the empty window; the later rounds
    // replace a document as large.
    std::vector<double> opens;
    double peakBytesPerByte = 0;
    for (int round = 0; round < rounds; ++round) {
        BenchText::resetPeak();
        const qint64 beforeKb = ProcStatus::kb("VmRSS:");
        const double ms = openAndPaint(form, lines);
        if (ms < 0)
            return 1;
        opens.push_back(ms);
        if (round == 0)
            peakBytesPerByte = (ProcStatus::kb("VmHWM:") - beforeKb) * 1024.0 / size;
    }
    std::printf("1. open %lld MB of lines (%lld lines) until painted and coloured: first %.0f ms, median %.0f ms "
                "of %d; peak memory above the empty window %.2f bytes per byte\n",
                megabytes, qlonglong(view->document()->buffer().lineCount()), opens.front(), BenchText::median(opens),
                rounds, peakBytesPerByte);

    // 2. One keystroke in the middle of those lines.
    view->document()->setPosition(
        view->document()->buffer().position({view->document()->buffer().lineCount() / 2, 10}));
    view->ensureCaretVisible();
    QCoreApplication::processEvents();
    std::printf("2. one keystroke in the middle, until painted: median %.3f ms\n", keyPairsMs(view, 100));

    // 4. One keystroke in the middle, then Save until the document and its
    // backup copy are durable; the CPU time of the Save (all threads) and
    // its peak memory above the window before it.
    {
        std::vector<double> walls, cpus, peaks;
        for (int round = 0; round < qMax(rounds, 5); ++round) {
            BenchText::resetPeak();
            const qint64 beforeKb = ProcStatus::kb("VmRSS:");
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(view, round % 2 ? Qt::Key_Backspace : Qt::Key_X);
            QCoreApplication::processEvents();
            const double cpu = BenchText::processCpuMs();
            form->N4Click();
            QCoreApplication::processEvents();
            walls.push_back(BenchText::msSince(clock));
            cpus.push_back(BenchText::processCpuMs() - cpu);
            peaks.push_back((ProcStatus::kb("VmHWM:") - beforeKb) * 1024.0 / size);
        }
        std::printf("4. one keystroke in the middle of %lld MB of lines, then Save: median %.0f ms until durable; "
                    "CPU of the Save %.0f ms; peak above the window %.2f bytes per byte (medians of %zu)\n",
                    megabytes, BenchText::median(walls), BenchText::median(cpus), BenchText::median(peaks),
                    walls.size());
    }

    // 3. A line of 10 MB after a declaration of UTF-8: a keystroke at its
    // end, then Save.
    const std::pair<const char *, QString> shapes[] = {
        {"minified markup", BenchText::minifiedMarkup(10 * MB)},
        {"data URI, no blank", BenchText::dataUri(10 * MB)},
    };
    for (const auto &[name, text] : shapes) {
        const QString path = window.path("line.html");
        if (!writeFile(path, "<meta charset=\"utf-8\">" + text.toUtf8()))
            return 1;
        const double open = openAndPaint(form, path);
        if (open < 0)
            return 1;
        view->document()->setPosition(view->document()->buffer().size());
        view->ensureCaretVisible();
        QCoreApplication::processEvents();
        std::vector<double> keys, keyAndSave;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(view, Qt::Key_X);
            QCoreApplication::processEvents();
            keys.push_back(BenchText::msSince(clock));
            form->N4Click();
            QCoreApplication::processEvents();
            keyAndSave.push_back(BenchText::msSince(clock));
        }
        std::printf("3. one line of 10 MB, %s: open %.0f ms; a keystroke at the end %.1f ms, with Save %.1f ms "
                    "(medians of 5)\n",
                    name, open, BenchText::median(keys), BenchText::median(keyAndSave));
    }
    return 0;
}
