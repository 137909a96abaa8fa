#pragma once

#include "folderfiles.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

class QUrl;

// Serves the page beside the text through PreviewScheme: the page's own URL
// answers with the editor's text as UTF-8, and the page's relative URLs with
// the files of its folder and subfolders, read-only. Any other file, however
// named ("..", a link that leads out, a directory), is not served; nor is a
// request other than GET.
class PageServer : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    struct Answer {
        enum Kind { Page, File, Missing, Refused };
        Kind kind = Refused;
        // The canonical name of the file, for File.
        QString file;
    };

    explicit PageServer(QObject *parent = nullptr);

    // From now on the file at the absolute `path` is `html` (the editor's
    // text, whatever the file holds), and its folder's files are served.
    void setPage(const QString &path, const QByteArray &html);
    // What a GET of `url` is answered with.
    Answer answer(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QString m_page;
    QByteArray m_html;
    // The page's folder as named, ending in "/", and its files.
    QString m_folder;
    FolderFiles m_files;
};
