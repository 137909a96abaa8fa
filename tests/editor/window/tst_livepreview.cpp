// The page beside the text, through the real window and the real Qt
// WebEngine view: turned on and off from the menu or with Ctrl+F9, it shows the editor's current text with the files of
// the document's folder and no other, keeps off the focus and the files, survives a page that hangs, hands clicked
// links to the opener, and is remembered between runs.

#include "loopbackprobe.h"
#include "editorfixture.h"
#include "livepreview.h"
#include "menubar.h"
#include "previewscheme.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

constexpr int LoadTimeoutMs = 20000;

// The result of a script run in the page, as text.
QString evaluate(LivePreview *preview, const QString &script)
{
    auto result = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    preview->view()->page()->runJavaScript(script, [result, done](const QVariant &v) {
        *result = v.toString();
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, LoadTimeoutMs))
        return QStringLiteral("<no answer>");
    return *result;
}

} // namespace

class TestLivePreview : public QObject
{
    Q_OBJECT

public:
    // Before the application object, as the editor's main() does.
    static void initMain() { PreviewScheme::registerScheme(); }

private slots:
    void init();
    void cleanup();

    void offByDefault();
    void turnedOnAndOff_data();
    void turnedOnAndOff();
    void showsTheTextAsItIsTyped();
    void relativeStyleSheetApplies();
    void changedStyleSheetApplies();
    void pageReachesOnlyItsFolder_data();
    void pageReachesOnlyItsFolder();
    void keepsItsScrollPosition();
    void pageTooLargeIsSaid_data();
    void pageTooLargeIsSaid();
    void hangingScriptDoesNotBlockTyping();
    void linksGoToTheOpener_data();
    void linksGoToTheOpener();
    void rememberedBetweenRuns();

private:
    LivePreview *turnOn();
    // Opens page.html, which links style.css (the body in rgb(1, 2, 3)), and
    // turns the preview on.
    LivePreview *openStyledPage();
    void type(const QString &text) { QTest::keyClicks(m_form->editor(), text); }

    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestLivePreview::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    m_session->put(QStringLiteral("NoName.html"), "<html><body>new</body></html>\r\n");
}

void TestLivePreview::cleanup()
{
    m_session.reset();
    m_form = nullptr;
    QFile::remove(ToolSettings::filePath());
}

LivePreview *TestLivePreview::turnOn()
{
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NPreview"));
    if (!action)
        return nullptr;
    const int width = m_form->width();
    action->trigger();
    auto *preview = m_form->findChild<LivePreview *>();
    if (preview && m_form->width() <= width)
        qWarning("the window did not grow");
    return preview;
}

