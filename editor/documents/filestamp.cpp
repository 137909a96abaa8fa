/*
 * Takes a file's place, size and times from a single stat call, so that two stamps can be compared
 * to tell whether the file is still the same.
 */
#include "filestamp.h"

#include <QFile>

#include <sys/stat.h>

namespace {

std::optional<FileStamp> stampOf(const QString &path, bool followLinks)
{
    struct stat st {
    };
    const QByteArray name = QFile::encodeName(path);
    const int result = followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    // lstat() describes a link itself, so ofOwn() gives nothing for one, as both do for a
    // directory or a missing file.
    if (result != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

} // namespace

std::optional<FileStamp> FileStamp::ofOwn(const QString &path)
{
    return stampOf(path, false);
}

std::optional<FileStamp> FileStamp::of(const QString &path)
{
    return stampOf(path, true);
}
