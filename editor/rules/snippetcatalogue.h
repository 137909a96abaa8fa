#pragma once

#include <QList>
#include <QString>

// One entry of the insert catalogue. The catalogue is a tree of menus kept as
// a flat list in menu order: each entry carries its depth (0 is a toolbar
// button), and a group's entries follow it one level deeper.
struct CatalogueEntry {
    int depth = 0;
    QString caption; // shown as it stands, "&" included
    QString snippet; // what a leaf types, in snippet notation; empty for a group
    bool isGroup = false;
};

// The whole catalogue, built once: 91 entries, 19 of them groups, at most
// four levels deep.
const QList<CatalogueEntry> &snippetCatalogue();