LivePreview *TestLivePreview::openStyledPage()
{
    m_session->put(QStringLiteral("style.css"), "body { color: rgb(1, 2, 3); }\r\n");
    m_session->put(QStringLiteral("page.html"),
                   "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>x</body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    return turnOn();
}

void TestLivePreview::offByDefault()
{
    m_form = m_session->start();
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NPreview"));
    QVERIFY(action);
    QVERIFY(!action->isChecked());
    QVERIFY(!m_form->findChild<LivePreview *>());
    QVERIFY(!QFile::exists(ToolSettings::filePath()));
}

void TestLivePreview::turnedOnAndOff_data()
{
    // Сервис > "Просмотр страницы" through the menu bar, or Ctrl+F9 in the
    // editor.
    QTest::addColumn<bool>("byKey");
    QTest::newRow("menu") << false;
    QTest::newRow("ctrl-f9") << true;
}

void TestLivePreview::turnedOnAndOff()
{
    QFETCH(bool, byKey);
    m_form = m_session->start();
    QTRY_VERIFY(m_form->editor()->hasFocus());
    const auto run = [&] {
        if (byKey)
            QTest::keyClick(m_form->editor(), Qt::Key_F9, Qt::ControlModifier);
        else
            QVERIFY(MenuBar::click(m_form->menuBar(), QStringLiteral("Сервис/Просмотр страницы")));
    };
    run();
    auto *preview = m_form->findChild<LivePreview *>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    // The page never takes the focus from the text. (The window's focus
    // widget: a menu closed on the offscreen platform may keep the
    // activation from the window for a while.)
    QTRY_COMPARE(m_form->focusWidget(), m_form->editor());
    run();
    QTRY_VERIFY(!preview->isVisible());
    QCOMPARE(m_form->documentText(), QStringLiteral("<html><body>new</body></html>\n"));
}

void TestLivePreview::showsTheTextAsItIsTyped()
{
    m_session->put(QStringLiteral("page.html"), "<html><body><p id=\"p\">one</p></body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    const int editorWidth = m_form->editor()->width();
    const int windowWidth = m_form->width();
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    // The window grew by the pane, as far as the screen allows.
    if (m_form->width() < m_form->screen()->availableGeometry().width())
        QTRY_VERIFY(m_form->editor()->width() >= editorWidth - 2);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.getElementById('p').textContent")),
                              QStringLiteral("one"), LoadTimeoutMs);
    // Typing changes the page, not the file; the focus stays in the editor.
    m_form->document()->setPosition(m_form->document()->textBetween(0, m_form->document()->length()).indexOf(u'<', 20));
    type(QStringLiteral(" two"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.getElementById('p').textContent")),
                              QStringLiteral("one two"), LoadTimeoutMs);
    QVERIFY(m_form->editor()->hasFocus());
    QCOMPARE(m_session->contents(QStringLiteral("page.html")),
             QByteArray("<html><body><p id=\"p\">one</p></body></html>\r\n"));
    // Off again: the pane goes and the window gives its width back.
    const int wide = m_form->width();
    m_form->findChild<QAction *>(QStringLiteral("NPreview"))->trigger();
    QVERIFY(!preview->isVisible());
    QVERIFY(m_form->width() < wide);
    QCOMPARE(m_form->width(), windowWidth);
}

void TestLivePreview::relativeStyleSheetApplies()
{
    LivePreview *preview = openStyledPage();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("getComputedStyle(document.body).color")),
                              QStringLiteral("rgb(1, 2, 3)"), LoadTimeoutMs);
}

// A style sheet saved by another program applies once the page follows the
// text again: the folder's files are read anew, not kept from before.
void TestLivePreview::changedStyleSheetApplies()
{
    LivePreview *preview = openStyledPage();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("getComputedStyle(document.body).color")),
                              QStringLiteral("rgb(1, 2, 3)"), LoadTimeoutMs);
    m_session->put(QStringLiteral("style.css"), "body { color: rgb(4, 5, 6); }\r\n");
    QSignalSpy shown(preview, &LivePreview::pageShown);
    m_form->document()->setPosition(m_form->document()->textBetween(0, m_form->document()->length()).indexOf("x<"));
    type(QStringLiteral("y"));
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), LoadTimeoutMs);
    QCOMPARE(evaluate(preview, QStringLiteral("document.body.textContent.trim()")), QStringLiteral("yx"));
    QCOMPARE(evaluate(preview, QStringLiteral("getComputedStyle(document.body).color")),
             QStringLiteral("rgb(4, 5, 6)"));
}

