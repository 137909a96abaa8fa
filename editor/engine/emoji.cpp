#include "emoji.h"

#include "clusters.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Extended_Pictographic of Unicode's emoji-data.txt (unchanged from 13.0 to 15.0).
constexpr Range Pictographic[] = {
    {0xA9, 0xA9},       {0xAE, 0xAE},       {0x203C, 0x203C},   {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA},   {0x231A, 0x231B},   {0x2328, 0x2328},
    {0x2388, 0x2388},   {0x23CF, 0x23CF},   {0x23E9, 0x23F3},   {0x23F8, 0x23FA},   {0x24C2, 0x24C2},
    {0x25AA, 0x25AB},   {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE},   {0x2600, 0x2605},
    {0x2607, 0x2612},   {0x2614, 0x2685},   {0x2690, 0x2705},   {0x2708, 0x2712},   {0x2714, 0x2714},
    {0x2716, 0x2716},   {0x271D, 0x271D},   {0x2721, 0x2721},   {0x2728, 0x2728},   {0x2733, 0x2734},
    {0x2744, 0x2744},   {0x2747, 0x2747},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2763, 0x2767},   {0x2795, 0x2797},   {0x27A1, 0x27A1},   {0x27B0, 0x27B0},
    {0x27BF, 0x27BF},   {0x2934, 0x2935},   {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},
    {0x2B55, 0x2B55},   {0x3030, 0x3030},   {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299},
    {0x1F000, 0x1F0FF}, {0x1F10D, 0x1F10F}, {0x1F12F, 0x1F12F}, {0x1F16C, 0x1F171}, {0x1F17E, 0x1F17F},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1AD, 0x1F1E5}, {0x1F201, 0x1F20F}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A}, {0x1F23C, 0x1F23F}, {0x1F249, 0x1F3FA}, {0x1F400, 0x1F53D},
    {0x1F546, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F774, 0x1F77F}, {0x1F7D5, 0x1F7FF}, {0x1F80C, 0x1F80F},
    {0x1F848, 0x1F84F}, {0x1F85A, 0x1F85F}, {0x1F888, 0x1F88F}, {0x1F8AE, 0x1F8FF}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

constexpr char32_t ZeroWidthJoiner = 0x200D;
constexpr char32_t TextPresentation = 0xFE0E;
constexpr char32_t EmojiPresentation = 0xFE0F;
constexpr char32_t CombiningKeycap = 0x20E3;

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isKeycapBase(char32_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'*';
}

// The code points of emoji sequences that extend the cluster before them
// (Grapheme_Cluster_Break=Extend): variation selectors, skin tone
// modifiers, tags and the combining keycap.
bool isSequenceExtend(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)
        || c == CombiningKeycap;
}

// A letter of a script whose clusters the finder never tailors and that
// starts a script run of its own.
bool isUntailoredLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7)
        || (c >= 0x391 && c < 0x3FF) || (c >= 0x400 && c < 0x482) || (c >= 0x48A && c < 0x530);
}

// ASCII but letters, and the parts of emoji: characters common to all
// scripts, which take the script of the run they are in.
bool isCommon(char32_t c)
{
    return (c < 0x80 && !isUntailoredLetter(c)) || c == ZeroWidthJoiner || isSequenceExtend(c) || isRegionalIndicator(c)
        || Emoji::isPictographic(c);
}

// Whether the emoji at i is in a run of an untailored script: the script of
// the nearest letter before it, or, where only common characters come
// between it and the floor, of the first letter after it (the finder gives
// common characters at the start of its text the script that follows).
bool inUntailoredRun(QStringView line, qsizetype i, qsizetype floor)
{
    constexpr qsizetype MaxLook = 128;
    int size = 0;
    qsizetype k = i;
    for (; k > floor; k -= size) {
        if (i - k > MaxLook)
            return false;
        const char32_t c = Clusters::codePointBefore(line, k, &size);
        if (!isCommon(c))
            return isUntailoredLetter(c);
    }
    for (k = i; k < line.size(); k += size) {
        if (k - i > MaxLook)
            return false;
        const char32_t c = Clusters::codePointAt(line, k, &size);
        if (!isCommon(c))
            return isUntailoredLetter(c);
    }
    return true;
}

// What may follow the first code point of an emoji cluster.
bool continuesSequence(char32_t c)
{
    return c == ZeroWidthJoiner || c == TextPresentation || c == EmojiPresentation || c == CombiningKeycap
        || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || isRegionalIndicator(c)
        || Emoji::isPictographic(c);
}

} // namespace

namespace Emoji {

bool isPictographic(char32_t c)
{
    if (c < 0xA9)
        return false;
    const auto after = std::upper_bound(std::begin(Pictographic), std::end(Pictographic), c,
                                        [](char32_t value, const Range &range) { return value < range.first; });
    return after != std::begin(Pictographic) && c <= std::prev(after)->last;
}

qsizetype clusterEnd(QStringView line, qsizetype i, qsizetype floor)
{
    int size = 0;
    const char32_t first = Clusters::codePointAt(line, i, &size);
    if (first < 0x80) {
        // ASCII before an emoji: nothing joins them.
        if (i + 1 >= line.size())
            return -1;
        const char32_t next = Clusters::codePointAt(line, i + 1);
        const bool emoji = isPictographic(next) || isRegionalIndicator(next);
        return emoji && (isUntailoredLetter(first) || inUntailoredRun(line, i, floor)) ? i + 1 : -1;
    }
    const bool indicator = isRegionalIndicator(first);
    if ((!indicator && !isPictographic(first)) || !inUntailoredRun(line, i, floor))
        return -1;
    // The finder pairs regional indicators from where a run of them starts,
    // but not in a run right after a pictograph: only a run after ASCII or
    // a letter is read here.
    if (indicator && i > floor) {
        const char32_t before = Clusters::codePointBefore(line, i);
        if (before >= 0x80 && !isUntailoredLetter(before))
            return -1;
    }
    qsizetype j = i + size;
    // Two regional indicators make a flag (i, a boundary, starts a pair).
    if (indicator && j < line.size() && isRegionalIndicator(Clusters::codePointAt(line, j, &size)))
        j += size;
    bool afterPictograph = !indicator; // a pictograph, then only Extend
    bool joined = false; // that, then a zero-width joiner
    while (j < line.size()) {
        const char32_t c = Clusters::codePointAt(line, j, &size);
        if (c < 0x80 || isRegionalIndicator(c))
            return j;
        if (c == ZeroWidthJoiner) {
            joined = afterPictograph;
            afterPictograph = false;
        } else if (isSequenceExtend(c)) {
            joined = false;
        } else if (isPictographic(c)) {
            if (!joined)
                return j;
            afterPictograph = true;
            joined = false;
        } else {
            return -1;
        }
        j += size;
    }
    return j;
}

bool isCluster(QStringView cluster)
{
    if (cluster.isEmpty())
        return false;
    int size = 0;
    const char32_t first = Clusters::codePointAt(cluster, 0, &size);
    if (isKeycapBase(first)) {
        // A digit alone is no emoji; a keycap has a selector or U+20E3 after it.
        if (cluster.size() == 1)
            return false;
        const char32_t second = cluster[1].unicode();
        if (second != EmojiPresentation && second != TextPresentation && second != CombiningKeycap)
            return false;
    } else if (!isPictographic(first) && !isRegionalIndicator(first)) {
        return false;
    }
    for (qsizetype i = size; i < cluster.size(); i += size) {
        const char32_t c = Clusters::codePointAt(cluster, i, &size);
        if (!continuesSequence(c))
            return false;
    }
    return true;
}

} // namespace Emoji
