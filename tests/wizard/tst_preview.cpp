// The preview pane: the real web view shows page.html with the style sheet
// just written beside it.

#include "loopbackprobe.h"
#include "apptitle.h"
#include "modal.h"
#include "runonlysettings.h"
#include "wizardfixture.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <csignal>

using namespace WizardFixture;

namespace {

constexpr int LoadTimeoutMs = 30000;

QWebEngineView *view(const TFormSheetsmith &window)
{
    return control<QWebEngineView>(window, QStringLiteral("WebBrowser"));
}

// The result of a script run in the page, as text.
QString evaluate(const TFormSheetsmith &window, const QString &script)
{
    auto result = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    view(window)->page()->runJavaScript(script, [result, done](const QVariant &v) {
        *result = v.toString();
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, LoadTimeoutMs))
        return QStringLiteral("<no answer>");
    return *result;
}

QString computed(const TFormSheetsmith &window, const char *selector, const char *property)
{
    return evaluate(window,
                    QStringLiteral("getComputedStyle(document.querySelector('%1')).%2")
                        .arg(QLatin1String(selector), QLatin1String(property)));
}

// How many pixels of the view's picture within the element's line boxes
// have this colour. Chromium keeps the visited state of a link from scripts
// (getComputedStyle answers as for an unvisited link), so only the painted
// picture shows it.
int pixelsOfColour(const TFormSheetsmith &window, const char *selector, const QColor &colour)
{
    const QString boxes = evaluate(
        window,
        QStringLiteral("(function () { var e = document.querySelector('%1'); e.scrollIntoView();"
                       " return Array.from(e.getClientRects()).map(function (r) {"
                       " return [r.left, r.top, r.width, r.height].map(Math.round).join(','); }).join(';'); })()")
            .arg(QLatin1String(selector)));
    const QImage picture = view(window)->grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    int count = 0;
    for (const QString &box : boxes.split(QLatin1Char(';'))) {
        const QStringList edges = box.split(QLatin1Char(','));
        if (edges.size() != 4)
            return -1;
        const QRect rect(qRound(edges[0].toInt() * scale), qRound(edges[1].toInt() * scale),
                         qRound(edges[2].toInt() * scale), qRound(edges[3].toInt() * scale));
        for (int y = qMax(0, rect.top()); y <= rect.bottom() && y < picture.height(); ++y) {
            for (int x = qMax(0, rect.left()); x <= rect.right() && x < picture.width(); ++x) {
                if (picture.pixelColor(x, y) == colour)
                    ++count;
            }
        }
    }
    return count;
}

// A program directory beside files it must not reach:
//
//   root/secret.txt, root/secret.svg    outside the program directory
//   root/prog2/secret.svg               a sibling whose name starts like it
//   root/prog/page.html                 the page under test
//   root/prog/images/dot.svg            an image of its own, in a subfolder
//   root/prog/images/alias.svg   -> dot.svg
//   root/prog/escape.svg         -> ../secret.svg
class ProbeDirs
{
public:
    ProbeDirs()
    {
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
        QDir root(m_root.path());
        root.mkpath(QStringLiteral("prog/images"));
        root.mkpath(QStringLiteral("prog2"));
        TestFiles::put(root.filePath(QStringLiteral("secret.txt")), "secret");
        TestFiles::put(root.filePath(QStringLiteral("secret.svg")), svg);
        TestFiles::put(root.filePath(QStringLiteral("prog2/secret.svg")), svg);
        TestFiles::put(root.filePath(QStringLiteral("prog/images/dot.svg")), svg);
        QVERIFY(QFile::link(QStringLiteral("dot.svg"), root.filePath(QStringLiteral("prog/images/alias.svg"))));
        QVERIFY(QFile::link(QStringLiteral("../secret.svg"), root.filePath(QStringLiteral("prog/escape.svg"))));
    }
    QString root() const { return m_root.path(); }
    QString programDir() const { return m_root.path() + QLatin1String("/prog/"); }

