#pragma once

// A disk that can fail and lose its power, under SafeFile's system-call
// seam. The files are real; beside each one opened through the seam this
// keeps what the disk itself holds: the bytes as the last successful sync
// left them, and which bytes since are only in the page cache. A failed
// sync drops those as Linux does: marked clean but never written, so a
// later sync that succeeds does not write them either, unless they are
// written again. A power cut at a chosen call leaves on the disk what was
// synced and, of the rest, nothing, a part, zeros or garbage; every call
// after it fails.

#include "safefile.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace PowerCut {

// What the bytes written since the last sync become at the cut.
enum class Loss {
    Dropped, // none reached the disk
    CutShort, // those before some byte did
    Zeros, // the file grew, its new bytes zeros
    Garbage, // a part did, then garbage
};

enum class Call { Open, Write, Sync, Truncate };

namespace Detail {

enum Byte : char { Clean = 0, Dirty = 1, Dropped = 2 };

struct File {
    QByteArray cache; // what the program reads back
    QByteArray disk; // what a restart finds
    QByteArray state; // one Byte per byte of cache
};

struct Disk {
    std::mutex mutex;
    std::map<QByteArray, File> files;
    std::map<int, QByteArray> fds;
    qint64 callsLeft = 0; // until the cut; 0: none planned
    qint64 calls = 0;
    bool cut = false;
    Loss loss = Loss::Dropped;
    QRandomGenerator random;
    std::map<QByteArray, QByteArray> afterCut;
    std::map<Call, int> failing; // call → errno, until healed
    bool interrupt = false; // every other write EINTR, the others short
    unsigned interrupted = 0;
    bool wrotePart = false;
};

inline Disk &disk()
{
    static Disk d;
    return d;
}

inline QByteArray afterCut(const File &f, Loss loss, QRandomGenerator &random)
{
    QByteArray out = f.disk;
    const qsizetype size = f.cache.size();
    if (loss == Loss::Dropped)
        return out;
    if (loss == Loss::Zeros) {
        const qsizetype grown = qMax(out.size(), size);
        out.resize(out.size() + qsizetype(random.bounded(quint64(grown - out.size() + 1))), '\0');
        return out;
    }
    const qsizetype reached = qsizetype(random.bounded(quint64(size + 1)));
    const qsizetype garbageFrom = loss == Loss::Garbage ? qsizetype(random.bounded(quint64(reached + 1))) : reached;
    if (out.size() < reached)
        out.resize(reached, '\0');
    for (qsizetype i = 0; i < reached; ++i) {
        if (f.state[i] == Dirty)
            out[i] = i < garbageFrom ? f.cache[i] : char(random.bounded(256));
    }
    return out;
}

// The call takes its turn: false when the power is off (errno EIO) or
// this kind of call fails now (its errno). A write that fails writes part
// of its bytes first (*partly), as one does that fills the disk.
inline bool callMayRun(Disk &d, Call call, bool *partly = nullptr)
{
    d.calls++;
    if (!d.cut && d.callsLeft > 0 && --d.callsLeft == 0) {
        d.cut = true;
        for (const auto &[path, file] : d.files)
            d.afterCut[path] = afterCut(file, d.loss, d.random);
    }
    if (d.cut) {
        errno = EIO;
        return false;
    }
    if (const auto it = d.failing.find(call); it != d.failing.end()) {
        if (partly && !d.wrotePart) {
            d.wrotePart = *partly = true;
            return true;
        }
        errno = it->second;
        return false;
    }
    return true;
}

inline File *fileOf(Disk &d, int fd)
{
    const auto it = d.fds.find(fd);
    return it == d.fds.end() ? nullptr : &d.files[it->second];
}

inline void resize(File *f, qsizetype size)
{
    f->cache.resize(size, '\0');
    f->state.resize(size, Dirty);
}

inline int open(const char *path, int flags, mode_t mode)
{
    Disk &d = disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    if (!callMayRun(d, Call::Open))
        return -1;
    const int fd = ::open(path, flags, mode);
    if (fd < 0)
        return fd;
    d.fds[fd] = path;
    if (d.files.find(path) == d.files.end()) {
        // Found as it is: on the disk.
        QFile real(QFile::decodeName(path));
        File f;
        if (real.open(QIODevice::ReadOnly))
            f.cache = f.disk = real.readAll();
        f.state = QByteArray(f.cache.size(), Clean);
        d.files[path] = f;
    }
    return fd;
}

inline ssize_t write(int fd, const void *buf, size_t count)
{
    Disk &d = disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    File *f = fileOf(d, fd);
    if (!f)
        return ::write(fd, buf, count);
    bool partly = false;
    if (!callMayRun(d, Call::Write, &partly))
        return -1;
    if (partly)
        count /= 2;
    if (d.interrupt) {
        if (d.interrupted++ % 2 == 0) {
            errno = EINTR;
            return -1;
        }
        count = std::min<size_t>(count, 3);
    }
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t n = ::write(fd, buf, count);
    if (n > 0) {
        if (f->cache.size() < qsizetype(at + n))
            resize(f, qsizetype(at + n));
        for (qsizetype i = 0; i < qsizetype(n); ++i) {
            f->cache[qsizetype(at) + i] = static_cast<const char *>(buf)[i];
            f->state[qsizetype(at) + i] = Dirty;
        }
    }
    return n;
}

inline int sync(int fd, bool dataOnly)
{
    Disk &d = disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    File *f = fileOf(d, fd);
    if (!f)
        return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    const bool runs = callMayRun(d, Call::Sync);
    if (!runs && d.cut)
        return -1;
    const int error = errno;
    if (runs)
        f->disk.resize(f->cache.size(), '\0');
    for (qsizetype i = 0; i < f->cache.size(); ++i) {
        if (f->state[i] != Dirty)
            continue;
        if (runs)
            f->disk[i] = f->cache[i];
        f->state[i] = runs ? Clean : Dropped;
    }
    errno = error;
    return runs ? 0 : -1;
}

inline int truncate(int fd, off_t length)
{
    Disk &d = disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    File *f = fileOf(d, fd);
    if (!f)
        return ::ftruncate(fd, length);
    if (!callMayRun(d, Call::Truncate))
        return -1;
    const int result = ::ftruncate(fd, length);
    if (result == 0)
        resize(f, qsizetype(length));
    return result;
}

} // namespace Detail

