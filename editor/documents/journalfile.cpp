#include "journalfile.h"

#include "safefile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Enough of the document's name to tell the journals apart by eye.
constexpr int kNameChars = 64;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The journals' folder, made when missing: 0, or why it cannot be used (a
// link there is never followed; a folder of another user's is refused).
int makeDirectory(const QString &dir)
{
    QDir().mkpath(QFileInfo(dir).absolutePath());
    const QByteArray name = encoded(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat st {
    };
    if (::lstat(name.constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode))
        return ENOTDIR;
    if (st.st_uid != ::geteuid())
        return EPERM;
    return (st.st_mode & 0777) == 0700 || ::chmod(name.constData(), 0700) == 0 ? 0 : errno;
}

void syncDirectory(const QString &dir)
{
    const int fd = ::open(encoded(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = SafeFile::systemWrite(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        size -= n;
    }
    return 0;
}

} // namespace

namespace JournalFiles {

QString directory()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return QDir::cleanPath(state) + QStringLiteral("/tagwright");
}

QString pathFor(const QString &name)
{
    const QFileInfo info(name);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return directory() + QLatin1Char('/') + info.fileName().left(kNameChars) + QLatin1Char('-')
        + QString::fromLatin1(hash) + QStringLiteral(".journal");
}

std::optional<QByteArray> read(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {
    };
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool inUse(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

std::optional<QString> moveAside(const QString &path)
{
    const QString stem =
        path + QStringLiteral(".recovered-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? stem : stem + QLatin1Char('-') + QString::number(n);
        // A hard link never replaces a name that exists, and takes the
        // journal itself, never what a link there points to.
        if (::link(encoded(path).constData(), encoded(aside).constData()) == 0) {
            ::unlink(encoded(path).constData());
            syncDirectory(QFileInfo(path).absolutePath());
            return aside;
        }
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

void remove(const QString &path)
{
    ::unlink(encoded(path).constData());
}

} // namespace JournalFiles

JournalWriter::JournalWriter(std::chrono::milliseconds batch) : m_batch(batch), m_thread([this] { run(); })
{
}

JournalWriter::~JournalWriter()
{
    {
        const std::lock_guard<std::mutex> queue(m_queueMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    const std::lock_guard<std::mutex> file(m_fileMutex);
    // Whoever listened is going too.
    m_listener = nullptr;
    writeOut(std::exchange(m_pending, QByteArray()));
    closeFile();
}

void JournalWriter::setListener(Listener listener)
{
    const std::lock_guard<std::mutex> file(m_fileMutex);
    m_listener = std::move(listener);
}

void JournalWriter::start(const QString &path, const QByteArray &header)
{
    m_path = path;
    const std::lock_guard<std::mutex> file(m_fileMutex);
    closeFile();
    m_filePath = path;
    m_created = true;
    m_durable = 0;
    m_unsynced.clear();
    m_cutFirst = true;
    m_givenUp = false;
    m_owned = false;
    const std::lock_guard<std::mutex> queue(m_queueMutex);
    m_pending = header;
    m_behind = false;
    m_wake.notify_all();
}

void JournalWriter::resume(const QString &path, qsizetype keep)
{
    m_path = path;
    const std::lock_guard<std::mutex> file(m_fileMutex);
    closeFile();
    m_filePath = path;
    m_created = false;
    m_durable = keep;
    m_unsynced.clear();
    m_cutFirst = true;
    m_givenUp = false;
    // Read and found free by the caller: this journal's to delete from now.
    m_owned = true;
    const std::lock_guard<std::mutex> queue(m_queueMutex);
    m_pending.clear();
    m_behind = false;
    // The cut, made now: a crash before the next edit finds the journal as
    // recovered.
    m_flushAsked++;
    m_wake.notify_all();
}

void JournalWriter::append(const QByteArray &record)
{
    const std::lock_guard<std::mutex> queue(m_queueMutex);
    const bool wasEmpty = m_pending.isEmpty();
    m_pending += record;
    if (wasEmpty)
        m_wake.notify_all();
}

void JournalWriter::flush()
{
    std::unique_lock<std::mutex> queue(m_queueMutex);
    const quint64 ticket = ++m_flushAsked;
    m_wake.notify_all();
    m_written.wait(queue, [&] { return m_flushDone >= ticket || m_stop; });
}

void JournalWriter::discard()
{
    const QString path = std::exchange(m_path, QString());
    const std::lock_guard<std::mutex> file(m_fileMutex);
    {
        const std::lock_guard<std::mutex> queue(m_queueMutex);
        m_pending.clear();
        m_behind = false;
    }
    closeFile();
    m_filePath.clear();
    m_unsynced.clear();
    if (std::exchange(m_owned, false))
        JournalFiles::remove(path);
}

void JournalWriter::run()
{
    std::unique_lock<std::mutex> queue(m_queueMutex);
    const auto asked = [this] { return m_stop || m_flushAsked > m_flushDone; };
    const auto due = [&] { return asked() || !m_pending.isEmpty(); };
    for (;;) {
        // What did not reach the disk is tried again a while later, new
        // records or none.
        if (m_behind)
            m_wake.wait_for(queue, m_batch, due);
        else
            m_wake.wait(queue, due);
        // More keystrokes come in the meantime and go with these.
        if (!asked() && !m_pending.isEmpty())
            m_wake.wait_for(queue, m_batch, asked);
        if (m_stop)
            return;
        queue.unlock();
        {
            // The file first, then the queue: the order every thread takes them.
            const std::lock_guard<std::mutex> file(m_fileMutex);
            queue.lock();
            QByteArray bytes = std::exchange(m_pending, QByteArray());
            const quint64 flushAsked = m_flushAsked;
            queue.unlock();
            writeOut(std::move(bytes));
            queue.lock();
            m_behind = !m_unsynced.isEmpty();
            m_flushDone = flushAsked;
        }
        m_written.notify_all();
    }
}

void JournalWriter::writeOut(QByteArray bytes)
{
    if (m_filePath.isEmpty() || m_givenUp)
        return;
    if (m_unsynced.isEmpty())
        m_unsynced = std::move(bytes);
    else
        m_unsynced += bytes;
    if (m_unsynced.isEmpty() && !m_cutFirst)
        return;
    const int error = putOnDisk();
    if (m_givenUp) {
        m_unsynced.clear();
        return;
    }
    tell(error);
}

int JournalWriter::putOnDisk()
{
    if (m_fd < 0) {
        if (const int error = openFile(); error != 0 || m_givenUp)
            return error;
    }
    int error = 0;
    // After a failure the file may hold anything after its durable bytes:
    // it is cut back to them and the rest written again, never appended to.
    if (m_cutFirst
        && (SafeFile::systemTruncate(m_fd, off_t(m_durable)) != 0 || ::lseek(m_fd, off_t(m_durable), SEEK_SET) < 0))
        error = errno;
    if (error == 0)
        error = writeAll(m_fd, m_unsynced.constData(), m_unsynced.size());
    if (error == 0 && SafeFile::systemSync(m_fd, true) != 0)
        error = errno;
    if (error != 0) {
        m_cutFirst = true;
        return error;
    }
    m_durable += m_unsynced.size();
    m_unsynced.clear();
    m_cutFirst = false;
    return 0;
}

int JournalWriter::openFile()
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (const int error = makeDirectory(dir))
        return error;
    const QByteArray name = encoded(m_filePath);
    // Nothing is cut before the file is known to be a regular one of the
    // user's own; a pipe planted there is never waited on.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (m_created ? O_CREAT : 0);
    const int fd = SafeFile::systemOpen(name.constData(), flags, 0600);
    if (fd < 0)
        return errno;
    struct stat st {
    };
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (st.st_uid != ::geteuid())
        error = EPERM;
    else if ((st.st_mode & 0777) != 0600 && ::fchmod(fd, 0600) != 0)
        error = errno;
    else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        // Another window keeps this journal: it is that one's.
        if (error == EWOULDBLOCK) {
            m_givenUp = true;
            error = 0;
        }
    }
    if (error != 0 || m_givenUp) {
        ::close(fd);
        return error;
    }
    m_fd = fd;
    m_owned = true;
    m_cutFirst = true;
    if (m_created)
        syncDirectory(dir);
    return 0;
}

void JournalWriter::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void JournalWriter::tell(int error)
{
    if ((error != 0) == m_failing)
        return;
    m_failing = error != 0;
    if (m_listener)
        m_listener(error);
}
