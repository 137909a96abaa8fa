#include "safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

SafeFile::WriteFunction g_write = nullptr;
SafeFile::CopyFunction g_copy = nullptr;
SafeFile::SyncFunction g_sync = nullptr;
SafeFile::TruncateFunction g_truncate = nullptr;
SafeFile::OpenFunction g_open = nullptr;
SafeFile::OpenUnnamedFunction g_openUnnamed = nullptr;
SafeFile::LinkFunction g_link = nullptr;

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The message names the file as given.
SafeFile::Error openErrorAsGiven(const QString &name, int code)
{
    return {SafeFile::Error::Open, code, QStringLiteral("Cannot open file \"%1\". %2").arg(name, systemText(code))};
}

SafeFile::Error openError(const QString &path, int code)
{
    return openErrorAsGiven(SafeFile::fullName(path), code);
}

SafeFile::Error createError(const QString &path, int code)
{
    return {SafeFile::Error::Create, code,
            QStringLiteral("Cannot create file \"%1\". %2").arg(SafeFile::fullName(path), systemText(code))};
}

SafeFile::Error writeError(int code)
{
    return {SafeFile::Error::Write, code, QStringLiteral("Stream write error")};
}

// Decoding a name that is not UTF-8 puts U+FFFD where the bytes were; such a
// name no longer says which file it came from.
bool undecodable(const QString &path)
{
    return path.contains(QChar::ReplacementCharacter);
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Writes all of data. A descriptor opened non-blocking (a pipe, a device)
// waits for room at most `patienceMs` at a time: a reader that stops reading
// ends the write with ETIMEDOUT instead of holding the program for good.
// The bytes go in pieces of at most kWritePiece: the write of a regular file
// is not interrupted by a signal, so a termination signal that comes during
// a save is acted on after the piece in progress, not after the whole file.
bool writeAll(int fd, const char *data, qsizetype size, int *code, int patienceMs = -1)
{
    while (size > 0) {
        const ssize_t n = SafeFile::systemWrite(fd, data, size_t(std::min(size, SafeFile::kWritePiece)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && patienceMs >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&room, 1, patienceMs);
            while (ready < 0 && errno == EINTR);
            if (ready < 0) {
                *code = errno;
                return false;
            }
            if (ready == 0) {
                *code = ETIMEDOUT;
                return false;
            }
            continue;
        }
        if (n <= 0) {
            *code = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reads from the file position to the end.
bool readAll(int fd, qint64 sizeHint, QByteArray *out, int *code)
{
    QByteArray data;
    if (sizeHint > 0)
        data.reserve(qsizetype(sizeHint));
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *code = errno;
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, qsizetype(n));
    }
    *out = std::move(data);
    return true;
}

void clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// --- symbolic links ----------------------------------------------------------

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

// Follows the symbolic links at *path to the name they end at; a relative
// target counts from the directory of its link. A name that is missing or
// cannot be looked at ends the chain: creating or opening it reports why.
// Returns 0, or ELOOP when the chain is longer than kMaxLinks.
int followLinks(QByteArray *path)
{
    for (int level = 0;; ++level) {
        struct stat st {
        };
        if (::lstat(path->constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        if (level == kMaxLinks)
            return ELOOP;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path->constData(), target, sizeof target);
        if (n < 0)
            return errno;
        if (size_t(n) >= sizeof target)
            return ENAMETOOLONG;
        const QByteArray next(target, qsizetype(n));
        const qsizetype slash = path->lastIndexOf('/');
        if (next.startsWith('/') || slash < 0)
            *path = next;
        else
            *path = path->left(slash + 1) + next;
    }
}

// --- temporary files ---------------------------------------------------------

const QByteArray kTempTag = ".kitsave-";
constexpr int kTempRandom = 6;

// The part of a temporary file's name that says which file it stands in for:
// the file's name, cut and tagged with a hash of the whole when the temporary
// name would not fit in NAME_MAX bytes.
QByteArray tempStem(const QByteArray &name)
{
    const qsizetype room = NAME_MAX - 1 - kTempTag.size() - kTempRandom;
    if (name.size() <= room)
        return name;
    const QByteArray hash = QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(16);
    return name.left(room - 1 - hash.size()) + '~' + hash;
}

bool isTempOf(const char *entry, const QByteArray &stem)
{
    const QByteArray prefix = '.' + stem + kTempTag;
    const size_t length = std::strlen(entry);
    if (length != size_t(prefix.size() + kTempRandom)
        || std::memcmp(entry, prefix.constData(), size_t(prefix.size())) != 0)
        return false;
    for (const char *c = entry + prefix.size(); *c; ++c) {
        const bool alnum = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        if (!alnum)
            return false;
    }
    return true;
}

// Removes what killed saves of the file `name` left in the directory: our
// temporary files of that name that are regular files owned by us and that
// no running save holds locked.
void removeStaleTemps(int dirFd, const QByteArray &name)
{
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const QByteArray stem = tempStem(name);
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTempOf(entry->d_name, stem))
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {
        };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// While a temporary file exists, the termination signals that would end the
// program without a word first remove it. Installed for each write only, so
// the rest of the program keeps whatever handling it has; a signal that is
// ignored (nohup) or handled by someone else is left alone.
namespace TempGuard {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A document and its backup copy are written at once.
constexpr int kSlots = 2;

volatile sig_atomic_t g_armed[kSlots] = {};
volatile sig_atomic_t g_dirFd[kSlots] = {-1, -1};
char g_name[kSlots][NAME_MAX + 1];
int g_inUse = 0; // slots armed; the handlers are ours while it is not 0
struct sigaction g_previous[std::size(kSignals)];
bool g_replaced[std::size(kSignals)];

void onTerminate(int sig)
{
    const int savedErrno = errno;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (g_armed[slot])
            ::unlinkat(g_dirFd[slot], g_name[slot], 0);
    }
    // Delivered with the default action once this handler returns.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = savedErrno;
}

// Keeps the signals pending for a few steps that must happen together.
class Blocked
{
public:
    Blocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kSignals)
            sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    Blocked(const Blocked &) = delete;
    Blocked &operator=(const Blocked &) = delete;

private:
    sigset_t m_old;
};

// Call with the signals blocked. Returns the slot that holds the name, or
// -1 when all are taken (the file is then left behind by a signal).
int arm(int dirFd, const QByteArray &name)
{
    int slot = 0;
    while (slot < kSlots && g_armed[slot])
        ++slot;
    if (slot == kSlots)
        return -1;
    std::memcpy(g_name[slot], name.constData(), size_t(name.size()) + 1);
    g_dirFd[slot] = dirFd;
    g_armed[slot] = 1;
    if (g_inUse++ > 0)
        return slot;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        g_replaced[i] = false;
        if (::sigaction(kSignals[i], nullptr, &g_previous[i]) != 0 || (g_previous[i].sa_flags & SA_SIGINFO)
            || g_previous[i].sa_handler != SIG_DFL)
            continue;
        struct sigaction action {
        };
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        g_replaced[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
    }
    return slot;
}

// Call with the signals blocked.
void disarm(int slot)
{
    if (slot < 0)
        return;
    g_armed[slot] = 0;
    if (--g_inUse > 0)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_replaced[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_replaced[i] = false;
    }
}

} // namespace TempGuard

// Tries of a random temporary name before giving up with EEXIST.
constexpr int kTempAttempts = 100;

// A temporary name for `name`, chosen at random.
QByteArray tempCandidate(const QByteArray &name)
{
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray candidate = '.' + tempStem(name) + kTempTag;
    for (int i = 0; i < kTempRandom; ++i)
        candidate += kChars[QRandomGenerator::global()->bounded(int(sizeof kChars) - 1)];
    return candidate;
}

// A new, empty temporary file for `name` in the directory, mode 0600, locked
// against removal as stale while we write it, its name in the signal
// guard's *slot. Returns its descriptor or -1 with errno set.
int createTemp(int dirFd, const QByteArray &name, QByteArray *tempName, int *slot)
{
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const QByteArray candidate = tempCandidate(name);
        TempGuard::Blocked blocked;
        const int fd = ::openat(dirFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        *slot = TempGuard::arm(dirFd, candidate);
        ::flock(fd, LOCK_EX | LOCK_NB);
        *tempName = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// A new, empty file without a name in the directory, mode 0600, that is to
// become the temporary file of `name` once written (see
// linkUnnamed()); a save killed before then leaves nothing behind. Locked
// as createTemp()'s files are. Returns its descriptor or -1 with errno set.
int createUnnamed(int dirFd, const QByteArray &name)
{
    int fd;
    do
        fd = SafeFile::systemOpenUnnamed(dirFd, name.constData(), 0600);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// What open(2) with O_TMPFILE says where the file system (or the kernel)
// makes no file without a name.
bool unnamedRefused(int code)
{
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Gives the file without a name `fd` a temporary name for `name`, as
// createTemp() chooses one, and puts it in the signal guard. Returns false
// with *code set.
bool linkUnnamed(int dirFd, int fd, const QByteArray &name, QByteArray *tempName, int *slot, int *code)
{
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const QByteArray candidate = tempCandidate(name);
        TempGuard::Blocked blocked;
        int linked;
        do
            linked = SafeFile::systemLink(fd, dirFd, candidate.constData());
        while (linked != 0 && errno == EINTR);
        if (linked != 0) {
            if (errno == EEXIST)
                continue;
            *code = errno;
            return false;
        }
        *slot = TempGuard::arm(dirFd, candidate);
        *tempName = candidate;
        return true;
    }
    *code = EEXIST;
    return false;
}

void discardTemp(int dirFd, const QByteArray &tempName, int slot)
{
    TempGuard::Blocked blocked;
    ::unlinkat(dirFd, tempName.constData(), 0);
    TempGuard::disarm(slot);
}

// --- writing -----------------------------------------------------------------

// While it lives, a SIGPIPE raised by this thread's writes is held back,
// and one raised meanwhile is taken away unseen: a reader that goes away
// makes a write fail with EPIPE instead of ending the program.
class BrokenPipeGuard
{
public:
    BrokenPipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
        m_blocked = ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old) == 0;
    }
    ~BrokenPipeGuard()
    {
        if (!m_blocked)
            return;
        if (!m_wasPending) {
            const timespec now{0, 0};
            while (::sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    BrokenPipeGuard(const BrokenPipeGuard &) = delete;
    BrokenPipeGuard &operator=(const BrokenPipeGuard &) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
    bool m_blocked = false;
};

// Writes into a device or a pipe. Opening does not wait for a reader: a pipe
// that nobody reads fails with ENXIO; one whose reader goes away fails with
// EPIPE, and one whose reader stops reading fails after a while.
SafeFile::Error writeIntoDevice(const QString &path, const QByteArray &target, const QByteArray &data)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return createError(path, errno);
    int code = 0;
    bool written;
    {
        BrokenPipeGuard guard;
        written = writeAll(fd, data.constData(), data.size(), &code, SafeFile::kDevicePatienceMs);
    }
    ::close(fd);
    if (written)
        return {};
    SafeFile::Error e = writeError(code);
    e.message += QStringLiteral(": ") + systemText(code);
    return e;
}

// Writes over the existing file itself, keeping its inode and with it every
// hard link, the owner and the group. The space for the new bytes is reserved
// first, so a full disk fails before anything is overwritten. Should a write
// fail all the same (an I/O error), the old bytes are written back.
SafeFile::Error writeIntoExisting(const QString &path, const QByteArray &target, const QByteArray &data)
{
    bool keepsOld = true;
    int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        keepsOld = false; // write-only: the old bytes cannot be read for an undo
        fd = ::open(target.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    if (fd < 0)
        return createError(path, errno);
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return createError(path, EINVAL);
    }
    clearNonBlocking(fd);
    QByteArray old;
    int code = 0;
    if (keepsOld && !readAll(fd, st.st_size, &old, &code)) {
        ::close(fd);
        return createError(path, code);
    }

    if (!data.isEmpty()) {
        int reserved;
        do
            reserved = ::posix_fallocate(fd, 0, off_t(data.size()));
        while (reserved == EINTR);
        // A file system that cannot reserve space (EOPNOTSUPP, or EINVAL from
        // some network and FUSE ones) is written without a reservation.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            struct stat now {
            };
            if (::fstat(fd, &now) == 0 && now.st_size != st.st_size)
                (void)::ftruncate(fd, st.st_size);
            ::close(fd);
            return writeError(reserved);
        }
    }

    const auto failed = [&](int error) {
        if (keepsOld && ::lseek(fd, 0, SEEK_SET) == 0) {
            int ignored = 0;
            if (writeAll(fd, old.constData(), old.size(), &ignored))
                (void)::ftruncate(fd, st.st_size);
            SafeFile::systemSync(fd);
        }
        ::close(fd);
        return writeError(error);
    };
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return failed(errno);
    if (!writeAll(fd, data.constData(), data.size(), &code))
        return failed(code);
    if (::ftruncate(fd, off_t(data.size())) != 0 || SafeFile::systemSync(fd) != 0)
        return failed(errno);
    if (::close(fd) != 0)
        return writeError(errno);
    return {};
}

enum class Target {
    FollowLinks, // the user's file: write where its links lead, keep what it is
    OwnFile, // a file of ours: replace whatever is at the name
};

// How the new file is to look: mode bits and, unless -1, owner and group.
struct Looks {
    mode_t mode = 0600;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    bool mustKeepOwner = false; // replacing someone's file: fail over to writing in place
};

// Lets go of the file the descriptor holds, a large one on a thread of its
// own: closing the last hold on a file that no name leads to any more frees
// its blocks, which takes the file system about a millisecond a megabyte,
// and nothing needs to wait for that.
void closeInBackground(int fd)
{
    if (fd < 0)
        return;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || st.st_size < SafeFile::kWritePiece) {
        ::close(fd);
        return;
    }
    try {
        TempGuard::Blocked blocked;
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
    }
}

// A file about to be written: which way, and for a replacement the
// temporary file that takes the bytes until it is renamed over the name.
struct Plan {
    enum Route {
        Failed, // error says why
        Device, // written into: a pipe or a device
        InPlace, // written over: the file's inode is kept
        Replace, // a temporary file, fd, is renamed over the name
    };
    Route route = Failed;
    SafeFile::Error error;
    QString path;
    QByteArray target; // the name the links lead to
    QByteArray name; // its last part, in dirFd
    int dirFd = -1;
    int fd = -1;
    QByteArray tempName;
    int slot = -1; // of the signal guard
    int replaced = -1; // the file the temporary file was renamed over
    // The temporary file was made without a name; tempName is empty until
    // it is given one.
    bool unnamed = false;
    // No file without a name could be made there (the file system has none).
    bool unnamedRefused = false;

    Plan() = default;
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;
    ~Plan()
    {
        discard();
        if (dirFd >= 0)
            ::close(dirFd);
        closeInBackground(replaced);
    }
    // Gives up the temporary file, if any.
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!tempName.isEmpty())
            discardTemp(dirFd, tempName, slot);
        tempName.clear();
    }
    SafeFile::Error fail(SafeFile::Error e)
    {
        route = Failed;
        error = std::move(e);
        discard();
        return error;
    }
};

