// What another program does to the open document's file, through the real
// window with real files: the questions asked (or not), what the answers do
// to the text and the file, and the save over a changed file.

#include "diskchange.h"
#include "editorfixture.h"
#include "modal.h"
#include "testfiles.h"
#include "mainwindow.h"
#include "textview.h"

#include <QMessageBox>
#include <QtTest>

namespace {

using TestFiles::contents;
using TestFiles::put;

const QByteArray kStartBytes = "<html>\r\n</html>\r\n";

using Modal::answerBox;

} // namespace

class TestForm1DiskChanges : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void changeOnDisk_data();
    void changeOnDisk();
    void watcherNoticesWhileActive();
    void saveOverChangedFile_data();
    void saveOverChangedFile();
    void noAfterReloadGoesBackToReloadedFile();

private:
    QString dir(const QString &name = QString()) const { return m_session->dir(name); }
    // No box opens while the window looks at its file again, as it does
    // on every return to it and when the watcher notices something.
    void verifyNothingMoreAsked();

    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestForm1DiskChanges::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    put(dir("NoName.html"), kStartBytes);
    m_form = m_session->start();
    QCOMPARE(m_form->currentFileName(), dir("NoName.html"));
}

void TestForm1DiskChanges::cleanup()
{
    m_session->close();
    m_form = nullptr;
    m_session.reset();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForm1DiskChanges::verifyNothingMoreAsked()
{
    Modal::BoxCatcher catcher;
    QTest::qWait(300); // the watcher's notices, if any, come and go
    m_form->checkDiskChange();
    QTest::qWait(50);
    QCOMPARE(catcher.m_texts, QStringList());
}

// A change asks once whether to read the file again; with unsaved edits the
// answers say that reloading loses them. Deleted is reported. Touched, or
// written by the window itself (document and backup copy), asks nothing.
void TestForm1DiskChanges::changeOnDisk_data()
{
    QTest::addColumn<bool>("edits");
    QTest::addColumn<QString>("how"); // DiskChange::apply, or own-save
    QTest::addColumn<QString>("box"); // objectName of the box shown, or none
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("untouched") << false << "none"
                               << "" << QString() << false;
    QTest::newRow("touched") << true << "touched"
                             << "" << QString() << false;
    QTest::newRow("same-bytes-renamed-over") << false << "same-bytes-renamed-over"
                                             << "" << QString() << false;
    QTest::newRow("own-save") << true << "own-save"
                              << "" << QString() << false;
    QTest::newRow("rewritten-reload") << false << "rewritten"
                                      << "ReloadQuestion"
                                      << "&Да" << true;
    QTest::newRow("rewritten-not-reloaded") << false << "rewritten"
                                            << "ReloadQuestion"
                                            << "&Нет" << false;
    QTest::newRow("renamed-over-reload") << false << "renamed-over"
                                         << "ReloadQuestion"
                                         << "&Да" << true;
    QTest::newRow("edits-lost-by-reload") << true << "rewritten"
                                          << "ReloadQuestion"
                                          << "&Загрузить заново" << true;
    QTest::newRow("edits-kept") << true << "renamed-over"
                                << "ReloadQuestion"
                                << "&Оставить мои изменения" << false;
    QTest::newRow("deleted") << false << "deleted"
                             << "DeletedNotice"
                             << "OK" << false;
    QTest::newRow("deleted-with-edits") << true << "deleted"
                                        << "DeletedNotice"
                                        << "OK" << false;
}

void TestForm1DiskChanges::changeOnDisk()
{
    QFETCH(bool, edits);
    QFETCH(QString, how);
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(bool, reloaded);

    if (edits)
        QTest::keyClicks(m_form->editor(), "X");
    const QString before = m_form->documentText();
    if (how == QLatin1String("own-save"))
        m_form->N4Click();
    else
        DiskChange::apply(dir("NoName.html"), how);
    const QByteArray onDisk = contents(dir("NoName.html"));

    std::shared_ptr<Modal::Seen> seen;
    if (!box.isEmpty())
        seen = answerBox(box, button);
    m_form->checkDiskChange(); // as on a return to the window
    if (seen) {
        QTRY_VERIFY(seen->shown);
        QVERIFY2(seen->text.startsWith(QStringLiteral("Файл \"") + dir("NoName.html") + QStringLiteral("\" ")),
                 qPrintable(seen->text));
    }
    verifyNothingMoreAsked();

    QCOMPARE(m_form->documentText(), reloaded ? QStringLiteral("theirs\n") : before);
    // The window never writes the file on its own.
    QCOMPARE(contents(dir("NoName.html")), onDisk);
}

// Without a return to the window, the watcher brings the question while the
// user works in it.
void TestForm1DiskChanges::watcherNoticesWhileActive()
{
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    const auto seen = answerBox(QStringLiteral("ReloadQuestion"), QStringLiteral("&Да"));
    DiskChange::apply(dir("NoName.html"), QStringLiteral("renamed-over"));
    QTRY_VERIFY(seen->shown);
    QCOMPARE(m_form->documentText(), QStringLiteral("theirs\n"));
    verifyNothingMoreAsked();
}

// Every command that writes the document first asks before it writes over
// another program's change; No writes nothing. A file deleted or only
// touched is written without a question.
void TestForm1DiskChanges::saveOverChangedFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("command"); // save, f9, leave (Yes to the save question)
    QTest::addColumn<QString>("button"); // to the overwrite question; none: not asked
    QTest::addColumn<bool>("written");
    QTest::newRow("save-yes") << "rewritten"
                              << "save"
                              << "&Да" << true;
    QTest::newRow("save-no") << "rewritten"
                             << "save"
                             << "&Нет" << false;
    QTest::newRow("renamed-over-save-no") << "renamed-over"
                                          << "save"
                                          << "&Нет" << false;
    QTest::newRow("f9-no") << "rewritten"
                           << "f9"
                           << "&Нет" << false;
    QTest::newRow("leave-yes") << "rewritten"
                               << "leave"
                               << "&Да" << true;
    QTest::newRow("leave-no") << "rewritten"
                              << "leave"
                              << "&Нет" << false;
    QTest::newRow("deleted") << "deleted"
                             << "save" << QString() << true;
    QTest::newRow("touched") << "touched"
                             << "save" << QString() << true;
}

