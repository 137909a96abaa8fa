// The recovery journal through the real window with real files: every kind
// of edit lands in it as the editor made it; a window killed in a child
// process leaves it, and the next start offers it back (Yes: the text as
// it was, unsaved; No: the file's text, the journal gone); a journal that
// no longer fits the file is set aside and the user told where; and the
// commands that write, leave or replace the document remove it. A journal
// that cannot be written is told once, and again only after it worked.

#include "diskchange.h"
#include "editjournal.h"
#include "editorfixture.h"
#include "textdocument.h"
#include "faultywrite.h"
#include "journalfile.h"
#include "mainwindow.h"
#include "markedchild.h"
#include "modal.h"
#include "testfiles.h"
#include "textview.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

using TestFiles::contents;
using TestFiles::put;

const QByteArray kFileBytes = "<html>\r\n<body>\r\n</body>\r\n</html>\r\n";
const QString kFileText = QStringLiteral("<html>\n<body>\n</body>\n</html>\n");

using Modal::answerBox;

// The child: the window on `document` in `programDir` (New in place of it
// with "new"), the text typed, the journal on disk, then it waits to be
// killed.
int typeAndWaitToBeKilled(const QString &programDir, const QString &document, const QString &mode, const QString &text)
{
    TForm1 form(programDir, document);
    form.setOpener([](const QString &, const QString &) { return QString(); });
    form.show();
    form.FormActivate();
    if (mode == QLatin1String("new"))
        form.OpenDocument(programDir + QStringLiteral("NoName.html"), false);
    if (mode == QLatin1String("saved")) {
        // A text with no final line break, saved: the file gets one.
        form.document()->selectAll();
        form.TypeText(QStringLiteral("<p>"));
        form.N4Click();
    }
    // One keystroke at a time: each its own edit (TypeText makes its text
    // one undo step, and one edit).
    for (const QChar c : text)
        form.TypeText(QString(c));
    form.flushJournal();
    std::printf("synced\n");
    std::fflush(stdout);
    for (;;)
        QTest::qWait(1000);
}

} // namespace

class TestForm1Journal : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void journalFollowsEveryEdit_data();
    void journalFollowsEveryEdit();
    void recoverAfterKill_data();
    void recoverAfterKill();
    void journalOfOtherContentIsSetAside_data();
    void journalOfOtherContentIsSetAside();
    void journalRemoved_data();
    void journalRemoved();
    void journalTroubleToldOnce_data();
    void journalTroubleToldOnce();

private:
    QString dir(const QString &name = QString()) const { return m_session->dir(name); }
    QString state(const QString &name = QString()) const { return m_state->path() + QLatin1Char('/') + name; }
    // A child process types into the document and is killed once its
    // journal is on disk.
    void typeInChildAndKill(const QString &document, const QString &mode, const QString &text);
    // The window started as the program starts it, its first activation
    // run at once: a box it opens then keeps the window from becoming the
    // active one, which start() would wait for.
    TForm1 *startWithQuestion(const QString &document)
    {
        TForm1 *form = m_session->create(document);
        form->show();
        form->FormActivate();
        return form;
    }
    QStringList setAside() const
    {
        return QDir(state("tagwright")).entryList({QStringLiteral("*.recovered-*")}, QDir::Files);
    }

    std::unique_ptr<QTemporaryDir> m_state;
    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestForm1Journal::init()
{
    m_state = std::make_unique<QTemporaryDir>();
    QVERIFY(m_state->isValid());
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_state->path()));
    m_session = std::make_unique<EditorFixture::Session>();
    QVERIFY(m_session->isValid());
    put(dir("NoName.html"), kFileBytes);
    put(dir("doc.html"), kFileBytes);
}

void TestForm1Journal::cleanup()
{
    FaultyWrite::restore();
    m_session->close();
    m_form = nullptr;
    m_session.reset();
    QVERIFY(!QApplication::activeModalWidget());
}

void TestForm1Journal::typeInChildAndKill(const QString &document, const QString &mode, const QString &text)
{
    MarkedChild child;
    QVERIFY(child.start(QStringLiteral("KIT_TYPE_AND_DIE"), QStringList{dir(), document, mode, text}.join(u'\n')));
    QVERIFY2(child.waitFor("synced", 60000), child.errors().constData());
    QVERIFY(child.kill(SIGKILL));
}

// Whatever the edit, the journal applied to the text it started from gives
// the text on screen.
void TestForm1Journal::journalFollowsEveryEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::newRow("typing") << "typing";
    QTest::newRow("enter-and-backspace") << "enter-and-backspace";
    QTest::newRow("selection-replaced") << "selection-replaced";
    QTest::newRow("undo") << "undo";
    QTest::newRow("cut-and-paste") << "cut-and-paste";
    QTest::newRow("snippet") << "snippet";
    QTest::newRow("after-new") << "after-new";
    QTest::newRow("after-save") << "after-save";
}

