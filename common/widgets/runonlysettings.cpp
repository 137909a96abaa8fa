#include "runonlysettings.h"

#include <QSettings>
#include <QString>

void RunOnlySettings::apply()
{
    // A directory below a device file cannot be created, not even by root.
    const QString nowhere = QStringLiteral("/dev/null/kit-settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
}
