// Reserved-word highlighting on generated HTML: keystroke, opening, the
// matcher alone and memory; then long words overlapping all over one long
// line.
// Run from a Release build: build-rel/bench/bench_highlight

#include "benchtext.h"
#include "benchwords.h"
#include "runonlysettings.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "procstatus.h"
#include "textview.h"
#include "wordmatcher.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// Generated HTML of about `bytes` characters, lines of 40 to 110.
QString benchDocument(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 200);
    text += QStringLiteral("<html>\n<head>\n<title>Generated page</title>\n</head>\n<body>\n");
    for (int n = 0; text.size() < bytes; ++n) {
        const QString num = QString::number(n);
        switch (n % 6) {
        case 0:
            text += QStringLiteral("<div class=\"item\" id=\"n") + num + QStringLiteral("\"><a href=\"page") + num
                + QStringLiteral(".html\">Item ") + num + QStringLiteral("</a></div>\n");
            break;
        case 1:
            text += QStringLiteral("<p style=\"color: red; margin: 0\">Some text &nbsp; and more text ") + num
                + QStringLiteral("</p>\n");
            break;
        case 2:
            text += QStringLiteral("<script>var x") + num
                + QStringLiteral(" = document.getElementById('n1'); x.innerHTML = 'x';</script>\n");
            break;
        case 3:
            text += QStringLiteral("<?php if (isset($_GET['q'])) { echo $_GET['q']; } ?>\n");
            break;
        case 4:
            text += QStringLiteral("<!-- comment number ") + num + QStringLiteral(" -->\n");
            break;
        default:
            text += QStringLiteral("<table><tr><td>cell ") + num
                + QStringLiteral("</td><td><img src=\"pic.png\" alt=\"\"></td></tr></table>\n");
            break;
        }
    }
    text += QStringLiteral("</body>\n</html>\n");
    return text;
}

using BenchText::median;

double threadCpuMs()
{
    return double(BenchText::cpuNs()) / 1e6;
}

// Times a stretch of work in CPU time of this thread.
class CpuTimer
{
public:
    void start() { m_start = threadCpuMs(); }
    void restart() { start(); }
    double ms() const { return threadCpuMs() - m_start; }

private:
    double m_start = 0;
};

double msSince(const CpuTimer &timer)
{
    return timer.ms();
}

// 100 words of 10,000 "a" each: every word occurs at every position of a
// long line of "a", each occurrence covering 10,000 characters.
QByteArray longWordsConfig()
{
    const QByteArray word(10000, 'a');
    const char *colors[] = {"clNavy", "clTeal", "clMaroon", "clGreen", "clBlue"};
    QByteArray ini("[Words]\n");
    for (int k = 0; k < 100; ++k)
        ini += word + '=' + colors[k % 5] + '\n';
    return ini;
}

// A real editor window in a program directory of its own, with the bench's
// words, with none, or with the words of the config.ini given.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    explicit Window(bool words) : Window(words ? benchConfig() : QByteArray()) { }
    explicit Window(const QByteArray &config)
    {
        if (!config.isEmpty()) {
            QFile ini(dir.filePath(QStringLiteral("config.ini")));
            ini.open(QIODevice::WriteOnly);
            ini.write(config);
        }
        QFile start(dir.filePath(QStringLiteral("NoName.html")));
        start.open(QIODevice::WriteOnly);
        start.close();
        form = std::make_unique<TForm1>(dir.path() + QLatin1Char('/'));
        form->setOpener([](const QString &, const QString &) { return QString(); });
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            std::printf("window not shown\n");
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            std::printf("window not active\n");
        form->FormActivate();
    }
    TextView *editor() const { return form->editor(); }
    void show(const QString &text)
    {
        form->document()->setPlainText(text);
        editor()->viewport()->repaint();
    }
    // Inside the first word of a comment line near the middle.
    void goToMiddle()
    {
        const TextBuffer &buffer = editor()->document()->buffer();
        qsizetype line = buffer.lineCount() / 2;
        while (line + 1 < buffer.lineCount() && !buffer.line(line).startsWith(QLatin1String("<!--")))
            ++line;
        editor()->document()->setPosition(buffer.position({line, 5}));
        editor()->ensureCaretVisible();
        editor()->viewport()->repaint();
    }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct KeystrokeTimes {
    double keyToPainted = 0; // median: key event until the view has painted what changed
    double fullRepaint = 0; // median: painting the whole view once more
    double paintsPerKey = 0;
};