void TestForm1Journal::journalFollowsEveryEdit()
{
    QFETCH(QString, edit);
    m_form = m_session->start(dir("doc.html"));
    QWidget *editor = m_form->editor();
    TextDocument *document = m_form->document();
    QString base = kFileText;
    if (edit == u"typing") {
        m_form->TypeText(QStringLiteral("Привет 😀 мир"));
    } else if (edit == u"enter-and-backspace") {
        document->setPosition(7);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, QStringLiteral("<p>"));
        document->setPosition(14);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Delete);
    } else if (edit == u"selection-replaced") {
        document->setSelection(2, 20);
        QTest::keyClicks(editor, QStringLiteral("x"));
    } else if (edit == u"undo") {
        QTest::keyClicks(editor, QStringLiteral("abc"));
        document->setPosition(10);
        QTest::keyClick(editor, Qt::Key_Return);
        m_form->N21Click();
        m_form->N21Click();
    } else if (edit == u"cut-and-paste") {
        document->setSelection(0, 7);
        m_form->N18Click();
        document->setPosition(document->length());
        m_form->N17Click();
        m_form->N17Click();
    } else if (edit == u"snippet") {
        document->setPosition(14);
        m_form->TypeSnippet(QStringLiteral("<a href=\"|\">\n</a>"));
        QTest::keyClicks(editor, QStringLiteral("x.html"));
    } else if (edit == u"after-new") {
        const auto no = Modal::clickWhenShown(QStringLiteral("&Нет"));
        m_form->N2Click();
        QTRY_VERIFY(no->shown);
        base.clear();
        QTest::keyClicks(editor, QStringLiteral("new page"));
    } else if (edit == u"after-save") {
        QTest::keyClicks(editor, QStringLiteral("saved "));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!QFile::exists(m_form->journalPath()));
        base = m_form->documentText();
        document->setPosition(3);
        QTest::keyClicks(editor, QStringLiteral("after"));
    }
    m_form->flushJournal();
    const std::optional<QByteArray> bytes = JournalFiles::read(m_form->journalPath());
    QVERIFY(bytes);
    const EditJournal::Parsed journal = EditJournal::parse(*bytes);
    QCOMPARE(journal.status, EditJournal::Parsed::Status::Complete);
    QCOMPARE(journal.header.base,
             edit == u"after-new" ? EditJournal::Header::Base::Empty : EditJournal::Header::Base::FileText);
    QString text = base;
    QCOMPARE(EditJournal::apply(&text, journal.edits), qsizetype(journal.edits.size()));
    QCOMPARE(text, m_form->documentText());
}

// Killed while the text is not saved; at the next start, Yes shows the
// text as typed, unsaved (the journal goes on), No the file's text (the
// journal gone). A journal cut short gives its complete records.
void TestForm1Journal::recoverAfterKill_data()
{
    // "file": doc.html typed into; "new": New, then typed; "saved": doc.html
    // replaced by a text without a final line break, saved, then typed
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("cut"); // bytes cut off the journal's end after the kill
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret"); // after the last edit recovered
    QTest::newRow("file-yes") << "file"
                              << "&Да" << 0 << QStringLiteral("новый ") + kFileText << 6;
    QTest::newRow("file-no") << "file"
                             << "&Нет" << 0 << kFileText << 0;
    QTest::newRow("file-cut-short-yes") << "file"
                                        << "&Да" << 1 << QStringLiteral("новый") + kFileText << 5;
    QTest::newRow("saved-without-final-break-yes") << "saved"
                                                   << "&Да" << 0 << QStringLiteral("<p>новый ") << 9;
    QTest::newRow("new-yes") << "new"
                             << "&Да" << 0 << QStringLiteral("новый ") << 6;
    QTest::newRow("new-no") << "new"
                            << "&Нет" << 0 << kFileText << 0;
}

