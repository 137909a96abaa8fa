/*
 * Keeps recovery journals on disk: free functions locate, read, probe, set aside and delete them,
 * and a writer thread appends to the one in use. append() only queues bytes in m_pending; run()
 * takes them in batches and hands them to writeOut(), which opens the file through openFile() when
 * first needed. m_fileMutex covers the file's state, m_queueMutex the queue and the flush
 * counters; where both are held, the file's is taken first. start() or resume() must name a
 * journal before append() has anywhere to write.
 */
#include "journalfile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keystrokes that come close together go to the disk in one write.
constexpr auto kBatch = std::chrono::milliseconds(500);
// Enough of the document's name to tell the journals apart by eye.
constexpr int kNameChars = 64;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The journals' folder, made when missing; false when it is not a folder of
// the user's own (a link there is never followed).
bool makeDirectory(const QString &dir)
{
    // Only the parents come from mkpath; the last folder is made by mkdir below, so that it has
    // mode 0700 from the start.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    const QByteArray name = encoded(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {
    };
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 0777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

// Makes a name just added to the folder survive a crash; failure is ignored.
void syncDirectory(const QString &dir)
{
    const int fd = ::open(encoded(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// One write() may take less than asked: of 10 bytes it may take 4, and the loop goes on with the
// other 6.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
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
    // 32 of SHA-256's 64 hex digits, 128 bits, which keeps the whole file name within 64 + 1 + 32
    // + 8 = 105 characters.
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
    // file.open() stands last: when the condition holds, QFile has not taken the descriptor, so it
    // is closed here; after success QFile closes it.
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
    // Refused while a writer holds its exclusive lock, even one in this process, as flock belongs
    // to each open() separately. The answer may be outdated on return; openFile() takes the lock
    // that counts.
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

// m_thread is declared last, so the mutexes and the queue exist before run() uses them.
JournalWriter::JournalWriter() : m_thread([this] { run(); })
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
    writeOut(std::exchange(m_pending, QByteArray()));
    closeFile();
}

void JournalWriter::start(const QString &path, const QByteArray &header)
{
    m_path = path;
    const std::lock_guard<std::mutex> file(m_fileMutex);
    closeFile();
    m_filePath = path;
    m_resumeAt = -1;
    m_failed = false;
    // Whatever is at the path is not this writer's until openFile() has locked it, so a discard()
    // before that deletes nothing.
    m_owned = false;
    const std::lock_guard<std::mutex> queue(m_queueMutex);
    // Replaces the queue: records still waiting for the former journal are dropped, never written
    // into this one.
    m_pending = header;
    m_wake.notify_all();
}

void JournalWriter::resume(const QString &path, qsizetype keep)
{
    m_path = path;
    const std::lock_guard<std::mutex> file(m_fileMutex);
    closeFile();
    m_filePath = path;
    // keep must not be negative: -1 means create anew, and openFile() would cut the file to
    // nothing.
    m_resumeAt = keep;
    m_failed = false;
    // Read and found free by the caller: this journal's to delete from now.
    m_owned = true;
    const std::lock_guard<std::mutex> queue(m_queueMutex);
    m_pending.clear();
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
    // A queue that was not empty has already woken the writer, which takes this record with the
    // same batch.
    if (wasEmpty)
        m_wake.notify_all();
}

void JournalWriter::flush()
{
    std::unique_lock<std::mutex> queue(m_queueMutex);
    // A flush asked while the batch for ticket 4 is being written gets 5, so m_flushDone = 4 does
    // not release it.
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
    }
    closeFile();
    m_filePath.clear();
    if (std::exchange(m_owned, false))
        JournalFiles::remove(path);
}

void JournalWriter::run()
{
    std::unique_lock<std::mutex> queue(m_queueMutex);
    for (;;) {
        m_wake.wait(queue, [this] { return m_stop || !m_pending.isEmpty() || m_flushAsked > m_flushDone; });
        if (m_stop)
            return;
        // More keystrokes come in the meantime and go with these.
        m_wake.wait_for(queue, kBatch, [this] { return m_stop || m_flushAsked > m_flushDone; });
        if (m_stop)
            return;
        queue.unlock();
        {
            // The file first, then the queue: the order every thread takes them.
            const std::lock_guard<std::mutex> file(m_fileMutex);
            // Batch and path are taken under the same file lock, so start() cannot switch journals
            // between taking the bytes and writing them.
            queue.lock();
            const QByteArray bytes = std::exchange(m_pending, QByteArray());
            const quint64 asked = m_flushAsked;
            queue.unlock();
            writeOut(bytes);
            queue.lock();
            // Set after a failed write as well, so flush() never waits on a journal given up.
            m_flushDone = asked;
        }
        m_written.notify_all();
    }
}

void JournalWriter::writeOut(const QByteArray &bytes)
{
    // An empty batch matters only after resume(), where opening the file makes the cut. m_failed
    // also keeps a file closed after a write error from being reopened: m_resumeAt is -1 by then,
    // and openFile() would empty it.
    if (m_filePath.isEmpty() || m_failed || (bytes.isEmpty() && m_resumeAt < 0))
        return;
    if (m_fd < 0 && !openFile()) {
        m_failed = true;
        return;
    }
    if (!writeAll(m_fd, bytes.constData(), bytes.size()) || ::fdatasync(m_fd) != 0) {
        // What is there stays readable up to its last complete record.
        m_failed = true;
        closeFile();
    }
}

bool JournalWriter::openFile()
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!makeDirectory(dir))
        return false;
    const QByteArray name = encoded(m_filePath);
    const bool create = m_resumeAt < 0;
    // Nothing is cut before the file is known to be a regular one of the
    // user's own; a pipe planted there is never waited on.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat st {
    };
    const bool own = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && ((st.st_mode & 0777) == 0600 || ::fchmod(fd, 0600) == 0) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Cut only once the lock is held, so a journal another window keeps is left whole. With
    // m_resumeAt 120 and 150 bytes in the file, the last 30 go and writing starts at 120.
    const bool placed = own && ::ftruncate(fd, off_t(create ? 0 : m_resumeAt)) == 0 && ::lseek(fd, 0, SEEK_END) >= 0
        && (create || ::fdatasync(fd) == 0);
    if (!placed) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_owned = true;
    m_resumeAt = -1;
    if (create)
        syncDirectory(dir);
    return true;
}

void JournalWriter::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
