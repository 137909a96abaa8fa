// The program itself, started with a document on its command line.

#include "testfiles.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

class TestTagwrightStart : public QObject
{
    Q_OBJECT

private slots:
    void dashArgumentIsADocument_data();
    void dashArgumentIsADocument();
};

void TestTagwrightStart::dashArgumentIsADocument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("plain-name") << QStringList{"page.html"};
    // Options of Qt's own: the program has none, so these are names.
    QTest::newRow("-reverse") << QStringList{"-reverse"};
    QTest::newRow("-platform") << QStringList{"-platform", "nosuchplatform"};
    QTest::newRow("-style=") << QStringList{"-style=nosuchstyle"};
}

// The first argument is opened: its backup copy "~" + name appears beside it
// with the same bytes, and the program keeps running.
void TestTagwrightStart::dashArgumentIsADocument()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir programDir;
    QTemporaryDir cwd;
    const QString program = programDir.filePath(QStringLiteral("tagwright"));
    QVERIFY(QFile::copy(QStringLiteral(KIT_TAGWRIGHT_PROGRAM), program));
    const QString document = cwd.filePath(arguments.constFirst());
    const QByteArray text = "<p>document</p>\r\n";
    TestFiles::put(document, text);

    QProcess process;
    process.setWorkingDirectory(cwd.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    QVERIFY(process.waitForStarted(10000));
    const QString backup = cwd.filePath(QLatin1Char('~') + arguments.constFirst());
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(backup) && process.state() == QProcess::Running && clock.elapsed() < 60000)
        process.waitForFinished(100);
    const bool running = process.state() == QProcess::Running;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    QVERIFY2(running, "tagwright ended at start-up");
    QCOMPARE(TestFiles::contents(backup), text);
    QCOMPARE(TestFiles::contents(document), text);
}

QTEST_GUILESS_MAIN(TestTagwrightStart)
#include "tst_tagwrightstart.moc"
