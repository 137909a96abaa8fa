#pragma once

#include <QString>

#include <optional>

// What stat(2) tells of a file that changes whenever its bytes do: where it
// is (device and inode), its size, its modification time and its status
// change time (which no program can set back).
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileStamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs
            && changedNs == o.changedNs;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }

    // The regular file at the path itself (a link is not followed), or
    // nothing.
    static std::optional<FileStamp> ofOwn(const QString &path);
    // The regular file the path leads to, links followed, or nothing.
    static std::optional<FileStamp> of(const QString &path);
};
