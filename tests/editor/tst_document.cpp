/*
 * Checks Document's static path and text helpers by what they return for rows of sample input.
 * Each slot ending in _data declares columns and fills rows, and QtTest runs the slot of the same
 * name once per row. QFETCH looks a value up by column name, so name and type must agree in both
 * slots. The paths are compared as plain strings, so none of them has to exist on disk.
 */
#include "document.h"

#include <QtTest>

class TestDocument : public QObject
{
    Q_OBJECT

private slots:
    void backupCopyPath_data();
    void backupCopyPath();
    void workingDirectory_data();
    void workingDirectory();
    void completeExtension_data();
    void completeExtension();
    void nameFiltersForQt();
    void decode_data();
    void decode();
};

void TestDocument::backupCopyPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    QTest::newRow("absolute") << "/site/index.html" << "/site/~index.html";
    QTest::newRow("bare") << "index.html" << "~index.html";
    QTest::newRow("relative") << "sub/dir/a.php" << "sub/dir/~a.php";
    QTest::newRow("root") << "/a" << "/~a";
    // Only the slash separates folders: a colon or a backslash stays part of the file name.
    QTest::newRow("colon-is-a-character") << "/x/c:page.html" << "/x/~c:page.html";
    QTest::newRow("backslash-is-a-character") << "/x/a\\b.html" << "/x/~a\\b.html";
    // The tilde goes before the last component, even when that component is empty.
    QTest::newRow("empty") << "" << "~";
}

void TestDocument::backupCopyPath()
{
    QFETCH(QString, name);
    QFETCH(QString, backup);
    QCOMPARE(Document::BackupCopyPath(name), backup);
}

void TestDocument::workingDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("nested") << "/site/pages/a.html" << "/site/pages";
    // Cutting "/a.html" at its last slash would leave an empty string, which means a bare name;
    // hence "/" stays.
    QTest::newRow("root-keeps-separator") << "/a.html" << "/";
    QTest::newRow("bare") << "a.html" << "";
}

void TestDocument::workingDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QCOMPARE(Document::workingDirectory(name), dir);
}

void TestDocument::completeExtension_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("completed");
    QTest::newRow("html") << 1 << "/w/page" << "/w/page.html";
    QTest::newRow("php") << 2 << "/w/page" << "/w/page.php";
    QTest::newRow("js") << 3 << "/w/page" << "/w/page.js";
    QTest::newRow("txt") << 4 << "/w/page" << "/w/page.txt";
    QTest::newRow("has-extension") << 2 << "/w/page.txt" << "/w/page.txt";
    QTest::newRow("dot-in-directory-only") << 2 << "/my.site/page" << "/my.site/page.php";
    // A dot anywhere in the last component, at its end or front too, counts as an extension.
    QTest::newRow("trailing-dot-counts") << 1 << "/w/page." << "/w/page.";
    QTest::newRow("hidden-file-has-a-dot") << 1 << "/w/.page" << "/w/.page";
    // Items count from 1 and the save filter holds four, so 9 and 0 choose no extension.
    QTest::newRow("item-past-the-end") << 9 << "/w/page" << "/w/page";
    QTest::newRow("no-item") << 0 << "/w/page" << "/w/page";
}

void TestDocument::completeExtension()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(QString, completed);
    // Without a length, fromUtf16 reads up to the first zero unit.
    QCOMPARE(Document::completeExtension(QString::fromUtf16(Document::kSaveFilter), item, name), completed);
}

void TestDocument::nameFiltersForQt()
{
    QCOMPARE(Document::nameFilters(QString::fromUtf16(Document::kOpenFilter)),
             (QStringList{"Html (*.html *.htm)", "Php (*.php)", "JavaScript (*.js)", "Text File (*.txt)",
                          "Any File (*.*)"}));
    QCOMPARE(Document::nameFilters(QString::fromUtf16(Document::kSaveFilter)).size(), 4);
}

void TestDocument::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << "a\nb\n";
    QTest::newRow("lf") << QByteArray("a\nb") << "a\nb";
    QTest::newRow("lone-cr") << QByteArray("a\rb") << "a\nb";
    // These bytes are "Имя" in Windows-1251, one byte a letter.
    QTest::newRow("cyrillic") << QByteArray("\xc8\xec\xff") << QStringLiteral("Имя");
    // The literal is split because \xa0b would be read as one longer hex escape.
    QTest::newRow("nbsp") << QByteArray("a\xa0" "b") << QStringLiteral("a\u00a0b");
    // The length 3 is given on both sides; without it the text would end at the zero.
    QTest::newRow("nul-byte") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("rtf") << QByteArray("{\\rtf1 Hi}") << "Hi";
}

void TestDocument::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Document::decode(bytes), text);
}

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
