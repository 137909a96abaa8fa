/*
 * Confines file lookups to one folder by comparing canonical paths.
 */
#include "folderfiles.h"

#include <QDir>
#include <QFileInfo>

FolderFiles::FolderFiles(const QString &folder)
{
    const QString canonical = QDir(folder).canonicalPath();
    // The final slash keeps the folder /a/doc from matching /a/docs/x.
    if (!canonical.isEmpty())
        m_root = canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

QString FolderFiles::find(const QString &path) const
{
    if (m_root.isEmpty() || !QDir::isAbsolutePath(path))
        return QString();
    const QString real = QFileInfo(path).canonicalFilePath();
    // A missing file resolves to empty text, which fails the prefix test.
    if (!real.startsWith(m_root) || !QFileInfo(real).isFile())
        return QString();
    return real;
}
