#include "textfile.h"

#include "textencoder.h"

#include <cstring>
#include <memory>
#include <utility>

TextFile::Pieces TextFile::whole(QStringView text)
{
    return [text](const PieceVisitor &visit) { visit(text); };
}

QString TextFile::head(const Pieces &text, qsizetype length)
{
    QString out;
    text([&](QStringView piece) {
        out += piece.left(length - out.size());
        return out.size() < length;
    });
    return out;
}

namespace {

// The bytes handed over at a time, and the characters encoded at a time: a
// character takes at most four bytes (an LF written as CR LF in UTF-16), so
// the one buffer stops growing below 2 MB and is then used again and again.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
constexpr qsizetype kPartChars = kPieceBytes / 4;
// Pieces shorter than this are joined up to about kJoinedChars before they
// are encoded.
constexpr qsizetype kShortPiece = 1024;
constexpr qsizetype kJoinedChars = 32 * 1024;

// The buffer of the pieces, kept by each thread from one encoding to the
// next, so that its pages (up to 2 MB) are faulted in once rather than at
// every save; an encoding started inside another's `put` takes one of its
// own.
class PieceBuffer
{
public:
    PieceBuffer() : m_buffer(t_inUse ? m_own : t_kept) { m_owner = !std::exchange(t_inUse, true); }
    ~PieceBuffer()
    {
        m_buffer.resize(0);
        if (m_owner)
            t_inUse = false;
    }
    PieceBuffer(const PieceBuffer &) = delete;
    PieceBuffer &operator=(const PieceBuffer &) = delete;
    QByteArray &bytes() { return m_buffer; }

private:
    static thread_local QByteArray t_kept;
    static thread_local bool t_inUse;
    QByteArray m_own;
    QByteArray &m_buffer;
    bool m_owner = false;
};

thread_local QByteArray PieceBuffer::t_kept;
thread_local bool PieceBuffer::t_inUse = false;

} // namespace

bool TextFile::encode(const Pieces &text, Lines lines, TextEncoding encoding, const SafeFile::Put &put, QString *error)
{
    PieceBuffer kept;
    QByteArray &buffer = kept.bytes();
    TextEncoder encoder(lines, encoding, &buffer);
    const auto add = [&](QStringView piece) {
        while (!piece.isEmpty()) {
            const QStringView part = piece.first(qMin(piece.size(), kPartChars));
            if (!encoder.add(part))
                return false;
            piece = piece.sliced(part.size());
            if (buffer.size() >= kPieceBytes) {
                put(buffer);
                buffer.resize(0);
            }
        }
        return true;
    };
    // Short pieces (a document's lines and the breaks between them) are
    // joined before they are encoded: one call for many lines.
    std::unique_ptr<char16_t[]> joined; // made at the first short piece, not cleared
    qsizetype joinedSize = 0;
    const auto addJoined = [&] {
        const bool added = add(QStringView(joined.get(), joinedSize));
        joinedSize = 0;
        return added;
    };
    text([&](QStringView piece) {
        if (piece.isEmpty())
            return true;
        if (piece.size() >= kShortPiece)
            return addJoined() && add(piece);
        if (!joined)
            joined.reset(new char16_t[size_t(kJoinedChars + kShortPiece)]);
        std::memcpy(joined.get() + joinedSize, piece.utf16(), size_t(piece.size()) * sizeof(char16_t));
        joinedSize += piece.size();
        return joinedSize < kJoinedChars || addJoined();
    });
    addJoined();
    if (!encoder.finish()) {
        if (error)
            *error = encoder.error();
        return false;
    }
    if (!buffer.isEmpty())
        put(buffer);
    return true;
}

bool TextFile::encode(const Pieces &text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error)
{
    out->clear();
    if (encode(
            text, lines, encoding, [out](QByteArrayView piece) { out->append(piece); }, error))
        return true;
    out->clear();
    out->squeeze();
    return false;
}

bool TextFile::encode(QStringView text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error)
{
    return encode(whole(text), lines, encoding, out, error);
}

SafeFile::Error TextFile::write(const QString &path, const Pieces &text, Lines lines, TextEncoding encoding)
{
    QString message;
    const SafeFile::Written written = SafeFile::writeWithCopy(
        path, QString(), [&](const SafeFile::Put &put) { return encode(text, lines, encoding, put, &message); });
    if (written.file.kind == SafeFile::Error::Encode)
        return {SafeFile::Error::Encode, 0, message};
    return written.file;
}

SafeFile::Error TextFile::write(const QString &path, QStringView text, Lines lines, TextEncoding encoding)
{
    return write(path, whole(text), lines, encoding);
}
