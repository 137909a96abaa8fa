#pragma once

#include <QString>
#include <QStringView>

// Texts composed for a message to the user, before any box shows them.

// How many characters of a value from outside (a configuration value, a
// text that failed to parse) a message shows.
constexpr qsizetype kShownValueLength = 100;

// The value as a message shows it: unchanged up to `limit` characters;
// longer, its first characters followed by "…(сокращено)". Never cuts a
// character in two.
QString shortenedForMessage(QStringView value, qsizetype limit = kShownValueLength);

// Appends "." when the message's last character has a higher code than ".",
// so a message ending in ".", "!" or a blank is left as it is.
QString withFinalStop(const QString &message);
