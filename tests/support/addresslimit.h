#pragma once

#include <QFile>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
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

// Ends a child process of passesInChild() as failed, saying why.
[[noreturn]] inline void failChild(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    std::_Exit(1);
}

// Runs body in a child process (whose memory may then be limited without
// harm to the test), which passes when body returns or ends it with
// _Exit(0), and fails through failChild() or a crash.
inline bool passesInChild(const std::function<void()> &body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        body();
        std::_Exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
