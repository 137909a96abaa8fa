#pragma once

// Fault injection for saves and the recovery journal: every write(2),
// copy_file_range(2) and sync of a file's bytes, every file made without a
// name (O_TMPFILE) and every name given to one (linkat(2)) that SafeFile's
// system-call seam makes goes through here.

#include "safefile.h"

#include <QByteArray>

#include <algorithm>
#include <vector>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FaultyWrite {

inline size_t g_budget = 0;
inline int g_error = ENOSPC;
inline QByteArray g_only; // when not empty: only files whose name holds it fail
inline bool g_interrupt = false;
inline size_t g_most = 0;
inline unsigned g_calls = 0;
inline bool g_noCopy = false; // copies fail as across file systems
inline int g_syncError = 0; // syncs of the files that may fail fail with it
inline int g_unnamedError = 0; // files without a name that may fail are refused with it
inline int g_linkError = 0; // names given to files that may fail fail with it...
inline unsigned g_linkFailures = 0; // ...this many times
inline unsigned g_openCalls = 0;
inline unsigned g_linkCalls = 0;

// The files without a name made here, with the start of the temporary name
// each stands in for (".<name>."): the descriptor's link says only
// "/dir/#inode (deleted)".
struct Unnamed {
    dev_t dev;
    ino_t ino;
    QByteArray name;
};
inline std::vector<Unnamed> g_unnamed;

// Whether the file's name (as the descriptor shows it, or as the file
// without a name stands in for) holds `tag`.
inline bool named(int fd, const QByteArray &tag)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[PATH_MAX];
    const ssize_t n = ::readlink(link, name, sizeof name);
    if (n > 0 && QByteArray(name, qsizetype(n)).contains(tag))
        return true;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0)
        return false;
    return std::any_of(g_unnamed.begin(), g_unnamed.end(), [&](const Unnamed &u) {
        return u.dev == st.st_dev && u.ino == st.st_ino && u.name.contains(tag);
    });
}

// Whether the write goes into a file that may fail.
inline bool counts(int fd)
{
    return g_only.isEmpty() || named(fd, g_only);
}

inline ssize_t write(int fd, const void *buf, size_t count)
{
    if (g_interrupt) {
        if (g_calls++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, buf, std::min(count, g_most));
    }
    if (!counts(fd))
        return ::write(fd, buf, count);
    if (g_budget == 0) {
        errno = g_error;
        return -1;
    }
    const size_t n = std::min(count, g_budget);
    g_budget -= n;
    return ::write(fd, buf, n);
}

