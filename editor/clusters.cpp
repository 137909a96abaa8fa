/*
 * Finds the caret positions in a line of UTF-16 text. isBoundary() judges one position from the
 * code points beside it, and the moving functions step until it agrees. They stop at the ends of
 * the line at the latest, since both count as boundaries.
 */
#include "clusters.h"

#include <QChar>

namespace {

constexpr char32_t ZeroWidthJoiner = 0x200D;

bool isBlank(char32_t c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

namespace Clusters {

bool isZeroWidth(char32_t c)
{
    if (c < 0x300)
        return false;
    // Format characters such as U+200B and U+2060 are in no mark category, so the test below would
    // miss them.
    if ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xE0100 && c <= 0xE01EF))
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

bool extendsCluster(char32_t c)
{
    if (c >= 0x1F3FB && c <= 0x1F3FF)
        return true; // skin tone modifiers
    return c >= 0x300 && (isZeroWidth(c) || QChar::category(c) == QChar::Mark_SpacingCombining);
}

char32_t codePointAt(QStringView line, qsizetype i, int *size)
{
    const char16_t c = line[i].unicode();
    // A high surrogate with no low one after it is returned alone, with size 1.
    const bool pair = QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate();
    if (size)
        *size = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(c, line[i + 1].unicode()) : c;
}

char32_t codePointBefore(QStringView line, qsizetype i, int *size)
{
    const char16_t c = line[i - 1].unicode();
    const bool pair = QChar::isLowSurrogate(c) && i >= 2 && line[i - 2].isHighSurrogate();
    if (size)
        *size = pair ? 2 : 1;
    return pair ? QChar::surrogateToUcs4(line[i - 2].unicode(), c) : c;
}

bool isBoundary(QStringView line, qsizetype i)
{
    if (i <= 0 || i >= line.size())
        return true;
    // Has to come first: the tests below would take the low half of a pair for a character of its
    // own.
    if (line[i].isLowSurrogate() && line[i - 1].isHighSurrogate())
        return false;
    const char32_t after = codePointAt(line, i);
    // In "a", U+200D, "b" position 1 fails because the joiner extends "a", and position 2 fails
    // here, so all three make one cluster.
    if (codePointBefore(line, i) == ZeroWidthJoiner && !isBlank(after))
        return false;
    return !extendsCluster(after);
}

qsizetype boundaryAtOrBefore(QStringView line, qsizetype i)
{
    while (!isBoundary(line, i))
        --i;
    return i;
}

qsizetype next(QStringView line, qsizetype i)
{
    int size = 0;
    // Moves before it tests, because i is already a boundary.
    do {
        codePointAt(line, i, &size);
        i += size;
    } while (!isBoundary(line, i));
    return i;
}

qsizetype previous(QStringView line, qsizetype i)
{
    int size = 0;
    do {
        codePointBefore(line, i, &size);
        i -= size;
    } while (!isBoundary(line, i));
    return i;
}

} // namespace Clusters
