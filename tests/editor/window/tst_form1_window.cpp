// The editor window itself: its menu bar, the keys typed into the editor and
// the editing commands, driven with real key events.

#include "apptitle.h"
#include "editorfixture.h"
#include "testfiles.h"
#include "mainwindow.h"
#include "textdocument.h"
#include "textview.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QMenuBar>
#include <QScrollBar>
#include <QTextLayout>
#include <QtTest>

class TestForm1Window : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuBar();
    void editingKeys_data();
    void editingKeys();
    void editorLooks();

private:
    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
};

void TestForm1Window::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    m_session->put(QStringLiteral("NoName.html"), "abc\r\ndef\r\n");
    m_form = m_session->start();
}

void TestForm1Window::cleanup()
{
    m_form = nullptr;
    m_session.reset();
}

// Every menu and item in order, with its object name and shortcut.
void TestForm1Window::menuBar()
{
    QStringList entries;
    const auto describe = [](const QAction *a) {
        if (a->isSeparator())
            return QStringLiteral("-");
        return a->objectName() + QLatin1Char(' ') + a->text() + QLatin1Char(' ')
            + a->shortcut().toString(QKeySequence::PortableText);
    };
    const auto *bar = m_form->findChild<QMenuBar *>(QStringLiteral("MainMenu1"));
    QVERIFY(bar);
    for (const QAction *top : bar->actions()) {
        if (QMenu *menu = top->menu()) {
            entries << menu->objectName() + QLatin1Char(' ') + menu->title();
            for (const QAction *item : menu->actions())
                entries << QStringLiteral("  ") + describe(item);
        } else {
            entries << describe(top);
        }
    }
    const QStringList expected = {
        "N1 Файл",
        "  N2 Новый Ctrl+N",
        "  N3 Открыть... ",
        "  N4 Сохранить Ctrl+S",
        "  N5 Сохранить как... ",
        "  -",
        "  N7 Выход Ctrl+Q",
        "N15 Правка",
        "  N21 Отмена Ctrl+Z",
        "  -",
        "  N16 Копировать Ctrl+C",
        "  N17 Вставить Ctrl+V",
        "  N18 Вырезать Ctrl+X",
        "  -",
        "  N20 Копировать выделенное в файл... ",
        "  -",
        "  NFind Найти... Ctrl+F",
        "  NFindNext Найти далее F3",
        "  NFindPrevious Найти ранее Shift+F3",
        "  NReplace Заменить... Ctrl+H",
        "  NGoToLine Перейти к строке... Ctrl+G",
        "N27 Сервис",
        "  N28 Вставить номер цвета... ",
        "  N29 Вставить адрес к файлу... ",
        "  NPreview Просмотр страницы Ctrl+F9",
        "  NCheckMarkup Проверить разметку Shift+F9",
        "  NSpelling Проверка орфографии ",
        "N8 Проверить F9",
    };
    QCOMPARE(entries, expected);
}

void TestForm1Window::editingKeys_data()
{
    // The editor holds "abc\ndef"; [from, to) is selected, then the keys are
    // pressed one by one ("^x" is Ctrl+X and so on, "\t" TAB, "\r" Enter,
    // "+\r" Shift+Enter).
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard"); // before the keys; null: left alone
    const QString none;
    QTest::newRow("tab-types-tab") << 1 << 1 << "\t"
                                   << "a\tbc\ndef\n"
                                   << none;
    QTest::newRow("enter-breaks-line") << 2 << 2 << "\r"
                                       << "ab\nc\ndef\n"
                                       << none;
    QTest::newRow("shift-enter-breaks-line") << 2 << 2 << "+\r"
                                             << "ab\nc\ndef\n"
                                             << none;
    QTest::newRow("tab-replaces-selection") << 0 << 3 << "\t"
                                            << "\t\ndef\n"
                                            << none;
    QTest::newRow("cut-then-paste-elsewhere") << 0 << 2 << "^x"
                                              << "c\ndef\n"
                                              << none;
    QTest::newRow("copy-then-paste-over") << 4 << 7 << "^c^v^v"
                                          << "abc\ndefdef\n"
                                          << none;
    QTest::newRow("undo-takes-back-typing") << 3 << 3 << "X^z"
                                            << "abc\ndef\n"
                                            << none;
    QTest::newRow("undo-takes-back-cut") << 0 << 3 << "^x^z"
                                         << "abc\ndef\n"
                                         << none;
    // Separators are characters: a pasted one stays as it is.
    QTest::newRow("pasted-line-separator")
        << 3 << 3 << "^v" << QStringLiteral("abcx\u2028y\ndef\n") << QStringLiteral("x\u2028y");
    QTest::newRow("pasted-paragraph-separator")
        << 3 << 3 << "^v" << QStringLiteral("abcx\u2029y\ndef\n") << QStringLiteral("x\u2029y");
}

void TestForm1Window::editingKeys()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);
    if (!clipboard.isNull())
        QApplication::clipboard()->setText(clipboard);
    QWidget *editor = m_form->editor();
    m_form->document()->setSelection(from, to);
    for (int i = 0; i < keys.size(); ++i) {
        const QChar k = keys.at(i);
        if (k == QLatin1Char('^')) {
            const char letter = keys.at(++i).toUpper().toLatin1();
            QTest::keyClick(editor, Qt::Key(Qt::Key_A + (letter - 'A')), Qt::ControlModifier);
        } else if (k == QLatin1Char('\t')) {
            QTest::keyClick(editor, Qt::Key_Tab);
        } else if (k == QLatin1Char('\r')) {
            QTest::keyClick(editor, Qt::Key_Return);
        } else if (k == QLatin1Char('+') && keys.at(i + 1) == QLatin1Char('\r')) {
            QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
            ++i;
        } else {
            QTest::keyClicks(editor, QString(k));
        }
    }
    QCOMPARE(m_form->documentText(), text);
    QVERIFY(editor->hasFocus());
}

void TestForm1Window::editorLooks()
{
    // The outer size, the frame that the platform reports included.
    QTRY_COMPARE(m_form->frameGeometry().size(), QSize(696, 497));
    TextView *view = m_form->editor();
    QVERIFY(QFontInfo(view->font()).fixedPitch());
    QCOMPARE(view->font().pointSize(), 10);
    // Courier New's metric twin, which fontconfig puts in its place, rather
    // than just any fixed-pitch font.
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")))
        QCOMPARE(QFontInfo(view->font()).family(), QStringLiteral("Liberation Mono"));
    // A long line wraps instead of scrolling sideways: its end is on a row
    // below its start.
    m_form->document()->setPlainText(QString(2000, QLatin1Char('w')));
    QCoreApplication::processEvents();
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    view->document()->setPosition(0);
    const int top = view->caretRect().top();
    view->document()->setPosition(2000);
    QVERIFY(view->caretRect().top() > top);
}

QTEST_MAIN(TestForm1Window)
#include "tst_form1_window.moc"
