#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Reading and atomically replacing the user's files. A write goes to a
// temporary file in the same directory and is renamed over the target only
// when every byte is on disk, so a failure at any point leaves the old file
// byte for byte.
namespace SafeFile {

struct Error {
    enum Kind { None, Open, Create, Write, Encode };
    Kind kind = None;
    int code = 0;    // errno of the failing call
    QString message; // the text for the standard error box

    bool failed() const { return kind != None; }
};

// The name expanded against the current directory, as messages show it.
QString fullName(const QString &path);

// Reads the whole file. Fails with "Cannot open file "%s". %s".
Error read(const QString &path, QByteArray *out);

// Creates or replaces the file with exactly these bytes. Fails with
// "Cannot create file "%s". %s" when the file cannot be created or replaced
// (missing directory, read-only file, no access, a directory in the way) and
// with "Stream write error" when writing fails part-way (disk full, I/O error).
// A device or a pipe is written into, never replaced.
Error write(const QString &path, const QByteArray &data);

// Copies a file over another, atomically. Returns false on any failure.
bool copyOver(const QString &from, const QString &to);

// Deletes a file. Returns false on failure.
bool remove(const QString &path);

// Fault injection: every write(2) of a save goes through this function.
using WriteFunction = ssize_t (*)(int fd, const void *buf, size_t count);
void setWriteFunctionForTesting(WriteFunction fn); // nullptr restores ::write

} // namespace SafeFile
