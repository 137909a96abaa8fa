#include "filedialogmemory.h"

#include <QAbstractItemView>
#include <QCompleter>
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

// The name field's completion list is a window of its own. When Enter in
// it accepts the dialog, Qt leaves it on the screen, over the window below,
// where it would take the next key or click.
void hideCompletionLists(QFileDialog *dialog)
{
    const auto completers = dialog->findChildren<QCompleter *>();
    for (QCompleter *completer : completers) {
        if (QWidget *list = completer->popup(); list && list->isVisible())
            list->hide();
    }
}

} // namespace

void FileDialogMemory::restore(QFileDialog *dialog, const QString &startDirectory)
{
    dialog->setDirectory(m_directory.isEmpty() ? startDirectory : m_directory);
    const QStringList filters = dialog->nameFilters();
    if (!filters.isEmpty())
        dialog->selectNameFilter(filters.contains(filter) ? filter : filters.constFirst());
    clearChosenName(dialog);
    if (!name.isEmpty())
        dialog->selectFile(name);
}

bool FileDialogMemory::exec(QFileDialog *dialog, const QString &startDirectory)
{
    restore(dialog, startDirectory);
    const int result = dialog->exec();
    hideCompletionLists(dialog);
    // The keys go back to the window below, to the control that had them.
    if (QWidget *parent = dialog->parentWidget())
        parent->window()->activateWindow();
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty())
        return false;
    name = chosen.constFirst();
    filter = dialog->selectedNameFilter();
    m_directory = dialog->directory().absolutePath();
    return true;
}
