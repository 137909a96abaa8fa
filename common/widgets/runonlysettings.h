#pragma once

// Qt's own dialogs keep state in the user's shared "QtProject" settings: the
// colour dialog its custom colours (written whenever a dialog goes away after
// one was set, with no switch to turn that off), the file dialog its last
// folder, history and sidebar. Our programs keep nothing of a dialog between
// runs, so for the whole process user-scope settings point at a place that
// can never exist: nothing is read from there and nothing is written. Call it
// before the first dialog is created; calling it again changes nothing.
namespace RunOnlySettings {

void apply();

} // namespace RunOnlySettings
