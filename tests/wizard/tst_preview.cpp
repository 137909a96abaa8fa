// The preview pane: the real web view shows page.html with the style sheet
// just written beside it.

#include "apptitle.h"
#include "modal.h"
#include "runonlysettings.h"
#include "wizardfixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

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

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
