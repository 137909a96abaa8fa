/*
 * Reads whole files into memory and saves them through a temporary file renamed over the target.
 * write() resolves a symbolic link, checks what is already there, then creates, fills, syncs,
 * closes and renames in that order; a failure from filling to renaming removes the temporary file.
 * Devices and pipes go through writeInPlace() instead. Both ways send their bytes through
 * writeAll(), and failures come back as an Error carrying an errno value.
 */
#include "safefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SafeFile::WriteFunction g_write = nullptr;

ssize_t doWrite(int fd, const void *buf, size_t count)
{
    return g_write ? g_write(fd, buf, count) : ::write(fd, buf, count);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

SafeFile::Error openError(const QString &path, int code)
{
    return {SafeFile::Error::Open, code,
            QStringLiteral("Cannot open file \"%1\". %2").arg(SafeFile::fullName(path), systemText(code))};
}

SafeFile::Error createError(const QString &path, int code)
{
    return {SafeFile::Error::Create, code,
            QStringLiteral("Cannot create file \"%1\". %2").arg(SafeFile::fullName(path), systemText(code))};
}

SafeFile::Error writeError(int code)
{
    return {SafeFile::Error::Write, code, QStringLiteral("Stream write error")};
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The file a write really replaces: the target of a symbolic link, so the
// link itself survives the rename.
QByteArray replacedPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return QFile::encodeName(target);
    }
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char *data, qsizetype size, int *code)
{
    // One call may take fewer bytes than asked, so the rest is sent again: if 4 of 10 bytes are
    // accepted, data moves on by 4 and size becomes 6.
    while (size > 0) {
        const ssize_t n = doWrite(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero makes no progress and sets no errno, so it is reported as a full disk
        // instead of looping forever.
        if (n <= 0) {
            *code = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString SafeFile::fullName(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QFileInfo(path).absoluteFilePath();
}

SafeFile::Error SafeFile::read(const QString &path, QByteArray *out)
{
    out->clear();
    if (path.isEmpty())
        return openError(path, ENOENT);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return openError(path, errno);
    // Zeroed so that after a failed fstat() the size reads as 0 and the mode is not a directory;
    // the loop below still reads the file.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return openError(path, EISDIR);
    }
    QByteArray data;
    // The size is only a hint for the buffer: the loop reads to the end, so a file that reports
    // size 0 or grows meanwhile is still read.
    if (st.st_size > 0)
        data.reserve(qsizetype(st.st_size));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Saved first, since close() may change errno.
            const int code = errno;
            ::close(fd);
            return openError(path, code);
        }
        if (n == 0)
            break;
        data.append(buf, qsizetype(n));
    }
    ::close(fd);
    *out = std::move(data);
    return {};
}

namespace {

SafeFile::Error writeInPlace(const QString &path, const QByteArray &target, const QByteArray &data)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return createError(path, errno);
    int code = 0;
    if (!writeAll(fd, data.constData(), data.size(), &code)) {
        ::close(fd);
        return writeError(code);
    }
    ::close(fd);
    return {};
}

} // namespace

SafeFile::Error SafeFile::write(const QString &path, const QByteArray &data)
{
    if (path.isEmpty())
        return createError(path, ENOENT);
    const QByteArray target = replacedPath(path);

    struct stat st {};
    const bool exists = ::stat(target.constData(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return createError(path, EISDIR);
        // A device or a pipe has no content to keep and must not be replaced
        // by a regular file: write into it.
        if (!S_ISREG(st.st_mode))
            return writeInPlace(path, target, data);
        // A read-only file stays read-only, for root too.
        if (::access(target.constData(), W_OK) != 0)
            return createError(path, errno);
        // For root, access() can grant writing whatever the mode bits say, so a file without a
        // write bit, such as 0444, is refused here.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return createError(path, EACCES);
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0 ? QByteArray() : target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1).left(64);
    // The same directory keeps the rename within one file system, and the cut to 64 bytes leaves
    // room for the added characters: /a/notes.txt gives /a/.notes.txt.XXXXXX, whose last six
    // characters mkostemp() replaces in place.
    QByteArray tmp = dir + '.' + name + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return createError(path, errno);

    // mkostemp() creates the file as 0600, so the mode is set explicitly: the old file's bits, or
    // for a new file 0666 less the umask, which is 0644 with a mask of 022.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    ::fchmod(fd, mode);
    if (exists && ::geteuid() == 0)
        (void)::fchown(fd, st.st_uid, st.st_gid);

    int code = 0;
    if (!writeAll(fd, data.constData(), data.size(), &code) || ::fsync(fd) != 0) {
        // A zero code here means that writeAll() succeeded and fsync() failed, so errno is the one
        // fsync() set.
        if (code == 0)
            code = errno;
        ::close(fd);
        ::unlink(tmp.constData());
        return writeError(code);
    }
    if (::close(fd) != 0) {
        code = errno;
        ::unlink(tmp.constData());
        return writeError(code);
    }
    if (::rename(tmp.constData(), target.constData()) != 0) {
        code = errno;
        ::unlink(tmp.constData());
        return createError(path, code);
    }
    // Syncing the directory makes the rename itself durable; a failure is ignored, because the new
    // content is already in place.
    const int dirFd = ::open(dir.isEmpty() ? "." : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

bool SafeFile::copyOver(const QString &from, const QString &to)
{
    QByteArray data;
    if (read(from, &data).failed())
        return false;
    return !write(to, data).failed();
}

bool SafeFile::remove(const QString &path)
{
    return !path.isEmpty() && ::unlink(QFile::encodeName(path).constData()) == 0;
}

void SafeFile::setWriteFunctionForTesting(WriteFunction fn)
{
    g_write = fn;
}
