#pragma once

#include <QString>

class QWebEngineProfile;

// Where the preview's web profiles keep their data for this run only: one
// temporary directory per process, a new subdirectory per profile. Chromium
// writes a profile's last files while Qt WebEngine shuts down, after the
// window and the application object have gone, so the directory is removed
// when the process ends.
namespace BrowsingData {

// A new, empty directory; empty text when none could be made.
QString newDirectory();

// A web profile of this run named `name`, keeping its data in a new
// directory (storage, cache, downloads; cookies and HTTP cache in memory).
// When no directory can be made it is off the record instead: a named one
// would be stored in the user's data and outlive the run. The caller owns it.
QWebEngineProfile *newProfile(const QString &name);

// From now on a termination signal (SIGTERM, SIGINT, SIGHUP) ends the program
// the ordinary way, through the end of main(), so that the directory goes
// then too. Qt WebEngine resets these signals to their defaults when it
// starts: call this once a page has started loading. Calls after the first
// change nothing.
void quitOnTerminationSignals();

} // namespace BrowsingData