// As write(), for the bytes that copy_file_range() copies into `to`.
inline ssize_t copy(int from, off_t *fromOffset, int to, off_t *toOffset, size_t count)
{
    if (g_noCopy) {
        errno = EXDEV;
        return -1;
    }
    if (g_interrupt) {
        if (g_calls++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::copy_file_range(from, fromOffset, to, toOffset, std::min(count, g_most), 0);
    }
    if (!counts(to))
        return ::copy_file_range(from, fromOffset, to, toOffset, count, 0);
    if (g_budget == 0) {
        errno = g_error;
        return -1;
    }
    const ssize_t n = ::copy_file_range(from, fromOffset, to, toOffset, std::min(count, g_budget), 0);
    if (n > 0)
        g_budget -= size_t(n);
    return n;
}

// As fsync(2) or fdatasync(2), failing as failSyncIn() says.
inline int sync(int fd, bool dataOnly)
{
    if (g_syncError != 0 && counts(fd)) {
        errno = g_syncError;
        return -1;
    }
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}

// As SafeFile::systemOpenUnnamed(): refused as refuseUnnamed() says, every
// other call interrupted as interruptAndShorten() says.
inline int openUnnamed(int dirFd, const char *name, mode_t mode)
{
    const QByteArray stands = '.' + QByteArray(name) + '.';
    if (g_interrupt && g_openCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    if (g_unnamedError != 0 && (g_only.isEmpty() || stands.contains(g_only))) {
        errno = g_unnamedError;
        return -1;
    }
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    struct stat st {
    };
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        g_unnamed.push_back({st.st_dev, st.st_ino, stands});
    return fd;
}

// As SafeFile::systemLink(): failing as failLinks() says, every other call
// interrupted as interruptAndShorten() says.
inline int link(int fd, int dirFd, const char *name)
{
    if (g_interrupt && g_linkCalls++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    if (g_linkFailures > 0 && counts(fd)) {
        --g_linkFailures;
        errno = g_linkError;
        return -1;
    }
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, self, dirFd, name, AT_SYMLINK_FOLLOW);
}

// From now on a save writes `budget` bytes, then every write fails with
// `error` (ENOSPC: the disk is full).
inline void failAfter(size_t budget, int error = ENOSPC)
{
    g_budget = budget;
    g_error = error;
    g_only.clear();
    g_interrupt = false;
    g_noCopy = false;
    g_syncError = 0;
    g_unnamedError = 0;
    g_linkFailures = 0;
    g_openCalls = 0;
    g_linkCalls = 0;
    g_unnamed.clear();
    SafeFile::setWriteFunctionForTesting(FaultyWrite::write);
    SafeFile::setCopyFunctionForTesting(FaultyWrite::copy);
    SafeFile::setSyncFunctionForTesting(FaultyWrite::sync);
    SafeFile::setOpenUnnamedFunctionForTesting(FaultyWrite::openUnnamed);
    SafeFile::setLinkFunctionForTesting(FaultyWrite::link);
}

// As failAfter(), counting and failing only the writes into files whose
// name (the temporary file's, as the descriptor shows it) holds `tag`.
inline void failAfterIn(const QByteArray &tag, size_t budget, int error = ENOSPC)
{
    failAfter(budget, error);
    g_only = tag;
}

// Every other write is interrupted by a signal (EINTR) before it writes
// anything, and the others write at most `most` bytes; of the files made
// without a name and the names given to them, the first try and every
// other one after it are interrupted: nothing fails.
inline void interruptAndShorten(size_t most)
{
    failAfter(0);
    g_interrupt = true;
    g_most = most;
    g_calls = 0;
}

// Copies fail as they do between two file systems (EXDEV), so that
// the bytes are copied through memory, by writes that fail as failAfterIn()
// says.
inline void copyNotSupported(const QByteArray &tag, size_t budget, int error = ENOSPC)
{
    failAfterIn(tag, budget, error);
    g_noCopy = true;
}

// Writes and copies work; the syncs of files whose name holds `tag` fail
// with `error` (an I/O error the disk reports only then).
inline void failSyncIn(const QByteArray &tag, int error = EIO)
{
    failAfterIn(tag, SIZE_MAX, ENOSPC);
    g_syncError = error;
}

// On top of the faults set before: files without a name for the files
// that may fail cannot be made (`error` EOPNOTSUPP, or EISDIR and EINVAL as
// older kernels say it), so their temporary files are made with a name.
inline void refuseUnnamed(int error = EOPNOTSUPP)
{
    g_unnamedError = error;
}

// On top of the faults set before: the next `times` names given to files
// without a name that may fail fail with `error` (EEXIST: the name was
// taken meanwhile).
inline void failLinks(int error, unsigned times = UINT_MAX)
{
    g_linkError = error;
    g_linkFailures = times;
}

// Writes, copies, syncs, files without a name and their names work again.
inline void restore()
{
    g_interrupt = false;
    g_only.clear();
    g_noCopy = false;
    g_syncError = 0;
    g_unnamedError = 0;
    g_linkFailures = 0;
    g_unnamed.clear();
    SafeFile::setWriteFunctionForTesting(nullptr);
    SafeFile::setCopyFunctionForTesting(nullptr);
    SafeFile::setSyncFunctionForTesting(nullptr);
    SafeFile::setOpenUnnamedFunctionForTesting(nullptr);
    SafeFile::setLinkFunctionForTesting(nullptr);
}

} // namespace FaultyWrite