    // page.html: its scripts call report(text), which shows in the title.
    void writePage(const QString &body) const
    {
        const QString page =
            QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>waiting</title>"
                           "<script>function report(t) { document.title = String(t); }</script>"
                           "</head><body>\n%1\n</body></html>\n")
                .arg(body);
        TestFiles::put(programDir() + QLatin1String("page.html"), page.toUtf8());
    }

private:
    QTemporaryDir m_root;
};

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsThePageFromTheProgramDirectory();
    void previewShowsWhatWasJustComposed();
    void scrollBarColoursReachTheViewsScrollBars();
    void failedWriteDoesNotReload();
    void missingPageStillOpens();
    void visitedLinkShowsItsStyle();
    void pageReachesOnlyItsOwnFolder_data();
    void pageReachesOnlyItsOwnFolder();
    void deadRendererIsToldInThePane();
};

void TestPreview::initTestCase()
{
    RunOnlySettings::apply();
    AppTitle::set(QStringLiteral("Sheetsmith"));
}

void TestPreview::showsThePageFromTheProgramDirectory()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(loaded.wait(LoadTimeoutMs) || !loaded.isEmpty());
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(view(window)->url(), QUrl::fromLocalFile(dir.file(QStringLiteral("page.html"))));
    // The page takes its styles from style.css beside it.
    QCOMPARE(evaluate(window, QStringLiteral("document.querySelector('link[rel=stylesheet]').getAttribute('href')")),
             QStringLiteral("style.css"));
    // Enough content to scroll in the pane, and links to show their states.
    QCOMPARE(evaluate(window, QStringLiteral("String(document.documentElement.scrollHeight > window.innerHeight)")),
             QStringLiteral("true"));
    QVERIFY(evaluate(window, QStringLiteral("String(document.links.length)")).toInt() >= 2);
}

void TestPreview::previewShowsWhatWasJustComposed()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeoutMs);
    QCOMPARE(computed(window, "body", "paddingLeft"), QStringLiteral("0px"));

    setFields(window,
              {"PaddingLeft=17", "FontColor=#FF0000", "BackgroundColor=#00FF00", "LEFontColorDefault=#0000FF",
               "CBUnderLineDefault=1", "SEFontSizeDefault=21"});
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("ButtonPreview")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, LoadTimeoutMs);
    QCOMPARE(computed(window, "body", "paddingLeft"), QStringLiteral("17px"));
    QCOMPARE(computed(window, "body", "color"), QStringLiteral("rgb(255, 0, 0)"));
    QCOMPARE(computed(window, "body", "backgroundColor"), QStringLiteral("rgb(0, 255, 0)"));
    QCOMPARE(computed(window, "a", "color"), QStringLiteral("rgb(0, 0, 255)"));
    QCOMPARE(computed(window, "a", "fontSize"), QStringLiteral("21px"));
    QVERIFY(computed(window, "a", "textDecorationLine").contains(QLatin1String("underline")));

    // Pressed again after a change, the pane shows the new style sheet.
    setFields(window, {"PaddingLeft=23", "FontColor=", "LEFontColorDefault=#800080"});
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("ButtonPreview")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 3, LoadTimeoutMs);
    QCOMPARE(computed(window, "body", "paddingLeft"), QStringLiteral("23px"));
    QCOMPARE(computed(window, "body", "color"), QStringLiteral("rgb(0, 0, 0)"));
    QCOMPARE(computed(window, "a", "color"), QStringLiteral("rgb(128, 0, 128)"));
    for (const QList<QVariant> &arguments : std::as_const(loaded))
        QVERIFY(arguments.first().toBool());
}

void TestPreview::scrollBarColoursReachTheViewsScrollBars()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeoutMs);
    const QString painted = QStringLiteral("(function () { var s = document.getElementById('scrollbar-colours');"
                                           " return s ? s.textContent : 'none'; })()");
    QCOMPARE(evaluate(window, painted), QStringLiteral("none")); // no style.css yet

    // The view ignores these words in style.css; the sample page reads them.
    setFields(window,
              {"ScrollBarFaceColor=#FF0000", "ScrollBarTrackColor=#00FF00", "ScrollBarArrowColor=#0000FF",
               "SCROLLBARHIGHLIGHTCOLOR=#111111", "ScrollBarDarkShadowColor=#222222"});
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("ButtonPreview")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, LoadTimeoutMs);
    QString rules;
    QTRY_VERIFY_WITH_TIMEOUT((rules = evaluate(window, painted)) != QLatin1String("none"), LoadTimeoutMs);
    QVERIFY2(rules.contains(QLatin1String("::-webkit-scrollbar-thumb { background-color: #FF0000; ")),
             qPrintable(rules));
    QVERIFY2(rules.contains(QLatin1String("::-webkit-scrollbar-track { background-color: #00FF00; ")),
             qPrintable(rules));
    QVERIFY2(rules.contains(QLatin1String("border-top-color: #111111; ")), qPrintable(rules));
    QVERIFY2(rules.contains(QLatin1String("border-right-color: #222222; ")), qPrintable(rules));
    QVERIFY2(rules.contains(QLatin1String("fill%3D'%230000FF'")), qPrintable(rules));
}

