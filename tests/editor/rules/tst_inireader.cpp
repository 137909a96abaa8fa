/*
 * Checks how INI bytes become words and colours, first in memory and then from disk.
 * IniReader::fromBytes parses a byte array, and keys, value and keyCount are asked about the
 * "Words" section. LoadReserveWords is then given a directory with a config.ini in it, fills a
 * ReserveWordTable and returns a message that is empty when there is nothing to report. The limits
 * come last: how many keys of a section the reader keeps, and how many words the table holds.
 */
#include "inireader.h"
#include "reservewords.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestIniReader : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void values_data();
    void values();
    void load_data();
    void load();
    void keepsTheFirstKeys_data();
    void keepsTheFirstKeys();
    void moreThanTheTableHolds();
};

void TestIniReader::keys_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("keys");

    // In the first three rows an empty file, a missing section and a section without keys all give
    // the same empty list; keys alone can't tell them apart.
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("no-section") << QByteArray("[Other]\na=1\n") << QStringList();
    QTest::newRow("empty-section") << QByteArray("[Words]\n[Other]\na=1\n") << QStringList();
    QTest::newRow("file-order-not-sorted")
        << QByteArray("[Words]\nzeta=1\nalpha=2\nmid=3\n") << QStringList{"zeta", "alpha", "mid"};
    // A repeated key stays in the list each time it occurs, though looking up its value gives the
    // first one.
    QTest::newRow("duplicates-kept") << QByteArray("[Words]\na=1\nb=2\na=3\n") << QStringList{"a", "b", "a"};
    QTest::newRow("section-name-any-case") << QByteArray("[wORDS]\na=1\n") << QStringList{"a"};
    QTest::newRow("crlf") << QByteArray("[Words]\r\na=1\r\nb=2\r\n") << QStringList{"a", "b"};
    QTest::newRow("no-final-line-end") << QByteArray("[Words]\na=1") << QStringList{"a"};
    // A semicolon starts a comment even after leading blanks, so neither x nor y becomes a key.
    QTest::newRow("comments-and-blank-lines") << QByteArray("; c\n[Words]\n\n;x=1\n  ; y=2\na=1\n") << QStringList{"a"};
    QTest::newRow("blanks-around-key") << QByteArray("[Words]\n \ta \t= 1\n") << QStringList{"a"};
    // A line without "=" is a key as a whole; its value is then the caller's default.
    QTest::newRow("line-without-equals") << QByteArray("[Words]\nlonely\n") << QStringList{"lonely"};
    QTest::newRow("empty-key-skipped") << QByteArray("[Words]\n=1\nb=2\n") << QStringList{"b"};
    QTest::newRow("key-before-any-section") << QByteArray("a=1\n[Words]\nb=2\n") << QStringList{"b"};
    QTest::newRow("other-sections-around") << QByteArray("[A]\nx=1\n[Words]\nb=2\n[B]\ny=1\n") << QStringList{"b"};
    // When a section name comes twice, the second section is ignored and not merged into the
    // first.
    QTest::newRow("first-of-two-sections") << QByteArray("[Words]\na=1\n[Words]\nb=2\n") << QStringList{"a"};
    // A header that lacks its closing bracket still opens the section.
    QTest::newRow("missing-bracket") << QByteArray("[Words\na=1\n") << QStringList{"a"};
    QTest::newRow("punctuation-keys") << QByteArray("[Words]\n<?php=clRed\n$_GET=clRed\n<!--=clGray\n")
                                      << QStringList{"<?php", "$_GET", "<!--"};
    // These bytes are not valid UTF-8 and are read as Windows-1251, one byte for each of the five
    // letters.
    QTest::newRow("cp1251") << QByteArray("[Words]\n\xF2\xE5\xEA\xF1\xF2=clRed\n")
                            << QStringList{QStringLiteral("текст")};
    // The byte-order mark must be dropped before the header is recognised, and the two bytes after
    // it make up one Cyrillic letter in UTF-8.
    QTest::newRow("utf8-bom") << QByteArray("\xEF\xBB\xBF[Words]\n\xD1\x82=clRed\n")
                              << QStringList{QStringLiteral("т")};
    // The length is given because the constructor would otherwise stop at the NUL: 8 bytes for the
    // header line and 6 for "a", NUL, "b=1" and the line end. The NUL stays part of the key.
    QTest::newRow("nul-byte") << QByteArray("[Words]\na\0b=1\n", 14) << QStringList{QStringLiteral("a\u0000b")};
    QTest::newRow("binary-junk") << QByteArray("\xFF\xFE\0[\0]\n=\n[", 10) << QStringList();
}

