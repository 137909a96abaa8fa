// The layout of a whole document (editor/layout/documentlayout.h, no window) in the
// editor's font at 80 columns: building it over 20 MB and 200 MB of ordinary
// lines until the first screen is laid out, and every line laid out; the end
// of the document; one typed character in a line of 1 MB and 10 MB; Down,
// Page Down and End through a wrapped 10 MB line. Times are CPU time of the
// thread, medians. See bench/README.md.

#include "benchfont.h"
#include "benchtext.h"
#include "charwidths.h"
#include "documentlayout.h"
#include "textbuffer.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cstdio>
#include <vector>

namespace {

using namespace BenchText;

constexpr qint64 MB = 1024 * 1024;
constexpr qint64 ScreenRows = 50;

double msSince(qint64 startNs)
{
    return double(cpuNs() - startNs) / 1e6;
}

// What a view does to paint its first screen: each row's line and span.
qint64 paintScreen(DocumentLayout &layout, qint64 top)
{
    qint64 sum = 0;
    for (qint64 row = top; row < top + ScreenRows; ++row)
        sum += layout.rowStart(row) + layout.rowEnd(row) + layout.lineOfRow(row);
    return sum;
}

void document(qint64 chars, const CharWidths &widths, qreal width)
{
    TextBuffer buffer;
    HtmlPieces pieces(MB);
    for (qint64 loaded = 0; loaded < chars;) {
        const QStringView piece = pieces.next(chars - loaded);
        loaded += piece.size();
        buffer.append(piece);
    }
    buffer.finishAppend();
    resetPeak();
    const qint64 before = ProcStatus::kb("VmRSS:");
    qint64 start = cpuNs();
    DocumentLayout layout(buffer, widths, width, 16);
    const double build = msSince(start);
    start = cpuNs();
    paintScreen(layout, 0);
    const double painted = msSince(start);
    const qint64 peak = ProcStatus::kb("VmHWM:") - before;
    const qint64 lazyBytes = layout.memoryUsed();
    start = cpuNs();
    const qint64 endRow = layout.rowOf(buffer.size());
    const double end = msSince(start);
    start = cpuNs();
    paintScreen(layout, endRow - ScreenRows + 1);
    const double endPainted = msSince(start);
    start = cpuNs();
    layout.layoutAll();
    const double all = msSince(start);
    std::printf("%lld M characters, %lld lines, %lld rows:\n", static_cast<long long>(chars / MB),
                static_cast<long long>(buffer.lineCount()), static_cast<long long>(layout.rowCount()));
    std::printf("  build (estimates) %.1f ms, first screen laid out %.3f ms\n", build, painted);
    std::printf("  peak while building %.3f bytes a character, layout %.3f bytes a character\n",
                double(peak) * 1024 / double(chars), double(lazyBytes) / double(chars));
    std::printf("  row of the end %.3f ms, its screen %.3f ms\n", end, endPainted);
    std::printf("  every line laid out %.0f ms, then %.3f bytes a character\n", all,
                double(layout.memoryUsed()) / double(chars));
}

// One character typed in the middle of a single line and taken back: the
// median of apply() alone (the buffer's own edit is not counted).
void typing(const QString &name, const QString &text, const CharWidths &widths, qreal width)
{
    TextBuffer buffer(text);
    DocumentLayout layout(buffer, widths, width, 16);
    layout.rowOf(buffer.size() / 2); // on screen: laid out
    std::vector<double> times;
    for (int run = 0; run < 11; ++run) {
        for (bool insert : {true, false}) {
            const TextBuffer::Change change =
                insert ? buffer.insert(buffer.size() / 2, QStringLiteral("x")) : buffer.remove(buffer.size() / 2, 1);
            const qint64 start = cpuNs();
            layout.apply(change);
            times.push_back(msSince(start));
        }
    }
    std::printf("  %-16s %3lld MB: apply %.3f ms\n", qPrintable(name), static_cast<long long>(text.size() / MB),
                median(times));
}

// Down, Page Down and End through a wrapped line, laid out beforehand.
void moving(const QString &text, const CharWidths &widths, qreal width)
{
    TextBuffer buffer(text);
    DocumentLayout layout(buffer, widths, width, 16);
    qint64 start = cpuNs();
    layout.rowOf(0);
    const double laidOut = msSince(start);
    std::vector<double> down, page, end;
    qint64 position = buffer.size() / 2;
    for (int i = 0; i < 201; ++i) {
        start = cpuNs();
        position = layout.nextRowPosition(position, 300, 1);
        down.push_back(msSince(start));
        start = cpuNs();
        position = layout.nextRowPosition(position, 300, ScreenRows);
        page.push_back(msSince(start));
        start = cpuNs();
        layout.rowEndPosition(position);
        end.push_back(msSince(start));
    }
    start = cpuNs();
    layout.nextRowPosition(0, 0, layout.rowCount());
    const double ctrlEnd = msSince(start);
    std::printf("  minified markup %lld MB, %lld rows: laid out %.1f ms, Down %.4f ms, Page Down %.4f ms, End %.4f "
                "ms, Down to the end %.4f ms\n",
                static_cast<long long>(text.size() / MB), static_cast<long long>(layout.rowCount()), laidOut,
                median(down), median(page), median(end), ctrlEnd);
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QFont font = BenchFont::editorFont();
    const CharWidths widths(font);
    const qreal width = BenchFont::eightyColumns(font, widths);
    const bool large = argc < 2 || qstrcmp(argv[1], "small") != 0;
    document(20 * MB, widths, width);
    if (large)
        document(200 * MB, widths, width);
    std::printf("one character typed in the middle of one line:\n");
    for (qint64 size : {MB, 10 * MB}) {
        typing(QStringLiteral("minified markup"), minifiedMarkup(size), widths, width);
        typing(QStringLiteral("one letter"), QString(size, QLatin1Char('a')), widths, width);
    }
    std::printf("caret through one wrapped line:\n");
    moving(minifiedMarkup(10 * MB), widths, width);
    return 0;
}
