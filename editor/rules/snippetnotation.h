#pragma once

#include <QString>

// A snippet with its notation read: every "#13" is one line break (CR); the
// first "|" marks the caret place and is dropped; without a "|", the caret
// place is between the ">" and the "<" of the first "><". Nothing else is
// special: a later "|", a backslash or "&" is typed as it stands.
struct ExpandedSnippet {
    QString text; // what to type, line breaks as CR
    int caret = -1; // characters of text before the caret place; -1: none
};

ExpandedSnippet ExpandSnippet(const QString &snippet);
