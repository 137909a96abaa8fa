/*
 * Keeps each tool's state as a word under the "tools/" keys of an INI file, opened anew by each
 * call.
 */
#include "toolsettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString ToolSettings::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/tagwright/settings.ini");
}

bool ToolSettings::isOn(const QString &tool)
{
    const QSettings settings(filePath(), QSettings::IniFormat);
    // A missing key reads as an empty string and so as off.
    return settings.value(QLatin1String("tools/") + tool).toString() == QLatin1String("on");
}

void ToolSettings::setOn(const QString &tool, bool on)
{
    // Makes the folder first, with its parents.
    QDir().mkpath(QFileInfo(filePath()).path());
    QSettings settings(filePath(), QSettings::IniFormat);
    settings.setValue(QLatin1String("tools/") + tool, on ? QStringLiteral("on") : QStringLiteral("off"));
}
