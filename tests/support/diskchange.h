#pragma once

// What another program may do to a file behind the editor's back.

#include "testfiles.h"

#include <QFile>
#include <QString>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace DiskChange {

// The bytes another program writes.
inline QByteArray theirs()
{
    return QByteArrayLiteral("theirs\r\n");
}

inline void setModified(const QString &path, const timespec &when)
{
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

inline timespec modifiedOf(const QString &path)
{
    struct stat st {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

inline void renameOver(const QString &path, const QByteArray &bytes)
{
    TestFiles::put(path + QStringLiteral(".part"), bytes);
    QVERIFY(
        std::rename(QFile::encodeName(path + QStringLiteral(".part")).constData(), QFile::encodeName(path).constData())
        == 0);
}

// Does to the file at `path` what `how` names:
//   none                    nothing
//   touched                 a new modification time, the same bytes
//   same-bytes-renamed-over the same bytes in a new file renamed over it
//   rewritten               theirs() written into it
//   same-size-time-kept     other bytes of the same size, the old time set back
//   renamed-over            theirs() in a new file renamed over it
//   deleted                 removed
//   created                 theirs() written where there was no file
inline void apply(const QString &path, const QString &how)
{
    if (how == QLatin1String("touched")) {
        timespec when = modifiedOf(path);
        when.tv_sec -= 3600;
        setModified(path, when);
    } else if (how == QLatin1String("same-bytes-renamed-over")) {
        renameOver(path, TestFiles::contents(path));
    } else if (how == QLatin1String("rewritten") || how == QLatin1String("created")) {
        TestFiles::put(path, theirs());
    } else if (how == QLatin1String("same-size-time-kept")) {
        const timespec when = modifiedOf(path);
        QByteArray bytes = TestFiles::contents(path);
        bytes[0] = bytes[0] == 'Z' ? 'Y' : 'Z';
        TestFiles::put(path, bytes);
        setModified(path, when);
    } else if (how == QLatin1String("renamed-over")) {
        renameOver(path, theirs());
    } else if (how == QLatin1String("deleted")) {
        QVERIFY(QFile::remove(path));
    } else {
        QCOMPARE(how, QStringLiteral("none"));
    }
}

} // namespace DiskChange
