/*
 * Writes the recovery journal's records, reads them back and replays the edits on a text. An
 * encoder leaves room for the frame's head, appends the payload and has frame() fill in length and
 * checksum. parse() walks the same frames, takes the first as the header and the later ones as
 * edits, and stops at the first that fails a check. Edit positions hold only for the text
 * baseText() returns with the edits before them applied, so apply() needs that text and the edits
 * in their order.
 */
#include "editjournal.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace EditJournal {

namespace {

constexpr char kMagic[4] = {'T', 'W', 'J', '1'};
constexpr char kEditTag = 'E';
constexpr qsizetype kFrameHead = 8;
// An edit's payload before its text, and a header's before its hash.
constexpr qsizetype kEditHead = 1 + 8 + 8;
// Comes to 31 bytes; the offsets in parseHeader() follow this order, with the hash length last, at
// 30.
constexpr qsizetype kHeaderHead = 4 + 1 + 1 + 8 + 8 + 8 + 1;

// Each entry is a byte value taken through eight single-bit steps, so that crc32() can go through
// its input a byte at a time.
constexpr std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<quint32, 256> kCrcTable = crcTable();

quint32 crc32(QByteArrayView bytes)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = kCrcTable[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

template<class T> void put(QByteArray *out, T value)
{
    const T le = qToLittleEndian(value);
    out->append(reinterpret_cast<const char *>(&le), qsizetype(sizeof le));
}

// Reads at any address: the numbers in a record, at offsets such as 6 or 9, are not aligned. The
// caller has checked that enough bytes are there.
template<class T> T get(const char *p)
{
    return qFromLittleEndian<T>(p);
}

// The payload in its frame; the frame's head is written in place once the
// payload is there, so the payload is never copied.
QByteArray frame(QByteArray framed)
{
    const QByteArrayView payload = QByteArrayView(framed).sliced(kFrameHead);
    const quint32 length = qToLittleEndian(quint32(payload.size()));
    const quint32 crc = qToLittleEndian(crc32(payload));
    std::memcpy(framed.data(), &length, 4);
    std::memcpy(framed.data() + 4, &crc, 4);
    return framed;
}

std::optional<Header> parseHeader(QByteArrayView p)
{
    // The size is tested first, as every fixed offset below lies within these bytes.
    if (p.size() < kHeaderHead || std::memcmp(p.data(), kMagic, 4) != 0)
        return std::nullopt;
    Header h;
    const quint8 base = quint8(p[4]);
    const quint8 exists = quint8(p[5]);
    // Checked before the cast, so that Header::Base never holds a value it does not name.
    if (base > quint8(Header::Base::Empty) || exists > 1)
        return std::nullopt;
    h.base = Header::Base(base);
    h.fileExists = exists == 1;
    h.size = get<qint64>(p.data() + 6);
    h.modifiedNs = get<qint64>(p.data() + 14);
    h.baseLength = get<qint64>(p.data() + 22);
    // Taken as unsigned, up to 255, and checked against the payload before anything is sliced by
    // it.
    const qsizetype hashLength = quint8(p[30]);
    if (p.size() < kHeaderHead + hashLength)
        return std::nullopt;
    h.hash = p.sliced(kHeaderHead, hashLength).toByteArray();
    h.path = QString::fromUtf8(p.sliced(kHeaderHead + hashLength));
    return h;
}

std::optional<Edit> parseEdit(QByteArrayView p)
{
    // The text must be whole UTF-16 units: a payload of 21 bytes leaves 4 after the head, two
    // units; one of 20 is refused.
    if (p.size() < kEditHead || p[0] != kEditTag || (p.size() - kEditHead) % 2 != 0)
        return std::nullopt;
    Edit e;
    e.position = get<qint64>(p.data() + 1);
    e.removed = get<qint64>(p.data() + 9);
    // With negative numbers refused here, apply() has only the upper bounds to check.
    if (e.position < 0 || e.removed < 0)
        return std::nullopt;
    const qsizetype units = (p.size() - kEditHead) / 2;
    e.inserted.resize(units);
    const char *text = p.data() + kEditHead;
    for (qsizetype i = 0; i < units; ++i)
        e.inserted[i] = QChar(get<quint16>(text + 2 * i));
    return e;
}

// The text with a gap at the place of the last edit: the next edit nearby
// moves only what lies between the two.
class GapText
{
public:
    explicit GapText(QString *text) : m_text(text), m_gapStart(text->size()), m_gapEnd(text->size()) { }

    qsizetype size() const { return m_text->size() - (m_gapEnd - m_gapStart); }

    // Removing only stretches the gap over the removed units; inserting fills the gap from its
    // start. In "abcdef", replace(2, 1, "XY") moves the gap to 2, stretches it over "c", widens
    // it, as one unit is too few for two, and leaves it starting at 4, between "abXY" and "def".
    // The range must lie within size().
    void replace(qsizetype position, qsizetype removed, QStringView inserted)
    {
        moveGap(position);
        m_gapEnd += removed;
        if (m_gapEnd - m_gapStart < inserted.size())
            widenGap(inserted.size());
        // An empty view may have no data at all: memcpy takes no null.
        if (!inserted.isEmpty())
            std::memcpy(m_text->data() + m_gapStart, inserted.data(), size_t(inserted.size()) * sizeof(QChar));
        m_gapStart += inserted.size();
    }

    // Until this has run the text still holds the gap's stale units; with the gap at the end,
    // truncating drops them.
    void close()
    {
        moveGap(size());
        m_text->truncate(m_gapStart);
    }

private:
    void moveGap(qsizetype position)
    {
        QChar *d = m_text->data();
        const qsizetype gap = m_gapEnd - m_gapStart;
        // The units between the old and the new place cross to the gap's other side. They may
        // overlap their destination when the gap is the smaller, hence memmove.
        if (position < m_gapStart)
            std::memmove(d + position + gap, d + position, size_t(m_gapStart - position) * sizeof(QChar));
        else if (position > m_gapStart)
            std::memmove(d + m_gapStart, d + m_gapEnd, size_t(position - m_gapStart) * sizeof(QChar));
        m_gapStart = position;
        m_gapEnd = position + gap;
    }

    void widenGap(qsizetype needed)
    {
        // Room for this text and a good many more keystrokes.
        const qsizetype more = needed + qMax<qsizetype>(4096, size() / 16);
        // Measured before the resize, which changes the size it is taken from. The data pointer is
        // fetched after it, since the string may have moved.
        const qsizetype tail = m_text->size() - m_gapEnd;
        m_text->resize(m_text->size() + more);
        QChar *d = m_text->data();
        std::memmove(d + m_gapEnd + more, d + m_gapEnd, size_t(tail) * sizeof(QChar));
        m_gapEnd += more;
    }

    QString *m_text;
    qsizetype m_gapStart;
    qsizetype m_gapEnd;
};

} // namespace

bool Header::fitsFile(const Header &now) const
{
    if (fileExists != now.fileExists)
        return false;
    if (!fileExists)
        return true;
    return size == now.size && modifiedNs == now.modifiedNs && !hash.isEmpty() && hash == now.hash;
}

std::optional<QString> Header::baseText(QString fileText) const
{
    // A text "a\nb" saved with a final break reads back as 4 units against a baseLength of 3, so
    // the last one is dropped.
    if (base == Base::Empty)
        fileText.clear();
    else if (fileText.size() == baseLength + 1 && fileText.endsWith(QLatin1Char('\n')))
        fileText.chop(1);
    if (fileText.size() != baseLength)
        return std::nullopt;
    return fileText;
}

QByteArray encode(const Header &header)
{
    QByteArray out(kFrameHead, '\0');
    out.append(kMagic, 4);
    out.append(char(header.base));
    out.append(char(header.fileExists ? 1 : 0));
    put<qint64>(&out, header.size);
    put<qint64>(&out, header.modifiedNs);
    put<qint64>(&out, header.baseLength);
    // The length has to fit the single byte written before the hash.
    const QByteArray hash = header.hash.left(255);
    out.append(char(hash.size()));
    out.append(hash);
    out.append(header.path.toUtf8());
    return frame(std::move(out));
}

QByteArray encode(const Edit &edit)
{
    return encodeEdit(edit.position, edit.removed, edit.inserted);
}

QByteArray encodeEdit(qint64 position, qint64 removed, QStringView inserted)
{
    QByteArray out;
    out.reserve(kFrameHead + kEditHead + 2 * inserted.size());
    out.resize(kFrameHead);
    out.append(kEditTag);
    put<qint64>(&out, position);
    put<qint64>(&out, removed);
    // Here the units already lie in memory as the record wants them and go in as one block.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        out.append(reinterpret_cast<const char *>(inserted.utf16()), 2 * inserted.size());
    } else {
        for (const QChar c : inserted)
            put<quint16>(&out, c.unicode());
    }
    return frame(std::move(out));
}

