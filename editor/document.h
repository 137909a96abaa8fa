#pragma once

#include <QByteArray>
#include <QString>

// File-level rules of the editor's documents, free of any window.
namespace Document {

// Everything up to and including the last "/" of the name ("" when none).
QString directoryPart(const QString &name);
// The rest of the name after directoryPart().
QString fileNamePart(const QString &name);

// The backup copy beside a document: its directory, "~", its file name.
QString BackupCopyPath(const QString &name);

// The directory an application opening the document starts in: the
// directory part without its trailing "/", except that the root keeps it.
QString workingDirectory(const QString &name);

// The text a document file shows in the editor: Rich Text Format is read as
// the text it encodes, anything else as Windows-1251 text. Line breaks come
// back as LF.
QString decode(const QByteArray &bytes);

// The open and save dialogs' filter text: "caption|pattern|caption|pattern...".
extern const char16_t kOpenFilter[];
extern const char16_t kSaveFilter[];

// The filter text's items as name filters a QFileDialog understands.
QStringList nameFilters(const QString &filterText);

// A name whose file-name part has no "." gets "." and the extension of the
// filter item (counted from 1) appended; any other name stays as it is.
QString completeExtension(const QString &filterText, int item, const QString &name);

} // namespace Document
