/*
 * Loads and saves one document, keeping its name and encoding between calls. load() settles the
 * encoding from the bytes or leaves it provisional; save() writes with it and may settle it. The
 * backup copy made on the way is what revert() puts back and keep() removes.
 */
#include "documentfile.h"

#include "document.h"

SafeFile::Error DocumentFile::load(const QString &name, QString *text)
{
    // Comes before the read, so a failed load still leaves the new name, with a provisional
    // Windows-1251.
    bind(name);
    text->clear();
    QByteArray bytes;
    if (const SafeFile::Error e = SafeFile::read(name, &bytes); e.failed())
        return e;
    Document::Contents contents = Document::read(bytes);
    *text = std::move(contents.text);
    m_encoding = contents.encoding.encoding;
    m_provisional = contents.encoding.provisional;
    // The backup copy is the file as just read; a failure leaves none.
    SafeFile::write(Document::BackupCopyPath(name), bytes);
    return {};
}

void DocumentFile::bind(const QString &name)
{
    m_name = name;
    m_encoding = TextEncoding::Windows1251;
    m_provisional = true;
}

TextEncoding DocumentFile::encodingFor(QStringView text) const
{
    if (!m_provisional)
        return m_encoding;
    return DocumentEncoding::declaresUtf8(text) ? TextEncoding::Utf8 : TextEncoding::Windows1251;
}

SafeFile::Error DocumentFile::save(const QString &name, QStringView text, bool backup)
{
    m_name = name;
    const TextEncoding encoding = encodingFor(text);
    QByteArray bytes;
    QString message;
    // Encoding is finished before the file is touched, so text that cannot be encoded leaves the
    // file as it was.
    if (!TextFile::encode(text, TextFile::Lines::CrLfAfterEach, encoding, &bytes, &message))
        return {SafeFile::Error::Encode, 0, message};
    if (const SafeFile::Error e = SafeFile::write(name, bytes); e.failed())
        return e;
    // Only non-ASCII bytes settle the encoding; while the file is pure ASCII, a declaration typed
    // later can still change it.
    if (m_provisional && !DocumentEncoding::isAscii(bytes)) {
        m_encoding = encoding;
        m_provisional = false;
    }
    if (backup)
        return SafeFile::write(Document::BackupCopyPath(name), bytes);
    return {};
}

SafeFile::Error DocumentFile::keep(QStringView text)
{
    if (const SafeFile::Error e = save(m_name, text, false); e.failed())
        return e;
    // Reached only after a successful save, so a failed one keeps the backup copy.
    SafeFile::remove(Document::BackupCopyPath(m_name));
    return {};
}

void DocumentFile::revert()
{
    const QString backupPath = Document::BackupCopyPath(m_name);
    if (SafeFile::copyOver(backupPath, m_name))
        SafeFile::remove(backupPath);
}

SafeFile::Error DocumentFile::saveSelection(const QString &name, QStringView text, QStringView documentText) const
{
    // The whole document's text decides the encoding, as the selection may not include the
    // declaration.
    return TextFile::write(name, text, TextFile::Lines::CrLfAfterEach, encodingFor(documentText));
}
