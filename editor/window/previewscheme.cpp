#include "previewscheme.h"

#include <QDir>
#include <QWebEngineUrlScheme>

namespace {

const QString kHost = QStringLiteral("local");

} // namespace

QByteArray PreviewScheme::name()
{
    return QByteArrayLiteral("tagwright-preview");
}

void PreviewScheme::registerScheme()
{
    QWebEngineUrlScheme scheme(name());
    // A host, so that paths are parsed and ".." resolved as in http: URLs,
    // and the page and its files are of one origin.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // A secure context, as a page of file: is; it only ever carries local
    // files. Not a local scheme: that would let its pages load file: URLs.
    // Without CORS: a request from another origin (a frame of data:, say)
    // is refused, while the page's own scripts read its files through
    // XMLHttpRequest (fetch() of Qt WebEngine 6.4 takes no scheme of a
    // program's own).
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl PreviewScheme::url(const QString &path)
{
    QUrl url;
    url.setScheme(QString::fromLatin1(name()));
    url.setHost(kHost);
    // Decoded: a "%", "#" or "?" in a file's name is part of the name.
    url.setPath(QDir::cleanPath(path), QUrl::DecodedMode);
    return url;
}

QString PreviewScheme::path(const QUrl &url)
{
    if (url.scheme() != QLatin1String(name()) || url.host() != kHost || !url.userInfo().isEmpty() || url.port() != -1)
        return QString();
    const QString path = url.path(QUrl::FullyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return QString();
    return QDir::cleanPath(path);
}

QUrl PreviewScheme::localUrl(const QUrl &url)
{
    const QString file = path(url);
    if (file.isEmpty())
        return url;
    QUrl local = QUrl::fromLocalFile(file);
    local.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    local.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    return local;
}