void TestIniReader::keys()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, keys);
    QCOMPARE(IniReader::fromBytes(ini).keys(QStringLiteral("Words")), keys);
}

void TestIniReader::values_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << QByteArray("[Words]\na=clRed\n") << "a"
                           << "clRed";
    QTest::newRow("key-any-case") << QByteArray("[Words]\nHtml=clRed\n") << "hTML"
                                  << "clRed";
    QTest::newRow("first-duplicate-wins") << QByteArray("[Words]\na=1\na=2\n") << "a"
                                          << "1";
    QTest::newRow("blanks-trimmed") << QByteArray("[Words]\na=  255 \t\n") << "a"
                                    << "255";
    // Blanks outside the quotes are trimmed, then the pair of quotes is removed, and the blanks
    // inside it stay. A quote without its partner, as in unpaired-quote, is kept as an ordinary
    // character.
    QTest::newRow("double-quotes") << QByteArray("[Words]\na=\" 255 \"\n") << "a"
                                   << " 255 ";
    QTest::newRow("single-quotes") << QByteArray("[Words]\na='x'\n") << "a"
                                   << "x";
    QTest::newRow("unpaired-quote") << QByteArray("[Words]\na=\"x\n") << "a"
                                    << "\"x";
    // A key with "=" and nothing after it has an empty value, which is not the same as having
    // none: the default is not used here, but it is in no-equals-gets-default.
    QTest::newRow("empty-value") << QByteArray("[Words]\na=\n") << "a"
                                 << "";
    // The line is split at the first "=", so later ones belong to the value.
    QTest::newRow("second-equals-in-value") << QByteArray("[Words]\na=b=c\n") << "a"
                                            << "b=c";
    QTest::newRow("no-equals-gets-default") << QByteArray("[Words]\na\n") << "a"
                                            << "clBlack";
    QTest::newRow("missing-key-gets-default") << QByteArray("[Words]\nb=1\n") << "a"
                                              << "clBlack";
    QTest::newRow("missing-file-gets-default") << QByteArray() << "a"
                                               << "clBlack";
}

void TestIniReader::values()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // clBlack is the default, so a row expecting it shows that no value was found.
    QCOMPARE(IniReader::fromBytes(ini).value(QStringLiteral("Words"), key, QStringLiteral("clBlack")), value);
}

void TestIniReader::load_data()
{
    QTest::addColumn<QString>("file"); // none, regular, pipe, dev-zero (a link to it)
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QList<qint32>>("colors");
    QTest::addColumn<QString>("message");

    QTest::newRow("no-file") << "none" << QByteArray() << QStringList() << QList<qint32>() << QString();
    QTest::newRow("no-section") << "regular" << QByteArray("[Other]\na=clRed\n") << QStringList() << QList<qint32>()
                                << QString();
    QTest::newRow("empty-section") << "regular" << QByteArray("[Words]\n") << QStringList() << QList<qint32>()
                                   << QString();
    // Both entries for b are loaded, each with its own colour: clRed and 255 are the same number,
    // 0xFF. Unlike a lookup by key, the table takes the value of each line.
    QTest::newRow("in-file-order") << "regular" << QByteArray("[Words]\nb=clRed\na=$FF0000\nb=255\n")
                                   << QStringList{"b", "a", "b"} << QList<qint32>{0xFF, 0xFF0000, 0xFF} << QString();
    // Without "=" the colour falls back to black, which is 0, and no message is given. In
    // first-invalid the "=" is there, so the empty value is read as a number and fails.
    QTest::newRow("no-value-is-black") << "regular" << QByteArray("[Words]\nx\n") << QStringList{"x"}
                                       << QList<qint32>{0} << QString();
    // Loading stops at the first bad value: a stays in the table, b is reported, and c is not
    // loaded although its colour is valid.
    QTest::newRow("second-of-three-invalid")
        << "regular" << QByteArray("[Words]\na=clRed\nb=0FF\nc=clBlue\n") << QStringList{"a"} << QList<qint32>{0xFF}
        << "'0FF' is not a valid integer value";
    QTest::newRow("first-invalid") << "regular" << QByteArray("[Words]\na=\nb=clBlue\n") << QStringList()
                                   << QList<qint32>() << "'' is not a valid integer value";
    // Neither waits for a writer nor reads without end: no words, no message.
    QTest::newRow("pipe") << "pipe" << QByteArray() << QStringList() << QList<qint32>() << QString();
    QTest::newRow("dev-zero") << "dev-zero" << QByteArray() << QStringList() << QList<qint32>() << QString();
    // The message shows the start of a value of 50 MB.
    QTest::newRow("50-MB-value") << "regular"
                                 << "[Words]\na=clRed\nb=" + QByteArray(50 * 1000 * 1000, 'z') + "\n"
                                 << QStringList{"a"} << QList<qint32>{0xFF}
                                 << "'" + QString(100, QLatin1Char('z')) + "…(сокращено)' is not a valid integer value";
}

