#pragma once

// The process's own memory figures, from /proc/self.

#include <QByteArray>
#include <QFile>

namespace ProcStatus {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when unknown.
inline qint64 kb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// Starts a new peak: VmHWM falls back to the present VmRSS.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace ProcStatus
