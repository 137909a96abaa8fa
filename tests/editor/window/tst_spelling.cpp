// Spelling through the real window: misspelt words of the text a browser
// shows are underlined by the view (read from the painted pixels), never an
// edit; the context menu of one replaces it or adds it to the personal list;
// the check is remembered between runs.

#include "editorfixture.h"
#include "keystrokes.h"
#include "personalwords.h"
#include "spellcheck.h"
#include "speller.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
#include <QMenu>
#include <QtTest>

class TestSpelling : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void underlines_data();
    void underlines();
    void typedWordUnderlined();
    void editChangesLinesBelow_data();
    void editChangesLinesBelow();
    void replaceFromMenu();
    void addToDictionary();
    void rememberedBetweenRuns();

private:
    // Turns the check on and waits for the dictionaries.
    SpellCheck *turnOn();
    // Loads the text and waits until its words in view are checked.
    void show(const QString &text);
    void settle();
    // Whether red is painted under the word at position.
    bool underlined(qint64 position, qint64 length);
    // The context menu of a right click on the character at position.
    QMenu *menuAt(qint64 position);

    std::unique_ptr<EditorFixture::Session> m_session;
    TForm1 *m_form = nullptr;
    TextView *m_view = nullptr;
};

void TestSpelling::init()
{
    m_session = std::make_unique<EditorFixture::Session>();
    m_session->put(QStringLiteral("NoName.html"), QByteArray());
    m_form = m_session->start();
    m_view = m_form->editor();
}

void TestSpelling::cleanup()
{
    m_view = nullptr;
    m_form = nullptr;
    m_session.reset();
    QFile::remove(ToolSettings::filePath());
    QFile::remove(PersonalWords::defaultPath());
}

SpellCheck *TestSpelling::turnOn()
{
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NSpelling"));
    if (!action)
        return nullptr;
    if (!action->isChecked())
        action->trigger();
    auto *check = m_form->findChild<SpellCheck *>();
    if (!check || !QTest::qWaitFor([check] { return check->speller() != nullptr; }, 20000))
        return nullptr;
    return check;
}

void TestSpelling::show(const QString &text)
{
    m_form->document()->setPlainText(text);
    settle();
}

// Paints until the check has nothing left to do for the rows in view: a
// paint asks for the lines' states, their idle scan then for the words, so
// one round may leave the next (slices are slower on a loaded machine).
void TestSpelling::settle()
{
    auto *check = m_form->findChild<SpellCheck *>();
    for (int round = 0; round < 3; ++round) {
        m_view->viewport()->repaint();
        if (check)
            QTRY_VERIFY(check->isIdle());
    }
    m_view->viewport()->repaint();
}

bool TestSpelling::underlined(qint64 position, qint64 length)
{
    const QImage image = m_view->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    for (qint64 p = position; p < position + length; ++p) {
        const QRect rect = m_view->characterRect(p);
        if (rect.isNull())
            continue;
        // From the middle of the row down: under the letters.
        for (int y = rect.center().y(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor pixel = image.pixelColor(int(x * ratio), int(y * ratio));
                if (pixel.red() > 150 && pixel.red() - pixel.green() > 80 && pixel.red() - pixel.blue() > 80)
                    return true;
            }
        }
    }
    return false;
}

QMenu *TestSpelling::menuAt(qint64 position)
{
    const QPoint point = m_view->characterRect(position).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, m_view->viewport()->mapToGlobal(point));
    QApplication::sendEvent(m_view->viewport(), &event);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// A page, a word in it (its first occurrence after `after`), and whether it
// is underlined.
void TestSpelling::underlines_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("underline");

    const QString page = QStringLiteral("<p title=\"ошибкка\">правильно ошибкка wrongg right</p>\n"
                                        "<script>var ошибкка = 1;</script><!-- ошибкка\n"
                                        "ошибкка --> <b>конец</b> <wrongtagg> <неттега>");
    QTest::newRow("ru misspelt") << page << "правильно"
                                 << "ошибкка" << true;
    QTest::newRow("ru right") << page << ""
                              << "правильно" << false;
    QTest::newRow("en misspelt") << page << ""
                                 << "wrongg" << true;
    QTest::newRow("en right") << page << ""
                              << "right" << false;
    QTest::newRow("attribute") << page << "title"
                               << "ошибкка" << false;
    QTest::newRow("script") << page << "var"
                            << "ошибкка" << false;
    QTest::newRow("comment") << page << "<!--"
                             << "ошибкка" << false;
    QTest::newRow("comment on the next line") << page << "<!-- ошибкка"
                                              << "ошибкка" << false;
    QTest::newRow("tag name") << page << ""
                              << "wrongtagg" << false;
    // Not a tag in a browser either: shown as text.
    QTest::newRow("less-than before a Cyrillic word") << page << ""
                                                      << "неттега" << true;
}

void TestSpelling::underlines()
{
    QFETCH(QString, page);
    QFETCH(QString, after);
    QFETCH(QString, word);
    QFETCH(bool, underline);
    QVERIFY(turnOn());
    show(page);
    const qsizetype at = page.indexOf(word, page.indexOf(after) + after.size());
    QVERIFY(at >= 0);
    QCOMPARE(underlined(at, word.size()), underline);
    // Checking is no edit.
    QCOMPARE(m_form->document()->textBetween(0, m_form->document()->length()), page);
    QCOMPARE(m_view->document()->undoCount(), 0);
    QVERIFY(!m_view->document()->isUndoAvailable());
}

