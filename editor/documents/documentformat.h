#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "documentencoding.h"

// File-level rules of the editor's documents, free of any window.
namespace DocumentFormat {

// Everything up to and including the last "/" of the name ("" when none).
QString directoryPart(const QString &name);
// The rest of the name after directoryPart().
QString fileNamePart(const QString &name);

// The backup copy beside a document: its directory, "~", its file name.
QString BackupCopyPath(const QString &name);

// The directory an application opening the document starts in: the
// directory part without its trailing "/", except that the root keeps it.
QString workingDirectory(const QString &name);

// What a document file shows in the editor, and the encoding it is written
// back in: Rich Text Format is read as the text it encodes (written back as
// Windows-1251 text), anything else in the encoding its bytes are in
// (DocumentEncoding). Line breaks come back as LF.
struct Contents {
    QString text;
    DocumentEncoding::Decision encoding;
};
Contents read(const QByteArray &bytes);

// The same text handed to `sink` in pieces of bounded size, line breaks as
// LF, so that a large document is never held as one decoded string.
using TextSink = std::function<void(QStringView piece)>;
DocumentEncoding::Decision read(const QByteArray &bytes, const TextSink &sink);

// The open and save dialogs' filter text: "caption|pattern|caption|pattern...".
extern const char16_t kOpenFilter[];
extern const char16_t kSaveFilter[];

// The filter text's items as name filters a QFileDialog understands.
QStringList nameFilters(const QString &filterText);

// A name whose file-name part has no "." gets "." and the extension of the
// filter item (counted from 1) appended; any other name stays as it is.
QString completeExtension(const QString &filterText, int item, const QString &name);

} // namespace DocumentFormat
