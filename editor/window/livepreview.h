#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

// The page beside the text: the editor's current text shown by Qt WebEngine
// with the document's folder as its base, so that relative style sheets,
// scripts and images load. Nothing outside that folder is loaded (the
// profile is guarded), nothing is written (the profile lives in a temporary
// directory for this run), and a link clicked in the page is handed on
// (linkClicked) instead of followed. The page runs in WebEngine's own
// process: one that hangs or dies is told in the pane and the editor goes on.
class LivePreview : public QWidget
{
    Q_OBJECT

public:
    // setHtml carries the page in a data: URL, its UTF-8 bytes percent-
    // encoded (each byte but a letter, a digit and "-._~" as three), which
    // Chromium limits to 2 MB: a page of Cyrillic text reaches it at about
    // 350,000 characters. A page over it is not shown.
    static constexpr qsizetype MaxUrlLength = 2 * 1024 * 1024;
    static bool fitsUrl(const QString &html);

    explicit LivePreview(QWidget *parent = nullptr);
    ~LivePreview() override;

    // Shows `html` as a page of `folder`, keeping the scroll position of the
    // page shown before.
    void showPage(const QString &html, const QString &folder);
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
    QWebEngineView *m_view;
    QLabel *m_message;
    QTimer *m_answerTimer;
    QString m_folder;
    QString m_html;
    bool m_loading = false;
    bool m_pending = false;
    QPointF m_scroll;
};