// A word typed is underlined once typing leaves it; undo takes back the
// typing alone.
void TestSpelling::typedWordUnderlined()
{
    QVERIFY(turnOn());
    show(QStringLiteral("<p></p>"));
    m_view->setFocus();
    m_view->document()->setPosition(3);
    typeKeystrokes(m_form->editor(), QStringLiteral("превед "));
    m_view->viewport()->repaint();
    QTRY_VERIFY(underlined(3, 6));
    QVERIFY(!underlined(0, 2));
    const qsizetype steps = m_view->document()->undoCount();
    m_view->viewport()->repaint();
    QCOMPARE(m_view->document()->undoCount(), steps);
    while (m_view->document()->isUndoAvailable())
        m_view->document()->undo();
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("<p></p>"));
}

// An edit that opens a comment takes the underlines of the lines below it
// away, near or far (those far are scanned in idle time); undo brings them
// back.
void TestSpelling::editChangesLinesBelow_data()
{
    QTest::addColumn<int>("linesBefore");
    QTest::newRow("next line") << 0;
    QTest::newRow("far below") << 5000;
}

void TestSpelling::editChangesLinesBelow()
{
    QFETCH(int, linesBefore);
    QVERIFY(turnOn());
    const QString page = QStringLiteral("<p>начало</p>\n") + QStringLiteral("<p>текст</p>\n").repeated(linesBefore)
        + QStringLiteral("<p>wrongg</p>");
    show(page);
    const qsizetype at = page.lastIndexOf(QStringLiteral("wrongg"));
    m_view->showPosition(at);
    settle();
    QVERIFY(underlined(at, 6));

    m_view->document()->setPosition(0);
    m_view->document()->insertText(QStringLiteral("<!-- "));
    m_view->showPosition(at + 5);
    settle();
    QVERIFY(!underlined(at + 5, 6));

    m_view->document()->undo();
    m_view->showPosition(at);
    settle();
    QVERIFY(underlined(at, 6));
}

void TestSpelling::replaceFromMenu()
{
    QVERIFY(turnOn());
    const QString page = QStringLiteral("<p>правильно молако</p>");
    show(page);
    const qsizetype at = page.indexOf(QStringLiteral("молако"));
    QVERIFY(underlined(at, 6));

    // On a right word: the view's own menu only.
    QMenu *menu = menuAt(page.indexOf(QStringLiteral("правильно")) + 2);
    QVERIFY(menu);
    QVERIFY(!menu->findChild<QAction *>(QStringLiteral("spell-add")));
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("edit-undo")));
    menu->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());

    menu = menuAt(at + 2);
    QVERIFY(menu);
    const QList<QAction *> actions = menu->actions();
    QVERIFY(actions.size() > 2);
    QCOMPARE(actions.first()->objectName(), QStringLiteral("spell-suggestion"));
    QAction *choice = nullptr;
    int suggestions = 0;
    for (QAction *action : actions) {
        if (action->objectName() == QLatin1String("spell-suggestion")) {
            ++suggestions;
            if (action->text() == QStringLiteral("молоко"))
                choice = action;
        }
    }
    QVERIFY(suggestions <= 8);
    QStringList texts;
    for (QAction *action : actions)
        texts << action->text();
    QVERIFY2(choice, qPrintable(texts.join(QLatin1Char('|'))));
    menu->setActiveAction(choice);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(m_view->document()->toPlainText(), QStringLiteral("<p>правильно молоко</p>"));
    // One undo step, which brings the word back.
    QCOMPARE(m_view->document()->undoCount(), 1);
    m_view->viewport()->repaint();
    QTRY_VERIFY(!underlined(at, 6));
    m_view->document()->undo();
    QCOMPARE(m_view->document()->toPlainText(), page);
}

void TestSpelling::addToDictionary()
{
    QVERIFY(turnOn());
    const QString page = QStringLiteral("<p>тагврайт</p>\n<b>Тагврайт</b> и wrongg");
    show(page);
    const qsizetype first = page.indexOf(QStringLiteral("тагврайт"));
    const qsizetype second = page.indexOf(QStringLiteral("Тагврайт"));
    const qsizetype other = page.indexOf(QStringLiteral("wrongg"));
    QVERIFY(underlined(first, 8));
    QVERIFY(underlined(second, 8));

    QMenu *menu = menuAt(first + 1);
    QVERIFY(menu);
    auto *add = menu->findChild<QAction *>(QStringLiteral("spell-add"));
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("Добавить в словарь"));
    menu->setActiveAction(add);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());

    QFile file(PersonalWords::defaultPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("тагврайт\n"));
    m_view->viewport()->repaint();
    QVERIFY(!underlined(first, 8));
    QVERIFY(!underlined(second, 8));
    QVERIFY(underlined(other, 6));
    QCOMPARE(m_view->document()->toPlainText(), page);
    QCOMPARE(m_view->document()->undoCount(), 0);
}

void TestSpelling::rememberedBetweenRuns()
{
    auto *action = m_form->findChild<QAction *>(QStringLiteral("NSpelling"));
    QVERIFY(action);
    QVERIFY(!action->isChecked()); // off by default
    QVERIFY(turnOn());
    const QString page = QStringLiteral("<p>wrongg</p>");
    show(page);
    QVERIFY(underlined(3, 6));

    // The next window starts with the check on.
    m_form = m_session->start();
    m_view = m_form->editor();
    action = m_form->findChild<QAction *>(QStringLiteral("NSpelling"));
    QTRY_VERIFY(action->isChecked());
    QVERIFY(turnOn());
    show(page);
    QVERIFY(underlined(3, 6));

    // Off: the underline goes, and the next window starts without it.
    action->trigger();
    QVERIFY(!m_form->findChild<SpellCheck *>());
    m_view->viewport()->repaint();
    QVERIFY(!underlined(3, 6));
    m_form = m_session->start();
    action = m_form->findChild<QAction *>(QStringLiteral("NSpelling"));
    QCoreApplication::processEvents();
    QVERIFY(!action->isChecked());
}

QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
