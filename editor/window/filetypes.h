#pragma once

#include <QStringList>

class QFileDialog;

// Gives a file dialog its file types as captions like "Any File (*.*)".
// Qt reads the pattern "*.*" as "names with a dot" and would hide files such
// as "Makefile" or "README": such a type matches every name here, and its
// item keeps the caption it was given.
void setFileTypes(QFileDialog *dialog, const QStringList &filters);
