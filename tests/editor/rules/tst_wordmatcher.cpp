/*
 * Checks how WordMatcher colours a text, that is, which word of a list each character is shown as.
 * Where occurrences overlap, the one that starts later wins, and of those starting at the same
 * place, the word later in the list. matcherColoring() turns the matcher's runs into one word
 * index per character, so that they can be compared with hand-written pictures and with
 * naiveColoring(). The pictures pin down both, after which naiveColoring() serves as the reference
 * for random and for long, heavily overlapping words. Each test runs the matcher with its table
 * and without.
 */
#include "naivecoloring.h"
#include "wordmatcher.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// maxTableCells 0 makes the matcher walk its trie instead of the table.
QList<int> matcherColoring(QStringView text, const QStringList &words,
                           quint64 maxTableCells = WordMatcher::kMaxTableCells)
{
    const WordMatcher matcher(words, maxTableCells);
    std::vector<WordMatcher::Run> runs;
    matcher.match(text, &runs);
    // -1 marks a character that belongs to no word; the runs only cover the others.
    QList<int> shown(text.size(), -1);
    // No run can start at -1, so the first one is never taken for a neighbour of an earlier run.
    qsizetype previousEnd = -1;
    int previousWord = -1;
    for (const WordMatcher::Run &run : runs) {
        // Runs are ordered, disjoint, non-empty and never split one word.
        if (run.start < previousEnd || run.length <= 0 || run.start + run.length > text.size())
            return {};
        // Touching runs of one word must come as one: "aa" in "aaaa" is a single run of 4,
        // although three occurrences make it up.
        if (run.start == previousEnd && run.word == previousWord)
            return {};
        for (qsizetype i = run.start; i < run.start + run.length; ++i)
            shown[i] = run.word;
        previousEnd = run.start + run.length;
        previousWord = run.word;
    }
    return shown;
}

// "aab" with a=0 b=1 -> "001"; '.' for a character in no word.
QString picture(const QList<int> &shown)
{
    QString s;
    for (const int w : shown)
        s += w < 0 ? QLatin1Char('.') : QChar(u'0' + w);
    return s;
}

} // namespace

// Data functions feed the slots of the same name. coloring() holds the rules as small examples;
// the two tests after it compare against the plain way, where a picture by hand would be
// impractical.
class TestWordMatcher : public QObject
{
    Q_OBJECT

private slots:
    void coloring_data();
    void coloring();
    void sameAsThePlainWayOnRandomText_data();
    void sameAsThePlainWayOnRandomText();
    void longOverlappingWords_data();
    void longOverlappingWords();
    void countOccurrences();
};

