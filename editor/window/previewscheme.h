#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The URL scheme the page beside the text is served by (PageServer): a page
// and the files of its folder are named by their absolute paths under one
// host, tagwright-preview://local/home/user/site/page.html, so that relative
// URLs resolve as they do among files and every file of the page shares its
// origin. The scheme must be registered before the application object is
// made, in every program that shows the page.
namespace PreviewScheme {

QByteArray name();
// Registers the scheme with Qt WebEngine; once, before QApplication.
void registerScheme();

// The URL of the file at the absolute `path`.
QUrl url(const QString &path);
// The absolute path `url` stands for, cleaned of "." and ".."; empty when it
// is not a URL of the scheme.
QString path(const QUrl &url);
// The file: URL of the same file (its query and fragment kept), or `url`
// itself when it is not of the scheme.
QUrl localUrl(const QUrl &url);

} // namespace PreviewScheme
