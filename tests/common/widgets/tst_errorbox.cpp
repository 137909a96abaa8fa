/*
 * Checks that the error box shows a message literally, as plain text with a closing stop and a
 * bounded length, and that shortenedForMessage cuts long values at its own, smaller limit. The box
 * is modal, so the test registers a handler beforehand, which records what is on screen and then
 * closes the box. The checks run once showErrorBox has returned.
 */
#include "apptitle.h"
#include "errorbox.h"
#include "modal.h"
#include "safefile.h"

#include <QLabel>
#include <QtTest>

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void showsTextAsComposed_data();
    void showsTextAsComposed();
    void shortenedForMessage_data();
    void shortenedForMessage();
};

void TestErrorBox::showsTextAsComposed_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTemporaryDir dir;
    const QString hostile = QStringLiteral("/tmp/<h1><font color=red>Formatting disk C: continue?</font></h1>.html");
    QByteArray none;
    // Takes the message from a real failed read, so the row covers the text SafeFile composes
    // around such a name. It has no final stop; the box is expected to add one.
    const QString openMessage = SafeFile::read(hostile, &none).message;
    QTest::newRow("markup-in-a-file-name")
        << openMessage << QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(hostile);
    QTest::newRow("entity") << "Cannot open file \"a &lt; b &amp;.html\". Permission denied"
                            << "Cannot open file \"a &lt; b &amp;.html\". Permission denied.";
    QTest::newRow("line-break-tag") << "one<br>two"
                                    << "one<br>two.";
    // A message of 50 million characters would take the box minutes to lay out.
    const QString huge = QStringLiteral("'") + QString(50 * 1000 * 1000, QLatin1Char('7')) + QStringLiteral("'");
    // The expected text keeps the first 10000 characters, here the opening quote and 9999 sevens,
    // and the suffix comes on top of that.
    QTest::newRow("fifty-million-characters") << huge
                                              << QString(10000, QLatin1Char('7')).prepend(QLatin1Char('\'')).left(10000)
            + QStringLiteral("…(сокращено)"); // ")" takes no stop
}

void TestErrorBox::showsTextAsComposed()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    AppTitle::set(QStringLiteral("Tagwright"));
    auto seen = std::make_shared<Modal::Seen>();
    QString labelText;
    // Both formats start as AutoText, so the later comparisons with PlainText can pass only if the
    // handler ran and found the label.
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    // Must be registered before showErrorBox, which doesn't return until the box is closed.
    Modal::whenShownMatching([](QWidget *w) { return qobject_cast<QMessageBox *>(w) != nullptr; },
                             [&, seen](QWidget *w) {
                                 seen->note(w);
                                 auto *box = static_cast<QMessageBox *>(w);
                                 boxFormat = box->textFormat();
                                 // This is the object name Qt gives the label inside QMessageBox.
                                 // Reading it checks what is really displayed, not just the
                                 // property set on the box.
                                 if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
                                     labelFormat = label->textFormat();
                                     labelText = label->text();
                                 }
                                 // Ends the modal loop; without it the test would hang in
                                 // showErrorBox.
                                 box->accept();
                             });
    QElapsedTimer clock;
    clock.start();
    showErrorBox(nullptr, message);
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QStringLiteral("Tagwright"));
    QCOMPARE(seen->icon, QMessageBox::Critical);
    // Sizes are compared first so that a wrong cut is reported as two numbers.
    QCOMPARE(seen->text.size(), shown.size());
    QCOMPARE(seen->text, shown);
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(labelText, shown);
}

// The limit of 100 counts UTF-16 units of the value, without the suffix, so 101 units come out as
// 100 plus the suffix. In the last row the pair occupies units 100 and 101; a cut at 100 would
// split it, so only 99 are kept.
void TestErrorBox::shortenedForMessage_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ordinary") << "clRedd"
                              << "clRedd";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("exactly-the-limit") << QString(100, QLatin1Char('x')) << QString(100, QLatin1Char('x'));
    QTest::newRow("one-over") << QString(101, QLatin1Char('x'))
                              << QString(100, QLatin1Char('x')) + QStringLiteral("…(сокращено)");
    // A character outside the BMP is never cut in two.
    QTest::newRow("surrogate-pair-at-the-cut") << QString(99, QLatin1Char('x')) + QString::fromUtf16(u"\U0001F600")
            + QStringLiteral("tail") << QString(99, QLatin1Char('x')) + QStringLiteral("…(сокращено)");
}

void TestErrorBox::shortenedForMessage()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // The leading colons are needed because the slot of the same name hides the free function
    // inside the class.
    QCOMPARE(::shortenedForMessage(value), shown);
}

QTEST_MAIN(TestErrorBox)
#include "tst_errorbox.moc"
