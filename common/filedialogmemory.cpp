/*
 * Puts a file dialog back to its last accepted choice before showing it and records a new choice
 * only after acceptance with a file, so cancelling leaves name and filter alone.
 */
#include "filedialogmemory.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace {

// Qt's own file dialog (the kit never uses a native one) names its parts.
void clearChosenName(QFileDialog *dialog)
{
    for (const QString &viewName : {QStringLiteral("listView"), QStringLiteral("treeView")}) {
        if (auto *view = dialog->findChild<QAbstractItemView *>(viewName)) {
            if (QItemSelectionModel *selection = view->selectionModel())
                selection->clear();
        }
    }
    if (auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        field->clear();
}

} // namespace

void FileDialogMemory::restore(QFileDialog *dialog)
{
    // The first call adopts the dialog's own directory and keeps it even if that run is cancelled.
    if (m_directory.isEmpty())
        m_directory = dialog->directory().absolutePath();
    dialog->setDirectory(m_directory);
    const QStringList filters = dialog->nameFilters();
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters.contains(filter) ? filter : filters.constFirst());
    // Must come before selectFile(), or a reused dialog could keep the selection or typed text of
    // its previous run.
    clearChosenName(dialog);
    if (!name.isEmpty())
        dialog->selectFile(name);
}

bool FileDialogMemory::exec(QFileDialog *dialog)
{
    restore(dialog);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    name = chosen.constFirst();
    filter = dialog->selectedNameFilter();
    m_directory = dialog->directory().absolutePath();
    return true;
}
