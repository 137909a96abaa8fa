#pragma once

#include <QString>

class QFileDialog;

// What a file dialog shows each time it opens: the directory, the full name
// and the filter item chosen when it was last accepted; before the first
// accepted choice, the start directory its caller gives, no name and its
// first filter item. Whatever the user typed or picked in a cancelled dialog is gone the
// next time.
class FileDialogMemory
{
public:
    // Shows the dialog, modal, as remembered, in startDirectory while nothing
    // has been chosen in it. When it is accepted with a file, remembers its
    // choice and returns true; `name` is then the chosen file.
    bool exec(QFileDialog *dialog, const QString &startDirectory);

    // The full name last chosen. A caller that completes the name stores the
    // completed one here, and the dialog offers that next time.
    QString name;
    // The filter item selected when the name was chosen.
    QString filter;

private:
    void restore(QFileDialog *dialog, const QString &startDirectory);

    QString m_directory;
};
