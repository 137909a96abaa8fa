#include "livepreview.h"

#include "browsingdata.h"
#include "pageserver.h"
#include "previewguard.h"
#include "previewscheme.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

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
            emit m_preview->linkClicked(PreviewScheme::localUrl(url));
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
    : QWidget(parent), m_server(new PageServer(this)), m_view(new QWebEngineView(this)), m_message(new QLabel(this)),
      m_answerTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("LivePreview"));
    m_profile = BrowsingData::newProfile(QStringLiteral("tagwright-preview"));
    m_profile->installUrlSchemeHandler(PreviewScheme::name(), m_server);
    PreviewGuard::protectServed(m_profile, PreviewScheme::name());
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

void LivePreview::showPage(const QString &html, const QString &path)
{
    // A UTF-16 unit is at least a byte of UTF-8: a text longer than the
    // limit is not converted to learn that it is over it.
    QByteArray utf8 = html.size() > MaxPageBytes ? QByteArray() : html.toUtf8();
    if (html.size() > MaxPageBytes || utf8.size() > MaxPageBytes) {
        m_pending = false;
        m_html.clear();
        setMessage(QStringLiteral("Страница слишком велика для просмотра: просмотр выключен для неё."));
        m_view->setHtml(QString());
        return;
    }
    m_path = path;
    m_html = std::move(utf8);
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
    m_answerTimer->start();
    // The page shown tells its scroll position as it moves; the new one
    // goes back there once loaded.
    m_scroll = m_view->page()->scrollPosition();
    m_server->setPage(m_path, m_html);
    // The same page again is reloaded past the engine's cache, so that a
    // style sheet or an image saved since is read anew; WebEngine would
    // keep the copies of the page before, however changed on the disk.
    const QUrl url = PreviewScheme::url(m_path);
    if (m_view->url().adjusted(QUrl::RemoveFragment) == url)
        m_view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
    else
        m_view->load(url);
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
