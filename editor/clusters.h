#pragma once

#include <QStringView>

// Where the caret may stand in a line: on the boundaries of its clusters.
//
// A cluster is a code point (a surrogate pair is one) with every code point
// after it that extends it (extendsCluster: combining marks, spacing marks,
// zero-width characters, emoji skin tone modifiers), and after a zero-width
// joiner the code point that follows it too unless that is a blank (a space
// or a tab). A lone surrogate is a cluster of its own. The layout reads a
// line into the same clusters, so the caret never stands inside what is
// drawn as one character.
//
// Every test looks only at the code points on either side of a position, so
// none walks a long line from its start.
namespace Clusters {

// Marks and zero-width characters: no advance of their own.
bool isZeroWidth(char32_t c);
// Kept with the character before them: 0-wide ones, spacing marks, emoji
// skin tone modifiers.
bool extendsCluster(char32_t c);

// The code point at i (a lone surrogate stands for itself); size gets its
// length in UTF-16 units.
char32_t codePointAt(QStringView line, qsizetype i, int *size = nullptr);
// The code point that ends at i (i > 0).
char32_t codePointBefore(QStringView line, qsizetype i, int *size = nullptr);

// Whether the caret may stand at i: the start and the end of the line, and
// between two clusters.
bool isBoundary(QStringView line, qsizetype i);
// The start of the cluster holding i: i itself on a boundary.
qsizetype boundaryAtOrBefore(QStringView line, qsizetype i);
// The boundary after the one at i (i < line.size()).
qsizetype next(QStringView line, qsizetype i);
// The boundary before the one at i (i > 0).
qsizetype previous(QStringView line, qsizetype i);

} // namespace Clusters