// The seam goes through this disk, from a clean state.
inline void install()
{
    Detail::Disk &d = Detail::disk();
    {
        const std::lock_guard<std::mutex> lock(d.mutex);
        d.files.clear();
        d.fds.clear();
        d.afterCut.clear();
        d.failing.clear();
        d.callsLeft = 0;
        d.calls = 0;
        d.cut = false;
        d.interrupt = false;
        d.interrupted = 0;
        d.wrotePart = false;
    }
    SafeFile::setOpenFunctionForTesting(Detail::open);
    SafeFile::setWriteFunctionForTesting(Detail::write);
    SafeFile::setSyncFunctionForTesting(Detail::sync);
    SafeFile::setTruncateFunctionForTesting(Detail::truncate);
}

inline void uninstall()
{
    SafeFile::setOpenFunctionForTesting(nullptr);
    SafeFile::setWriteFunctionForTesting(nullptr);
    SafeFile::setSyncFunctionForTesting(nullptr);
    SafeFile::setTruncateFunctionForTesting(nullptr);
}

// The power goes at the `call`-th call from now (counting from 1), the
// bytes not synced then lost as `loss` says, drawn with `seed`.
inline void cutAt(qint64 call, Loss loss, quint32 seed)
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    d.callsLeft = call;
    d.loss = loss;
    d.random.seed(seed);
}

inline bool isCut()
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    return d.cut;
}

// The calls made through the seam since install().
inline qint64 calls()
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    return d.calls;
}

// What a restart finds at `path`: after the cut, what it left; before,
// what is synced.
inline QByteArray onDisk(const QString &path)
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    const QByteArray name = QFile::encodeName(path);
    if (d.cut)
        return d.afterCut[name];
    const auto it = d.files.find(name);
    return it == d.files.end() ? QByteArray() : it->second.disk;
}

// Every call of this kind fails with `error` until heal().
inline void fail(Call call, int error)
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    d.failing[call] = error;
}

// Every other write is interrupted (EINTR) before it writes, and the others
// write three bytes at most: nothing fails.
inline void interruptAndShorten()
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    d.interrupt = true;
}

inline void heal()
{
    Detail::Disk &d = Detail::disk();
    const std::lock_guard<std::mutex> lock(d.mutex);
    d.failing.clear();
    d.interrupt = false;
    d.wrotePart = false;
}

} // namespace PowerCut