void TestPreview::failedWriteDoesNotReload()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    QSignalSpy started(view(window), &QWebEngineView::loadStarted);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeoutMs);

    // A directory where style.css should be: the write fails.
    QVERIFY(QDir().mkdir(dir.file(QStringLiteral("style.css"))));
    setField(window, QStringLiteral("PaddingLeft"), QStringLiteral("40"));
    auto seen = Modal::acceptMessageBox();
    control<QPushButton>(window, QStringLiteral("ButtonPreview"))->click();
    Modal::stopWaiting(seen->watcher);
    QVERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("File access denied."));
    QTest::qWait(1000);
    QCOMPARE(started.count(), 1);
    QCOMPARE(computed(window, "body", "paddingLeft"), QStringLiteral("0px"));
}

void TestPreview::missingPageStillOpens()
{
    QTemporaryDir empty;
    auto seen = Modal::acceptMessageBox();
    TFormSheetsmith window(empty.path() + QLatin1Char('/'));
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), LoadTimeoutMs);
    Modal::stopWaiting(seen->watcher);
    QVERIFY(!seen->shown); // the view shows what it shows; no error box
    QVERIFY(window.isVisible());
    QCOMPARE(control<QComboBox>(window, QStringLiteral("CBFontsDefault"))->itemText(0).isEmpty(), false);
}

