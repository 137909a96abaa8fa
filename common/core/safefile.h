#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <sys/types.h>

// Reading and safely replacing the user's files.
//
// A write normally goes to a temporary file in the target's directory and is
// renamed over the target only when every byte is on disk, so a failure at
// any point leaves the old file byte for byte. Where a rename would lose
// something of the file (its other hard links, an owner or group we cannot
// give a new file), the new bytes are written into the existing file instead,
// once the space for them is reserved.
//
// Temporary files are named ".<name>.kitsave-XXXXXX" beside the file <name>
// (a very long name is cut and tagged with a hash of the whole); the backup
// copy that writeWithCopy() writes beside its file has that name only once
// all its bytes are written, and no name before. Leftovers of an earlier, killed
// save are removed by the next successful save of the same file. While a
// temporary file exists, SIGTERM, SIGINT and SIGHUP (those left at their
// default action) first remove it, then end the program as they would have;
// the handler is in place only for the duration of a write.
//
// A name holding U+FFFD is refused by every function: it is what decoding
// bytes that are not UTF-8 gives, so it may stand for another file than the
// one the user picked, and writing to it would create a file of another name.
namespace SafeFile {

struct Error {
    enum Kind { None, Open, Create, Write, Encode };
    Kind kind = None;
    int code = 0; // errno of the failing call
    QString message; // the text for the standard error box

