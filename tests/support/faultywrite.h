#pragma once

// Fault injection for saves and the recovery journal: every write(2),
// copy_file_range(2) and sync of a file's bytes that SafeFile's system-call
// seam makes goes through here.

#include "safefile.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstddef>
#include <cstdio>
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

// Whether the write goes into a file that may fail.
inline bool counts(int fd)
{
    if (g_only.isEmpty())
        return true;
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[PATH_MAX];
    const ssize_t n = ::readlink(link, name, sizeof name);
    return n > 0 && QByteArray(name, qsizetype(n)).contains(g_only);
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
    SafeFile::setWriteFunctionForTesting(FaultyWrite::write);
    SafeFile::setCopyFunctionForTesting(FaultyWrite::copy);
    SafeFile::setSyncFunctionForTesting(FaultyWrite::sync);
}

// As failAfter(), counting and failing only the writes into files whose
// name (the temporary file's, as the descriptor shows it) holds `tag`.
inline void failAfterIn(const QByteArray &tag, size_t budget, int error = ENOSPC)
{
    failAfter(budget, error);
    g_only = tag;
}

// Every other write is interrupted by a signal (EINTR) before it writes
// anything, and the others write at most `most` bytes: nothing fails.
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

// Writes, copies and syncs work again.
inline void restore()
{
    g_interrupt = false;
    g_only.clear();
    g_noCopy = false;
    g_syncError = 0;
    SafeFile::setWriteFunctionForTesting(nullptr);
    SafeFile::setCopyFunctionForTesting(nullptr);
    SafeFile::setSyncFunctionForTesting(nullptr);
}

} // namespace FaultyWrite
