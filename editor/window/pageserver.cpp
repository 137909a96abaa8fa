#include "pageserver.h"

#include "previewscheme.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

PageServer::PageServer(QObject *parent) : QWebEngineUrlSchemeHandler(parent)
{
}

void PageServer::setPage(const QString &path, const QByteArray &html)
{
    m_page = QDir::cleanPath(path);
    m_folder = QFileInfo(m_page).absolutePath();
    // Resolved again each time: the folder may have been moved or replaced.
    m_files = FolderFiles(m_folder);
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
    m_html = html;
}

PageServer::Answer PageServer::answer(const QUrl &url) const
{
    const QString path = PreviewScheme::path(url);
    if (path.isEmpty() || m_page.isEmpty())
        return {};
    if (path == m_page)
        return {Answer::Page, QString()};
    if (QString file = m_files.find(path); !file.isEmpty())
        return {Answer::File, file};
    // Not found is said only of a name in the folder: of one outside it,
    // the page learns nothing.
    if (path.startsWith(m_folder) && !QFileInfo::exists(path))
        return {Answer::Missing, QString()};
    return {};
}

void PageServer::requestStarted(QWebEngineUrlRequestJob *job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const Answer answer = this->answer(job->requestUrl());
    switch (answer.kind) {
    case Answer::Page: {
        // The job reads it on WebEngine's own thread: a copy of its own.
        auto *page = new QBuffer(job);
        page->setData(m_html);
        page->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html;charset=utf-8"), page);
        return;
    }
    case Answer::File: {
        auto *file = new QFile(answer.file, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::RequestFailed);
            return;
        }
        // By the name, as a web server would: a style sheet must come as
        // text/css to apply to a standards-mode page.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(answer.file, QMimeDatabase::MatchExtension);
        job->reply(type.name().toUtf8(), file);
        return;
    }
    case Answer::Missing:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case Answer::Refused:
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
}
