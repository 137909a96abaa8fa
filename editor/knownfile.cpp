#include "knownfile.h"

#include <QCryptographicHash>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto kHash = QCryptographicHash::Sha1;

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
    QCryptographicHash hash(kHash);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return hash.result();
}

} // namespace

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
    m_hash = QCryptographicHash::hash(bytes, kHash);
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
