// The speller over Debian's Russian and English dictionaries and the
// personal word list: right and wrong words in either language, corrections,
// words added and remembered, and a dictionary in an 8-bit encoding.

#include "personalwords.h"
#include "speller.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Qt Test calls initTestCase() before the other slots, and they do not run if it fails.
// isCorrect() and suggestions() share the speller made there, and with it the answers it keeps;
// the remaining tests make objects of their own, so words they add cannot change the shared one.
class TestSpeller : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isCorrect_data();
    void isCorrect();
    void suggestions_data();
    void suggestions();
    void personalWords();
    void personalListNotWritten();
    void personalListParse_data();
    void personalListParse();
    void eightBitDictionary();

private:
    // The folder and all that the tests write in it go when the object is destroyed. It is
    // declared before the speller and so outlives it.
    QTemporaryDir m_dir;
    std::unique_ptr<Speller> m_speller;
};

void TestSpeller::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The dictionaries come from the system, so they must be installed where the tests run. The
    // personal list starts out empty, as its file does not exist yet.
    m_speller = std::make_unique<Speller>(Speller::systemDirectory(), Speller::defaultNames(),
                                          m_dir.filePath(QStringLiteral("words.txt")));
    // A dictionary that failed to load would make right words look wrong in the tests that follow,
    // so it is caught here.
    QCOMPARE(m_speller->loaded(), Speller::defaultNames());
}

void TestSpeller::isCorrect_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");

    // No word may appear twice, in exactly the same spelling: isCorrect() expects the shared
    // speller to have no answer yet for the word of its row.
    QTest::newRow("ru") << "молоко" << true;
    QTest::newRow("ru inflected") << "дому" << true;
    QTest::newRow("ru wrong") << "малако" << false;
    // The capital matters in one direction only: a name in lower case is wrong, while an ordinary
    // word may be written in capitals, as "МОЛОКО" below.
    QTest::newRow("ru proper noun") << "Москва" << true;
    QTest::newRow("ru proper noun in lower case") << "москва" << false;
    QTest::newRow("ru capitals") << "МОЛОКО" << true;
    QTest::newRow("ru yo") << "ёжик" << true;
    QTest::newRow("ru hyphenated") << "кое-как" << true;
    // The two bytes are U+0301, an accent that combines with the о before it. It marks the stress
    // and is no part of the spelling, so it must not make the word wrong.
    QTest::newRow("ru stress mark") << QString::fromUtf8("моло\xcc\x81ко") << true;
    QTest::newRow("en") << "hello" << true;
    QTest::newRow("en wrong") << "helo" << false;
    QTest::newRow("en apostrophe") << "don't" << true;
    QTest::newRow("en typographic apostrophe") << "don’t" << true;
    QTest::newRow("en capitalised") << "Hello" << true;
    QTest::newRow("mixed letters") << "hellо" << false; // a Cyrillic "о" at the end
}

void TestSpeller::isCorrect()
{
    QFETCH(QString, word);
    QFETCH(bool, correct);
    // The answer is optional, so "not asked yet" can be told from "known to be wrong"; a plain
    // bool would mix the two.
    QCOMPARE(m_speller->knownAnswer(word).has_value(), false);
    QCOMPARE(m_speller->isCorrect(word), correct);
    // Kept: asked again, the answer is at hand.
    QCOMPARE(m_speller->knownAnswer(word), std::optional<bool>(correct));
}

void TestSpeller::suggestions_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ru") << "молако"
                        << "молоко";
    QTest::newRow("ru swapped letters") << "рдуга"
                                        << "радуга";
    QTest::newRow("en") << "helo"
                        << "hello";
    QTest::newRow("en swapped letters") << "wrod"
                                        << "word";
}

void TestSpeller::suggestions()
{
    QFETCH(QString, word);
    QFETCH(QString, expected);
    const QStringList found = m_speller->suggestions(word);
    // The word only has to be among the corrections, not first, since their order and number
    // depend on the installed dictionaries. On failure the whole list is printed.
    QVERIFY2(found.contains(expected), qPrintable(found.join(QLatin1Char(' '))));
    QVERIFY(found.size() <= 8);
    // Only words in the letters of the word.
    const bool cyrillic = word.front().script() == QChar::Script_Cyrillic;
    for (const QString &suggestion : found)
        QCOMPARE(suggestion.front().script() == QChar::Script_Cyrillic, cyrillic);
}

