#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// Which words of an HTML page are checked for spelling: those of the text a
// browser shows. Tag names, attributes and their values, comments, the
// contents of <script> and <style>, PHP blocks (<? ... ?>), entities
// (&nbsp; &#233;), URLs and e-mail addresses are skipped.
//
// A word is a run of letters, with a hyphen or an apostrophe (' or U+2019)
// between two letters inside it ("кое-как", "don't"); combining marks (a
// stress mark) belong to it. A run that touches a digit or an underscore
// ("mp3", "2-й", "snake_case") is no word, nor one with a letter of another
// script than Latin or Cyrillic.
//
// Lines are scanned one at a time; the state carries what a line leaves open
// (a comment, a tag, a script) into the next.
namespace SpellScan {

enum class Mode : quint8 {
    Text,
    Tag, // inside <...>, after its name
    Comment, // <!-- ... -->
    Script, // the contents of <script>, up to </script
    Style, // the contents of <style>, up to </style
    Php, // <? ... ?>
};

struct State {
    Mode mode = Mode::Text;
    // In a tag: the quote of the attribute value it is in, or 0.
    char16_t quote = 0;
    // In a tag: the contents that follow it (Text, Script or Style).
    Mode after = Mode::Text;
    // In a PHP block: the mode it returns to.
    Mode outer = Mode::Text;

    friend bool operator==(const State &a, const State &b)
    {
        return a.mode == b.mode && a.quote == b.quote && a.after == b.after && a.outer == b.outer;
    }
    friend bool operator!=(const State &a, const State &b) { return !(a == b); }
};

// Columns [start, start + length) of a line.
struct Word {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const Word &a, const Word &b) { return a.start == b.start && a.length == b.length; }
};

// Scans one line (without its break) from *state, which it leaves as the
// line leaves it. The words to check are appended to *words when it is not
// null.
void scanLine(QStringView line, State *state, std::vector<Word> *words);

} // namespace SpellScan
