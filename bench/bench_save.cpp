// Where the time of a Save goes, without a window: the document's lines are
// encoded alone, then with what the document takes from the bytes on the way
// (the hash and the ASCII check), then saved with the backup copy until both
// files are durable. Each figure is a median of the rounds, wall and CPU (all
// of the process's threads).
//
//   bench_save [MEGABYTES [ROUNDS [FOLDER]]] [--russian]
//
// Defaults 20 MB, 7 rounds, a temporary folder; the lines are ASCII markup,
// or with --russian markup with Russian words (saved in Windows-1251).

#include "benchtext.h"
#include "documentencoding.h"
#include "documentfile.h"
#include "knownfile.h"
#include "textbuffer.h"
#include "textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Figures {
    std::vector<double> wall, cpu;
};

// Runs `step` `rounds` times and prints the medians under `label`.
void measure(const char *label, int rounds, const std::function<void()> &step)
{
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const double cpu = BenchText::processCpuMs();
        step();
        f.cpu.push_back(BenchText::processCpuMs() - cpu);
        f.wall.push_back(BenchText::msSince(clock));
    }
    std::printf("%-44s wall %7.1f ms   CPU %7.1f ms\n", label, BenchText::median(f.wall), BenchText::median(f.cpu));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QStringList args = QCoreApplication::arguments();
    const bool russian = args.removeAll(QStringLiteral("--russian")) > 0;
    const qint64 megabytes = args.size() > 1 ? qMax(1LL, args[1].toLongLong()) : 20;
    const int rounds = args.size() > 2 ? qMax(1, args[2].toInt()) : 7;
    QTemporaryDir temporary;
    const QString folder = args.size() > 3 ? args[3] : temporary.path();

    TextBuffer buffer;
    const qint64 chars = megabytes * (1 << 20);
    if (russian) {
        QString lines;
        for (int i = 0; lines.size() < (1 << 20); ++i)
            lines += QStringLiteral("<tr><td class=\"c%1\">Привет, мир</td><td>%2</td></tr>\n").arg(i % 97).arg(i);
        for (qint64 made = 0; made < chars; made += lines.size())
            buffer.append(QStringView(lines).first(qMin<qint64>(lines.size(), chars - made)));
    } else {
        BenchText::HtmlPieces pieces(1 << 20);
        for (qint64 made = 0; made < chars;) {
            const QStringView piece = pieces.next(chars - made);
            if (piece.isEmpty())
                break;
            buffer.append(piece);
            made += piece.size();
        }
    }
    buffer.finishAppend();
    const TextFile::Pieces text = [&buffer](const TextFile::PieceVisitor &visit) {
        bool going = true;
        buffer.forEachPiece(0, buffer.size(), [&](QStringView piece) {
            if (going)
                going = visit(piece);
        });
    };
    std::printf("%lld MB of lines%s (%lld lines), medians of %d\n", megabytes, russian ? " with Russian words" : "",
                qlonglong(buffer.lineCount()), rounds);

    qint64 visited = 0;
    measure("the document's pieces, visited", rounds, [&] {
        visited = 0;
        text([&](QStringView piece) {
            visited += piece.size();
            return true;
        });
    });
    qint64 bytes = 0;
    measure("encode (Windows-1251, CR LF), bytes dropped", rounds, [&] {
        bytes = 0;
        TextFile::encode(
            text, TextFile::Lines::CrLfAfterEach, TextEncoding::Windows1251,
            [&](QByteArrayView piece) { bytes += piece.size(); }, nullptr);
    });
    measure("encode, hash and ASCII check", rounds, [&] {
        KnownFile::Hash hash;
        bool ascii = true;
        TextFile::encode(
            text, TextFile::Lines::CrLfAfterEach, TextEncoding::Windows1251,
            [&](QByteArrayView piece) {
                hash.add(piece);
                ascii = ascii && DocumentEncoding::isAscii(piece);
            },
            nullptr);
    });
    DocumentFile file;
    const QString name = folder + QStringLiteral("/lines.html");
    measure("Save with the backup copy, until durable", rounds, [&] {
        if (file.save(name, text, true).failed())
            std::printf("the Save failed\n");
    });
    std::printf("%lld bytes a Save\n", qlonglong(bytes));
    return 0;
}
