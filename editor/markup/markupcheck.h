#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One finding of the markup check, placed in the editor's terms: lines of
// the text as shown (LF, CR LF and a lone CR each end one), columns in
// characters (a TAB, a Cyrillic letter and an emoji each count one), and
// the UTF-16 offset the caret goes to.
struct MarkupMessage {
    int line = 1; // from 1
    int column = 1; // from 1
    qint64 position = 0; // offset in the text
    bool error = false; // else a warning
    QString key; // HTML Tidy's name of the message, e.g. "MISSING_ENDTAG_FOR"
    uint code = 0; // HTML Tidy's number for it (0: the check's own)
    QStringList arguments; // what fills the message: element and attribute names
    QString text; // in Russian where translated, else in Tidy's words
};

// The markup check: HTML Tidy run on a copy of the text in memory, its
// errors and warnings collected in the order of their places. The text is
// never changed and Tidy's own output is thrown away. Any text in gives a
// list out: PHP blocks are hidden from Tidy first (see hidePhp), and a text
// nested or crowded past what Tidy parses in good time is checked up to
// that point, with a message there saying so.
namespace MarkupCheck {

// The most elements open at once, and the most attributes in one tag, that
// Tidy is given: past them its parser grows slow (and deep nesting runs
// out of stack).
constexpr int MaxDepth = 1000;
constexpr int MaxAttributes = 1000;

QList<MarkupMessage> run(const QString &text);

// What Tidy sees of the text, every line and column in place: each PHP
// block (`<?php … ?>`, `<?= … ?>`, `<? … ?>`, or one left open to the end;
// not `<?xml `) loses everything but its line breaks. Between elements it
// stays a PHP block that Tidy passes over (`<?php` and `?>` around blanks;
// a block shorter than that becomes blanks); inside a tag it becomes "x"s
// where a value stands (in quotes or after "=") and blanks elsewhere.
// `cut` is set to where the text is nested or crowded past the limits
// above (-1: nowhere), and `why` to the check's own message key for it.
struct Prepared {
    QString text;
    qsizetype cut = -1;
    QString why;
};
Prepared prepare(const QString &text);

} // namespace MarkupCheck