void TestForm1Journal::recoverAfterKill()
{
    QFETCH(QString, mode);
    QFETCH(QString, button);
    QFETCH(int, cut);
    QFETCH(QString, text);
    QFETCH(int, caret);
    // "new" binds NoName.html, the start document without argument.
    const QString document = mode == u"new" ? QString() : dir("doc.html");
    const QString file = mode == u"new" ? dir("NoName.html") : dir("doc.html");
    typeInChildAndKill(document, mode, QStringLiteral("новый "));
    const QString journal = JournalFiles::pathFor(file);
    QVERIFY(QFile::exists(journal));
    if (cut > 0)
        QVERIFY(QFile::resize(journal, QFileInfo(journal).size() - cut));

    const auto asked = answerBox(QStringLiteral("RecoverQuestion"), button);
    m_form = startWithQuestion(document);
    QTRY_VERIFY(asked->shown);
    QCOMPARE(asked->text, QStringLiteral("Восстановить несохранённые изменения документа «%1»?").arg(file));
    QCOMPARE(m_form->documentText(), text);
    QCOMPARE(m_form->document()->position(), qint64(caret));
    const QByteArray fileBytes = mode == u"saved" ? QByteArray("<p>\r\n") : kFileBytes;
    QCOMPARE(contents(file), fileBytes);
    QCOMPARE(QFile::exists(journal), button == u"&Да");
    if (button != u"&Да")
        return;
    // The text recovered is unsaved: leaving asks, and No leaves the file
    // as it was and the journal gone.
    QTest::keyClicks(m_form->editor(), QStringLiteral("!"));
    m_form->flushJournal();
    const EditJournal::Parsed parsed = EditJournal::parse(contents(journal));
    QCOMPARE(parsed.status, EditJournal::Parsed::Status::Complete);
    const auto leave = answerBox(QStringLiteral("SaveQuestion"), QStringLiteral("&Нет"));
    m_form->close();
    QTRY_VERIFY(leave->shown);
    QCOMPARE(contents(file), fileBytes);
    QVERIFY(!QFile::exists(journal));
}

// A journal of the file as it was before another program changed it, or one
// that is no journal, is never applied: it is moved aside and the user is
// told its name; the file's text is shown.
void TestForm1Journal::journalOfOtherContentIsSetAside_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("file-rewritten") << "rewritten";
    QTest::newRow("file-deleted-and-made-again") << "made-again";
    QTest::newRow("journal-damaged") << "damaged";
}

void TestForm1Journal::journalOfOtherContentIsSetAside()
{
    QFETCH(QString, how);
    typeInChildAndKill(dir("doc.html"), QStringLiteral("file"), QStringLiteral("mine "));
    const QString journal = JournalFiles::pathFor(dir("doc.html"));
    QByteArray journalBytes = contents(journal);
    QByteArray fileBytes = kFileBytes;
    if (how == u"rewritten") {
        fileBytes = DiskChange::theirs();
        put(dir("doc.html"), fileBytes);
    } else if (how == u"made-again") {
        // The same bytes in a new file: its time tells it from the one read.
        QVERIFY(QFile::remove(dir("doc.html")));
        QTest::qWait(20);
        put(dir("doc.html"), fileBytes);
    } else {
        journalBytes = "not a journal";
        put(journal, journalBytes);
    }

    const auto told = answerBox(QStringLiteral("JournalAsideNotice"), QStringLiteral("OK"));
    m_form = startWithQuestion(dir("doc.html"));
    QTRY_VERIFY(told->shown);
    QCOMPARE(setAside().size(), 1);
    const QString aside = state("tagwright/") + setAside().front();
    QVERIFY2(told->text.contains(QStringLiteral("«%1»").arg(dir("doc.html"))), qPrintable(told->text));
    QVERIFY2(told->text.contains(QStringLiteral("«%1»").arg(aside)), qPrintable(told->text));
    QCOMPARE(contents(aside), journalBytes);
    QVERIFY(!QFile::exists(journal));
    QCOMPARE(m_form->documentText(), QString::fromLatin1(fileBytes).remove(QLatin1Char('\r')));
    QCOMPARE(contents(dir("doc.html")), fileBytes);
}

// Saved, the leaving question answered either way, or the document replaced:
// no journal stays. Cancel keeps it.
void TestForm1Journal::journalRemoved_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("kept");
    QTest::newRow("save") << "save" << false;
    QTest::newRow("f9") << "f9" << false;
    QTest::newRow("leave-yes") << "leave-yes" << false;
    QTest::newRow("leave-no") << "leave-no" << false;
    QTest::newRow("leave-cancel") << "leave-cancel" << true;
    QTest::newRow("new") << "new" << false;
    QTest::newRow("open") << "open" << false;
    QTest::newRow("reload-after-change") << "reload" << false;
}