// Types a letter and takes it back, again and again.
KeystrokeTimes keystroke(Window &w, int pairs)
{
    w.goToMiddle();
    QCoreApplication::processEvents();
    PaintCounter counter;
    w.editor()->viewport()->installEventFilter(&counter);
    std::vector<double> times, full;
    for (int i = 0; i < pairs; ++i) {
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace}) {
            CpuTimer timer;
            timer.start();
            QTest::keyClick(w.editor(), key);
            QCoreApplication::processEvents(); // the view paints what the change made dirty
            times.push_back(msSince(timer));
        }
    }
    const int paints = counter.paints;
    for (int i = 0; i < 50; ++i) {
        CpuTimer timer;
        timer.start();
        w.editor()->viewport()->repaint();
        full.push_back(msSince(timer));
    }
    w.editor()->viewport()->removeEventFilter(&counter);
    return {median(times), median(full), double(paints) / double(times.size())};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RunOnlySettings::apply();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Arguments name the parts to run ("1 3"); none runs them all.
    const QStringList parts = QCoreApplication::arguments().mid(1);
    const auto wanted = [&parts](int part) { return parts.isEmpty() || parts.contains(QString::number(part)); };

    const QString small = benchDocument(100 * 1000);
    const QString large = benchDocument(20 * 1000 * 1000);
    std::printf("documents: %.2f MB (%d lines) and %.2f MB (%d lines), 100 words\n\n", small.size() / 1e6,
                int(small.count(QLatin1Char('\n'))), large.size() / 1e6, int(large.count(QLatin1Char('\n'))));

    // 5. Memory first, while the heap is fresh.
    if (wanted(5)) {
        Window w(true);
        const qint64 emptyKb = ProcStatus::kb("VmRSS:");
        const QString text = large; // the document itself is already held by `large`
        ProcStatus::resetPeak();
        w.show(text);
        const qint64 shownKb = ProcStatus::kb("VmHWM:");
        std::printf("5. peak memory, 20 MB document, above the empty editor:\n"
                    "   opened and on screen coloured: %.0f MB = %.2f bytes per byte\n\n",
                    (shownKb - emptyKb) / 1024.0, (shownKb - emptyKb) * 1024.0 / large.size());
    }

    // 2. Opening.
    if (wanted(2))
        std::printf("2. opening (setPlainText until painted), ms:\n");
    for (const QString *doc : {&small, &large}) {
        if (!wanted(2))
            break;
        Window plain(false);
        Window words(true);
        const int runs = doc == &small ? 15 : 5;
        std::vector<double> plainTimes, shownTimes;
        for (int r = 0; r < runs; ++r) {
            // Taking turns at going first evens out what one run leaves the next.
            for (const bool plainFirst : {r % 2 == 0, r % 2 != 0}) {
                CpuTimer timer;
                timer.start();
                if (plainFirst) {
                    plain.show(*doc);
                    plainTimes.push_back(msSince(timer));
                    plain.editor()->document()->clear();
                } else {
                    words.show(*doc);
                    shownTimes.push_back(msSince(timer));
                    words.editor()->document()->clear();
                }
            }
        }
        const double p = median(plainTimes), s = median(shownTimes);
        std::printf("   %-7s no highlighting %8.1f | on screen coloured %8.1f (%.2fx)\n",
                    doc == &small ? "100 KB" : "20 MB", p, s, s / p);
    }

    // 1. Keystroke.
    if (wanted(1))
        std::printf("\n1. one keystroke in the middle, key event to repainted view, median ms:\n");
    double perSize[2] = {0, 0};
    for (int i = 0; i < 2 && wanted(1); ++i) {
        const QString &doc = i == 0 ? small : large;
        Window plain(false);
        plain.show(doc);
        const KeystrokeTimes p = keystroke(plain, 200);
        Window words(true);
        words.show(doc);
        const KeystrokeTimes h = keystroke(words, 200);
        perSize[i] = h.keyToPainted;
        std::printf("   %-7s no highlighting %.3f | highlighting %.3f   (paints per key %.1f / %.1f; "
                    "a full repaint of the view: %.3f / %.3f)\n",
                    i == 0 ? "100 KB" : "20 MB", p.keyToPainted, h.keyToPainted, p.paintsPerKey, h.paintsPerKey,
                    p.fullRepaint, h.fullRepaint);
    }
    if (wanted(1))
        std::printf("   20 MB / 100 KB: %.2fx\n", perSize[1] / perSize[0]);

    // 3. The matcher alone.
    if (wanted(3)) {
        const WordMatcher matcher(benchWords());
        std::vector<double> scan, runs;
        qsizetype occurrences = 0;
        std::vector<WordMatcher::Run> found;
        const QStringList lines = large.split(QLatin1Char('\n'));
        for (int r = 0; r < 7; ++r) {
            double start = threadCpuMs();
            occurrences = matcher.countOccurrences(large);
            scan.push_back(threadCpuMs() - start);
            start = threadCpuMs();
            for (const QString &line : lines)
                matcher.match(line, &found);
            runs.push_back(threadCpuMs() - start);
        }
        const double mb = large.size() / 1e6; // one byte per character in the file
        std::printf("\n3. matcher alone, 20 MB, MB per second of CPU time: every occurrence (%lld): %.0f MB/s | "
                    "colour runs line by line: %.0f MB/s\n",
                    qlonglong(occurrences), mb / (median(scan) / 1000), mb / (median(runs) / 1000));
    }

    // 6. Long words that overlap everywhere, next to the same line without words.
    if (wanted(6)) {
        const QString line(30000, QLatin1Char('a'));
        std::printf("\n6. a line of 30,000 \"a\", median ms:\n");
        for (const bool words : {false, true}) {
            Window w(words ? longWordsConfig() : QByteArray());
            std::vector<double> opens, keys;
            // Up to 9 rounds, fewer when they are slow; at least one.
            CpuTimer total;
            total.start();
            for (int r = 0; r < 9 && (r == 0 || total.ms() < 20000); ++r) {
                CpuTimer timer;
                timer.start();
                w.show(line);
                opens.push_back(msSince(timer));
                w.editor()->document()->setPosition(15000);
                w.editor()->ensureCaretVisible();
                w.editor()->viewport()->repaint();
                QCoreApplication::processEvents();
                for (const Qt::Key key : {Qt::Key_A, Qt::Key_Backspace}) {
                    timer.restart();
                    QTest::keyClick(w.editor(), key);
                    QCoreApplication::processEvents();
                    keys.push_back(msSince(timer));
                }
                w.editor()->document()->clear();
            }
            std::printf("   %-37s open until painted %8.1f | one keystroke %8.1f   (%d rounds)\n",
                        words ? "100 words of 10,000 \"a\":" : "no highlighting:", median(opens), median(keys),
                        int(opens.size()));
        }
    }
    return 0;
}
