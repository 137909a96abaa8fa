// The page preview beside the text (Ctrl+F9): from a keystroke to the page
// shown again, and what the preview costs the typing — each key's own time
// with the pane open and closed, and the longest the window does not answer
// while the page is sent to WebEngine once typing pauses. Documents: pages
// of 30 KB to 600 KB (of UTF-8, mostly Cyrillic) in a folder with its style
// sheet, and 20 MB of lines (larger than the pane shows: it says so and
// stays empty).
// Run: build/bench/bench_preview [rounds] (the preview needs the build with
// the wizard, that is with Qt WebEngine; default 5 rounds).

#include "benchtext.h"
#include "benchwindow.h"
#include "livepreview.h"
#include "mainwindow.h"
#include "previewscheme.h"
#include "textview.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

namespace {

constexpr qint64 KB = 1024;
constexpr qint64 MB = 1024 * KB;

// A page of headings and paragraphs, with a relative style sheet, of about
// `bytes` bytes.
QByteArray page(qint64 bytes)
{
    QByteArray html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Страница</title>\n"
                      "<link rel=\"stylesheet\" href=\"style.css\"></head>\n<body>\n";
    for (int i = 0; html.size() < bytes; ++i) {
        if (i % 10 == 0)
            html += "<h2>Раздел " + QByteArray::number(i / 10) + "</h2>\n";
        html += "<p>Строка " + QByteArray::number(i)
            + ": простой текст страницы, <b>жирный</b> и <a href=\"page2.html\">ссылка</a>.</p>\n";
    }
    return html + "</body></html>\n";
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One key, then the window left alone for `ms`: the longest time the event
// loop did not come round (what a key typed then would wait).
double longestStallMs(TextView *view, int ms)
{
    QTest::keyClick(view, Qt::Key_X);
    QElapsedTimer clock;
    clock.start();
    double last = 0;
    double longest = 0;
    while (BenchText::msSince(clock) < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double now = BenchText::msSince(clock);
        longest = std::max(longest, now - last);
        last = now;
        QThread::usleep(500);
    }
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::qWait(ms);
    return longest;
}

} // namespace

int main(int argc, char *argv[])
{
    // The tools' on/off state and the recovery journal go to this run's own
    // folders, not the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(QStringLiteral("state")).toUtf8());
    PreviewScheme::registerScheme();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const int rounds = args.size() > 1 ? qMax(1, args[1].toInt()) : 5;

    BenchWindow window;
    TForm1 *form = window.open();
    if (!form)
        return 1;
    TextView *view = form->editor();
    auto *previewAction = form->findChild<QAction *>(QStringLiteral("NPreview"));
    if (!previewAction)
        return 1;
    QTemporaryDir site;
    if (!write(site.filePath(QStringLiteral("style.css")), "h2 { color: #800; } p { margin: 0 0 4px; }\n"))
        return 1;

    std::printf("%-16s %12s %12s %12s %14s %14s\n", "document", "key, closed", "key, open", "to the page",
                "stall, closed", "stall, open");
    const std::pair<const char *, qint64> documents[] = {
        {"30 KB page", 30 * KB}, {"100 KB page", 100 * KB}, {"300 KB page", 300 * KB}, {"600 KB page", 600 * KB}};
    for (const auto &[name, bytes] : documents) {
        const QString path = site.filePath(QStringLiteral("page.html"));
        if (!write(path, page(bytes)) || !form->OpenDocument(path, true))
            return 1;
        view->document()->setPosition(
            view->document()->buffer().position({view->document()->buffer().lineCount() / 2, 3}));
        view->ensureCaretVisible();
        QCoreApplication::processEvents();
        const double keyClosed = keyPairsMs(view, 50);
        const double stallClosed = longestStallMs(view, 600);

        previewAction->setChecked(true);
        auto *preview = form->findChild<LivePreview *>();
        if (!preview)
            return 1;
        QSignalSpy shown(preview, &LivePreview::pageShown);
        if (!shown.wait(20000))
            return 1;
        view->setFocus();
        std::vector<double> toPage;
        for (int round = 0; round < rounds; ++round) {
            shown.clear();
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(view, round % 2 ? Qt::Key_Backspace : Qt::Key_X);
            if (!shown.wait(10000))
                return 1;
            toPage.push_back(BenchText::msSince(clock));
        }
        const double keyOpen = keyPairsMs(view, 50);
        const double stallOpen = longestStallMs(view, 600);
        previewAction->setChecked(false);
        QCoreApplication::processEvents();
        std::printf("%-16s %12.3f %12.3f %12.0f %14.1f %14.1f\n", name, keyClosed, keyOpen, BenchText::median(toPage),
                    stallClosed, stallOpen);
    }

    // 20 MB of lines: more than the pane shows; the keys with it open.
    const QString lines = site.filePath(QStringLiteral("lines.html"));
    if (!BenchText::writeLines(lines, 20 * MB) || !form->OpenDocument(lines, true))
        return 1;
    view->document()->setPosition(
        view->document()->buffer().position({view->document()->buffer().lineCount() / 2, 10}));
    view->ensureCaretVisible();
    QCoreApplication::processEvents();
    const double keyClosed = keyPairsMs(view, 100);
    previewAction->setChecked(true);
    QTest::qWait(500);
    view->setFocus();
    const double keyOpen = keyPairsMs(view, 100);
    auto *preview = form->findChild<LivePreview *>();
    std::printf("%-16s %12.3f %12.3f  (the pane says: %s)\n", "20 MB of lines", keyClosed, keyOpen,
                preview ? qPrintable(preview->message()) : "-");
    previewAction->setChecked(false);
    return 0;
}