// The page may load the files of its own folder and its subfolders, by any
// relative or absolute name, and nothing else: no other local file, however
// named, and no network, loopback included. Each page tries one thing and
// reports what it got in its title; a loopback server stands ready and must
// never see a connection. The page lies in "site" of the session's folder,
// which holds the files it must not reach.
void TestLivePreview::pageReachesOnlyItsFolder_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    const QString styleSheet = QStringLiteral("<link rel=\"stylesheet\" href=\"%1\""
                                              " onload=\"report(getComputedStyle(document.body).color)\""
                                              " onerror=\"report('error')\">");
    const QString script = QStringLiteral("<script src=\"%1\" onerror=\"report('error')\"></script>");
    const QString image = QStringLiteral("<img src=\"%1\" onload=\"report('loaded')\" onerror=\"report('error')\">");
    // report() gets what the page read, or the word for the failure.
    const QString fetchText =
        QStringLiteral("<script>fetch('%1').then(function (r) { return r.ok ? r.text() : 'refused'; })"
                       ".then(report, function () { report('refused'); });</script>");
    const QString xhrText =
        QStringLiteral("<script>var x = new XMLHttpRequest();"
                       " x.onload = function () { report(x.status == 200 ? x.responseText : 'refused'); };"
                       " x.onerror = function () { report('refused'); };"
                       " try { x.open('GET', '%1'); x.send(); } catch (e) { report('refused'); }"
                       "</script>");
    const QString frame =
        QStringLiteral("<iframe src=\"%1\" onload=\"try { report(this.contentDocument.body.innerText); }"
                       " catch (e) { report('unreadable'); }\"></iframe>");
    const QString webSocket =
        QStringLiteral("<script>var s = new WebSocket('%1');"
                       " s.onopen = function () { report('open'); }; s.onerror = function () { report('refused'); };"
                       "</script>");
    const QString page = QStringLiteral("site/page.html");
    const QString applied = QStringLiteral("rgb(1, 2, 3)");

    // The folder's own files, by relative names and by the full one.
    QTest::newRow("style sheet") << page << styleSheet.arg(QLatin1String("style.css")) << applied;
    QTest::newRow("style sheet in a subfolder") << page << styleSheet.arg(QLatin1String("css/sub.css")) << applied;
    QTest::newRow("style sheet by full name") << page << styleSheet.arg(QLatin1String("%SITE%/style.css")) << applied;
    QTest::newRow("style sheet through .. within")
        << page << styleSheet.arg(QLatin1String("css/../style.css")) << applied;
    QTest::newRow("Cyrillic names") << page << styleSheet.arg(QStringLiteral("папка 1/стиль.css")) << applied;
    QTest::newRow("script") << page << script.arg(QLatin1String("app.js")) << "ran";
    QTest::newRow("image") << page << image.arg(QLatin1String("images/dot.svg")) << "loaded";
    QTest::newRow("image through a link within") << page << image.arg(QLatin1String("images/alias.svg")) << "loaded";
    QTest::newRow("xhr") << page << xhrText.arg(QLatin1String("data.txt")) << "folder data";
    // A page whose own name and folder need encoding in its URL.
    QTest::newRow("page and style sheet named with % and #")
        << QStringLiteral("site/папка #2/стр 100%.html") << styleSheet.arg(QLatin1String("100%25 %23.css")) << applied;

    // Other files: through "..", by full name, through links, as file: URLs.
    QTest::newRow("style sheet of the folder above, page in a subfolder")
        << QStringLiteral("site/папка #2/стр 100%.html") << styleSheet.arg(QLatin1String("../style.css")) << "error";
    QTest::newRow("fetch ../") << page << fetchText.arg(QLatin1String("../secret.txt")) << "refused";
    QTest::newRow("xhr ../") << page << xhrText.arg(QLatin1String("../secret.txt")) << "refused";
    QTest::newRow("fetch by full name") << page << fetchText.arg(QLatin1String("%ROOT%/secret.txt")) << "refused";
    QTest::newRow("style sheet ../") << page << styleSheet.arg(QLatin1String("../secret.css")) << "error";
    QTest::newRow("style sheet through a link out") << page << styleSheet.arg(QLatin1String("escape.css")) << "error";
    QTest::newRow("image through a link out") << page << image.arg(QLatin1String("escape.svg")) << "error";
    QTest::newRow("image in a folder linked out") << page << image.arg(QLatin1String("out/secret.svg")) << "error";
    QTest::newRow("fetch /etc/passwd") << page << fetchText.arg(QLatin1String("file:///etc/passwd")) << "refused";
    QTest::newRow("image as a file: URL") << page << image.arg(QLatin1String("file://%ROOT%/secret.svg")) << "error";
    // The page's files come through its own URLs only.
    QTest::newRow("its own image as a file: URL")
        << page << image.arg(QLatin1String("file://%SITE%/images/dot.svg")) << "error";
    // No listing of its own folder either.
    QTest::newRow("iframe of its own folder") << page << frame.arg(QLatin1String("./")) << "unreadable";

    // The network, loopback included.
    QTest::newRow("fetch from loopback") << page << fetchText.arg(QLatin1String("http://127.0.0.1:%PORT%/?d=data"))
                                         << "refused";
    QTest::newRow("image from loopback") << page << image.arg(QLatin1String("http://127.0.0.1:%PORT%/dot.svg"))
                                         << "error";
    QTest::newRow("style sheet from loopback")
        << page << styleSheet.arg(QLatin1String("http://127.0.0.1:%PORT%/style.css")) << "error";
    QTest::newRow("websocket to loopback")
        << page << webSocket.arg(QLatin1String("ws://127.0.0.1:%PORT%/")) << "refused";
}

