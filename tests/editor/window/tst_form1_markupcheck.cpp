// The markup check through the real window: Shift+F9 lists the findings in
// the panel under the editor and leaves the text, its undo history and its
// file alone; a click or Enter on a finding puts the caret there; the list
// follows typing while the panel is open; the panel is remembered between
// runs.

#include "editorfixture.h"
#include "markuppanel.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
#include <QFile>
#include <QTreeView>

#include <memory>

namespace {

// Line 3 holds an unknown element after a TAB and Cyrillic letters, line 4
// an image without "alt".
const QByteArray kPage = "<!DOCTYPE html>\r\n<html><head><title>t</title></head><body>\r\n"
                         "\t\xd1\x84\xd1\x8b <foo>x</foo>\r\n<p><img src=\"a.png\"></p>\r\n</body></html>\r\n";

} // namespace

class TestForm1MarkupCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closedByDefault();
    void shiftF9ListsWithoutChangingTheText();
    void cleanPageSaysSo();
    void choosingARowMovesTheCaret_data();
    void choosingARowMovesTheCaret();
    void listFollowsTyping();
    void longTextIsCheckedOnShiftF9();
    void rememberedBetweenRuns();

private:
    // The panel after Shift+F9, once its list has come.
    MarkupPanel *check();
    QStringList rows() const;

    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestForm1MarkupCheck::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    m_session->put(QStringLiteral("NoName.html"), "<html><body>new</body></html>\r\n");
    m_session->put(QStringLiteral("page.html"), kPage);
}

void TestForm1MarkupCheck::cleanup()
{
    m_session.reset();
    m_form = nullptr;
    QFile::remove(ToolSettings::filePath());
}

MarkupPanel *TestForm1MarkupCheck::check()
{
    QTest::keyClick(m_form->editor(), Qt::Key_F9, Qt::ShiftModifier);
    auto *panel = m_form->findChild<MarkupPanel *>(QStringLiteral("MarkupPanel"));
    if (panel && !QTest::qWaitFor([panel] { return panel->isVisible() && panel->list()->model()->rowCount() > 0; }))
        return nullptr;
    return panel;
}

// "line:column message" for each row of the panel.
QStringList TestForm1MarkupCheck::rows() const
{
    QStringList shown;
    const QAbstractItemModel *model = m_form->findChild<MarkupPanel *>()->list()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        shown << model->index(row, 0).data().toString() + QLatin1Char(':') + model->index(row, 1).data().toString()
                + QLatin1Char(' ') + model->index(row, 2).data().toString();
    }
    return shown;
}

void TestForm1MarkupCheck::closedByDefault()
{
    m_form = m_session->start();
    QVERIFY(m_form->findChild<QAction *>(QStringLiteral("NCheckMarkup")));
    QVERIFY(!m_form->findChild<MarkupPanel *>());
    QVERIFY(!QFile::exists(ToolSettings::filePath()));
}

void TestForm1MarkupCheck::shiftF9ListsWithoutChangingTheText()
{
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    const QString text = m_form->documentText();
    const QString caption = m_form->windowTitle();
    MarkupPanel *panel = check();
    QVERIFY(panel);
    QCOMPARE(rows(),
             (QStringList{QStringLiteral("3:5 неизвестный элемент <foo>"),
                          QStringLiteral("3:5 <foo> здесь не к месту и будет отброшен"),
                          QStringLiteral("3:11 </foo> здесь не к месту и будет отброшен"),
                          QStringLiteral("4:4 <img>: нет атрибута «alt»")}));
    const QAbstractItemModel *model = panel->list()->model();
    QVERIFY(model->index(0, 2).data(Qt::UserRole).toBool()); // an error
    QVERIFY(!model->index(3, 2).data(Qt::UserRole).toBool()); // a warning
    QCOMPARE(m_form->documentText(), text);
    QVERIFY(!m_form->document()->isUndoAvailable());
    QCOMPARE(m_form->windowTitle(), caption);
    QCOMPARE(m_session->contents(QStringLiteral("page.html")), kPage);
    // The panel is under the editor and leaves the focus in it.
    QCOMPARE(m_form->dockWidgetArea(panel), Qt::BottomDockWidgetArea);
    QVERIFY(m_form->editor()->hasFocus());
}

