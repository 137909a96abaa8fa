#include "documentfile.h"

#include "documentformat.h"
#include "memorylimit.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Bytes of memory the editor needs per byte of a document and per line on
// top of that (a string and its place in the indexes): empty lines cost far
// more than their two bytes. An open of lines of 66 bytes peaks at 4 bytes
// per byte, lines included (the text in UTF-16, the layout, the file's
// bytes until the text is made); the find bar's copy of the text takes 2
// more. A save holds no copy of the text, only its pieces of a megabyte.
constexpr qint64 kBytesPerDocumentByte = 6;
constexpr qint64 kBytesPerLine = 32;
// Positions in the editor are int.
constexpr qint64 kAddressableChars = qint64(1) << 30;

// The lines of a file as the editor will hold them: every LF, and every CR
// not followed by one, ends a line.
qint64 lineCount(const QByteArray &bytes)
{
    const qint64 lf = bytes.count('\n');
    const qint64 cr = bytes.count('\r');
    return qMax(lf, cr) + 1;
}

SafeFile::Error tooLarge(const QString &name, qint64 size, qint64 limit)
{
    return {SafeFile::Error::Open, EFBIG,
            QStringLiteral("Cannot open file \"%1\". File too large: %2 MB, this machine can edit up to %3 MB")
                .arg(SafeFile::fullName(name))
                .arg(size / (1024 * 1024))
                .arg(limit / (1024 * 1024))};
}

} // namespace

qint64 DocumentFile::sizeLimit()
{
    return sizeLimit(0, 0);
}

qint64 DocumentFile::sizeLimit(qint64 bytes, qint64 lines)
{
    // The available memory spread over bytes and lines in the file's own
    // proportion, as a size in bytes of such a file.
    double perByte = double(kBytesPerDocumentByte);
    if (bytes > 0)
        perByte += double(kBytesPerLine) * double(lines) / double(bytes);
    return qMin(qint64(double(MemoryLimit::available()) / perByte), kAddressableChars);
}

SafeFile::Error DocumentFile::load(const QString &name, QString *text)
{
    text->clear();
    return load(name, [text](QStringView piece) { text->append(piece); });
}

SafeFile::Error DocumentFile::load(const QString &name, const DocumentFormat::TextSink &sink)
{
    bindName(name);
    // Until it is read whole, only the file's stamp is known.
    m_disk.rememberStamp(name);
    const std::optional<FileStamp> stamp = FileStamp::of(name);
    // Until the file has been read whole (its text in the editor) the empty
    // editor is not its content; a failure on the way, running out of memory
    // included, leaves the mark.
    m_unreadable = name;
    const QFileInfo info(name);
    if (const qint64 limit = sizeLimit(); info.isFile() && info.size() > limit)
        return tooLarge(name, info.size(), limit);
    QByteArray bytes;
    if (const SafeFile::Error e = SafeFile::read(name, &bytes); e.failed()) {
        if (e.code == ENOENT)
            m_unreadable.clear();
        return e;
    }
    if (const qint64 limit = sizeLimit(bytes.size(), lineCount(bytes)); bytes.size() > limit)
        return tooLarge(name, bytes.size(), limit);
    m_disk.remember(name, stamp, bytes);
    const DocumentEncoding::Decision encoding = DocumentFormat::read(bytes, sink);
    m_encoding = encoding.encoding;
    m_provisional = encoding.provisional;
    m_unreadable.clear();
    // The backup copy is the file as just read; a failure leaves none.
    writeBackupCopy(stamp, bytes);
    return {};
}

void DocumentFile::writeBackupCopy(const std::optional<FileStamp> &stamp, const QByteArray &bytes)
{
    // A regular file of our own at the backup name, never written through
    // a link there, and no more readable than the document. It is copied
    // from the file while the file is still as it was read (the same stamp
    // before and after the copy), else written from the bytes read.
    const QString path = DocumentFormat::BackupCopyPath(m_name);
    const auto asRead = [&] { return stamp && FileStamp::of(m_name) == stamp; };
    SafeFile::Error e;
    if (asRead())
        e = SafeFile::copyOwn(m_name, path);
    if (!asRead())
        e = SafeFile::writeOwn(path, bytes, m_name);
    m_backup = e.failed() ? std::nullopt : FileStamp::ofOwn(path);
}

void DocumentFile::bind(const QString &name)
{
    bindName(name);
    m_disk.rememberAsItIs(name);
}

void DocumentFile::bindName(const QString &name)
{
    m_name = name;
    m_encoding = TextEncoding::Windows1251;
    m_provisional = true;
    m_backup.reset();
    m_unreadable.clear();
}

TextEncoding DocumentFile::encodingFor(const TextFile::Pieces &text) const
{
    if (!m_provisional)
        return m_encoding;
    const QString head = TextFile::head(text, DocumentEncoding::kDeclarationWindow);
    return DocumentEncoding::declaresUtf8(head) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

SafeFile::Error DocumentFile::save(const QString &name, const TextFile::Pieces &text, bool backup)
{
    if (name != m_name)
        m_backup.reset();
    m_name = name;
    if (leavesUnreadFileAlone(name))
        return {};
    const TextEncoding encoding = encodingFor(text);
    // The bytes are made a piece at a time and written to the file as they
    // are made (the backup copy is then made from the file); what the
    // document needs to know of them is taken on the way.
    QString message;
    KnownFile::Hash hash;
    bool ascii = true;
    const SafeFile::Written written = SafeFile::writeWithCopy(
        name, backup ? DocumentFormat::BackupCopyPath(name) : QString(), [&](const SafeFile::Put &put) {
            return TextFile::encode(
                text, TextFile::Lines::CrLfAfterEach, encoding,
                [&](QByteArrayView piece) {
                    hash.add(piece);
                    ascii = ascii && DocumentEncoding::isAscii(piece);
                    put(piece);
                },
                &message);
        });
    if (written.file.kind == SafeFile::Error::Encode)
        return {SafeFile::Error::Encode, 0, message};
    if (written.file.failed())
        return written.file;
    m_disk.rememberHash(name, FileStamp::of(name), hash.result());
    if (m_provisional && !ascii) {
        m_encoding = encoding;
        m_provisional = false;
    }
    if (!backup)
        return {};
    m_backup = written.copy.failed() ? std::nullopt : FileStamp::ofOwn(DocumentFormat::BackupCopyPath(name));
    return written.copy;
}

SafeFile::Error DocumentFile::keep(const TextFile::Pieces &text)
{
    if (leavesUnreadFileAlone(m_name))
        return {};
    if (const SafeFile::Error e = save(m_name, text, false); e.failed())
        return e;
    SafeFile::remove(DocumentFormat::BackupCopyPath(m_name));
    m_backup.reset();
    return {};
}

void DocumentFile::revert()
{
    if (!m_backup)
        return;
    // Another program's file is theirs: the backup copy is older than it.
    if (m_disk.change() != KnownFile::Change::None)
        return;
    const QString backupPath = DocumentFormat::BackupCopyPath(m_name);
    if (FileStamp::ofOwn(backupPath) != m_backup)
        return;
    if (SafeFile::copyOver(backupPath, m_name)) {
        SafeFile::remove(backupPath);
        m_backup.reset();
        m_disk.rememberAsItIs(m_name);
    }
}

SafeFile::Error DocumentFile::saveSelection(const QString &name, QStringView text,
                                            const TextFile::Pieces &documentText) const
{
    return TextFile::write(name, text, TextFile::Lines::CrLfAfterEach, encodingFor(documentText));
}
