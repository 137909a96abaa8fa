/*
 * Widens each type that lists "*.*" to "*" before the dialog gets it, then writes the given
 * captions back over the dialog's own list.
 */
#include "filetypes.h"

#include <QComboBox>
#include <QFileDialog>

void setFileTypes(QFileDialog *dialog, const QStringList &filters)
{
    QStringList matching = filters;
    for (QString &filter : matching) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        if (open < 0 || !filter.endsWith(QLatin1Char(')')))
            continue;
        QStringList patterns =
            filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (patterns.contains(QStringLiteral("*.*")))
            filter = filter.left(open + 1) + QStringLiteral("*)");
    }
    dialog->setNameFilters(matching);
    // Comes after setNameFilters(), which fills the list. Without a combo box of this name the
    // widened captions stay.
    if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count() && i < filters.size(); ++i)
            types->setItemText(i, filters.at(i));
    }
}
