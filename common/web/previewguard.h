#pragma once

#include "folderfiles.h"

#include <QByteArray>
#include <QWebEngineUrlRequestInterceptor>

class QUrl;
class QWebEngineProfile;

// Keeps the preview's pages to the files of their own folder. The preview
// shows a style sheet on a page of the program directory; its scripts have
// no business reading other files or talking to anyone.
//
// Every request of a guarded profile's pages passes through the guard, and
// it lets through nothing but regular files inside the folder or its
// subfolders (FolderFiles), named by file: URLs: the page, style.css (which
// the sample page's script reads), images and style sheets beside them, and
// data: URLs (a page given as text), which carry their content and reach
// nothing. Everything else is blocked: other files, directory listings,
// http(s) and WebSockets (loopback included) and every other scheme. Local
// pages are also held to the cross-origin rules for remote content.
//
// A profile whose pages come from a URL scheme of the program's own, served
// by a handler of the profile that keeps to the folder itself, is guarded
// the same way with that scheme in place of file: URLs, which are then
// blocked like the rest.
//
// WebRTC and WebTransport open their connections without a request that
// reaches the guard: it does not stop them.
class PreviewGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // Guards every page of the profile, for pages shown from the folder. The
    // guard belongs to the profile.
    static void protect(QWebEngineProfile *profile, const QString &folder);
    // Guards every page of the profile, whose pages and their files come
    // from `scheme` alone.
    static void protectServed(QWebEngineProfile *profile, const QByteArray &scheme);

    explicit PreviewGuard(const QString &folder, QObject *parent = nullptr);

    // True for a file: URL of a regular file inside the folder.
    bool allows(const QUrl &url) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    FolderFiles m_files;
    // The scheme let through in place of file: URLs, or empty.
    QByteArray m_served;
};