void TestForm1DiskChanges::saveOverChangedFile()
{
    QFETCH(QString, how);
    QFETCH(QString, command);
    QFETCH(QString, button);
    QFETCH(bool, written);

    QTest::keyClicks(m_form->editor(), "X");
    DiskChange::apply(dir("NoName.html"), how);
    const QByteArray theirs = contents(dir("NoName.html"));

    std::shared_ptr<Modal::Seen> saveQuestion;
    if (command == QLatin1String("leave"))
        saveQuestion = answerBox(QStringLiteral("SaveQuestion"), QStringLiteral("&Да"));
    std::shared_ptr<Modal::Seen> seen;
    std::unique_ptr<Modal::BoxCatcher> catcher;
    if (button.isEmpty())
        catcher = std::make_unique<Modal::BoxCatcher>();
    else
        seen = answerBox(QStringLiteral("OverwriteQuestion"), button);

    if (command == QLatin1String("save"))
        m_form->N4Click();
    else if (command == QLatin1String("f9"))
        m_form->N8Click();
    else
        m_form->close();

    if (seen) {
        QTRY_VERIFY(seen->shown);
        QCOMPARE(seen->text,
                 QStringLiteral("Файл \"") + dir("NoName.html")
                     + QStringLiteral("\" изменён другой программой. Перезаписать?"));
    } else {
        QCOMPARE(catcher->m_texts, QStringList());
        catcher.reset();
    }
    if (saveQuestion)
        QVERIFY(saveQuestion->shown);
    QCOMPARE(contents(dir("NoName.html")), written ? QByteArray("X") + kStartBytes : theirs);
    // F9 opens only what it saved; leaving goes on only when it saved.
    QCOMPARE(m_session->opened().isEmpty(), command != QLatin1String("f9") || !written);
    if (command == QLatin1String("leave"))
        QCOMPARE(m_form->isVisible(), !written);
    if (m_form->isVisible())
        verifyNothingMoreAsked();
}

// A reload is an Open of the file again: the backup copy is the file as
// reloaded, and the leaving question's No goes back to it (after F9, which
// writes the document but not its backup copy).
void TestForm1DiskChanges::noAfterReloadGoesBackToReloadedFile()
{
    DiskChange::apply(dir("NoName.html"), QStringLiteral("rewritten"));
    const auto reload = answerBox(QStringLiteral("ReloadQuestion"), QStringLiteral("&Да"));
    m_form->checkDiskChange();
    QVERIFY(reload->shown);
    QCOMPARE(contents(dir("~NoName.html")), DiskChange::theirs());

    QTest::keyClicks(m_form->editor(), "Y");
    m_form->N8Click();
    QCOMPARE(contents(dir("NoName.html")), QByteArray("Y") + DiskChange::theirs());
    const auto leave = answerBox(QStringLiteral("SaveQuestion"), QStringLiteral("&Нет"));
    m_form->close();
    QTRY_VERIFY(leave->shown);
    QCOMPARE(contents(dir("NoName.html")), DiskChange::theirs());
    QVERIFY(!QFile::exists(dir("~NoName.html")));
}

QTEST_MAIN(TestForm1DiskChanges)
#include "tst_form1_diskchanges.moc"