void TestForm1Journal::journalRemoved()
{
    QFETCH(QString, command);
    QFETCH(bool, kept);
    put(dir("other.html"), "other\r\n");
    m_form = m_session->start(dir("doc.html"));
    QTest::keyClicks(m_form->editor(), QStringLiteral("edit "));
    m_form->flushJournal();
    const QString journal = m_form->journalPath();
    QVERIFY(QFile::exists(journal));

    if (command == u"save") {
        QTest::keyClick(m_form->editor(), Qt::Key_S, Qt::ControlModifier);
    } else if (command == u"f9") {
        m_form->N8Click();
    } else if (command.startsWith(u"leave-")) {
        const QString button = command == u"leave-yes" ? QStringLiteral("&Да")
            : command == u"leave-no"                   ? QStringLiteral("&Нет")
                                                       : QStringLiteral("&Отмена");
        const auto asked = answerBox(QStringLiteral("SaveQuestion"), button);
        m_form->close();
        QTRY_VERIFY(asked->shown);
    } else if (command == u"new" || command == u"open") {
        const auto asked = answerBox(QStringLiteral("SaveQuestion"), QStringLiteral("&Нет"));
        if (command == u"new") {
            m_form->N2Click();
        } else {
            Modal::chooseFile(dir("other.html"));
            m_form->N3Click();
        }
        QTRY_VERIFY(asked->shown);
    } else if (command == u"reload") {
        DiskChange::apply(dir("doc.html"), QStringLiteral("rewritten"));
        const auto asked = answerBox(QStringLiteral("ReloadQuestion"), QStringLiteral("&Загрузить заново"));
        m_form->checkDiskChange();
        QTRY_VERIFY(asked->shown);
    }
    m_form->flushJournal();
    QCOMPARE(QFile::exists(journal), kept);
    QCOMPARE(QDir(state("tagwright")).entryList(QDir::Files).size(), kept ? 1 : 0);
}

// A journal that cannot be written (its folder's name taken by a file, the
// disk full, an I/O error at the sync) is told once in a box; typing on
// while it fails tells nothing more; once it is written again, failing again
// is told again. What was typed meanwhile reaches the journal then.
void TestForm1Journal::journalTroubleToldOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("error");
    QTest::newRow("state folder is a file") << "folder" << ENOTDIR;
    QTest::newRow("disk full") << "full" << ENOSPC;
    QTest::newRow("sync I/O error") << "sync" << EIO;
}

void TestForm1Journal::journalTroubleToldOnce()
{
    QFETCH(QString, fault);
    QFETCH(int, error);
    if (fault == u"folder")
        put(state("tagwright"), "not a folder");
    m_form = m_session->start(dir("doc.html"));
    QWidget *editor = m_form->editor();
    if (fault == u"full")
        FaultyWrite::failAfterIn(".journal", 0, ENOSPC);
    else if (fault == u"sync")
        FaultyWrite::failSyncIn(".journal", EIO);

    const auto told = answerBox(QStringLiteral("JournalTroubleNotice"), QStringLiteral("OK"));
    QTest::keyClicks(editor, QStringLiteral("a"));
    m_form->flushJournal();
    QTRY_VERIFY(told->shown);
    QCOMPARE(told->icon, QMessageBox::Warning);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    QVERIFY2(told->text.contains(reason), qPrintable(told->text));
    QVERIFY2(told->text.contains(m_form->journalPath()), qPrintable(told->text));
    // The box gone, the window is the active one again (the window
    // manager's part).
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));

    const auto again = answerBox(QStringLiteral("JournalTroubleNotice"), QStringLiteral("OK"));
    QTest::keyClicks(editor, QStringLiteral("b"));
    m_form->flushJournal();
    QCoreApplication::processEvents();
    QVERIFY(!again->shown);

    // Written again, then failing again.
    QFile::remove(state("tagwright"));
    FaultyWrite::restore();
    QTest::keyClicks(editor, QStringLiteral("c"));
    m_form->flushJournal();
    QCoreApplication::processEvents();
    QVERIFY(!again->shown);
    FaultyWrite::failSyncIn(".journal", EIO);
    QTest::keyClicks(editor, QStringLiteral("d"));
    m_form->flushJournal();
    QTRY_VERIFY(again->shown);

    FaultyWrite::restore();
    QTest::keyClicks(editor, QStringLiteral("e"));
    m_form->flushJournal();
    const EditJournal::Parsed journal = EditJournal::parse(contents(m_form->journalPath()));
    QCOMPARE(journal.status, EditJournal::Parsed::Status::Complete);
    QString text = kFileText;
    EditJournal::apply(&text, journal.edits);
    QCOMPARE(text, m_form->documentText());
    QCOMPARE(text, QStringLiteral("abcde") + kFileText);
}

int main(int argc, char *argv[])
{
    const QByteArray child = qgetenv("KIT_TYPE_AND_DIE");
    QApplication app(argc, argv);
    if (!child.isEmpty()) {
        const QStringList parts = QString::fromLocal8Bit(child).split(QLatin1Char('\n'));
        // No document named: the start document without argument.
        const QString document = parts.value(1).isEmpty() ? QString() : parts.value(1);
        return typeAndWaitToBeKilled(parts.value(0), document, parts.value(2), parts.value(3));
    }
    TestForm1Journal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1_journal.moc"
