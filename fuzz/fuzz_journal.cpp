// libFuzzer target for the recovery journal: any bytes read as a journal
// give a header and edits, or say it is none; the complete part reads back
// the same, the records written anew are the same bytes, and applying the
// edits to a text never reaches outside it.
#include "editjournal.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const EditJournal::Parsed parsed = EditJournal::parse(bytes);
    check(parsed.completeBytes >= 0 && parsed.completeBytes <= bytes.size());
    if (parsed.status == EditJournal::Parsed::Status::NoHeader) {
        check(parsed.completeBytes == 0 && parsed.edits.empty());
        return 0;
    }
    check((parsed.status == EditJournal::Parsed::Status::Complete) == (parsed.completeBytes == bytes.size()));
    check(parsed.bytesThrough(qsizetype(parsed.edits.size())) == parsed.completeBytes);

    const EditJournal::Parsed again = EditJournal::parse(bytes.first(parsed.completeBytes));
    check(again.status == EditJournal::Parsed::Status::Complete);
    check(again.header == parsed.header && again.edits == parsed.edits);

    QByteArray edits;
    for (const EditJournal::Edit &e : parsed.edits)
        edits += EditJournal::encode(e);
    check(edits == bytes.sliced(parsed.headerBytes, parsed.completeBytes - parsed.headerBytes));

    QString text = QStringLiteral("<html>\n</html>\n");
    const qsizetype applied = EditJournal::apply(&text, parsed.edits);
    check(applied >= 0 && applied <= qsizetype(parsed.edits.size()));
    return 0;
}
