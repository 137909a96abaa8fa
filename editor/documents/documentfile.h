#pragma once

#include "documentformat.h"
#include "documentencoding.h"
#include "filestamp.h"
#include "knownfile.h"
#include "safefile.h"
#include "textfile.h"

#include <QString>

#include <optional>

// The current document's file and its backup copy, free of any window: the
// document's name, the encoding it was read with, and what each command does
// to the file F and its backup copy B (BackupCopyPath of F):
//
//   command                  F                     B
//   load (open, start-up)    read                  F copied to B
//   bind (New)               named, not read       not made
//   save, backup on          text written          text written
//   save, backup off (F9)    text written          unchanged
//   keep (the Yes answer)    text written          deleted
//   revert (the No answer)   B copied over F       deleted
//   saveSelection            unchanged             unchanged
//
// The document also knows its file as it last read or wrote it (KnownFile),
// to tell when another program has changed or deleted it since; revert then
// leaves that program's file alone.
//
// Every operation that can fail returns the error for the standard error
// box; what it did before the failure stays done.
class DocumentFile
{
public:
    QString name() const { return m_name; }

    // The encoding the text is written in: the one the document was read
    // with. A document that was not read (New, a missing file) or was read
    // as pure ASCII without a declaration is written in UTF-8 when the text
    // declares it, else in Windows-1251; once such a save has written a
    // character beyond ASCII, its encoding is settled.
    TextEncoding encodingFor(const TextFile::Pieces &text) const;
    TextEncoding encodingFor(QStringView text) const { return encodingFor(TextFile::whole(text)); }

    // The largest document this machine can edit, in bytes: what the editor
    // needs per byte of text, out of the memory available now, and never
    // more than the editor can address.
    static qint64 sizeLimit();
    // The same for a file of `bytes` bytes in `lines` lines.
    static qint64 sizeLimit(qint64 bytes, qint64 lines);

    // Binds the document to `name` and reads it; a file larger than
    // sizeLimit() is not read and fails with the open error. the text it shows comes
    // back in *text with its line breaks as LF. On failure the name is bound
    // all the same, *text is empty and no backup copy is made. A backup copy
    // that cannot be made is not an error: the document then has none.
    // When the file exists but could not be read whole (refused, too large,
    // out of memory while reading), the text is not its content: until
    // textChanged(), writing the document (save, keep) leaves that file
    // alone.
    SafeFile::Error load(const QString &name, QString *text);
    // As load(), handing the text to `sink` in pieces of bounded size: the
    // decoded document is never held as one string besides the sink's copy.
    SafeFile::Error load(const QString &name, const DocumentFormat::TextSink &sink);

    // Binds the document to `name` without reading it (New).
    void bind(const QString &name);

    // Binds the document to `name` and writes the text to it, then to its
    // backup copy when `backup` is on.
    // The text comes in pieces, straight from where the editor holds it.
    SafeFile::Error save(const QString &name, const TextFile::Pieces &text, bool backup);
    SafeFile::Error save(const QString &name, QStringView text, bool backup)
    {
        return save(name, TextFile::whole(text), backup);
    }

    // Writes the text to the document and deletes its backup copy; on failure
    // the backup copy stays.
    SafeFile::Error keep(const TextFile::Pieces &text);
    SafeFile::Error keep(QStringView text) { return keep(TextFile::whole(text)); }

    // Copies the backup copy back over the document and deletes it. Nothing
    // is reported: without a backup copy, when the document's file was
    // changed or deleted by another program since it was read or written
    // here, or when the copy fails, the document stays as it is (and a backup copy that could not be copied
    // stays for another try). Only a backup copy that this document wrote
    // itself, still as it was written, is copied back: one left by an earlier
    // run, planted by someone else or changed since is never restored.
    void revert();

    // The editor's text has changed since the document was bound: a file
    // that could not be read may now be written (see load()).
    void textChanged() { m_unreadable.clear(); }

    // Writes the text to another file in the document's format (its encoding
    // decided on the whole document's text); the document and its backup
    // copy are left alone.
    SafeFile::Error saveSelection(const QString &name, QStringView text, const TextFile::Pieces &documentText) const;
    SafeFile::Error saveSelection(const QString &name, QStringView text, QStringView documentText) const
    {
        return saveSelection(name, text, TextFile::whole(documentText));
    }

    // What another program did to the document's file since this document
    // read it, wrote it or was bound to it (see KnownFile).
    KnownFile::Change diskChange() { return m_disk.change(); }
    // As diskChange(), once per change: see KnownFile::markReported().
    KnownFile::Change unreportedDiskChange() { return m_disk.unreportedChange(); }
    void markDiskChangeReported() { m_disk.markReported(); }
    // The document's file as last read or written here.
    const KnownFile &knownFile() const { return m_disk; }

private:
    // The name bound, with nothing known of its file yet.
    void bindName(const QString &name);
    void writeBackupCopy(const std::optional<FileStamp> &stamp, const QByteArray &bytes);
    bool leavesUnreadFileAlone(const QString &name) const { return !m_unreadable.isNull() && name == m_unreadable; }

    QString m_name;
    // The backup copy this document wrote, while it may be copied back.
    std::optional<FileStamp> m_backup;
    // The document's file as last read or written here.
    KnownFile m_disk;
    // A file that exists but could not be read, while the text is not changed.
    QString m_unreadable;
    TextEncoding m_encoding = TextEncoding::Windows1251;
    bool m_provisional = true;
};
