// Peak memory of opening and saving a large document in the real editor
// window, and the refusal of one too large for this machine.
// Run from a Release build: build-rel/bench/bench_memory [megabytes] [utf8]

#include "benchwindow.h"
#include "documentfile.h"
#include "procstatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>

namespace {

// Lines of about 66 bytes of markup with some Russian words, in Windows-1251
// or UTF-8, until the file holds `bytes` bytes.
bool writeDocument(const QString &path, qint64 bytes, bool utf8)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString russian = QStringLiteral("Привет, мир");
    const QByteArray word = utf8 ? russian.toUtf8() : QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0");
    QByteArray chunk;
    for (int i = 0; chunk.size() < (1 << 20); ++i)
        chunk += "<tr><td class=\"c" + QByteArray::number(i % 97) + "\">" + word + "</td><td>" + QByteArray::number(i)
            + "</td></tr>\r\n";
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        if (file.write(chunk.first(qMin<qint64>(chunk.size(), bytes - written))) < 0)
            return false;
    }
    return true;
}

double mb(qint64 kb)
{
    return kb / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args[1].toLongLong() : 500;
    const bool utf8 = args.contains(QStringLiteral("utf8"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.html"));
    if (!writeDocument(path, megabytes << 20, utf8)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double size = double(QFile(path).size());
    std::printf("document: %.0f MB of lines in %s; this machine can edit up to %lld MB\n\n", size / (1 << 20),
                utf8 ? "UTF-8" : "Windows-1251", DocumentFile::sizeLimit() >> 20);

    BenchWindow bench;
    TForm1 *w = bench.open();
    if (!w)
        return 1;
    QApplication::processEvents();
    malloc_trim(0);

    const qint64 emptyKb = ProcStatus::kb("VmRSS:");
    ProcStatus::resetPeak();
    QElapsedTimer timer;
    timer.start();
    if (!w->OpenDocument(path, true))
        return 1;
    QApplication::processEvents();
    const qint64 openMs = timer.elapsed();
    const qint64 openPeakKb = ProcStatus::kb("VmHWM:");
    // What the editor holds, without the heap memory freed but not yet
    // given back to the system.
    malloc_trim(0);
    const qint64 heldKb = ProcStatus::kb("VmRSS:");
    std::printf("open:  %lld ms; the editor holds %.0f MB (%.2f bytes per byte), peak %.0f MB above that "
                "(%.2f bytes per byte)\n",
                openMs, mb(heldKb - emptyKb), (heldKb - emptyKb) * 1024.0 / size, mb(openPeakKb - heldKb),
                (openPeakKb - heldKb) * 1024.0 / size);

    ProcStatus::resetPeak();
    const qint64 beforeSaveKb = ProcStatus::kb("VmRSS:");
    timer.restart();
    if (!w->SaveDocument(path, true))
        return 1;
    const qint64 saveMs = timer.elapsed();
    const qint64 savePeakKb = ProcStatus::kb("VmHWM:");
    std::printf("save:  %lld ms (document and backup copy); peak %.0f MB above what the editor held "
                "(%.2f bytes per byte)\n",
                saveMs, mb(savePeakKb - beforeSaveKb), (savePeakKb - beforeSaveKb) * 1024.0 / size);

    // A document larger than the limit is refused before it is read.
    const QString huge = dir.filePath(QStringLiteral("huge.html"));
    QFile sparse(huge);
    if (sparse.open(QIODevice::WriteOnly)
        && sparse.resize(qMax<qint64>(qint64(2) << 30, DocumentFile::sizeLimit() + 1))) {
        sparse.close();
        DocumentFile document;
        QString text;
        const SafeFile::Error e = document.load(huge, &text);
        std::printf("%lld MB document: %s\n", QFile(huge).size() >> 20,
                    e.failed() ? qPrintable(e.message) : "opened (not refused)");
    }
    return 0;
}