void TestIniReader::load()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, words);
    QFETCH(QList<qint32>, colors);
    QFETCH(QString, message);

    // Each row gets a directory of its own, which is removed with all its contents when the object
    // goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // mkfifo and symlink take bytes, so the path is converted to the file system's encoding.
    const QByteArray config = QFile::encodeName(dir.filePath(QStringLiteral("config.ini")));
    // For "none" no branch applies, and the directory stays empty.
    if (file == QLatin1String("regular")) {
        // The file is closed at the end of this block, which writes out what is still buffered
        // before the loader opens it.
        QFile out(dir.filePath(QStringLiteral("config.ini")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(ini), ini.size());
    } else if (file == QLatin1String("pipe")) {
        // Nobody opens the pipe for writing, so a plain blocking open for reading would hang the
        // test here.
        QCOMPARE(::mkfifo(config.constData(), 0644), 0);
    } else if (file == QLatin1String("dev-zero")) {
        QCOMPARE(::symlink("/dev/zero", config.constData()), 0);
    }
    ReserveWordTable table;
    table.ReserveWordCount = 7; // a load starts from an empty table
    // The directory is passed with its trailing slash.
    QCOMPARE(LoadReserveWords(dir.path() + QLatin1Char('/'), &table), message);
    QCOMPARE(table.ReserveWordCount, int(words.size()));
    for (int k = 0; k < words.size(); ++k) {
        QCOMPARE(table.ReserveWords[size_t(k)].Word, words.at(k));
        QCOMPARE(table.ReserveWords[size_t(k)].Color, colors.at(k));
    }
}

// Keeping only the first keys of each section: the keys kept are the
// first in file order, the count is of all of them, and a kept key's value
// is its first one.
void TestIniReader::keepsTheFirstKeys_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("all") << -1 << QStringList{"b", "a", "b", "c"};
    QTest::newRow("two") << 2 << QStringList{"b", "a"};
    QTest::newRow("three") << 3 << QStringList{"b", "a", "b"};
    QTest::newRow("none") << 0 << QStringList();
}

void TestIniReader::keepsTheFirstKeys()
{
    QFETCH(int, keep);
    QFETCH(QStringList, keys);
    // The limit applies to each section on its own. With 3 the keys of Words are b, a, b, and both
    // times b is looked up the value is 1, not 3.
    const IniReader ini = IniReader::fromBytes("[Words]\nb=1\na=2\nb=3\nc=4\n[Other]\nx=5\ny=6\n", keep);
    const QString words = QStringLiteral("Words");
    QCOMPARE(ini.keys(words), keys);
    // The counts don't depend on the limit: they stay 4 and 2 even when no key is kept. This is
    // how a caller can tell how many were left out.
    QCOMPARE(ini.keyCount(words), qsizetype(4));
    QCOMPARE(ini.keyCount(QStringLiteral("Other")), qsizetype(2));
    QCOMPARE(ini.keyCount(QStringLiteral("None")), qsizetype(0));
    const QHash<QString, QString> first{{"b", "1"}, {"a", "2"}, {"c", "4"}};
    for (const QString &key : keys)
        QCOMPARE(ini.value(words, key, QString()), first.value(key));
}

void TestIniReader::moreThanTheTableHolds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray ini("[Words]\n");
    // Each word's number is also its colour, so a word paired with the wrong value would show.
    for (int k = 0; k < 103; ++k)
        ini += "w" + QByteArray::number(k) + "=" + QByteArray::number(k) + "\n";
    QFile file(dir.filePath(QStringLiteral("config.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    // Writes the buffered data to disk; without it the loader could find a short or empty file.
    file.close();

    ReserveWordTable table;
    const QString message = LoadReserveWords(dir.path() + QLatin1Char('/'), &table);
    // Of w0 to w102 the first 100 fit, so the last entry, at index 99, is w99, and 103 - 100 = 3
    // words are reported as skipped.
    QCOMPARE(table.ReserveWordCount, 100);
    QCOMPARE(table.ReserveWords[99].Word, QStringLiteral("w99"));
    QCOMPARE(table.ReserveWords[99].Color, 99);
    QVERIFY2(message.contains(QStringLiteral("пропущено слов: 3")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestIniReader)
#include "tst_inireader.moc"
