// The program itself, started from a program directory of its own.

#include "wizardfixture.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>

class TestSheetsmithStart : public QObject
{
    Q_OBJECT

private slots:
    void startsAndWritesNothing_data();
    void startsAndWritesNothing();
};

void TestSheetsmithStart::startsAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("ignored-argument") << QStringList{"ignored-argument"};
    // Qt's own options are not the program's: ignored as any argument.
    QTest::newRow("-platform") << QStringList{"-platform", "nosuchplatform"};
    QTest::newRow("-reverse") << QStringList{"-reverse"};
}

void TestSheetsmithStart::startsAndWritesNothing()
{
    QFETCH(QStringList, arguments);
    WizardFixture::ProgramDir dir;
    const QString program = dir.file(QStringLiteral("sheetsmith"));
    QVERIFY(QFile::copy(QStringLiteral(KIT_SHEETSMITH_PROGRAM), program));
    QTemporaryDir cwd;
    QTemporaryDir temp; // the program's temporary files

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temp.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(cwd.path());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    QVERIFY(process.waitForStarted(10000));
    // Started up: the preview has made its browsing data and the program
    // catches SIGTERM (once the page starts loading, after the window is
    // built); still running then, the window waits for the user.
    const auto profiles = [&temp] {
        return QDir(temp.path()).entryList({QStringLiteral("sheetsmith*")}, QDir::AllEntries | QDir::Hidden);
    };
    const auto catchesTerm = [&process] {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT((!profiles().isEmpty() && catchesTerm()) || process.state() != QProcess::Running, 20000);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    // Starting reads page.html and writes nothing, beside it or elsewhere.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"page.html", "sheetsmith"}));
    QVERIFY(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // The preview's browsing data is gone with the program, which ended on
    // the signal as on a close.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(profiles(), QStringList());
}

QTEST_GUILESS_MAIN(TestSheetsmithStart)
#include "tst_sheetsmithstart.moc"
