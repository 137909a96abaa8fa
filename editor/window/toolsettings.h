#pragma once

#include <QString>

// The on/off state of the editor's own tools (the page preview), kept
// between runs in one small file: $XDG_CONFIG_HOME/tagwright/settings.ini.
// Reading never fails (a missing or damaged file gives the defaults: off);
// writing that fails leaves the tools as they are for this run.
namespace ToolSettings {

QString filePath();
bool isOn(const QString &tool);
void setOn(const QString &tool, bool on);

} // namespace ToolSettings
