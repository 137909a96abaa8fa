#pragma once

#include <QStringView>

// Emoji as clusters (clusters.h) that a colour font draws alone: a
// pictograph, a flag of two regional indicators or a keycap, with what may
// follow it in an emoji sequence (Unicode's UTS #51). Such a cluster looks
// the same whatever text is around it, so it can be drawn on its own.
namespace Emoji {

// Unicode's Extended_Pictographic property.
bool isPictographic(char32_t c);

// Whether a code unit may belong to an emoji cluster that a plain row
// cannot draw a unit at a time: a surrogate, the zero-width joiner, a
// variation selector (U+FE0E, U+FE0F) or the combining keycap (U+20E3).
inline bool mayBeSequencePart(char16_t c)
{
    return (c >= 0xD800 && c < 0xE000) || c == 0x200D || c == 0xFE0E || c == 0xFE0F || c == 0x20E3;
}

// Whether a whole cluster is an emoji: it starts with a pictograph, a
// regional indicator, or a keycap's base ('0' to '9', '#', '*') followed by
// a variation selector or U+20E3, and every code point after that is a
// pictograph joined to it, the zero-width joiner, a variation selector, a
// skin tone modifier (U+1F3FB..U+1F3FF), a tag (U+E0020..U+E007F, the
// subdivision flags), U+20E3 or a regional indicator.
bool isCluster(QStringView cluster);

// The end of the emoji cluster that starts at the boundary i of a line (or
// of the ASCII character at i that an emoji follows), by Unicode's rules
// for emoji sequences (UAX #29: GB9, GB11, GB12, GB13), or -1 where they do
// not settle it as Qt's grapheme finder reading the line from `floor`
// would: where the cluster holds or meets characters other than ASCII and
// emoji, and where the emoji are not in a run of Latin, Greek or Cyrillic
// letters (the script of the nearest letter before i, or where none comes
// after the floor, of the first one after it, at most 128 units away), for
// the finder gives the emoji the script of their run and tailors some
// scripts' clusters. A flag is read here only at the floor or after ASCII
// or such a letter.
qsizetype clusterEnd(QStringView line, qsizetype i, qsizetype floor);

} // namespace Emoji
