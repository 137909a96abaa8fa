#pragma once

#include <QString>

class QWidget;
class TextView;

// Sends one character (one code point) to target as the keyboard would
// deliver it: Enter for a line break, Tab for a TAB, the character's own key
// otherwise. A character that no key types (a control character) arrives
// the way an input method commits text.
void sendKeystroke(QWidget *target, const QString &character);

// The length of the character at i of text: 2 for a surrogate pair, else 1.
qsizetype keystrokeLength(const QString &text, qsizetype i);

// Types text into the view one keystroke per character, as one undo step. A
// keystroke that runs out of memory ends the typing, and what was typed of
// the text goes again: it is typed whole or not at all.
void typeKeystrokes(TextView *view, const QString &text);
