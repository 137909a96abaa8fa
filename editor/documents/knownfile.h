#pragma once

#include "filestamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A file as this program last read or wrote it, to tell when another program
// has changed, replaced or deleted it since. Its stamp (FileStamp) says at
// once that nothing happened; when the stamp differs, the bytes decide, so a
// file touched, or replaced by the same bytes, has not changed (and its new
// stamp is the known one from then on).
class KnownFile
{
public:
    enum class Change { None, Changed, Deleted };

    // Nothing known: no change is ever seen.
    void forget();
    // The file at `path`, of stamp `stamp` (none: missing), holds `bytes`,
    // just read or written. A stamp taken before reading makes a change
    // during the read one to be seen.
    void remember(const QString &path, const std::optional<FileStamp> &stamp, const QByteArray &bytes);
    // As remember(), with the bytes' hash taken as they were written.
    void rememberHash(const QString &path, const std::optional<FileStamp> &stamp, const QByteArray &hash);

    // The hash by which the bytes of a file are known: the same however
    // the bytes are cut into pieces. 64 bits of a fast hash of each 64 KB,
    // chained, and the length: it tells another program's change from none
    // (a cryptographic hash took a second for a file of 200 MB).
    class Hash
    {
    public:
        void add(QByteArrayView bytes);
        QByteArray result() const;

    private:
        static constexpr qsizetype kBlock = 64 * 1024;
        QByteArray m_held; // the start of a block
        size_t m_value = size_t(0x9E3779B97F4A7C15ULL);
        qint64 m_size = 0;
    };
    // The file at `path` as it is now, its bytes read for the hash (a file
    // bound without reading it). A missing file is known as missing.
    void rememberAsItIs(const QString &path);
    // Only the stamp, for a file that could not be read whole: any other
    // stamp is then a change.
    void rememberStamp(const QString &path);

    // What became of the file since it was remembered: deleted, changed
    // (bytes, or created where there was none), or nothing.
    Change change();
    // As change(), but None while the file is as it was when markReported()
    // was last called: a change is told to the user once.
    Change unreportedChange();
    void markReported();

    // The file as remembered: its stamp (none: missing) and the hash of its
    // bytes (none: not known).
    const std::optional<FileStamp> &stamp() const { return m_stamp; }
    const std::optional<QByteArray> &hash() const { return m_hash; }

private:
    QString m_path; // empty: nothing known
    std::optional<FileStamp> m_stamp; // none: the file was missing
    std::optional<QByteArray> m_hash; // none: bytes not known
    std::optional<std::optional<FileStamp>> m_reported;
};