void TestWordMatcher::coloring_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a-then-ab") << QStringList{"a", "ab"} << "ab"
                               << "11";
    // Both words start at 0, so the later "a" takes the first character and "ab" keeps the second.
    QTest::newRow("ab-then-a") << QStringList{"ab", "a"} << "ab"
                               << "10";
    QTest::newRow("ab-bc") << QStringList{"ab", "bc"} << "abc"
                           << "011";
    // The place in the list does not help "ab" here: "bc" starts later, at 1, and takes the b from
    // it.
    QTest::newRow("bc-ab") << QStringList{"bc", "ab"} << "abc"
                           << "100";
    QTest::newRow("inside-longer-word") << QStringList{"if"} << "gift"
                                        << ".00.";
    QTest::newRow("case-exact") << QStringList{"html"} << "HTML html"
                                << ".....0000";
    QTest::newRow("self-overlap") << QStringList{"aa"} << "aaaa"
                                  << "0000";
    // A long word can show in several pieces: "b" starts inside "abcd" and cuts it into the runs
    // 0, 1, 0.
    QTest::newRow("long-over-short-later") << QStringList{"abcd", "b"} << "abcd"
                                           << "0100";
    QTest::newRow("short-inside-long-later-start") << QStringList{"bcd", "abcde"} << "abcde"
                                                   << "10001";
    QTest::newRow("duplicate-word-last-wins") << QStringList{"ab", "ab"} << "ab"
                                              << "11";
    QTest::newRow("suffix-chain") << QStringList{"c", "bc", "abc"} << "abc"
                                  << "210";
    QTest::newRow("suffix-chain-reversed") << QStringList{"abc", "bc", "c"} << "abc"
                                           << "012";
    // The empty word matches nothing but keeps its place in the list, so "a" is still number 1.
    QTest::newRow("empty-word-never-matches") << QStringList{"", "a"} << "aa"
                                              << "11";
    QTest::newRow("no-words") << QStringList() << "abc"
                              << "...";
    QTest::newRow("empty-text") << QStringList{"a"} << ""
                                << "";
    QTest::newRow("cyrillic") << QStringList{QStringLiteral("тег")} << QStringLiteral("атеги") << ".000.";
    // Characters are UTF-16 units, so the emoji takes two places and the word three.
    QTest::newRow("surrogates") << QStringList{QStringLiteral("😀x")} << QStringLiteral("a😀x") << ".000";
    QTest::newRow("gaps-between-later-occurrences") << QStringList{"abcdefg", "b", "d"} << "abcdefg"
                                                    << "0102000";
    QTest::newRow("prefixes-shorter-later") << QStringList{"abcd", "abc", "ab"} << "abcd"
                                            << "2210";
    QTest::newRow("prefixes-longer-later") << QStringList{"ab", "abc", "abcd"} << "abcd"
                                           << "2222";
    // All three start at 0. "ab", the last in the list, takes two characters; of the longer ones
    // "abcd" is later than "abc" and takes the rest.
    QTest::newRow("prefixes-mixed") << QStringList{"abc", "abcd", "ab"} << "abcd"
                                    << "2211";
    // "aaaaa" last fits at 3 and wins wherever both words start, so it shows at 0 to 3. From 4 on
    // only "aaa" still fits, and its later starts take the characters over.
    QTest::newRow("prefix-covered-by-earlier-start") << QStringList{"aaa", "aaaaa"} << "aaaaaaaa"
                                                     << "11110000";
    QTest::newRow("prefix-over-earlier-start") << QStringList{"aaaaa", "aaa"} << "aaaaaaaa"
                                               << "11111111";
    QTest::newRow("joins-stretches-past-its-end") << QStringList{"cd", "abc", "e"} << "abcdeab"
                                                  << "11002..";
    QTest::newRow("html") << QStringList{"<!--", "-->", "html", "<?php", "?>"} << "<html><!-- x --><?php ?>"
                          << ".2222.0000...11133333.44";
}

void TestWordMatcher::coloring()
{
    QFETCH(QStringList, words);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(picture(matcherColoring(text, words)), shown);
    QCOMPARE(picture(matcherColoring(text, words, 0)), shown);
    // The reference is held to the same pictures; otherwise the random tests could only show that
    // two ways agree, not that they are right.
    QCOMPARE(picture(naiveColoring(text, words)), shown);
}

void TestWordMatcher::sameAsThePlainWayOnRandomText_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("maxWordLength");
    QTest::addColumn<int>("wordCount");

    // Few letters make words overlap, repeat and begin one another often, which is where the
    // choice between them is hard. In the last row's alphabet a appears twice, so it is drawn
    // twice as often as b and gives longer stretches.
    QTest::newRow("two-letters") << "ab" << 4 << 6;
    QTest::newRow("three-letters") << "abc" << 5 << 12;
    QTest::newRow("many-words") << "abcd" << 6 << 100;
    QTest::newRow("long-words") << "ab" << 30 << 8;
    QTest::newRow("one-letter") << "a" << 40 << 20;
    QTest::newRow("one-letter-many-words") << "aab" << 60 << 100;
}

