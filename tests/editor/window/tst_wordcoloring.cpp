// The configured words' colours as a TextView line colouring: the runs of
// a line and their colours. The scheme colours following the palette are
// tst_highlighting's, through the window.

#include "reservewords.h"
#include "wordcoloring.h"
#include "wordconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One letter per character, as tst_highlighting draws a line: r red, b blue,
// h the palette's highlight colour, ? any other colour, . plain text.
QString picture(QStringView line, const std::vector<ColorRun> &runs)
{
    QString shown(line.size(), QLatin1Char('.'));
    for (const ColorRun &run : runs) {
        const QChar letter = WordConfig::letterOf(run.color);
        for (qsizetype i = run.start; i < run.start + run.length && i < shown.size(); ++i)
            shown[i] = letter;
    }
    return shown;
}

} // namespace

class TestWordColoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lines_data();
    void lines();
    void contextIsTheLongestWord();

private:
    ReserveWordTable m_table;
};

void TestWordColoring::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(WordConfig::kConfig);
    config.close();
    QVERIFY(LoadReserveWords(dir.path() + QLatin1Char('/'), &m_table).isNull());
    QCOMPARE(m_table.ReserveWordCount, 7);
}

void TestWordColoring::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("runs");

    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("word") << "<body>"
                          << ".bbbb." << 1;
    QTest::newRow("inside-longer-word") << "gift"
                                        << ".rr." << 1;
    QTest::newRow("letter-case-exact") << "BODY If body"
                                       << "........bbbb" << 1;
    QTest::newRow("overlap-ab-bc") << "abc"
                                   << "rbb" << 2;
    QTest::newRow("window-text-is-plain") << "wt"
                                          << ".." << 0;
    QTest::newRow("clNone-is-plain") << "nn"
                                     << ".." << 0;
    QTest::newRow("scheme-colour") << "hl"
                                   << "hh" << 1;
    // Neighbouring words of one colour are one run.
    QTest::newRow("one-colour-neighbours") << "ifab"
                                           << "rrrr" << 1;
    QTest::newRow("gap-between") << "if ab"
                                 << "rr.rr" << 2;
}

void TestWordColoring::lines()
{
    QFETCH(QString, line);
    QFETCH(QString, shown);
    QFETCH(int, runs);
    const WordColoring coloring(m_table);
    std::vector<ColorRun> colored;
    coloring.color(line, &colored);
    QCOMPARE(picture(line, colored), shown);
    QCOMPARE(int(colored.size()), runs);
}

void TestWordColoring::contextIsTheLongestWord()
{
    QCOMPARE(WordColoring(m_table).context(), 4); // "body"
}

QTEST_MAIN(TestWordColoring)
#include "tst_wordcoloring.moc"