// The sample page links to itself, which the view has visited by the time
// it shows it: that link takes the colour of "A:visited", the other the
// colour of "A".
void TestPreview::visitedLinkShowsItsStyle()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeoutMs);
    setFields(
        window,
        {"LEFontColorDefault=#0000FF", "LEFontColorVisited=#FF0000", "SEFontSizeDefault=20", "SEFontSizeVisited=20"});
    QTest::mouseClick(control<QPushButton>(window, QStringLiteral("ButtonPreview")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, LoadTimeoutMs);
    const QColor red(255, 0, 0), blue(0, 0, 255);
    QTRY_VERIFY_WITH_TIMEOUT(pixelsOfColour(window, "#visited", red) > 20, LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(pixelsOfColour(window, "#plain", blue) > 20, LoadTimeoutMs);
    QCOMPARE(pixelsOfColour(window, "#plain", red), 0);
}

// The page may load files of its own folder and nothing else: no other local
// file, however named, and no network, loopback included. Each page tries one
// thing and reports what it got in its title; a loopback server stands ready
// and must never see a connection.
void TestPreview::pageReachesOnlyItsOwnFolder_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");

    // report() gets what the page read, or the word for the failure.
    const QString fetchText = QStringLiteral("<script>fetch('%1').then(function (r) { return r.text(); })"
                                             ".then(report, function () { report('refused'); });</script>");
    const QString xhrText = QStringLiteral("<script>var x = new XMLHttpRequest();"
                                           " x.onload = function () { report(x.responseText); };"
                                           " x.onerror = function () { report('refused'); };"
                                           " try { x.open('GET', '%1'); x.send(); } catch (e) { report('refused'); }"
                                           "</script>");
    const QString workerFetch = QStringLiteral("<script>var w = new Worker(URL.createObjectURL(new Blob(["
                                               "\"fetch('%1').then(function (r) { return r.text(); })"
                                               ".then(postMessage, function () { postMessage('refused'); });\"])));"
                                               " w.onmessage = function (e) { report(e.data); };</script>");
    const QString frame =
        QStringLiteral("<iframe src=\"%1\" onload=\"try { report(this.contentDocument.body.innerText); }"
                       " catch (e) { report('unreadable'); }\"></iframe>");
    const QString image = QStringLiteral("<img src=\"%1\" onload=\"report('loaded')\" onerror=\"report('error')\">");
    const QString webSocket =
        QStringLiteral("<script>var s = new WebSocket('%1');"
                       " s.onopen = function () { report('open'); }; s.onerror = function () { report('refused'); };"
                       "</script>");

    // Other files, by full name, through "..", through a link, from a worker.
    QTest::newRow("fetch /etc/passwd") << fetchText.arg(QLatin1String("file:///etc/passwd")) << "refused";
    QTest::newRow("xhr /etc/passwd") << xhrText.arg(QLatin1String("file:///etc/passwd")) << "refused";
    QTest::newRow("fetch ../") << fetchText.arg(QLatin1String("../secret.txt")) << "refused";
    QTest::newRow("xhr by full name") << xhrText.arg(QLatin1String("%ROOT%/secret.txt")) << "refused";
    QTest::newRow("fetch from a worker") << workerFetch.arg(QLatin1String("file:///etc/passwd")) << "refused";
    QTest::newRow("iframe of /etc/") << frame.arg(QLatin1String("file:///etc/")) << "unreadable";
    // A page needs no listing of its own folder either.
    QTest::newRow("iframe of its own folder") << frame.arg(QLatin1String("./")) << "unreadable";
    QTest::newRow("image ../") << image.arg(QLatin1String("../secret.svg")) << "error";
    QTest::newRow("image in a sibling folder") << image.arg(QLatin1String("../prog2/secret.svg")) << "error";
    QTest::newRow("image through a link out") << image.arg(QLatin1String("escape.svg")) << "error";

    // The network, loopback included.
    QTest::newRow("websocket to loopback")
        << webSocket.arg(QLatin1String("ws://127.0.0.1:%PORT%/?d=data")) << "refused";
    QTest::newRow("fetch from loopback") << fetchText.arg(QLatin1String("http://127.0.0.1:%PORT%/?d=data"))
                                         << "refused";
    QTest::newRow("image from loopback") << image.arg(QLatin1String("http://127.0.0.1:%PORT%/dot.svg")) << "error";

    // The page's own files still load, through a link within the folder too.
    QTest::newRow("image of its own") << image.arg(QLatin1String("images/dot.svg")) << "loaded";
    QTest::newRow("image through a link within") << image.arg(QLatin1String("images/alias.svg")) << "loaded";
}

void TestPreview::pageReachesOnlyItsOwnFolder()
{
    QFETCH(QString, body);
    QFETCH(QString, expected);

    LoopbackProbe probe;
    QVERIFY(probe.listen());

    ProbeDirs dirs;
    dirs.writePage(body.replace(QLatin1String("%PORT%"), QString::number(probe.port()))
                       .replace(QLatin1String("%ROOT%"), QUrl::fromLocalFile(dirs.root()).toString()));
    TFormSheetsmith window(dirs.programDir());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, LoadTimeoutMs);
    QString title;
    QTRY_VERIFY_WITH_TIMEOUT((title = evaluate(window, QStringLiteral("document.title"))) != QLatin1String("waiting")
                                 || probe.connections() > 0,
                             LoadTimeoutMs);
    QTest::qWait(200); // a connection on its way
    QCOMPARE(probe.connections(), 0);
    QCOMPARE(title, expected);
}

// When the page's renderer dies, the pane says so instead of staying
// blank; the next preview shows the page again.
void TestPreview::deadRendererIsToldInThePane()
{
    ProgramDir dir;
    TFormSheetsmith window(dir.path());
    QSignalSpy loaded(view(window), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(loaded.wait(LoadTimeoutMs) || !loaded.isEmpty());
    auto *message = control<QLabel>(window, QStringLiteral("PreviewMessage"));
    QVERIFY(!message->isVisible());

    const qint64 pid = view(window)->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), LoadTimeoutMs);
    QVERIFY(message->text().contains(QStringLiteral("не удалось показать")));
    QVERIFY(!view(window)->isVisible());

    loaded.clear();
    control<QPushButton>(window, QStringLiteral("ButtonPreview"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), LoadTimeoutMs);
    QVERIFY(loaded.last().first().toBool());
    QVERIFY(!message->isVisible());
    QVERIFY(view(window)->isVisible());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