    bool failed() const { return kind != None; }
};

// The name expanded against the current directory, as messages show it; the
// name as given when no full name can be formed (see absolutePath()).
QString fullName(const QString &path);

// The absolute name of the path, for handing to another program: works for a
// current directory of any length. Fails with "Cannot open file "%s". %s"
// when the current directory cannot be found (it was removed, say); *out is
// then empty.
Error absolutePath(const QString &path, QString *out);

// Reads the whole file, following symbolic links. Fails with
// "Cannot open file "%s". %s"; a directory, device, pipe or socket is refused
// at once (EISDIR, or EINVAL "Invalid argument" for the others) instead of
// being waited on or read without end.
Error read(const QString &path, QByteArray *out);

// As read(), for a file that we made ourselves (a backup copy): a symbolic
// link at that name is never followed and fails with ELOOP.
Error readOwn(const QString &path, QByteArray *out);

// Creates or replaces the file with exactly these bytes. Symbolic links are
// followed to the end of their chain (a dangling last link gets its file
// created, or, in a directory that allows no new file, written over in
// place); the replaced file keeps its mode, owner, group and hard links
// (not extended attributes or an access control list beyond the mode).
// Fails with "Cannot create file "%s". %s" when the file cannot be created or
// replaced (missing directory, read-only file, no access, a directory in the
// way, a link loop, a pipe without a reader) and with "Stream write error"
// when writing fails part-way (disk full, I/O error); the old content is then
// intact. An existing device or pipe is written into, never replaced; when
// its reader goes away or takes nothing for kDevicePatienceMs, the write
// fails with "Stream write error: " and the system's text (EPIPE,
// ETIMEDOUT), and never ends or blocks the program.
Error write(const QString &path, const QByteArray &data);
constexpr int kDevicePatienceMs = 5000;
// The most bytes one write() call is given: a termination signal that comes
// during a save is acted on after the piece in progress.
constexpr qsizetype kWritePiece = 8 * 1024 * 1024;

// Creates or replaces a file of our own (a backup copy) with these bytes.
// Whatever is at that name, a symbolic link, a pipe or a device included, is
// replaced by a new regular file; nothing is ever written through it. The new
// file takes the permission bits and, where the system allows, the group of
// the file `modeOf` (the document it is a copy of), so it is never readable
// by more users than that file; with `modeOf` empty it takes the usual
// 0666 less umask, and with `modeOf` unreadable it is made 0600.
// Fails as write() does.
Error writeOwn(const QString &path, const QByteArray &data, const QString &modeOf);

// Makes the file of our own `path` a copy of the regular file `from` (links
// followed), as writeOwn(path, its bytes, from) would: the bytes are copied
// by the kernel (copy_file_range), through memory where the file systems
// cannot, into a temporary file that is synced and renamed over `path`.
// Fails with "Cannot open file "%s". %s" when `from` cannot be read and
// otherwise as writeOwn(); `path` is then as it was.
Error copyOwn(const QString &from, const QString &path);

// Bytes handed over as they are made: the producer calls `put` with each
// piece, in order, and returns false when it gives up (a refused
// character).
using Put = std::function<void(QByteArrayView piece)>;
using Producer = std::function<bool(const Put &put)>;

struct Written {
    Error file;
    Error copy;
};

// Writes the bytes `produce` makes to `path` as write() does and, unless
// `copyPath` is empty, to `copyPath` as writeOwn(copyPath, bytes, path) would
// once the file is written: the copy is replaced only after the file, and a
// failure of the copy leaves the file written. The bytes are made once, in
// pieces, each written as it comes. The copy's temporary file is a file
// without a name (O_TMPFILE) that takes each piece beside the file's and is
// given its temporary name once the last piece is written, then synced, so
// that a save killed while the pieces are written leaves at most the file's
// temporary file. Where the file system makes no such file, the copy's
// temporary file is made from the file's by the kernel (copy_file_range)
// after the last piece, while the file is synced. A device or a file
// written over in place takes the bytes whole, as write() does. A producer
// that gives up fails with kind Encode and no message, before any other
// failure of the file; neither file is then touched.
Written writeWithCopy(const QString &path, const QString &copyPath, const Producer &produce);

// Copies a backup copy over the file it was made of: reads `from` as
// readOwn() does and writes `to` as write() does. Returns false on any
// failure, leaving `to` as it was.
bool copyOver(const QString &from, const QString &to);

// Deletes a file (a symbolic link itself, not its target). Returns false on
// failure.
bool remove(const QString &path);

// The system calls that put bytes on the disk, for the saves here and for
// other files written with care (the editor's recovery journal). Each goes
// through the function set for it below, the system's own by default.
ssize_t systemWrite(int fd, const void *buf, size_t count);
ssize_t systemCopy(int from, off_t *fromOffset, int to, off_t *toOffset, size_t count);
// fsync(2) of a save's files; fdatasync(2) where the size and the data are
// all that must last (`dataOnly`).
int systemSync(int fd, bool dataOnly = false);
int systemTruncate(int fd, off_t length);
// open(2) of a file to write, where its caller takes it through this.
int systemOpen(const char *path, int flags, mode_t mode);
// A new regular file without a name in the directory `dirFd` (open(2) with
// O_TMPFILE, read and write, mode `mode`), that is to become the temporary
// file of the file `name` there; `name` is not the system's business, it
// tells a test's fault injection which file this is. Fails with EOPNOTSUPP
// (or EISDIR, EINVAL from older kernels) where the file system has no such
// files, and with EOPNOTSUPP when such a file could not be given a name
// (no /proc/self/fd).
int systemOpenUnnamed(int dirFd, const char *name, mode_t mode);
// Gives the file without a name `fd` the name `name` in the directory
// `dirFd` (linkat(2) through /proc/self/fd, else with AT_EMPTY_PATH); fails
// with EEXIST when the name is taken.
int systemLink(int fd, int dirFd, const char *name);

// Fault injection: every write(2) of a save goes through this function.
using WriteFunction = ssize_t (*)(int fd, const void *buf, size_t count);
void setWriteFunctionForTesting(WriteFunction fn); // nullptr restores ::write
// Fault injection: every copy_file_range(2) of a save goes through this
// function (flags 0).
using CopyFunction = ssize_t (*)(int from, off_t *fromOffset, int to, off_t *toOffset, size_t count);
void setCopyFunctionForTesting(CopyFunction fn); // nullptr restores ::copy_file_range
// Fault injection: every sync of a file's bytes (systemSync) goes through
// this function, whichever of the two calls it stands for.
using SyncFunction = int (*)(int fd, bool dataOnly);
void setSyncFunctionForTesting(SyncFunction fn); // nullptr restores ::fsync and ::fdatasync
// Fault injection: systemTruncate() and systemOpen().
using TruncateFunction = int (*)(int fd, off_t length);
void setTruncateFunctionForTesting(TruncateFunction fn); // nullptr restores ::ftruncate
using OpenFunction = int (*)(const char *path, int flags, mode_t mode);
void setOpenFunctionForTesting(OpenFunction fn); // nullptr restores ::open
// Fault injection: systemOpenUnnamed() and systemLink().
using OpenUnnamedFunction = int (*)(int dirFd, const char *name, mode_t mode);
void setOpenUnnamedFunctionForTesting(OpenUnnamedFunction fn); // nullptr restores the system's
using LinkFunction = int (*)(int fd, int dirFd, const char *name);
void setLinkFunctionForTesting(LinkFunction fn); // nullptr restores the system's

} // namespace SafeFile