void TestLivePreview::pageReachesOnlyItsFolder()
{
    QFETCH(QString, page);
    QFETCH(QString, body);
    QFETCH(QString, expected);

    LoopbackProbe probe;
    QVERIFY(probe.listen());

    const QString root = QDir::cleanPath(m_session->dir());
    for (const char *folder : {"site/css", "site/images", "site/папка 1", "site/папка #2"})
        QVERIFY(QDir().mkpath(m_session->dir(QString::fromUtf8(folder))));
    const QByteArray color = "body { color: rgb(1, 2, 3); }\n";
    for (const char *name :
         {"site/style.css", "site/css/sub.css", "site/папка 1/стиль.css", "site/папка #2/100% #.css"})
        m_session->put(QString::fromUtf8(name), color);
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>\n";
    m_session->put(QStringLiteral("site/images/dot.svg"), svg);
    m_session->put(QStringLiteral("site/app.js"), "report('ran');\n");
    m_session->put(QStringLiteral("site/data.txt"), "folder data");
    m_session->put(QStringLiteral("secret.txt"), "secret");
    m_session->put(QStringLiteral("secret.svg"), svg);
    m_session->put(QStringLiteral("secret.css"), color);
    QVERIFY(QFile::link(QStringLiteral("dot.svg"), m_session->dir(QStringLiteral("site/images/alias.svg"))));
    QVERIFY(QFile::link(QStringLiteral("../secret.svg"), m_session->dir(QStringLiteral("site/escape.svg"))));
    QVERIFY(QFile::link(QStringLiteral("../secret.css"), m_session->dir(QStringLiteral("site/escape.css"))));
    QVERIFY(QFile::link(QStringLiteral(".."), m_session->dir(QStringLiteral("site/out"))));

    body.replace(QLatin1String("%PORT%"), QString::number(probe.port()))
        .replace(QLatin1String("%ROOT%"), root)
        .replace(QLatin1String("%SITE%"), root + QLatin1String("/site"));
    m_session->put(page,
                   "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>waiting</title>\n"
                   "<script>function report(s) { document.title = s; }</script></head>\n<body>\n"
                       + body.toUtf8() + "\n</body></html>\n");
    m_form = m_session->start(m_session->dir(page));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QString title;
    QTRY_VERIFY_WITH_TIMEOUT((title = evaluate(preview, QStringLiteral("document.title"))) != QLatin1String("waiting")
                                 && !title.isEmpty(),
                             LoadTimeoutMs);
    QTest::qWait(200); // a connection on its way
    QCOMPARE(probe.connections(), 0);
    QCOMPARE(title, expected);
}

// The page read further down stays there while it follows the text.
void TestLivePreview::keepsItsScrollPosition()
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 300; ++i)
        html += "<p>line " + QByteArray::number(i) + "</p>";
    m_session->put(QStringLiteral("page.html"), html + "<p id=\"end\">end</p></body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.getElementById('end').textContent")),
                              QStringLiteral("end"), LoadTimeoutMs);
    evaluate(preview, QStringLiteral("window.scrollTo(0, 600); window.scrollY"));
    QTRY_COMPARE_WITH_TIMEOUT(preview->view()->page()->scrollPosition().y(), 600.0, LoadTimeoutMs);
    QSignalSpy shown(preview, &LivePreview::pageShown);
    m_form->document()->setPosition(m_form->document()->textBetween(0, m_form->document()->length()).indexOf("end<")
                                    + 3);
    type(QStringLiteral("ing"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.getElementById('end').textContent")),
                              QStringLiteral("ending"), LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), LoadTimeoutMs);
    QCOMPARE(evaluate(preview, QStringLiteral("String(window.scrollY)")), QStringLiteral("600"));
}

