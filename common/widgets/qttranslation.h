#pragma once

class QCoreApplication;

// Qt's own texts (the buttons of the standard boxes, the file and colour
// dialogs, an edit control's context menu) in Russian: loads "qtbase_ru"
// from Qt's translations directory, which Debian's qt6-translations-l10n
// fills. Without that file Qt's texts stay English. Returns whether the
// translation was loaded.
bool installRussianQtTranslation(QCoreApplication &app);
