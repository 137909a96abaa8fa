#pragma once

#include <QString>
#include <QStringView>

class QWidget;

// Message boxes show their text as plain text, exactly as composed: a file
// name or a configuration value holding "<b>" or "&lt;" is shown as it is,
// never laid out as rich text (setTextFormat(Qt::PlainText) on every
// QMessageBox).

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

// The standard error box: application title as caption, critical icon, one
// OK button, the message with the final-stop rule applied, as plain text and
// shortened to a length a box can lay out at once. Modal.
void showErrorBox(QWidget *parent, const QString &message);
