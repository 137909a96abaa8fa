#pragma once

#include <QString>

class QWidget;

// Appends "." when the message's last character has a higher code than ".",
// so a message ending in ".", "!" or a blank is left as it is.
QString withFinalStop(const QString &message);

// The standard error box: application title as caption, critical icon, one
// OK button, the message with the final-stop rule applied. Modal.
void showErrorBox(QWidget *parent, const QString &message);
