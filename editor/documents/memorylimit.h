#pragma once

#include <QByteArray>
#include <QtGlobal>

// How much more memory this process may take: the least of what the system
// has available, what the address-space limit (RLIMIT_AS) leaves beside
// what the process has mapped, and what its control group's limit
// (memory.max, or memory.limit_in_bytes under cgroup v1) leaves beside its
// usage. The parsers take any bytes.
namespace MemoryLimit {

// Bytes, or a guess of 4 GiB when the system says nothing.
qint64 available();

// "MemAvailable:" of /proc/meminfo in bytes, or -1.
qint64 memAvailable(const QByteArray &meminfo);
// A cgroup v2 memory file (memory.max, memory.current) in bytes; -1 for
// "max" (no limit) and for anything that is not a number.
qint64 cgroupValue(const QByteArray &contents);
// The process's mapped size from /proc/self/statm (its first field, in
// pages) in bytes, or -1.
qint64 mappedSize(const QByteArray &statm, qint64 pageSize);
// The path of the process's cgroup v2 folder from /proc/self/cgroup ("0::/x"),
// or an empty array.
QByteArray cgroupPath(const QByteArray &cgroup);
// The same for the memory controller of cgroup v1 ("4:memory:/x").
QByteArray cgroupV1MemoryPath(const QByteArray &cgroup);

} // namespace MemoryLimit
