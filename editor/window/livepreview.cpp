#include "livepreview.h"

#include "browsingdata.h"
#include "previewguard.h"

#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// What setHtml puts before the page's bytes.
constexpr char kDataUrlPrefix[] = "data:text/html;charset=UTF-8,";

// How long a page may take to load before the pane says it does not answer.
constexpr int kAnswerMs = 3000;

// Links clicked go out to the caller; the page itself never navigates away.
class PreviewPage : public QWebEnginePage
{
public:
    PreviewPage(QWebEngineProfile *profile, LivePreview *preview) : QWebEnginePage(profile, preview), m_preview(preview)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            emit m_preview->linkClicked(url);
            return false;
        }
        return !isMainFrame || type == NavigationTypeTyped || type == NavigationTypeReload
            || type == NavigationTypeOther;
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    LivePreview *m_preview;
};

} // namespace

LivePreview::LivePreview(QWidget *parent)
    : QWidget(parent), m_view(new QWebEngineView(this)), m_message(new QLabel(this)), m_answerTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LivePreview"));
    m_profile = BrowsingData::newProfile(QStringLiteral("tagwright-preview"));
    // Qt WebEngine resets the termination signals when it starts up, by the
    // time the first load starts.
    connect(m_view, &QWebEngineView::loadStarted, this, &BrowsingData::quitOnTerminationSignals,
            Qt::SingleShotConnection);
    m_profile->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    m_view->setPage(new PreviewPage(m_profile, this));
    m_view->setFocusPolicy(Qt::NoFocus);

    m_message->setObjectName(QStringLiteral("PreviewMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(8);
    m_message->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_message);
    layout->addWidget(m_view, 1);

    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerMs);
    connect(m_answerTimer, &QTimer::timeout, this, [this] {
        // The next text goes to the page without waiting for it.
        m_loading = false;
        setMessage(QStringLiteral("Страница не отвечает (возможно, её скрипт зациклился). Просмотр обновится, когда "
                                  "она освободится."));
    });
    connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
        m_answerTimer->stop();
        m_loading = false;
        if (m_message->text().startsWith(QStringLiteral("Страница не отвечает")))
            setMessage(QString());
        m_view->page()->runJavaScript(QStringLiteral("window.scrollTo(%1, %2);").arg(m_scroll.x()).arg(m_scroll.y()),
                                      [this](const QVariant &) { emit pageShown(); });
        if (m_pending)
            load();
    });
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                m_loading = false;
                m_answerTimer->stop();
                if (status != QWebEnginePage::NormalTerminationStatus)
                    setMessage(QStringLiteral("Страницу не удалось показать: процесс просмотра завершился аварийно. "
                                              "Просмотр обновится при следующем изменении текста."));
            });
}

LivePreview::~LivePreview()
{
    // A page goes before its profile.
    delete m_view->page();
    delete m_profile;
}

bool LivePreview::fitsUrl(const QString &html)
{
    // A UTF-16 unit takes 1 to 9 characters of the URL: count only when
    // neither bound decides.
    if (html.size() * 9 <= MaxUrlLength)
        return true;
    if (html.size() > MaxUrlLength)
        return false;
    qsizetype length = qsizetype(sizeof(kDataUrlPrefix)) - 1;
    for (const char c : html.toUtf8()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
        length += plain ? 1 : 3;
    }
    return length <= MaxUrlLength;
}

void LivePreview::showPage(const QString &html, const QString &folder)
{
    if (!fitsUrl(html)) {
        m_pending = false;
        m_html.clear();
        setMessage(QStringLiteral("Страница слишком велика для просмотра: просмотр выключен для неё."));
        m_view->setHtml(QString());
        return;
    }
    if (folder != m_folder) {
        m_folder = folder;
        PreviewGuard::protect(m_profile, folder);
    }
    m_html = html;
    m_pending = true;
    if (!m_loading)
        load();
}

void LivePreview::load()
{
    m_pending = false;
    m_loading = true;
    if (m_message->text().startsWith(QStringLiteral("Страница слишком велика"))
        || m_message->text().startsWith(QStringLiteral("Страницу не удалось")))
        setMessage(QString());
    const QUrl base = QUrl::fromLocalFile(QDir(m_folder).filePath(QStringLiteral("index.html")));
    m_answerTimer->start();
    // The page shown tells its scroll position as it moves; the new one
    // goes back there once loaded.
    m_scroll = m_view->page()->scrollPosition();
    m_view->setHtml(m_html, base);
}

QString LivePreview::message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

void LivePreview::setMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}
