// The word wrap of one logical line (editor/layout/wraplayout.h) on long lines, in
// the editor's font at about 80 columns: the full wrap, the update after
// one typed character, and the full wrap of a document of ordinary lines.
// Times are CPU time of the thread, medians.

#include "benchfont.h"
#include "benchtext.h"
#include "charwidths.h"
#include "wraplayout.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using BenchText::minifiedMarkup;

constexpr qsizetype MB = 1024 * 1024;

using BenchText::median;

double cpuMicroseconds()
{
    return double(BenchText::cpuNs()) / 1e3;
}

// Lines of about 66 characters of words, 20 MB in all.
std::vector<QString> ordinaryLines(qsizetype total)
{
    static const char *const words[] = {"the",  "editor", "wraps",  "each", "line",        "at",  "its",  "right",
                                        "edge", "строка", "текста", "with", "<b>bold</b>", "and", "some", "words"};
    std::vector<QString> lines;
    qsizetype size = 0;
    int k = 0;
    while (size < total) {
        QString line;
        while (line.size() < 60)
            line += QLatin1String(words[(k++ * 7) % 16]) + QLatin1Char(' ');
        size += line.size() + 1;
        lines.push_back(line);
    }
    return lines;
}

double wrapMs(const QString &line, qreal width, const CharWidths &widths, int runs, qsizetype *count)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuMicroseconds();
        *count = qsizetype(WrapLayout::wrap(line, width, widths).size());
        times.push_back((cpuMicroseconds() - start) / 1e3);
    }
    return median(times);
}

// One character typed at `position` and taken back again, `runs` times:
// the median of the updates of the layout alone (the text's own insertion,
// a copy of what follows in QString, is not counted).
double updateUs(QString line, qsizetype position, qreal width, const CharWidths &widths, int runs)
{
    LineLayout layout(widths, width);
    layout.layout(line);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        line.insert(position, QLatin1Char('x'));
        double start = cpuMicroseconds();
        layout.update(line, position, 0, 1);
        times.push_back(cpuMicroseconds() - start);
        line.remove(position, 1);
        start = cpuMicroseconds();
        layout.update(line, position, 1, 0);
        times.push_back(cpuMicroseconds() - start);
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QFont font = BenchFont::editorFont();
    const CharWidths widths(font);
    const qreal width = BenchFont::eightyColumns(font, widths);

    std::printf("%-24s %9s %10s %12s %12s %12s\n", "line", "size", "lines", "full wrap", "type at end", "type in mid");
    for (qsizetype size : {1 * MB, 10 * MB}) {
        const QString markup = minifiedMarkup(size);
        const QString letters(size, QLatin1Char('a'));
        for (const auto &[name, line] : {std::pair{"minified markup", &markup}, std::pair{"one letter", &letters}}) {
            qsizetype count = 0;
            const double full = wrapMs(*line, width, widths, 5, &count);
            const double end = updateUs(*line, line->size(), width, widths, 21);
            const double middle = updateUs(*line, line->size() / 2, width, widths, size > MB ? 5 : 21);
            std::printf("%-24s %6lld MB %10lld %9.2f ms %9.1f µs %9.1f µs\n", name, static_cast<long long>(size / MB),
                        static_cast<long long>(count), full, end, middle);
        }
    }

    const std::vector<QString> lines = ordinaryLines(20 * MB);
    std::vector<double> times;
    qsizetype count = 0;
    for (int run = 0; run < 5; ++run) {
        count = 0;
        const double start = cpuMicroseconds();
        for (const QString &line : lines)
            count += qsizetype(WrapLayout::wrap(line, width, widths).size());
        times.push_back((cpuMicroseconds() - start) / 1e3);
    }
    std::printf("20 MB of %lld lines of ~66 characters: %lld visual lines, full wrap %.1f ms\n",
                static_cast<long long>(lines.size()), static_cast<long long>(count), median(times));
    return 0;
}
