#pragma once

// A small file system that fills up for real: a tmpfs mounted for one test.

#include <QDir>
#include <QProcess>
#include <QString>

#include <unistd.h>

class SmallFileSystem
{
public:
    // Creates the directory and mounts a tmpfs of `size` ("64k") on it.
    // Only root may; mounted() says whether it worked, skipReason() why not.
    SmallFileSystem(const QString &mountPoint, const QString &size) : m_path(mountPoint)
    {
        if (::geteuid() != 0) {
            m_reason = "mounting a small file system needs root";
            return;
        }
        if (!QDir().mkpath(mountPoint)
            || QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  QStringLiteral("size=") + size, QStringLiteral("tmpfs"), mountPoint})
                != 0) {
            m_reason = "this machine does not let a test mount a tmpfs";
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), {m_path});
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return m_mounted; }
    const char *skipReason() const { return m_reason; }

private:
    QString m_path;
    bool m_mounted = false;
    const char *m_reason = nullptr;
};
