#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// The recovery journal's bytes, free of any file or window: a header that
// says which file's text the edits start from, then one record per edit of
// the text. Every record is framed by its length and a CRC-32 of its
// payload, so a journal cut short (the program killed while writing it)
// reads up to its last complete record.
//
//   frame   u32 payload length, u32 CRC-32 of the payload, the payload
//   header  "TWJ1", u8 base, u8 file exists, i64 size, i64 mtime (ns),
//           i64 length of the base text, u8 hash length, the hash, the
//           file's path in UTF-8 (the rest)
//   edit    'E', i64 position, i64 removed length, the inserted text in
//           UTF-16LE (the rest)
//
// Integers are little-endian. Positions count UTF-16 units of the text with
// LF line breaks, as the editor's do.
namespace EditJournal {

// What the edits apply to, and the file it came from as this program read
// or wrote it.
struct Header {
    // The text the edits start from: the file's text as read (or as saved),
    // or an empty editor (a document bound without reading its file, or a
    // file that could not be read).
    enum class Base : quint8 { FileText = 0, Empty = 1 };

    Base base = Base::FileText;
    QString path;
    bool fileExists = false;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    QByteArray hash; // of the file's bytes; empty: not known
    // The length of the text the edits start from. A file saved from a text
    // without a final line break reads back with one: the base is then the
    // text read without it.
    qint64 baseLength = 0;

    bool operator==(const Header &o) const
    {
        return base == o.base && path == o.path && fileExists == o.fileExists && size == o.size
            && modifiedNs == o.modifiedNs && hash == o.hash && baseLength == o.baseLength;
    }
    // The file the journal was started on is the one described by `now`:
    // both missing, or both there with the same size, time and a known,
    // equal hash. The path is not compared (the same file under another
    // name of it fits).
    bool fitsFile(const Header &now) const;
    // The text the edits start from, out of the text the file reads as
    // (ignored for an empty base); nothing when it is not of baseLength.
    std::optional<QString> baseText(QString fileText) const;
};

// [position, position + removed) of the text became `inserted`.
struct Edit {
    qint64 position = 0;
    qint64 removed = 0;
    QString inserted;

    bool operator==(const Edit &o) const
    {
        return position == o.position && removed == o.removed && inserted == o.inserted;
    }
};

QByteArray encode(const Header &header);
QByteArray encode(const Edit &edit);
// The same as encode(Edit) for the text's slice, without a copy of it.
QByteArray encodeEdit(qint64 position, qint64 removed, QStringView inserted);

// A journal as read: its header and complete edits, and how many of its
// bytes they take (what is after them was cut short or damaged).
struct Parsed {
    enum class Status {
        Complete, // every byte belongs to a record
        CutShort, // complete records, then bytes that are not one
        NoHeader, // not a journal: no complete header record first
    };
    Status status = Status::NoHeader;
    Header header;
    std::vector<Edit> edits;
    qsizetype completeBytes = 0;
    qsizetype headerBytes = 0;

    // The bytes of the header and the first `count` edits.
    qsizetype bytesThrough(qsizetype count) const;
};

// Any bytes in; never fails otherwise.
Parsed parse(QByteArrayView bytes);

// Applies the edits in order to *text; stops before the first that does not
// fit the text as it then is. Returns how many were applied. Each edit moves
// only the text between it and the one before, so typing's many small edits
// cost little on a long text.
qsizetype apply(QString *text, const std::vector<Edit> &edits);

} // namespace EditJournal