void TestWordMatcher::sameAsThePlainWayOnRandomText()
{
    QFETCH(QString, alphabet);
    QFETCH(int, maxWordLength);
    QFETCH(int, wordCount);

    // Made anew for each row with the same seed, so a failure comes back when the row is run
    // alone.
    QRandomGenerator random(20240601);
    const auto randomText = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s += alphabet.at(random.bounded(int(alphabet.size())));
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        QStringList words;
        // Words have 1 to maxWordLength letters. Nothing keeps the same word from being drawn
        // twice, so duplicates are covered as well.
        for (int k = 0; k < wordCount; ++k)
            words.append(randomText(1 + random.bounded(maxWordLength)));
        const QString text = randomText(random.bounded(200));
        const QList<int> expected = naiveColoring(text, words);
        for (const quint64 maxTableCells : {WordMatcher::kMaxTableCells, quint64(0)}) {
            const QList<int> actual = matcherColoring(text, words, maxTableCells);
            // The comparison is made first so that the words and the text are printed only for a
            // failing round. QCOMPARE then fails the test and leaves it.
            if (actual != expected) {
                qWarning() << "words" << words << "text" << text << "table" << maxTableCells;
                QCOMPARE(actual, expected);
            }
        }
    }
}

void TestWordMatcher::longOverlappingWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("text");

    const auto repeated = [](const QString &piece, int times) { return piece.repeated(times); };
    QStringList equal, rising, falling, shuffled, periodic, apart;
    for (int k = 0; k < 100; ++k) {
        equal.append(repeated("a", 200));
        rising.append(repeated("a", 3 * (k + 1)));
        falling.append(repeated("a", 3 * (100 - k)));
        // Lengths 1 to 100 in an order of their own: 37 is prime to 100.
        shuffled.append(repeated("a", 1 + (k * 37) % 100));
        // Alternates "ba" and "ab", 5 to 44 times, with a further "a" unless k is a multiple of 3.
        // For k = 1 that is "ab" six times and an "a". Such words match again two characters on.
        periodic.append(repeated(k % 2 ? "ab" : "ba", 5 + k % 40) + (k % 3 ? "a" : ""));
    }
    for (int k = 0; k < 10; ++k)
        apart.append(repeated("a", 10 + 25 * k));
    // The b's cut the text into stretches of a. The longest is 169 letters, from 131 to 299, so of
    // the "apart" words the one of 160 letters still fits and the one of 185 does not.
    QString broken = repeated("a", 600);
    for (const int at : {7, 50, 51, 130, 300, 301, 302, 450})
        broken[at] = QLatin1Char('b');

    QTest::newRow("equal-words") << equal << repeated("a", 600);
    QTest::newRow("prefixes-rising") << rising << repeated("a", 600);
    QTest::newRow("prefixes-falling") << falling << repeated("a", 600);
    QTest::newRow("prefixes-shuffled") << shuffled << repeated("a", 600);
    QTest::newRow("prefixes-shuffled-broken-text") << shuffled << broken;
    QTest::newRow("lengths-apart-broken-text") << apart << broken;
    // The c belongs to no word, so whatever was matched up to it must be dropped, and the second
    // half starts afresh with the letters swapped.
    QTest::newRow("periodic") << periodic << repeated("ab", 150) + "c" + repeated("ba", 150);
}

// Every word occurs many times, its occurrences overlapping each other and
// those of other words.
void TestWordMatcher::longOverlappingWords()
{
    QFETCH(QStringList, words);
    QFETCH(QString, text);
    const QList<int> expected = naiveColoring(text, words);
    QCOMPARE(matcherColoring(text, words), expected);
    QCOMPARE(matcherColoring(text, words, 0), expected);
}

void TestWordMatcher::countOccurrences()
{
    for (const quint64 maxTableCells : {WordMatcher::kMaxTableCells, quint64(0)}) {
        const WordMatcher matcher(QStringList{"a", "aa", "b", "aa"}, maxTableCells);
        // Overlapping occurrences count, and so does each listing of a word: "a" three times, "aa"
        // at 0 and at 1 for both of its entries, "b" once, 8 in all. Colouring hides such
        // overlaps, so the count needs a test of its own.
        QCOMPARE(matcher.countOccurrences(u"aaab"), qsizetype(3 + 2 * 2 + 1));
    }
}

QTEST_GUILESS_MAIN(TestWordMatcher)
#include "tst_wordmatcher.moc"
