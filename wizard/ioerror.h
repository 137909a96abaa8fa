#pragma once

#include <QString>

// The message of an input/output error of the preview file, by the system's
// error number (errno):
//   ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP        -> "Invalid filename"
//       (the path cannot name a file: a directory on the way is missing or
//       is not a directory, or the name is too long)
//   EMFILE, ENFILE                              -> "Too many open files"
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY       -> "File access denied"
//   ENOSPC, EDQUOT, EFBIG                       -> "Disk full"
//   any other number n                          -> "I/O error n"
// "File not found", "Read beyond end of file" and "Invalid numeric input"
// belong to reading and never arise from writing a file.
namespace IoError {

QString message(int code);

} // namespace IoError