enum class Temp {
    Named, // made with its temporary name
    Unnamed, // made without a name (O_TMPFILE), named once written
};

// Decides how the file at `path` is written and, for a replacement, makes
// its temporary file with the looks it is to have: those of the file it
// replaces, of `like` when given, or else of the file `modeOf`.
void plan(const QString &path, Target how, const QString &modeOf, const struct stat *like, Plan *p,
          Temp temp = Temp::Named)
{
    p->path = path;
    if (path.isEmpty()) {
        p->error = createError(path, ENOENT);
        return;
    }
    if (undecodable(path) || undecodable(modeOf)) {
        p->error = createError(path, EILSEQ);
        return;
    }
    p->target = QFile::encodeName(path);
    if (how == Target::FollowLinks) {
        if (const int code = followLinks(&p->target)) {
            p->error = createError(path, code);
            return;
        }
    }

    struct stat st {
    };
    const bool exists =
        (how == Target::FollowLinks ? ::stat(p->target.constData(), &st) : ::lstat(p->target.constData(), &st)) == 0;
    Looks looks;
    looks.mode = 0666 & ~currentUmask();
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            p->error = createError(path, EISDIR);
            return;
        }
        if (how == Target::FollowLinks) {
            // A device or a pipe has no content to keep and must not be
            // replaced by a regular file: write into it.
            if (!S_ISREG(st.st_mode)) {
                p->route = Plan::Device;
                return;
            }
            // A read-only file stays read-only, for root too.
            if (::access(p->target.constData(), W_OK) != 0) {
                p->error = createError(path, errno);
                return;
            }
            if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
                p->error = createError(path, EACCES);
                return;
            }
            looks = {mode_t(st.st_mode & 07777), st.st_uid, st.st_gid, true};
        }
    }
    if (how == Target::OwnFile && (like || !modeOf.isEmpty())) {
        struct stat of {
        };
        if (like)
            of = *like;
        if (like || ::stat(QFile::encodeName(modeOf).constData(), &of) == 0)
            looks = {mode_t(of.st_mode & 0777), uid_t(-1), of.st_gid, false};
        else
            looks = {0600, uid_t(-1), gid_t(-1), false};
    }

    const qsizetype slash = p->target.lastIndexOf('/');
    const QByteArray dirName = slash < 0 ? QByteArray(".") : p->target.left(slash + 1);
    p->name = p->target.mid(slash + 1);
    if (p->name.isEmpty()) {
        p->error = createError(path, EISDIR);
        return;
    }
    // Without read permission on the directory the file can still be made
    // through a path descriptor; only the syncing and tidying are left out.
    p->dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (p->dirFd < 0 && errno == EACCES)
        p->dirFd = ::open(dirName.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (p->dirFd < 0) {
        p->error = createError(path, errno);
        return;
    }
    // Renaming a new file over one name would leave the other names with
    // the old content.
    if (how == Target::FollowLinks && exists && st.st_nlink > 1) {
        p->route = Plan::InPlace;
        return;
    }

    p->unnamed = temp == Temp::Unnamed;
    p->fd = p->unnamed ? createUnnamed(p->dirFd, p->name) : createTemp(p->dirFd, p->name, &p->tempName, &p->slot);
    if (p->fd < 0) {
        // A directory that refuses new files may still hold a file the user
        // may write: that file is written over in place, its room reserved
        // first, as a file with several names is.
        const int code = errno;
        if (how == Target::FollowLinks && exists && (code == EACCES || code == EPERM)) {
            p->route = Plan::InPlace;
        } else {
            p->error = createError(path, code);
            p->unnamedRefused = p->unnamed && unnamedRefused(code);
        }
        return;
    }

    struct stat made {
    };
    ::fstat(p->fd, &made);
    const uid_t uid = looks.uid == uid_t(-1) || looks.uid == made.st_uid ? uid_t(-1) : looks.uid;
    const gid_t gid = looks.gid == gid_t(-1) || looks.gid == made.st_gid ? gid_t(-1) : looks.gid;
    mode_t mode = looks.mode;
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && ::fchown(p->fd, uid, gid) != 0) {
        if (looks.mustKeepOwner) {
            // A new file would change hands: write the old one instead.
            p->discard();
            p->route = Plan::InPlace;
            return;
        }
        mode &= ~mode_t(0070); // the group bits would apply to another group
    }
    ::fchmod(p->fd, mode);
    p->route = Plan::Replace;
}

