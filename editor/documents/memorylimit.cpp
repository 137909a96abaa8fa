/*
 * Gathers the kernel's memory figures from /proc and the cgroup folders and narrows them to one
 * number of bytes. available() reads the files and hands their text to the parsers, which answer
 * -1 or an empty path for what they cannot use. Since least() passes over a negative figure, a
 * missing file or an absent limit simply drops out of the result.
 */
#include "memorylimit.h"

#include <QFile>

#include <limits>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 kUnknown = -1;

// A file that cannot be opened gives an empty array, which the parsers turn into -1 or an empty
// path.
QByteArray readSmallFile(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(64 * 1024);
}

// A decimal count of at most 18 digits (no overflow), else kUnknown.
qint64 number(const QByteArray &text)
{
    const QByteArray digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > 18)
        return kUnknown;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return kUnknown;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A negative figure is unknown, so the other one wins; two unknown ones stay unknown.
qint64 least(qint64 a, qint64 b)
{
    if (a < 0)
        return b;
    if (b < 0)
        return a;
    return qMin(a, b);
}

} // namespace

namespace MemoryLimit {

qint64 memAvailable(const QByteArray &meminfo)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemAvailable:"))
            continue;
        QByteArray value = line.mid(13).trimmed();
        if (!value.endsWith(" kB"))
            return kUnknown;
        value.chop(3);
        const qint64 kib = number(value);
        // Eighteen digits fit in a qint64 but may not once multiplied by 1024, hence the check
        // first.
        return kib < 0 || kib > std::numeric_limits<qint64>::max() / 1024 ? kUnknown : kib * 1024;
    }
    return kUnknown;
}

qint64 cgroupValue(const QByteArray &contents)
{
    return number(contents);
}

qint64 mappedSize(const QByteArray &statm, qint64 pageSize)
{
    const qint64 pages = number(statm.trimmed().split(' ').value(0));
    if (pages < 0 || pageSize <= 0 || pages > std::numeric_limits<qint64>::max() / pageSize)
        return kUnknown;
    return pages * pageSize;
}

QByteArray cgroupPath(const QByteArray &cgroup)
{
    for (const QByteArray &line : cgroup.split('\n')) {
        // A path with ".." is refused because available() appends it to /sys/fs/cgroup and must
        // stay below that folder.
        if (line.startsWith("0::/") && !line.contains(".."))
            return line.mid(3).trimmed();
    }
    return {};
}

QByteArray cgroupV1MemoryPath(const QByteArray &cgroup)
{
    for (const QByteArray &line : cgroup.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        // A path that holds a colon splits into more than three fields and is passed over.
        if (fields.size() != 3 || fields.at(2).isEmpty() || !fields.at(2).startsWith('/') || line.contains(".."))
            continue;
        if (fields.at(1).split(',').contains("memory"))
            return fields.at(2).trimmed();
    }
    return {};
}

qint64 available()
{
    qint64 room = memAvailable(readSmallFile("/proc/meminfo"));

    struct rlimit limit {
    };
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 mapped = mappedSize(readSmallFile("/proc/self/statm"), ::sysconf(_SC_PAGESIZE));
        const qint64 cap = limit.rlim_cur > rlim_t(std::numeric_limits<qint64>::max())
            ? std::numeric_limits<qint64>::max()
            : qint64(limit.rlim_cur);
        // Use beyond the cap counts as 0: a negative number would read as unknown and lift the
        // limit. With 8 GiB available, a 2 GiB cap and 512 MiB mapped, room becomes 1.5 GiB.
        if (mapped >= 0)
            room = least(room, qMax<qint64>(0, cap - mapped));
    }

    const QByteArray groups = readSmallFile("/proc/self/cgroup");
    const auto limitOf = [&room](const QByteArray &folder, const char *maxFile, const char *usageFile) {
        const qint64 max = cgroupValue(readSmallFile((folder + maxFile).constData()));
        const qint64 usage = cgroupValue(readSmallFile((folder + usageFile).constData()));
        // Both files must give a number; "max" gives -1, so a group without a limit leaves room as
        // it was.
        if (max >= 0 && usage >= 0)
            room = least(room, qMax<qint64>(0, max - usage));
    };
    if (const QByteArray group = cgroupPath(groups); !group.isEmpty())
        limitOf("/sys/fs/cgroup" + group, "/memory.max", "/memory.current");
    // Not an alternative to the v2 lookup: a system may list both hierarchies, and the tighter
    // limit wins.
    if (const QByteArray group = cgroupV1MemoryPath(groups); !group.isEmpty())
        limitOf("/sys/fs/cgroup/memory" + group, "/memory.limit_in_bytes", "/memory.usage_in_bytes");
    return room < 0 ? qint64(4) << 30 : room;
}

} // namespace MemoryLimit