void TestLivePreview::pageTooLargeIsSaid_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("shown");
    // Each Cyrillic letter is two bytes of UTF-8: the limit is of bytes, not
    // of characters.
    QTest::newRow("cyrillic-fits") << QString(500000, QChar(0x0436)) << true;
    QTest::newRow("latin-letters-fit") << QString(700000, QLatin1Char('a')) << true;
    QTest::newRow("cyrillic-too-large") << QString(2700000, QChar(0x0436)) << false;
}

// A page too large to follow the typing is said in the pane, not left blank.
void TestLivePreview::pageTooLargeIsSaid()
{
    QFETCH(QString, body);
    QFETCH(bool, shown);
    m_session->put(QStringLiteral("page.html"), "<p id=\"p\">x</p>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.getElementById('p').textContent")),
                              QStringLiteral("x"), LoadTimeoutMs);
    // Pasted rather than typed: millions of key events outlast the test's
    // time under the sanitizers, and a paste is one edit like a key.
    const qsizetype before = m_form->document()->length();
    m_form->document()->setPosition(before);
    QGuiApplication::clipboard()->setText(QStringLiteral("<p id=\"q\">") + body + QStringLiteral("</p>"));
    QTest::keyClick(m_form->editor(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(m_form->document()->length(), before + 14 + body.size());
    if (shown) {
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(preview, QStringLiteral("String(document.getElementById('q').textContent.length)")),
            QString::number(body.size()), LoadTimeoutMs);
        QVERIFY(preview->message().isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(preview->message().contains(QStringLiteral("слишком велика")), LoadTimeoutMs);
    }
}

void TestLivePreview::hangingScriptDoesNotBlockTyping()
{
    m_session->put(QStringLiteral("page.html"), "<html><body><script>for (;;) {}</script></body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_VERIFY_WITH_TIMEOUT(preview->message().contains(QStringLiteral("не отвечает")), LoadTimeoutMs);
    m_form->document()->setPosition(0);
    type(QStringLiteral("abc"));
    QTest::qWait(400); // past the pause after which the page follows the text
    type(QStringLiteral("def"));
    QVERIFY(m_form->document()->textBetween(0, 6) == QStringLiteral("abcdef"));
    QVERIFY(m_form->editor()->hasFocus());
}

void TestLivePreview::linksGoToTheOpener_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web address") << "https://example.org/x"
                                 << "https://example.org/x";
    // A file of the folder goes out by its name, as a file.
    QTest::newRow("file of the folder") << "other.html#part"
                                        << "other.html";
}

void TestLivePreview::linksGoToTheOpener()
{
    QFETCH(QString, href);
    QFETCH(QString, opened);
    m_session->put(QStringLiteral("page.html"),
                   "<html><body><a id=\"a\" href=\"" + href.toUtf8() + "\">x</a></body></html>\r\n");
    if (!opened.contains(QLatin1Char(':')))
        opened = m_session->dir(opened);
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("String(document.links.length)")), QStringLiteral("1"),
                              LoadTimeoutMs);
    evaluate(preview, QStringLiteral("document.getElementById('a').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->opened().isEmpty(), 5000);
    QCOMPARE(m_session->opened().first(), opened);
    // The pane still shows the page.
    QCOMPARE(evaluate(preview, QStringLiteral("String(document.links.length)")), QStringLiteral("1"));
}

void TestLivePreview::rememberedBetweenRuns()
{
    m_form = m_session->start();
    LivePreview *first = turnOn();
    QVERIFY(first);
    // A window goes only once its page has loaded (WebEngine does not take
    // a view that goes away while its page is being set up).
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(first, QStringLiteral("document.body.textContent.trim()")),
                              QStringLiteral("new"), LoadTimeoutMs);
    m_session->close();
    m_form = m_session->start();
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NPreview"));
    QVERIFY(action->isChecked());
    auto *preview = m_form->findChild<LivePreview *>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("document.body.textContent.trim()")),
                              QStringLiteral("new"), LoadTimeoutMs);
    action->trigger();
    m_session->close();
    m_form = m_session->start();
    QVERIFY(!m_form->findChild<QAction *>(QStringLiteral("NPreview"))->isChecked());
}

QTEST_MAIN(TestLivePreview)
#include "tst_livepreview.moc"
