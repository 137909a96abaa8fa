// Typing the longest snippet of the catalogue into the middle of a 20 MB
// document, from the first key event until the editor's colours are current
// (the change handling runs inside each keystroke; pending events are
// processed before the clock stops). Target: under 20 ms.

#include "benchtext.h"
#include "runonlysettings.h"
#include "snippetcatalogue.h"
#include "benchwindow.h"
#include "textdocument.h"
#include "mainwindow.h"
#include "textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Groups are skipped, and the strict comparison keeps the first of several snippets of equal
// length. With no entry to take, the result is an empty string.
QString longestSnippet()
{
    QString longest;
    for (const CatalogueEntry &entry : snippetCatalogue()) {
        if (!entry.isGroup && entry.snippet.size() > longest.size())
            longest = entry.snippet;
    }
    return longest;
}

// About 20 MB of ordinary HTML lines.
QString document()
{
    const QString line = QStringLiteral("<p Align = \"justify\">Строка текста с <B>жирным</B> словом и ссылкой "
                                        "<A HREF=\"#Ref\">сюда</A>.</p>");
    QString text;
    const qsizetype target = 20 * 1024 * 1024;
    // The loop may pass the target by at most one line, so this reservation covers the whole text
    // and no append has to reallocate. Sizes here count UTF-16 units, not bytes.
    text.reserve(target + line.size() + 1);
    while (text.size() < target)
        text += line + QLatin1Char('\n');
    return text;
}

// Only the difference between two readings means anything; measure() takes one on each side of the
// typing.
double threadCpuMs()
{
    return double(BenchText::cpuNs()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RunOnlySettings::apply();

    BenchWindow window;
    TForm1 *opened = window.open();
    if (!opened)
        return 1;
    TForm1 &form = *opened;
    TextView *editor = form.editor();

    const QString snippet = longestSnippet();
    const QString text = document();
    form.document()->setPlainText(text);
    QCoreApplication::processEvents();

    // An argument that is not a number converts to 0 and is raised to 1, so the vectors below are
    // never empty when front() and the median index read them.
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 30;
    const auto measure = [&](const char *label) {
        std::vector<double> ms;
        std::vector<double> cpu;
        for (int i = 0; i < runs; ++i) {
            editor->document()->setPosition(editor->document()->buffer().size() / 2);
            editor->ensureCaretVisible();
            // Work left over from moving the caret and scrolling is done here, before the clock
            // starts, so that it is not counted as typing.
            QCoreApplication::processEvents();

            QElapsedTimer clock;
            clock.start();
            const double cpuStart = threadCpuMs();
            form.TypeSnippet(snippet);
            QCoreApplication::processEvents();
            cpu.push_back(threadCpuMs() - cpuStart);
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
            // Back to the same document for the next run.
            form.N21Click();
        }
        // Taken before the sort, which loses the order of the runs.
        const double firstMs = ms.front();
        std::sort(ms.begin(), ms.end());
        std::sort(cpu.begin(), cpu.end());
        // With an even count this is the upper of the two middle values: for 30 runs, index 15,
        // the 16th smallest.
        const double median = ms[ms.size() / 2];
        std::printf("%s, %d runs: wall first %.2f / min %.2f / median %.2f / max %.2f ms; CPU median %.2f ms "
                    "(target < 20 ms: %s)\n",
                    label, runs, firstMs, ms.front(), median, ms.back(), cpu[cpu.size() / 2],
                    median < 20.0 ? "met" : "missed");
    };

    std::printf("document: %.1f MB, %d lines; snippet: %d characters\n", double(text.size()) / (1024 * 1024),
                int(editor->document()->buffer().lineCount()), int(snippet.size()));
    measure("typing the snippet");
    return 0;
}
