#pragma once

#include "messagetext.h"
#include "safefile.h"

#include <QString>

class QWidget;

// Message boxes show their text as plain text, exactly as composed: a file
// name or a configuration value holding "<b>" or "&lt;" is shown as it is,
// never laid out as rich text (setTextFormat(Qt::PlainText) on every
// QMessageBox).

// The standard error box: application title as caption, critical icon, one
// OK button, the message with the final-stop rule applied, as plain text and
// shortened to a length a box can lay out at once. Modal.
void showErrorBox(QWidget *parent, const QString &message);

// Shows a failed file operation in the standard error box; returns whether
// all went well (nothing is shown then).
bool reportFileError(QWidget *parent, const SafeFile::Error &error);
