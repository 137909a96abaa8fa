/*
 * Tests how a document's name and bytes are interpreted, with no files and no window. The name
 * tables cover the backup copy's path, the folder, and the extension added from a save filter. The
 * read tables pair raw bytes with the text and encoding they must give; read() compares those,
 * then decodes the same bytes again in tiny pieces and expects the same text. A last test slides
 * odd bytes through runs of ASCII to check the two byte classifiers.
 */
#include "documentformat.h"
#include "linelist.h"
#include "rtfreader.h"
#include "textcodec.h"

#include <QStringEncoder>
#include <QtTest>

class TestDocumentFormat : public QObject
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
    void read_data();
    void read();
    void asciiAndUtf8AtEveryOffset_data();
    void asciiAndUtf8AtEveryOffset();
};

void TestDocumentFormat::backupCopyPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("backup");
    // The tilde goes before the last component, so the backup copy lies in the same folder as its
    // document.
    QTest::newRow("absolute") << "/site/index.html"
                              << "/site/~index.html";
    QTest::newRow("bare") << "index.html"
                          << "~index.html";
    QTest::newRow("relative") << "sub/dir/a.php"
                              << "sub/dir/~a.php";
    QTest::newRow("root") << "/a"
                          << "/~a";
    // Only "/" separates components. A colon does not end a drive name, so the tilde stands before
    // the "c".
    QTest::newRow("colon-is-a-character") << "/x/c:page.html"
                                          << "/x/~c:page.html";
    // For the same reason the tilde goes before "a", not after the backslash.
    QTest::newRow("backslash-is-a-character") << "/x/a\\b.html"
                                              << "/x/~a\\b.html";
    QTest::newRow("empty") << ""
                           << "~";
}

void TestDocumentFormat::backupCopyPath()
{
    QFETCH(QString, name);
    QFETCH(QString, backup);
    QCOMPARE(DocumentFormat::BackupCopyPath(name), backup);
}

void TestDocumentFormat::workingDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::newRow("nested") << "/site/pages/a.html"
                            << "/site/pages";
    // The separator is dropped from the folder except at the root, where an empty result would
    // read as no folder at all.
    QTest::newRow("root-keeps-separator") << "/a.html"
                                          << "/";
    // A bare name gives an empty folder, not ".".
    QTest::newRow("bare") << "a.html"
                          << "";
}

void TestDocumentFormat::workingDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, dir);
    QCOMPARE(DocumentFormat::workingDirectory(name), dir);
}

void TestDocumentFormat::completeExtension_data()
{
    // The filter item chosen in the dialog, counted from 1: here 1 to 4 stand for html, php, js
    // and txt.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("completed");
    QTest::newRow("html") << 1 << "/w/page"
                          << "/w/page.html";
    QTest::newRow("php") << 2 << "/w/page"
                         << "/w/page.php";
    QTest::newRow("js") << 3 << "/w/page"
                        << "/w/page.js";
    QTest::newRow("txt") << 4 << "/w/page"
                         << "/w/page.txt";
    // A name that has an extension keeps it, even when the chosen item names another one.
    QTest::newRow("has-extension") << 2 << "/w/page.txt"
                                   << "/w/page.txt";
    // Only the last component is searched for a dot, so the one in "my.site" does not count.
    QTest::newRow("dot-in-directory-only") << 2 << "/my.site/page"
                                           << "/my.site/page.php";
    // A dot anywhere in the last component is enough, even with nothing after it or before it, as
    // in the next row.
    QTest::newRow("trailing-dot-counts") << 1 << "/w/page."
                                         << "/w/page.";
    QTest::newRow("hidden-file-has-a-dot") << 1 << "/w/.page"
                                           << "/w/.page";
    // An item the filter does not have, 9 or 0, leaves the name alone and must not read past the
    // list's end.
    QTest::newRow("item-past-the-end") << 9 << "/w/page"
                                       << "/w/page";
    QTest::newRow("no-item") << 0 << "/w/page"
                             << "/w/page";
}

void TestDocumentFormat::completeExtension()
{
    QFETCH(int, item);
    QFETCH(QString, name);
    QFETCH(QString, completed);
    QCOMPARE(DocumentFormat::completeExtension(QString::fromUtf16(DocumentFormat::kSaveFilter), item, name), completed);
}

