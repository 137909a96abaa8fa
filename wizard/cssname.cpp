/*
 * Decides by the last path component alone, ignoring dots in directory names.
 */
#include "cssname.h"

QString withCssExtension(const QString &path)
{
    // Without a slash this is -1, so the search starts at 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (path.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return path;
    return path + QLatin1String(".css");
}