void TestSpeller::personalWords()
{
    // The folders in this path do not exist yet, so adding the first word has to create them.
    const QString path = m_dir.filePath(QStringLiteral("own/tagwright/words.txt"));
    Speller speller(Speller::systemDirectory(), Speller::defaultNames(), path);
    // Asking first matters: the speller now keeps "wrong" as its answer, and addWord() must
    // replace that for the check after it to pass.
    QVERIFY(!speller.isCorrect(QStringLiteral("тагврайт")));
    // addWord() returns an error message, and an empty one means the list was written.
    QCOMPARE(speller.addWord(QStringLiteral("тагврайт")), QString());
    QVERIFY(speller.isCorrect(QStringLiteral("тагврайт")));
    QVERIFY(speller.isCorrect(QStringLiteral("Тагврайт")));
    QCOMPARE(speller.addWord(QStringLiteral("Kitword")), QString());
    QCOMPARE(QFile(path).exists(), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is UTF-8 with one word to a line, each line ended by a break. "Kitword" was added
    // last but stands first, so the order is not that of adding.
    QCOMPARE(file.readAll(), QByteArray("Kitword\nтагврайт\n"));

    // Remembered by the next speller.
    Speller next(Speller::systemDirectory(), Speller::defaultNames(), path);
    QVERIFY(next.isCorrect(QStringLiteral("тагврайт")));
    QVERIFY(next.isCorrect(QStringLiteral("Kitword")));
    // A word added with a capital is right only with it, whereas "тагврайт", added in lower case,
    // is also accepted with a capital at the start of a sentence.
    QVERIFY(!next.isCorrect(QStringLiteral("kitword")));
}

void TestSpeller::personalListNotWritten()
{
    // The list's folder is a file: the word stays for this run only.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The path treats a plain file as a folder, so writing fails on any system and for any user,
    // with no need to change permissions.
    PersonalWords words(blocker + QLatin1String("/words.txt"));
    const QString error = words.add(QStringLiteral("слово"));
    QVERIFY(error.startsWith(QStringLiteral("Не удалось записать словарь")));
    QVERIFY(words.contains(QStringLiteral("слово")));
}

void TestSpeller::personalListParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("empty") << QByteArray() << QStringList{};
    // Blanks around a word and the carriage return are cut off, empty lines are dropped, and the
    // last word counts though no line break follows it.
    QTest::newRow("crlf and blanks") << QByteArray("один\r\n\r\n  два  \r\nтри") << QStringList{"два", "один", "три"};
    // The length is given because a zero byte would otherwise end the literal early. Such a byte
    // stays inside the word and does not cut it short.
    QTest::newRow("nul byte") << QByteArray("a\0b\nc", 5) << QStringList{QString::fromUtf8("a\0b", 3), "c"};
    // Neither byte can occur in UTF-8, so each becomes a replacement character; the damage stays
    // in its line and the next word is read as usual.
    QTest::newRow("invalid utf-8") << QByteArray("\xff\xfe\nслово\n") << QStringList{"\uFFFD\uFFFD", "слово"};
}

void TestSpeller::personalListParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, words);
    QStringList parsed = PersonalWords::parse(bytes).values();
    // The parsed words come in no promised order, so both lists are sorted before they are
    // compared.
    parsed.sort();
    words.sort();
    QCOMPARE(parsed, words);
}

// Words go to a dictionary, and its corrections come back, in the encoding
// its affix file names.
void TestSpeller::eightBitDictionary()
{
    const QString dir = m_dir.filePath(QStringLiteral("koi8"));
    QVERIFY(QDir().mkpath(dir));
    QStringEncoder koi8("KOI8-R");
    QVERIFY(koi8.isValid());
    const auto write = [&](const QString &name, const QString &text) {
        QFile file(dir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is stored as KOI8-R bytes. The file closes at the end of the lambda, so its
        // contents are on disk before the speller opens it.
        file.write(koi8.encode(text));
    };
    // SET names the encoding of both files, and TRY lists the letters to try out when looking for
    // corrections. The .dic file below opens with its number of words, here 2.
    write(QStringLiteral("xx_KO.aff"), QStringLiteral("SET KOI8-R\nTRY отк\n"));
    write(QStringLiteral("xx_KO.dic"), QStringLiteral("2\nкот\nток\n"));
    Speller speller(dir, {QStringLiteral("xx_KO")}, m_dir.filePath(QStringLiteral("none.txt")));
    QCOMPARE(speller.loaded(), QStringList{QStringLiteral("xx_KO")});
    QVERIFY(speller.isCorrect(QStringLiteral("кот")));
    QVERIFY(!speller.isCorrect(QStringLiteral("кит")));
    // A word the encoding cannot hold is wrong, not mangled into another.
    QVERIFY(!speller.isCorrect(QStringLiteral("котλ")));
    // "окт" is "кот" with the first two letters swapped. The correction leaves the dictionary as
    // KOI8-R bytes and must be decoded to compare equal.
    QVERIFY(speller.suggestions(QStringLiteral("окт")).contains(QStringLiteral("кот")));
}

QTEST_GUILESS_MAIN(TestSpeller)
#include "tst_speller.moc"
