#include "previewguard.h"

#include <QDir>
#include <QFileInfo>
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

PreviewGuard::PreviewGuard(const QString &folder, QObject *parent) : QWebEngineUrlRequestInterceptor(parent)
{
    const QString canonical = QDir(folder).canonicalPath();
    if (!canonical.isEmpty())
        m_folder = canonical.endsWith(QLatin1Char('/')) ? canonical : canonical + QLatin1Char('/');
}

bool PreviewGuard::allows(const QUrl &url) const
{
    // file://host/... names a file on another machine.
    if (m_folder.isEmpty() || !url.isLocalFile() || !url.host().isEmpty())
        return false;
    // Empty when the file does not exist or a link on the way dangles or loops.
    const QString real = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return real.startsWith(m_folder) && QFileInfo(real).isFile();
}

void PreviewGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // A page given as text (setHtml) comes as a data: URL, which carries
    // its content and reaches nothing.
    if (info.requestUrl().scheme() == QLatin1String("data"))
        return;
    if (!allows(info.requestUrl()))
        info.block(true);
}
