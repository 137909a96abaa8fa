#pragma once

#include <QFile>

#include <sys/resource.h>
#include <unistd.h>

// Limits the process's address space to what it maps now plus `extra`
// bytes; 0 lifts the limit (to the hard one) again. False when that cannot
// be done. For tests that run out of memory in a child process.
inline bool limitAddressSpace(qint64 extra)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    if (extra == 0) {
        limit.rlim_cur = limit.rlim_max;
    } else {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return false;
        const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
        limit.rlim_cur = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + extra);
    }
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}
