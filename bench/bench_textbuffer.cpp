// The editing engine's text buffer alone (no window): loading in 1 MB
// pieces, its memory, one-character edits in a long line, and position
// lookups. See bench/README.md.

#include "benchtext.h"
#include "textbuffer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <vector>

namespace {

using namespace BenchText;

// Loads chars characters in 1 MB pieces; prints the time the appends took
// and the growth of the peak resident size, per character loaded (a CR LF
// counts two, as the bytes of the file would).
void load(TextBuffer &buffer, qint64 chars, const char *name)
{
    HtmlPieces pieces(1024 * 1024);
    // The peak restarts at the present size before VmRSS is read, so VmHWM minus this value is the
    // growth during this load alone.
    resetPeak();
    const qint64 before = ProcStatus::kb("VmRSS:");
    QElapsedTimer timer;
    qint64 appendNs = 0;
    qint64 appendCpuNs = 0;
    for (qint64 loaded = 0; loaded < chars;) {
        const QStringView piece = pieces.next(chars - loaded);
        // next() cuts the last piece to what is left, so the loop ends at exactly chars. The piece
        // is a view of a string that the following next() overwrites, so it has to be appended
        // before then.
        loaded += piece.size();
        // Both clocks enclose append() only, so making the HTML text stays out of the times.
        const qint64 cpu = cpuNs();
        timer.start();
        buffer.append(piece);
        appendNs += timer.nsecsElapsed();
        appendCpuNs += cpuNs() - cpu;
    }
    // Not in the append times, but its memory counts, since the peak is read after it.
    buffer.finishAppend();
    // The last piece is still held: the peak counts it, as loading does.
    const qint64 peak = ProcStatus::kb("VmHWM:") - before;
    std::printf("%s: %lld characters, %lld lines, %lld blocks\n", name, qlonglong(buffer.size()),
                qlonglong(buffer.lineCount()), qlonglong(buffer.blockCount()));
    std::printf("  append: %.0f ms wall, %.0f ms CPU (%.1f ns CPU a character)\n", appendNs / 1e6, appendCpuNs / 1e6,
                double(appendCpuNs) / double(chars));
    // peak is in kB: 40960 over 20971520 characters prints as 40.0 MB and 2.00 bytes a character.
    std::printf("  peak RSS growth: %.1f MB = %.2f bytes a character; memoryUsed() %.2f bytes a character\n",
                peak / 1024.0, peak * 1024.0 / double(chars), double(buffer.memoryUsed()) / double(chars));
}

void longLineEdits(qsizetype length)
{
    TextBuffer buffer;
    buffer.append(QString(length, u'x'));
    buffer.finishAppend();
    const qint64 middle = length / 2;
    std::vector<double> times;
    // Each round takes its own character out again, so every round meets a line of the same
    // length.
    for (int i = 0; i < 101; ++i) {
        const qint64 cpu = cpuNs();
        buffer.insert(middle, u"y");
        buffer.remove(middle, 1);
        times.push_back((cpuNs() - cpu) / 1e3);
    }
    std::printf("one-character insert + remove in the middle of a line of %lld MB: median %.1f us CPU\n",
                qlonglong(length / (1024 * 1024)), median(times));
}

void lookups(const TextBuffer &buffer)
{
    // The fixed seed draws the same positions for a buffer of the same size.
    QRandomGenerator random(1);
    const int batch = 1000;
    std::vector<double> toCursor;
    std::vector<double> toPosition;
    qint64 check = 0;
    for (int round = 0; round < 51; ++round) {
        std::vector<qint64> positions(batch);
        // bounded() excludes its limit; the + 1 lets the end of the text be drawn too.
        for (qint64 &p : positions)
            p = qint64(random.bounded(quint64(buffer.size()) + 1));
        std::vector<TextBuffer::Cursor> cursors(batch);
        // One reading of the clock covers a thousand lookups, and the division gives the ns of
        // one.
        qint64 cpu = cpuNs();
        for (int i = 0; i < batch; ++i)
            cursors[size_t(i)] = buffer.cursor(positions[size_t(i)]);
        toCursor.push_back(double(cpuNs() - cpu) / batch);
        cpu = cpuNs();
        // The sum of signed differences, 0 when every position comes back; printing it also keeps
        // the lookups from being optimized away.
        for (int i = 0; i < batch; ++i)
            check += buffer.position(cursors[size_t(i)]) - positions[size_t(i)];
        toPosition.push_back(double(cpuNs() - cpu) / batch);
    }
    std::printf("random lookups in the 20 MB document: cursor(position) %.0f ns, position(cursor) %.0f ns "
                "(CPU, medians; round trips off: %lld)\n",
                median(toCursor), median(toPosition), qlonglong(check));
}

} // namespace

int main()
{
    {
        TextBuffer buffer;
        load(buffer, 20LL * 1024 * 1024, "20 MB of HTML lines");
        lookups(buffer);
    }
    {
        TextBuffer buffer;
        load(buffer, 200LL * 1024 * 1024, "200 MB of HTML lines");
    }
    {
        TextBuffer buffer;
        // Filled before the peak is reset, so this string belongs to the starting size and not to
        // the growth.
        const QString breaks(1024 * 1024, u'\n');
        resetPeak();
        const qint64 before = ProcStatus::kb("VmRSS:");
        const qint64 cpu = cpuNs();
        // Nineteen pieces of 1048576 breaks make 19922944; the last one holds the remaining 77056.
        for (int i = 0; i < 20; ++i)
            buffer.append(QStringView(breaks).first(i < 19 ? breaks.size() : 20000000 - 19 * breaks.size()));
        buffer.finishAppend();
        const double ms = (cpuNs() - cpu) / 1e6;
        const qint64 peak = ProcStatus::kb("VmHWM:") - before;
        std::printf("20,000,000 breaks: %lld lines in %.0f ms CPU; peak RSS growth %.1f bytes a line\n",
                    qlonglong(buffer.lineCount()), ms, peak * 1024.0 / double(buffer.lineCount()));
    }
    longLineEdits(1024 * 1024);
    longLineEdits(10 * 1024 * 1024);
    return 0;
}
