#pragma once

#include <QString>

// The application title: the caption of every error box and the text the
// desktop shows for the program. Kept here rather than in
// QGuiApplication::applicationDisplayName, which the X11 platform would add to
// the caption of every other window.
namespace AppTitle {
QString get();
void set(const QString &title);
} // namespace AppTitle