void TestForm1MarkupCheck::cleanPageSaysSo()
{
    m_session->put(QStringLiteral("clean.html"),
                   "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>x</p></body></html>\n");
    m_form = m_session->start(m_session->dir(QStringLiteral("clean.html")));
    QVERIFY(check());
    QCOMPARE(rows(), QStringList{QStringLiteral(": Ошибок не найдено")});
    // Choosing that row moves nothing.
    const qint64 caret = m_form->document()->position();
    QTreeView *list = m_form->findChild<MarkupPanel *>()->list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 2)).center());
    QCOMPARE(m_form->document()->position(), caret);
}

void TestForm1MarkupCheck::choosingARowMovesTheCaret_data()
{
    QTest::addColumn<bool>("click"); // else Enter
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("at"); // the text from the caret on

    QTest::newRow("click") << true << 2 << "</foo>";
    QTest::newRow("enter") << false << 3 << "<img ";
}

void TestForm1MarkupCheck::choosingARowMovesTheCaret()
{
    QFETCH(bool, click);
    QFETCH(int, row);
    QFETCH(QString, at);
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    MarkupPanel *panel = check();
    QVERIFY(panel);
    QTreeView *list = panel->list();
    const QModelIndex index = list->model()->index(row, 2);
    if (click) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    } else {
        list->setFocus();
        list->setCurrentIndex(index);
        QTest::keyClick(list, Qt::Key_Return);
    }
    const qint64 caret = m_form->document()->position();
    QCOMPARE(m_form->document()->textBetween(caret, caret + at.size()), at);
    QTRY_VERIFY(m_form->editor()->hasFocus());
}

void TestForm1MarkupCheck::listFollowsTyping()
{
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    QVERIFY(check());
    // "<foo>" goes, and the list follows after a pause.
    const QString text = m_form->documentText();
    const qint64 from = text.indexOf(QLatin1String("<foo>x</foo>"));
    m_form->document()->setSelection(from, from + 12);
    QTest::keyClick(m_form->editor(), Qt::Key_Delete);
    QTRY_COMPARE(rows(), QStringList{QStringLiteral("4:4 <img>: нет атрибута «alt»")});
}

void TestForm1MarkupCheck::longTextIsCheckedOnShiftF9()
{
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    MarkupPanel *panel = check();
    QVERIFY(panel);
    const QString title = panel->windowTitle();
    // Over 4 MB the list stops following typing, and says so.
    m_form->document()->setPosition(m_form->documentText().indexOf(QLatin1String("</body>")));
    m_form->document()->insertText(QStringLiteral("<p>Строка текста.</p>\n").repeated(200000)
                                   + QStringLiteral("<bar></bar>\n"));
    QVERIFY(panel->windowTitle().contains(QStringLiteral("Shift+F9")));
    QCOMPARE(rows().size(), 4);
    QVERIFY(check());
    QTRY_COMPARE(rows().size(), 7); // <bar> unknown, and it and its end tag discarded
    QCOMPARE(panel->windowTitle(), title);
}

void TestForm1MarkupCheck::rememberedBetweenRuns()
{
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    QVERIFY(check());
    m_session->close();

    // Open again, with the findings of the start document.
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    QTRY_VERIFY(m_form->findChild<MarkupPanel *>());
    auto *panel = m_form->findChild<MarkupPanel *>();
    QTRY_VERIFY(panel->isVisible());
    QTRY_COMPARE(rows().size(), 4);

    // Closed by the user: closed in the next run.
    panel->close();
    m_session->close();
    m_form = m_session->start(m_session->dir(QStringLiteral("page.html")));
    QCoreApplication::processEvents();
    QVERIFY(!m_form->findChild<MarkupPanel *>());
}

QTEST_MAIN(TestForm1MarkupCheck)
#include "tst_form1_markupcheck.moc"
