#include "previewguard.h"

#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>

void PreviewGuard::protect(QWebEngineProfile *profile, const QString &folder)
{
    QWebEngineSettings *settings = profile->settings();
    // Off, this would keep a local page from every file, its own style sheet
    // and images included: the guard chooses the files instead.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    profile->setUrlRequestInterceptor(new PreviewGuard(folder, profile));
}

void PreviewGuard::protectServed(QWebEngineProfile *profile, const QByteArray &scheme)
{
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    auto *guard = new PreviewGuard(QString(), profile);
    guard->m_served = scheme.toLower();
    profile->setUrlRequestInterceptor(guard);
}

PreviewGuard::PreviewGuard(const QString &folder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_files(folder)
{
}

bool PreviewGuard::allows(const QUrl &url) const
{
    // file://host/... names a file on another machine.
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    return !m_files.find(url.toLocalFile()).isEmpty();
}

void PreviewGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // A page given as text (setHtml) comes as a data: URL, which carries
    // its content and reaches nothing.
    const QString scheme = info.requestUrl().scheme();
    if (scheme == QLatin1String("data") || (!m_served.isEmpty() && scheme == QLatin1String(m_served)))
        return;
    if (!allows(info.requestUrl()))
        info.block(true);
}
