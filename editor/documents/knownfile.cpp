#include "knownfile.h"

#include <QFile>
#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hash of a regular file's bytes, read a piece at a time; nothing for
// anything else (a pipe is never waited on) or a file that cannot be read.
std::optional<QByteArray> hashOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {
    };
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    KnownFile::Hash hash;
    QByteArray piece(qsizetype(1) << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return hash.result();
        hash.add(QByteArrayView(piece.constData(), qsizetype(n)));
    }
}

} // namespace

namespace {

// Qt's hash of a block with a seed other than 0 mixes in a seed chosen at
// random for each process: each block is hashed unseeded, the same in every
// run (a recovery journal compares hashes across runs), and chained here.
size_t chain(size_t value, const char *block, qsizetype size)
{
    const size_t h = qHashBits(block, size_t(size), 0);
    return value ^ (h + size_t(0x9E3779B97F4A7C15ULL) + (value << 6) + (value >> 2));
}

} // namespace

void KnownFile::Hash::add(QByteArrayView bytes)
{
    m_size += bytes.size();
    if (!m_held.isEmpty()) {
        const qsizetype take = qMin(kBlock - m_held.size(), bytes.size());
        m_held.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_held.size() < kBlock)
            return;
        m_value = chain(m_value, m_held.constData(), kBlock);
        m_held.resize(0);
    }
    for (; bytes.size() >= kBlock; bytes = bytes.sliced(kBlock))
        m_value = chain(m_value, bytes.data(), kBlock);
    m_held.append(bytes);
}

QByteArray KnownFile::Hash::result() const
{
    const size_t value = m_held.isEmpty() ? m_value : chain(m_value, m_held.constData(), m_held.size());
    return QByteArray::number(quint64(value), 16) + ':' + QByteArray::number(m_size);
}

void KnownFile::forget()
{
    m_path.clear();
    m_stamp.reset();
    m_hash.reset();
    m_reported.reset();
}

void KnownFile::remember(const QString &path, const std::optional<FileStamp> &stamp, const QByteArray &bytes)
{
    forget();
    m_path = path;
    m_stamp = stamp;
    Hash hash;
    hash.add(bytes);
    m_hash = hash.result();
}

void KnownFile::rememberHash(const QString &path, const std::optional<FileStamp> &stamp, const QByteArray &hash)
{
    forget();
    m_path = path;
    m_stamp = stamp;
    m_hash = hash;
}

void KnownFile::rememberAsItIs(const QString &path)
{
    rememberStamp(path);
    if (m_stamp)
        m_hash = hashOf(path);
}

void KnownFile::rememberStamp(const QString &path)
{
    forget();
    m_path = path;
    m_stamp = FileStamp::of(path);
}

KnownFile::Change KnownFile::change()
{
    if (m_path.isEmpty())
        return Change::None;
    const std::optional<FileStamp> now = FileStamp::of(m_path);
    if (now == m_stamp)
        return Change::None;
    if (!now)
        return Change::Deleted;
    if (!m_stamp)
        return Change::Changed;
    if (!m_hash) {
        // Bytes unknown: only a new file, size or modification time is a
        // change; the status time moves for a chmod as well.
        FileStamp same = *now;
        same.changedNs = m_stamp->changedNs;
        if (same != *m_stamp)
            return Change::Changed;
    } else if (now->size != m_stamp->size || hashOf(m_path) != m_hash) {
        return Change::Changed;
    }
    // The same bytes (touched, or written again by someone), or no sign of
    // other bytes.
    m_stamp = now;
    return Change::None;
}

KnownFile::Change KnownFile::unreportedChange()
{
    // The stamp told last is still the file's: nothing new (and no reading
    // of its bytes at every look).
    if (m_reported && *m_reported == FileStamp::of(m_path))
        return Change::None;
    return change();
}

void KnownFile::markReported()
{
    m_reported = FileStamp::of(m_path);
}
