#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

class PageServer;
class QLabel;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

// The page beside the text: the editor's current text shown by Qt WebEngine
// at a URL standing for the document's file (PreviewScheme, served by
// PageServer), so that relative style sheets, scripts and images of its
// folder load. Nothing outside that folder is loaded (the server keeps to it
// and the profile is guarded), nothing is written (the profile lives in a
// temporary directory for this run), and a link clicked in the page is
// handed on (linkClicked, as a file: URL for a file) instead of followed.
// The page runs in WebEngine's own process: one that hangs or dies is told
// in the pane and the editor goes on.
class LivePreview : public QWidget
{
    Q_OBJECT

public:
    // A page of more UTF-8 than this is not shown: laying it out again
    // after every pause in typing would take the engine seconds.
    static constexpr qsizetype MaxPageBytes = 5 * 1024 * 1024;

    explicit LivePreview(QWidget *parent = nullptr);
    ~LivePreview() override;

    // Shows `html` as the file at the absolute `path`, keeping the scroll
    // position of the page shown before.
    void showPage(const QString &html, const QString &path);
    // The message the pane shows instead of (or over) the page, or empty.
    QString message() const;
    QWebEngineView *view() const { return m_view; }

signals:
    void linkClicked(const QUrl &url);
    // A page has been loaded and painted after showPage.
    void pageShown();

private:
    void setMessage(const QString &text);
    void load();

    QWebEngineProfile *m_profile = nullptr;
    PageServer *m_server;
    QWebEngineView *m_view;
    QLabel *m_message;
    QTimer *m_answerTimer;
    QString m_path;
    QByteArray m_html;
    bool m_loading = false;
    bool m_pending = false;
    QPointF m_scroll;
};