// Writes the whole of `data` the way the plan says.
SafeFile::Error writePlanned(Plan *p, const QByteArray &data)
{
    switch (p->route) {
    case Plan::Failed:
        return p->error;
    case Plan::Device:
        return writeIntoDevice(p->path, p->target, data);
    case Plan::InPlace: {
        const SafeFile::Error e = writeIntoExisting(p->path, p->target, data);
        if (!e.failed())
            removeStaleTemps(p->dirFd, p->name);
        return e;
    }
    case Plan::Replace:
        break;
    }
    int code = 0;
    if (!writeAll(p->fd, data.constData(), data.size(), &code))
        return p->fail(writeError(code));
    return {};
}

// Sets the disk to work on bytes just written, so that the sync at the end
// finds less left to do. Only a hint: a failure shows in the sync.
void startWriteback(int fd, off_t offset, qsizetype size)
{
    (void)::sync_file_range(fd, offset, off_t(size), SYNC_FILE_RANGE_WRITE);
}

bool sameFile(int fd, int other)
{
    struct stat a {
    };
    struct stat b {
    };
    return ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The written temporary file made durable and closed.
bool syncTemp(Plan *p, int *code)
{
    const bool synced = SafeFile::systemSync(p->fd) == 0;
    if (!synced)
        *code = errno;
    const int fd = std::exchange(p->fd, -1);
    if (::close(fd) != 0 && synced) {
        *code = errno;
        return false;
    }
    return synced;
}

// Renames the synced temporary file over the name. The file it replaces is
// held (Plan::replaced) until the plan is done with, so that the rename does
// not wait for its blocks to be freed.
SafeFile::Error commitTemp(Plan *p)
{
    TempGuard::Blocked blocked;
    p->replaced = ::openat(p->dirFd, p->name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::renameat(p->dirFd, p->tempName.constData(), p->dirFd, p->name.constData()) != 0) {
        const int code = errno;
        ::unlinkat(p->dirFd, p->tempName.constData(), 0);
        TempGuard::disarm(p->slot);
        p->tempName.clear();
        return p->fail(createError(p->path, code));
    }
    TempGuard::disarm(p->slot);
    p->tempName.clear();
    return {};
}

// Copies `size` bytes from the start of `from` to the end of `to` within
// the kernel, in pieces of kWritePiece as writeAll() writes them; where the
// file systems cannot, through memory.
bool copyAll(int from, int to, off_t size, int *code)
{
    off_t in = 0;
    off_t out = 0;
    while (in < size) {
        const size_t piece = size_t(std::min<off_t>(size - in, off_t(SafeFile::kWritePiece)));
        const ssize_t n = SafeFile::systemCopy(from, &in, to, &out, piece);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && in == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            break;
        if (n <= 0) {
            *code = n < 0 ? errno : EIO;
            return false;
        }
    }
    if (in == size)
        return true;
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    for (; in < size;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(std::min<off_t>(size - in, buffer.size())), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *code = n < 0 ? errno : EIO;
            return false;
        }
        if (!writeAll(to, buffer.constData(), n, code))
            return false;
        in += n;
    }
    return true;
}

