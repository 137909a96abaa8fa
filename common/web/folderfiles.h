#pragma once

#include <QString>

// The files of one folder and its subfolders, as a preview may read them. A
// name is resolved before it is compared ("..", symbolic links), so a link
// that leads out of the folder is refused and one within it is not; only
// regular files count (no directories, devices or sockets).
class FolderFiles
{
public:
    FolderFiles() = default;
    explicit FolderFiles(const QString &folder);

    // The canonical name of the regular file `path` names when it lies in the
    // folder; empty when it does not, does not exist, or a link on the way
    // dangles or loops.
    QString find(const QString &path) const;
    // The folder's canonical path ending in "/"; empty when it does not
    // exist, and then no file is found.
    const QString &root() const { return m_root; }

private:
    QString m_root;
};
