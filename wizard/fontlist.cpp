#include "fontlist.h"

#include <QFontDatabase>
#include <QSet>

#include <algorithm>

QStringList FontList::fromFamilies(const QStringList &families)
{
    QStringList list;
    list.reserve(families.size() + 1);
    QSet<QString> seen;
    for (const QString &name : QStringList{QStringLiteral("Default")} + families) {
        if (!seen.contains(name)) {
            seen.insert(name);
            list.append(name);
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return list;
}

QStringList FontList::screenFonts()
{
    return fromFamilies(QFontDatabase::families());
}