// The copy of the written temporary file of `file` (its first `size`
// bytes) as the file `copyPath` of our own would be written by writeOwn(),
// made durable and closed; *copy holds its temporary file, or the failure.
void copyFrom(const Plan *file, off_t size, const QString &copyPath, const QString &path, Plan *copy)
{
    // The copy looks as the file will: its temporary file is that file.
    struct stat like {
    };
    ::fstat(file->fd, &like);
    plan(copyPath, Target::OwnFile, path, &like, copy);
    if (copy->route != Plan::Replace)
        return;
    int code = 0;
    if (!copyAll(file->fd, copy->fd, size, &code) || !syncTemp(copy, &code))
        copy->fail(writeError(code));
}

// Gives the written file without a name its temporary name, then makes it
// durable and closes it, ready for commitTemp(); on a failure the plan has
// failed and the file is gone. The name comes before the sync, for the sync
// to write the file's count of links with its bytes: on a file system
// without a journal (ext4 without one, here) a name made durable only by
// the directory's sync would lead to an inode that counts no link on disk,
// which ext4 takes for a deleted file after a crash.
void finishUnnamed(Plan *p)
{
    int code = 0;
    if (!linkUnnamed(p->dirFd, p->fd, p->name, &p->tempName, &p->slot, &code)) {
        p->fail(createError(p->path, code));
        return;
    }
    if (!syncTemp(p, &code))
        p->fail(writeError(code));
}

