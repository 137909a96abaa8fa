/*
 * Makes numbered directories under one temporary root and builds web profiles on them.
 * newDirectory() creates the root on first use and registers its removal with atexit(), which runs
 * only on an ordinary exit. Termination signals are therefore turned into
 * QCoreApplication::quit(): the handler writes to one socket of a pair, and a notifier on the
 * other wakes the event loop.
 */
#include "browsingdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QTemporaryDir *root = nullptr;
int signalSockets[2] = {-1, -1};

void removeRoot()
{
    delete root;
    root = nullptr;
}

void onTerminationSignal(int)
{
    // write() may be called from a signal handler, whereas quitting the application from inside
    // one is not allowed.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[1], &byte, 1);
}

} // namespace

// The handler only writes a byte; the event loop reads it and quits.
void BrowsingData::quitOnTerminationSignals()
{
    if (signalSockets[0] >= 0 || !QCoreApplication::instance()
        || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte;
        // Takes the byte out, or the notifier would keep firing.
        [[maybe_unused]] const ssize_t read = ::read(signalSockets[0], &byte, 1);
        QCoreApplication::quit();
    });
    // Installed last, so the handler finds the sockets and the notifier ready.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

QString BrowsingData::newDirectory()
{
    static int made = 0;
    if (!root) {
        root = new QTemporaryDir(QDir::tempPath() + QLatin1String("/sheetsmith-XXXXXX"));
        std::atexit(removeRoot);
    }
    // A root that could not be made stays set, so later calls also return empty text without
    // trying again.
    if (!root->isValid())
        return QString();
    const QString path = root->filePath(QString::number(++made));
    return QDir().mkpath(path) ? path : QString();
}

QWebEngineProfile *BrowsingData::newProfile(const QString &name)
{
    const QString storage = newDirectory();
    if (storage.isEmpty())
        return new QWebEngineProfile();
    auto *profile = new QWebEngineProfile(name);
    profile->setPersistentStoragePath(storage + QLatin1String("/storage"));
    profile->setCachePath(storage + QLatin1String("/cache"));
    profile->setDownloadPath(storage);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    return profile;
}
