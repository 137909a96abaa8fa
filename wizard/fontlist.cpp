/*
 * Turns raw family names into sorted entries ready for a style sheet. Each name first loses its
 * foundry suffix, then duplicates are dropped, then the rest are sorted and only at the end quoted
 * where CSS needs it.
 */
#include "fontlist.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Qt adds " [foundry]" to a family that more than one foundry provides.
QString withoutFoundry(const QString &family)
{
    // Needs at least one character before the blank and bracket, so a name that is only "[x]"
    // stays whole.
    static const QRegularExpression foundry(QStringLiteral("^(.+?) \\[[^\\[\\]]*\\]$"));
    const QRegularExpressionMatch match = foundry.match(family);
    return match.hasMatch() ? match.captured(1) : family;
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c.unicode() >= 0x80;
}

// A CSS identifier without escapes: a letter, "_" or non-ASCII character
// (after at most one "-"), then those, digits and "-".
bool isIdentifier(QStringView word)
{
    qsizetype i = word.startsWith(u'-') ? 1 : 0;
    if (i >= word.size() || !isNameStart(word[i]))
        return false;
    return std::all_of(word.begin() + i, word.end(),
                       [](QChar c) { return isNameStart(c) || c.isDigit() || c == u'-'; });
}

} // namespace

QString FontList::cssFamilyName(const QString &family)
{
    // Empty parts are kept: a doubled, leading or trailing blank gives an empty word, which fails
    // isIdentifier() and forces quotes.
    const QStringList words = family.split(QLatin1Char(' '));
    if (std::all_of(words.cbegin(), words.cend(), [](const QString &w) { return isIdentifier(w); }))
        return family;
    QString quoted = family;
    // Backslashes go first; otherwise those added before the quotes would be doubled too.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QStringList FontList::fromFamilies(const QStringList &families)
{
    QStringList names;
    names.reserve(families.size() + 1);
    QSet<QString> seen;
    // An installed family called "Default" merges with this first entry.
    for (const QString &family : QStringList{QStringLiteral("Default")} + families) {
        const QString name = withoutFoundry(family);
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    }
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QStringList list;
    list.reserve(names.size());
    // Quoting before the sort would group quoted names by their quote mark.
    for (const QString &name : std::as_const(names))
        list.append(cssFamilyName(name));
    return list;
}

QStringList FontList::screenFonts()
{
    return fromFamilies(QFontDatabase::families());
}