// Syncs the written temporary file, renames it over the name and syncs the
// directory.
SafeFile::Error finishTemp(Plan *p)
{
    int code = 0;
    if (!syncTemp(p, &code))
        return p->fail(writeError(code));
    if (const SafeFile::Error e = commitTemp(p); e.failed())
        return e;
    ::fsync(p->dirFd);
    removeStaleTemps(p->dirFd, p->name);
    return {};
}

SafeFile::Error writeFile(const QString &path, const QByteArray &data, Target how, const QString &modeOf)
{
    Plan p;
    plan(path, how, modeOf, nullptr, &p);
    if (const SafeFile::Error e = writePlanned(&p, data); e.failed() || p.route != Plan::Replace)
        return e;
    return finishTemp(&p);
}

// A regular file opened for reading, links followed, without waiting on a
// pipe or reading a device; -1 with *error set otherwise.
int openRegular(const QString &path, int noFollow, struct stat *st, SafeFile::Error *error)
{
    if (path.isEmpty()) {
        *error = openError(path, ENOENT);
        return -1;
    }
    if (undecodable(path)) {
        *error = openError(path, EILSEQ);
        return -1;
    }
    // Not waiting for a pipe's writer; refusing anything but a regular file
    // before reading (a device such as /dev/zero never ends).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow);
    if (fd < 0) {
        *error = openError(path, errno);
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        *error = openError(path, S_ISDIR(st->st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return -1;
    }
    clearNonBlocking(fd);
    return fd;
}

SafeFile::Error readFile(const QString &path, QByteArray *out, Target how)
{
    out->clear();
    struct stat st {
    };
    SafeFile::Error error;
    const int fd = openRegular(path, how == Target::OwnFile ? O_NOFOLLOW : 0, &st, &error);
    if (fd < 0)
        return error;
    int code = 0;
    const bool ok = readAll(fd, st.st_size, out, &code);
    ::close(fd);
    return ok ? SafeFile::Error() : openError(path, code);
}

} // namespace

QString SafeFile::fullName(const QString &path)
{
    QString full;
    if (path.isEmpty() || absolutePath(path, &full).failed())
        return path;
    return full;
}

SafeFile::Error SafeFile::absolutePath(const QString &path, QString *out)
{
    out->clear();
    if (path.isEmpty())
        return openErrorAsGiven(path, ENOENT);
    if (path.startsWith(QLatin1Char('/'))) {
        *out = QDir::cleanPath(path);
        return {};
    }
    // getcwd() with a buffer of its own choosing has no PATH_MAX limit.
    char *cwd = ::getcwd(nullptr, 0);
    if (!cwd)
        return openErrorAsGiven(path, errno);
    const QString dir = QFile::decodeName(cwd);
    std::free(cwd);
    *out = QDir::cleanPath(dir + QLatin1Char('/') + path);
    return {};
}

SafeFile::Error SafeFile::read(const QString &path, QByteArray *out)
{
    return readFile(path, out, Target::FollowLinks);
}

SafeFile::Error SafeFile::readOwn(const QString &path, QByteArray *out)
{
    return readFile(path, out, Target::OwnFile);
}

SafeFile::Error SafeFile::write(const QString &path, const QByteArray &data)
{
    return writeFile(path, data, Target::FollowLinks, QString());
}

SafeFile::Error SafeFile::writeOwn(const QString &path, const QByteArray &data, const QString &modeOf)
{
    return writeFile(path, data, Target::OwnFile, modeOf);
}

SafeFile::Error SafeFile::copyOwn(const QString &from, const QString &path)
{
    struct stat st {
    };
    Error error;
    const int fd = openRegular(from, 0, &st, &error);
    if (fd < 0)
        return error;
    // The copy looks as the file does.
    Plan copy;
    plan(path, Target::OwnFile, from, &st, &copy);
    int code = 0;
    if (copy.route == Plan::Replace && !copyAll(fd, copy.fd, st.st_size, &code))
        copy.fail(writeError(code));
    ::close(fd);
    if (copy.route != Plan::Replace)
        return copy.error;
    return finishTemp(&copy);
}

bool SafeFile::copyOver(const QString &from, const QString &to)
{
    QByteArray data;
    if (readOwn(from, &data).failed())
        return false;
    return !write(to, data).failed();
}

bool SafeFile::remove(const QString &path)
{
    return !path.isEmpty() && !undecodable(path) && ::unlink(QFile::encodeName(path).constData()) == 0;
}

ssize_t SafeFile::systemWrite(int fd, const void *buf, size_t count)
{
    return g_write ? g_write(fd, buf, count) : ::write(fd, buf, count);
}

ssize_t SafeFile::systemCopy(int from, off_t *fromOffset, int to, off_t *toOffset, size_t count)
{
    return g_copy ? g_copy(from, fromOffset, to, toOffset, count)
                  : ::copy_file_range(from, fromOffset, to, toOffset, count, 0);
}

int SafeFile::systemSync(int fd, bool dataOnly)
{
    if (g_sync)
        return g_sync(fd, dataOnly);
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}

int SafeFile::systemTruncate(int fd, off_t length)
{
    return g_truncate ? g_truncate(fd, length) : ::ftruncate(fd, length);
}

int SafeFile::systemOpen(const char *path, int flags, mode_t mode)
{
    return g_open ? g_open(path, flags, mode) : ::open(path, flags, mode);
}

int SafeFile::systemOpenUnnamed(int dirFd, const char *name, mode_t mode)
{
    if (g_openUnnamed)
        return g_openUnnamed(dirFd, name, mode);
    // Without /proc/self/fd a file without a name can be named only with
    // privileges (AT_EMPTY_PATH): none is made.
    static const bool nameable = ::access("/proc/self/fd", X_OK) == 0;
    if (!nameable) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::openat(dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int SafeFile::systemLink(int fd, int dirFd, const char *name)
{
    if (g_link)
        return g_link(fd, dirFd, name);
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dirFd, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return -1;
    return ::linkat(fd, "", dirFd, name, AT_EMPTY_PATH);
}

void SafeFile::setWriteFunctionForTesting(WriteFunction fn)
{
    g_write = fn;
}

void SafeFile::setCopyFunctionForTesting(CopyFunction fn)
{
    g_copy = fn;
}

void SafeFile::setSyncFunctionForTesting(SyncFunction fn)
{
    g_sync = fn;
}

void SafeFile::setTruncateFunctionForTesting(TruncateFunction fn)
{
    g_truncate = fn;
}

void SafeFile::setOpenFunctionForTesting(OpenFunction fn)
{
    g_open = fn;
}

void SafeFile::setOpenUnnamedFunctionForTesting(OpenUnnamedFunction fn)
{
    g_openUnnamed = fn;
}

void SafeFile::setLinkFunctionForTesting(LinkFunction fn)
{
    g_link = fn;
}

SafeFile::Written SafeFile::writeWithCopy(const QString &path, const QString &copyPath, const Producer &produce)
{
    const Error refused{Error::Encode, 0, QString()};
    Plan file;
    plan(path, Target::FollowLinks, QString(), nullptr, &file);
    if (file.route != Plan::Replace) {
        // A device, a file written over in place, or no way at all: the
        // bytes whole first, as write() takes them; a refused character is
        // told before anything about the file.
        QByteArray bytes;
        if (!produce([&bytes](QByteArrayView piece) { bytes.append(piece); }))
            return {refused, {}};
        Written written{writePlanned(&file, bytes), {}};
        if (!written.file.failed() && !copyPath.isEmpty())
            written.copy = writeOwn(copyPath, bytes, path);
        return written;
    }

    // The copy's temporary file, without a name, takes each piece beside
    // the file's; it looks as the file will, its temporary file being that
    // file.
    Plan copy;
    if (!copyPath.isEmpty()) {
        struct stat like {
        };
        ::fstat(file.fd, &like);
        plan(copyPath, Target::OwnFile, path, &like, &copy, Temp::Unnamed);
    }

    // Each piece goes to the file (and the copy) as it is made, and the disk
    // is set to work on it while the next is made. Once the file has failed
    // the rest is still made, for a refused character to be told first; a
    // failure of the copy leaves the file to be written.
    int code = 0;
    off_t size = 0;
    const auto put = [&](QByteArrayView piece) {
        if (code != 0)
            return;
        if (!writeAll(file.fd, piece.data(), piece.size(), &code))
            return;
        startWriteback(file.fd, size, piece.size());
        // Written from memory: copying the piece from the file in the
        // kernel (copy_file_range) measured no faster.
        if (copy.route == Plan::Replace) {
            int copyCode = 0;
            if (writeAll(copy.fd, piece.data(), piece.size(), &copyCode))
                startWriteback(copy.fd, size, piece.size());
            else
                copy.fail(writeError(copyCode));
        }
        size += off_t(piece.size());
    };
    if (!produce(put))
        return {refused, {}};
    if (code != 0)
        return {file.fail(writeError(code)), {}};

    // The file is synced on a thread of its own (started with the
    // termination signals blocked, so that they stay this thread's) while
    // the copy is named and synced here, or, where it could not be made
    // without a name, made from the file and synced.
    bool fileSynced = false;
    int fileCode = 0;
    std::thread fileSync;
    {
        TempGuard::Blocked blocked;
        fileSync = std::thread([&] {
            fileSynced = SafeFile::systemSync(file.fd) == 0;
            fileCode = errno;
        });
    }
    // Joined however this function is left (running out of memory included).
    struct Joiner {
        std::thread &thread;
        ~Joiner()
        {
            if (thread.joinable())
                thread.join();
        }
    } joiner{fileSync};
    Plan named;
    Plan *copied = &copy;
    if (copy.route == Plan::Replace) {
        finishUnnamed(&copy);
    } else if (copy.unnamedRefused) {
        copyFrom(&file, size, copyPath, path, &named);
        copied = &named;
    }
    if (fileSync.joinable())
        fileSync.join();
    if (!fileSynced)
        return {file.fail(writeError(fileCode)), {}};
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0)
        return {file.fail(writeError(errno)), {}};
    if (const Error e = commitTemp(&file); e.failed())
        return {e, {}};
    Written written;
    if (!copyPath.isEmpty())
        written.copy = copied->route == Plan::Replace ? commitTemp(copied) : copied->error;
    ::fsync(file.dirFd);
    if (copied->route == Plan::Replace && !sameFile(file.dirFd, copied->dirFd))
        ::fsync(copied->dirFd);
    removeStaleTemps(file.dirFd, file.name);
    if (copied->route == Plan::Replace)
        removeStaleTemps(copied->dirFd, copied->name);
    return written;
}