Parsed parse(QByteArrayView bytes)
{
    Parsed parsed;
    qsizetype at = 0;
    bool headerRead = false;
    while (bytes.size() - at >= kFrameHead) {
        const quint32 length = get<quint32>(bytes.data() + at);
        const quint32 crc = get<quint32>(bytes.data() + at + 4);
        // Compared before slicing: a damaged length can be far beyond the bytes that are left.
        if (qint64(length) > qint64(bytes.size() - at - kFrameHead))
            break;
        const QByteArrayView payload = bytes.sliced(at + kFrameHead, qsizetype(length));
        // Eight zero bytes pass this test, since the CRC of an empty payload is 0; the record
        // parsers then refuse them for their size.
        if (crc32(payload) != crc)
            break;
        if (!headerRead) {
            const std::optional<Header> header = parseHeader(payload);
            if (!header)
                break;
            parsed.header = *header;
            parsed.headerBytes = kFrameHead + qsizetype(length);
            headerRead = true;
        } else {
            std::optional<Edit> edit = parseEdit(payload);
            if (!edit)
                break;
            parsed.edits.push_back(std::move(*edit));
        }
        // Moves on only past an accepted record, so after any break `at` is the end of the last
        // good one.
        at += kFrameHead + qsizetype(length);
    }
    parsed.completeBytes = headerRead ? at : 0;
    if (!headerRead) {
        parsed.status = Parsed::Status::NoHeader;
        parsed.header = Header();
    } else {
        parsed.status = at == bytes.size() ? Parsed::Status::Complete : Parsed::Status::CutShort;
    }
    return parsed;
}

// Works the sizes out from the edits: one inserting three units takes 8 + 17 + 6 = 31 bytes. A
// count beyond the edits gives the bytes of them all.
qsizetype Parsed::bytesThrough(qsizetype count) const
{
    qsizetype bytes = headerBytes;
    for (qsizetype i = 0; i < count && i < qsizetype(edits.size()); ++i)
        bytes += kFrameHead + kEditHead + 2 * edits[size_t(i)].inserted.size();
    return bytes;
}

qsizetype apply(QString *text, const std::vector<Edit> &edits)
{
    GapText gap(text);
    qsizetype applied = 0;
    for (const Edit &e : edits) {
        const qint64 size = gap.size();
        // Written as a subtraction because position + removed could overflow; the first test keeps
        // the difference from being negative.
        if (e.position > size || e.removed > size - e.position)
            break;
        gap.replace(qsizetype(e.position), qsizetype(e.removed), e.inserted);
        ++applied;
    }
    // Needed after an early stop too, or the gap would stay in *text.
    gap.close();
    return applied;
}

} // namespace EditJournal
