#pragma once

#include <QString>
#include <QStringList>

// The markup check's messages in Russian, by HTML Tidy's name of the
// message ("MISSING_ENDTAG_FOR"), filled with the message's own arguments
// in Tidy's order (%1 the first). Messages not in the table stay in Tidy's
// words.
namespace MarkupText {

// The Russian text, or empty when the key is not translated or the
// arguments are fewer than the text needs.
QString translated(const QString &key, const QStringList &arguments);

// Every key the table translates, and how many arguments its text uses.
QList<QPair<QString, int>> table();

} // namespace MarkupText