void TestDocumentFormat::nameFiltersForQt()
{
    // The open filter has a fifth entry for any file. The save filter stops at four, the ones
    // completeExtension can give an extension for.
    QCOMPARE(DocumentFormat::nameFilters(QString::fromUtf16(DocumentFormat::kOpenFilter)),
             (QStringList{"Html (*.html *.htm)", "Php (*.php)", "JavaScript (*.js)", "Text File (*.txt)",
                          "Any File (*.*)"}));
    QCOMPARE(DocumentFormat::nameFilters(QString::fromUtf16(DocumentFormat::kSaveFilter)).size(), 4);
}

namespace {

// Real Russian sentences in Windows-1251: none of them is valid UTF-8.
QByteArray cp1251(const QString &text)
{
    // The sentences passed in hold only characters that Windows-1251 has, so each encodes
    // completely.
    QByteArray out;
    Cp1251::encode(text, &out);
    return out;
}

} // namespace

void TestDocumentFormat::read_data()
{
    // encoding: "1251", "1251?" (pure ASCII, decided again when written),
    // "utf8", "utf8bom", "utf16le", "utf16be".
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    // No bytes at all count as ASCII: the encoding stays open until there is something to write.
    QTest::newRow("empty") << QByteArray() << ""
                           << "1251?";
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << "a\nb\n"
                          << "1251?";
    QTest::newRow("lf") << QByteArray("a\nb") << "a\nb"
                        << "1251?";
    // A CR alone is a line break of its own, just as CR LF and LF are.
    QTest::newRow("lone-cr") << QByteArray("a\rb") << "a\nb"
                             << "1251?";
    // C8 EC FF are the codes of "Имя" in Windows-1251. C8 would open a two-byte UTF-8 character,
    // but EC cannot continue it, so UTF-8 is ruled out.
    QTest::newRow("cyrillic") << QByteArray("\xc8\xec\xff") << QStringLiteral("Имя") << "1251";
    // The literal is split because "\xa0b" would be read as one longer hex escape.
    QTest::newRow("nbsp") << QByteArray("a\xa0"
                                        "b")
                          << QStringLiteral("a\u00a0b") << "1251";
    // The length is given because a NUL would otherwise end the string. The byte is kept and
    // counts as ASCII.
    QTest::newRow("nul-byte") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3) << "1251?";
    // Rich text is reduced to its plain text, and its encoding is settled at once, without the
    // question mark ASCII gets.
    QTest::newRow("rtf") << QByteArray("{\\rtf1 Hi}") << "Hi"
                         << "1251";

    // Windows-1251 Russian text, as pages of that code page hold it.
    for (const QString &sentence :
         {QStringLiteral("Привет, мир! Это проверка."),
          QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю."),
          QStringLiteral(
              "<p>Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.</p>"),
          QStringLiteral("В чащах юга жил бы цитрус? Да, но фальшивый экземпляр! Ёлка, щётка, «ёж» — №5."),
          QStringLiteral("Ёё ЁЁ ёё"), QStringLiteral("ВСЕ ПРОПИСНЫЕ БУКВЫ АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
          QStringLiteral("все строчные абвгдежзийклмнопрстуфхцчшщъыьэюя")})
        QTest::newRow(qPrintable(QStringLiteral("cp1251-") + sentence.left(12)))
            << cp1251(sentence) << sentence << "1251";

    // UTF-8.
    QTest::newRow("utf8-cyrillic") << QStringLiteral("Привет, мир").toUtf8() << QStringLiteral("Привет, мир") << "utf8";
    // Characters of two, three and four bytes, the last of them a surrogate pair in the QString.
    QTest::newRow("utf8-other") << QByteArray("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80")
                                << QStringLiteral("café € \U0001F600") << "utf8";
    QTest::newRow("utf8-bom") << QByteArray("\xef\xbb\xbf<p>\xd0\xaf</p>") << QStringLiteral("<p>Я</p>") << "utf8bom";
    QTest::newRow("utf8-bom-ascii") << QByteArray("\xef\xbb\xbf"
                                                  "abc")
                                    << "abc"
                                    << "utf8bom";
    // E3 needs continuation bytes and ">" is none, so the mark does not save the file: everything
    // is Windows-1251, and the mark's own bytes show as "п»ї".
    QTest::newRow("bom-then-invalid") << QByteArray("\xef\xbb\xbf"
                                                    "a\xe3>")
                                      << QStringLiteral("п»їaг>") << "1251";
    // Only the first mark is taken off; a second one belongs to the text.
    QTest::newRow("two-marks") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf;") << QStringLiteral("\ufeff;") << "utf8bom";
    QTest::newRow("utf8-bom-only") << QByteArray("\xef\xbb\xbf") << ""
                                   << "utf8bom";

    // UTF-16 with its mark; anything but whole, well-formed UTF-16 after the
    // mark is Windows-1251.
    const auto utf16 = [](const QString &text, bool little) {
        // The encoder writes the mark itself, so the results begin with FF FE or FE FF.
        QStringEncoder encoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    // Holds CR LF, a lone CR and a surrogate pair, so line breaks and characters outside the
    // 16-bit range are checked in both byte orders.
    const QString mixed = QStringLiteral("a\r\nЯ \U0001F600\rz");
    QTest::newRow("utf16le") << utf16(mixed, true) << QStringLiteral("a\nЯ \U0001F600\nz") << "utf16le";
    QTest::newRow("utf16be") << utf16(mixed, false) << QStringLiteral("a\nЯ \U0001F600\nz") << "utf16be";
    QTest::newRow("utf16le-mark-only") << QByteArray("\xff\xfe") << ""
                                       << "utf16le";
    // Three bytes cannot be whole 16-bit units, so they are read singly: FF is "я", FE is "ю",
    // then "a".
    QTest::newRow("utf16le-odd-length") << QByteArray("\xff\xfe"
                                                      "a",
                                                      3)
                                        << QStringLiteral("яюa") << "1251";
    // D83D is the first half of a pair and "x" is no second half. The bytes FF FE 3D D8 78 00
    // become six Windows-1251 characters: я, ю, =, Ш, x and NUL.
    QTest::newRow("utf16le-lone-surrogate")
        << utf16(QString(QChar(0xD83D)) + QStringLiteral("x"), true) << QString::fromUtf16(u"яю=Шx\0", 6) << "1251";

    // ASCII that declares UTF-8, in each form browsers take.
    QTest::newRow("meta-charset") << QByteArray("<meta charset=\"utf-8\">") << "<meta charset=\"utf-8\">"
                                  << "utf8";
    QTest::newRow("meta-charset-bare-upper") << QByteArray("<HEAD><META CHARSET=UTF-8>") << "<HEAD><META CHARSET=UTF-8>"
                                             << "utf8";
    // Blanks around the equals sign, single quotes and the spelling "utf8" are accepted too.
    QTest::newRow("meta-charset-blanks") << QByteArray("<meta  charset = ' utf8 ' />") << "<meta  charset = ' utf8 ' />"
                                         << "utf8";
    QTest::newRow("meta-http-equiv") << QByteArray(
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
                                     << "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                                     << "utf8";
    // The order of the two attributes does not matter, and the quotes may be left out.
    QTest::newRow("meta-http-equiv-reversed")
        << QByteArray("<meta content='text/html;charset=UTF-8' http-equiv=content-type>")
        << "<meta content='text/html;charset=UTF-8' http-equiv=content-type>"
        << "utf8";
    QTest::newRow("xml-declaration") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html/>")
                                     << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html/>"
                                     << "utf8";
    QTest::newRow("css-charset") << QByteArray("@charset \"utf-8\";\nbody {}") << "@charset \"utf-8\";\nbody {}"
                                 << "utf8";

    // ASCII that declares something else, or not in a place that counts.
    QTest::newRow("meta-cp1251") << QByteArray("<meta charset=windows-1251>") << "<meta charset=windows-1251>"
                                 << "1251?";
    QTest::newRow("meta-in-comment") << QByteArray("<!-- <meta charset=utf-8> -->") << "<!-- <meta charset=utf-8> -->"
                                     << "1251?";
    // A charset inside content counts only together with http-equiv.
    QTest::newRow("content-without-http-equiv")
        << QByteArray("<meta content=\"text/html; charset=utf-8\">") << "<meta content=\"text/html; charset=utf-8\">"
        << "1251?";
    // The tag's name has to be "meta" as a whole, not merely begin with it.
    QTest::newRow("metadata-tag") << QByteArray("<metadata charset=utf-8>") << "<metadata charset=utf-8>"
                                  << "1251?";
    // 1100 blanks put the declaration beyond the first 1024 bytes, where it is no longer looked
    // for.
    const QByteArray late = QByteArray(1100, ' ') + "<meta charset=utf-8>";
    QTest::newRow("past-1024") << late << QString::fromLatin1(late) << "1251?";
    // The rule counts only as the very first bytes, so one blank before it is enough to void it.
    QTest::newRow("css-charset-not-at-start") << QByteArray(" @charset \"utf-8\";") << " @charset \"utf-8\";"
                                              << "1251?";
    QTest::newRow("text-mentions-it") << QByteArray("charset=utf-8") << "charset=utf-8"
                                      << "1251?";

    // Almost UTF-8: Windows-1251.
    QTest::newRow("truncated-at-end") << QByteArray("ab\xd0") << QStringLiteral("abР") << "1251";
    // C0 AF would spell "/" in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("А\u0407") << "1251";
    QTest::newRow("lone-continuation") << QByteArray("a\x80z") << QStringLiteral("a\u0402z") << "1251";
    // ED A0 80 would be U+D800, a surrogate, which UTF-8 may not hold. A0 is a no-break space in
    // Windows-1251, put in through the L because it could not be told from a blank here.
    QTest::newRow("utf8-surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("нLЂ").replace(u'L', QChar(0x00a0))
                                    << "1251";
    // These four bytes would be U+110000, one past the last code point.
    QTest::newRow("above-10ffff") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("фђЂЂ") << "1251";
}

void TestDocumentFormat::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    const DocumentFormat::Contents contents = DocumentFormat::read(bytes);
    QCOMPARE(contents.text, text);
    // Indexed by the encoding's number, so the order here must follow the order of the enum's
    // values.
    const char *names[] = {"1251", "utf8", "utf8bom", "utf16le", "utf16be"};
    QString shown = QLatin1String(names[int(contents.encoding.encoding)]);
    // The question mark shows an encoding that was assumed and may still change when the text is
    // written.
    if (contents.encoding.provisional)
        shown += QLatin1Char('?');
    QCOMPARE(shown, encoding);

    // Decoded a few bytes at a time, characters and CR LF cut anywhere, the
    // text is the same.
    if (Rtf::looksLikeRtf(bytes))
        return;
    // A UTF-8 character has at most four bytes, so pieces of 1 to 4 bytes cut the longer ones at
    // different places.
    for (qsizetype pieceBytes = 1; pieceBytes <= 4; ++pieceBytes) {
        QString pieces;
        // Keeps its state from piece to piece: a CR that ends one piece and an LF that begins the
        // next must give one line break, not two. Hence one object for the whole text.
        LineList::LfStream lines;
        DocumentEncoding::decode(
            bytes, contents.encoding.encoding, [&](QStringView piece) { pieces += lines.next(piece); }, pieceBytes);
        QCOMPARE(pieces, text);
    }
}

// Bytes put at every offset of a run of ASCII, where the checks go eight
// or more bytes at a time.
void TestDocumentFormat::asciiAndUtf8AtEveryOffset_data()
{
    // The bytes put into the run, with the answers isAscii and isUtf8 must give wherever they
    // stand.
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("nothing") << QByteArray() << true << true;
    QTest::newRow("utf8-letter") << QByteArray("\xd0\xaf") << false << true;
    QTest::newRow("utf8-emoji") << QByteArray("\xf0\x9f\x98\x80") << false << true;
    QTest::newRow("lone-lead-byte") << QByteArray("\xd0") << false << false;
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << false << false;
    QTest::newRow("windows-1251") << QByteArray("\xcf\xf0\xe8") << false << false;
}

void TestDocumentFormat::asciiAndUtf8AtEveryOffset()
{
    QFETCH(QByteArray, inserted);
    QFETCH(bool, ascii);
    QFETCH(bool, utf8);
    // 0 and 5 are shorter than one eight-byte step; 70 and 140 take several steps and leave a
    // remainder, so both ways of checking are used.
    for (const int size : {0, 5, 70, 140}) {
        // Goes up to and including size, which puts the bytes at the very end, where a cut-off
        // character has nothing after it.
        for (int at = 0; at <= size; ++at) {
            QByteArray bytes(size, 'a');
            bytes.insert(at, inserted);
            // Tells a failure's place, such as "70 at 64", since one row goes through 219 buffers.
            const QByteArray where = QByteArray::number(size) + " at " + QByteArray::number(at);
            QVERIFY2(DocumentEncoding::isAscii(bytes) == ascii, where);
            QVERIFY2(DocumentEncoding::isUtf8(bytes) == utf8, where);
        }
    }
}

QTEST_GUILESS_MAIN(TestDocumentFormat)
#include "tst_documentformat.moc"
