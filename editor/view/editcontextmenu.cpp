/*
 * Each call builds a new menu from the document's state at that moment: whether an item is enabled
 * is settled here and does not follow later changes. One local helper makes the items, and every
 * command goes through the caller's run function, whether it works on the document directly or is
 * one of the caller's clipboard commands.
 */
#include "editcontextmenu.h"

#include "textdocument.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>

QMenu *createEditContextMenu(TextDocument &document, const EditCommands &commands, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool selection = document.hasSelection();
    const auto add = [&](const char *name, const char *text, QKeySequence::StandardKey key, bool enabled,
                         std::function<void()> command) {
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        // QMenu shows what follows a tab in its shortcut column; no shortcut is registered on the
        // action. Delete passes UnknownKey and gets no tab.
        if (!keys.isEmpty())
            label += QLatin1Char('\t') + keys;
        QAction *action = menu->addAction(label);
        action->setObjectName(QLatin1String(name));
        action->setEnabled(enabled);
        // Both functions are copied into the connection, as commands may be gone when the item is
        // chosen; document is held by reference and must outlive the menu.
        QObject::connect(action, &QAction::triggered, menu,
                         [run = commands.run, command = std::move(command)] { run(command); });
    };
    add("edit-undo", "&Undo", QKeySequence::Undo, document.isUndoAvailable(), [&document] { document.undo(); });
    add("edit-redo", "&Redo", QKeySequence::Redo, document.isRedoAvailable(), [&document] { document.redo(); });
    menu->addSeparator();
    add("edit-cut", "Cu&t", QKeySequence::Cut, selection, commands.cut);
    add("edit-copy", "&Copy", QKeySequence::Copy, selection, commands.copy);
    add("edit-paste", "&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), commands.paste);
    add("edit-delete", "Delete", QKeySequence::UnknownKey, selection,
        [&document] { document.model().removeSelection(); });
    menu->addSeparator();
    add("select-all", "Select All", QKeySequence::SelectAll, document.length() > 0,
        [&document] { document.selectAll(); });
    return menu;
}
