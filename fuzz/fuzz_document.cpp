// libFuzzer target for reading a document and writing it back: decoding any
// bytes must succeed, Windows-1251 must give back every byte, and saving what
// the editor shows must be what the line rules promise.
#include "fuzzcheck.h"
#include "documentformat.h"
#include "rtfreader.h"
#include "linelist.h"
#include "textfile.h"
#include "textcodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The code page alone: one character per byte, and back.
    const QString plain = Cp1251::decode(bytes);
    check(plain.size() == bytes.size());
    QByteArray again;
    check(Cp1251::encode(plain, &again));
    check(again == bytes);

    // What the editor shows: LF breaks only.
    const DocumentFormat::Contents contents = DocumentFormat::read(bytes);
    const QString &shown = contents.text;
    check(!shown.contains(QLatin1Char('\r')));

    // Read in the encoding chosen for them, the bytes give back the same
    // bytes (line breaks aside, as the line rules change them).
    if (!Rtf::looksLikeRtf(bytes)) {
        const TextEncoding encoding = contents.encoding.encoding;
        const QString text = DocumentEncoding::decode(bytes, encoding);
        QByteArray back;
        QString error;
        check(TextFile::encode(text, TextFile::Lines::AsGiven, encoding, &back, &error));
        check(back == bytes);
    }

    // Saved: CR LF after every line, no lone CR or LF, and reading that back
    // shows the same text up to a final break.
    QByteArray saved;
    QString error;
    if (TextFile::encode(shown, TextFile::Lines::CrLfAfterEach, TextEncoding::Windows1251, &saved, &error)) {
        check(error.isEmpty());
        check(saved.isEmpty() || saved.endsWith("\r\n"));
        for (qsizetype i = 0; i < saved.size(); ++i) {
            if (saved[i] == '\r')
                check(i + 1 < saved.size() && saved[i + 1] == '\n');
            if (saved[i] == '\n')
                check(i > 0 && saved[i - 1] == '\r');
        }
        QString back = LineList::withLf(Cp1251::decode(saved));
        QString expected = shown;
        if (!expected.isEmpty() && !expected.endsWith(QLatin1Char('\n')))
            expected += QLatin1Char('\n');
        check(back == expected);
    } else {
        check(saved.isEmpty() && !error.isEmpty());
    }

    // Handed over as a document hands its text, a line and its break at a
    // time (short pieces are joined, long ones are not), the bytes and the
    // message are those of the whole text, in UTF-8 too.
    for (const TextEncoding encoding : {TextEncoding::Windows1251, TextEncoding::Utf8}) {
        QByteArray whole;
        QString wholeError;
        const bool wholeOk = TextFile::encode(shown, TextFile::Lines::CrLfAfterEach, encoding, &whole, &wholeError);
        const TextFile::Pieces lines = [&](const TextFile::PieceVisitor &visit) {
            const QStringView all(shown);
            qsizetype from = 0;
            for (qsizetype to = all.indexOf(QLatin1Char('\n')); to >= 0; to = all.indexOf(QLatin1Char('\n'), from)) {
                if (!visit(all.sliced(from, to - from)) || !visit(u"\n"))
                    return;
                from = to + 1;
            }
            visit(all.sliced(from));
        };
        QByteArray pieced;
        QString piecedError;
        check(TextFile::encode(lines, TextFile::Lines::CrLfAfterEach, encoding, &pieced, &piecedError) == wholeOk);
        check(pieced == whole && piecedError == wholeError);
    }
    return 0;
}
