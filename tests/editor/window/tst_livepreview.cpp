// The page beside the text, through the real window and the real Qt
// WebEngine view: it shows the editor's current text with the document's
// folder as its base, keeps off the focus and the files, survives a page
// that hangs, hands clicked links to the opener, and is remembered between
// runs.

#include "editorfixture.h"
#include "livepreview.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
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

private slots:
    void init();
    void cleanup();

    void offByDefault();
    void showsTheTextAsItIsTyped();
    void relativeStyleSheetApplies();
    void keepsItsScrollPosition();
    void pageTooLargeIsSaid_data();
    void pageTooLargeIsSaid();
    void hangingScriptDoesNotBlockTyping();
    void linksGoToTheOpener();
    void rememberedBetweenRuns();

private:
    LivePreview *turnOn();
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

void TestLivePreview::offByDefault()
{
    m_form = m_session->start();
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NPreview"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Просмотр страницы"));
    QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));
    QVERIFY(!action->isChecked());
    QVERIFY(!m_form->findChild<LivePreview *>());
    QVERIFY(!QFile::exists(ToolSettings::filePath()));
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
    m_form->surface()->setPosition(m_form->surface()->textBetween(0, m_form->surface()->length()).indexOf(u'<', 20));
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
    m_session->put(QStringLiteral("style.css"), "body { color: rgb(1, 2, 3); }\r\n");
    m_session->put(QStringLiteral("page.html"),
                   "<html><head><link rel=\"stylesheet\" href=\"style.css\"></head><body>x</body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("getComputedStyle(document.body).color")),
                              QStringLiteral("rgb(1, 2, 3)"), LoadTimeoutMs);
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
    m_form->surface()->setPosition(m_form->surface()->textBetween(0, m_form->surface()->length()).indexOf("end<") + 3);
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
    // Each Cyrillic letter is two bytes of UTF-8 and six of the URL.
    QTest::newRow("cyrillic-fits") << QString(300000, QChar(0x0436)) << true;
    QTest::newRow("cyrillic-too-large") << QString(400000, QChar(0x0436)) << false;
    // Letters stand for themselves: counted, not bounded by the worst case.
    QTest::newRow("latin-letters-fit") << QString(700000, QLatin1Char('a')) << true;
}

// A page the engine cannot take is said in the pane, not left blank.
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
    m_form->surface()->setPosition(m_form->surface()->length());
    m_form->surface()->typeText(QStringLiteral("<p id=\"q\">") + body + QStringLiteral("</p>"));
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
    m_form->surface()->setPosition(0);
    type(QStringLiteral("abc"));
    QTest::qWait(400); // past the pause after which the page follows the text
    type(QStringLiteral("def"));
    QVERIFY(m_form->surface()->textBetween(0, 6) == QStringLiteral("abcdef"));
    QVERIFY(m_form->editor()->hasFocus());
}

void TestLivePreview::linksGoToTheOpener()
{
    m_session->put(QStringLiteral("page.html"),
                   "<html><body><a id=\"a\" href=\"https://example.org/x\">x</a></body></html>\r\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    LivePreview *preview = turnOn();
    QVERIFY(preview);
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(preview, QStringLiteral("String(document.links.length)")), QStringLiteral("1"),
                              LoadTimeoutMs);
    evaluate(preview, QStringLiteral("document.getElementById('a').click()"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->opened().isEmpty(), 5000);
    QCOMPARE(m_session->opened().first(), QStringLiteral("https://example.org/x"));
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
