#pragma once

// Fault injection for saves: every write(2) of SafeFile goes through here.

#include "safefile.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <unistd.h>

namespace FaultyWrite {

inline size_t g_budget = 0;
inline int g_error = ENOSPC;

inline ssize_t write(int fd, const void *buf, size_t count)
{
    if (g_budget == 0) {
        errno = g_error;
        return -1;
    }
    const size_t n = std::min(count, g_budget);
    g_budget -= n;
    return ::write(fd, buf, n);
}

// From now on a save writes `budget` bytes, then every write fails with
// `error` (ENOSPC: the disk is full).
inline void failAfter(size_t budget, int error = ENOSPC)
{
    g_budget = budget;
    g_error = error;
    SafeFile::setWriteFunctionForTesting(FaultyWrite::write);
}

// Writes work again.
inline void restore()
{
    SafeFile::setWriteFunctionForTesting(nullptr);
}

} // namespace FaultyWrite
