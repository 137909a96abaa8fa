/*
 * Checks how text becomes file bytes and back: Windows-1251 decoding and encoding, rewriting of
 * line breaks, the message naming a character that cannot be encoded, and the full stop put after
 * messages. The smaller tests compare with literal values. The encoding tests work out the
 * expected bytes by a second route, LineList::withCrLf followed by Cp1251 or Qt's own converters,
 * so a failure in the smaller tests can show up in them too. The later tests vary how the text is
 * handed in, how the bytes are handed out and when another encoding runs, and require that none of
 * this changes the result.
 */
#include "messagetext.h"
#include "linelist.h"
#include "textfile.h"
#include "textcodec.h"

#include <QStringEncoder>
#include <QtTest>

// Qt Test runs the private slots as tests and calls the slot with the suffix _data first, to fill
// the rows of the test it is named after. Column names and types there must match the QFETCH calls
// in the test.
class TestTextFiles : public QObject
{
    Q_OBJECT

private slots:
    void decodeThenEncodeGivesBackEveryByte();
    void cyrillicAndPunctuation();
    void withCrLf_data();
    void withCrLf();
    void withLf_data();
    void withLf();
    void unencodableCharacterIsNamed_data();
    void unencodableCharacterIsNamed();
    void unencodableMessageCountsEveryBreak_data();
    void unencodableMessageCountsEveryBreak();
    void finalStop_data();
    void finalStop();
    void piecesEncodeAsTheWhole_data();
    void piecesEncodeAsTheWhole();
    void bytesComeInPieces_data();
    void bytesComeInPieces();
    void encodingsInTurnAndInsideOthers_data();
    void encodingsInTurnAndInsideOthers();
};

void TestTextFiles::decodeThenEncodeGivesBackEveryByte()
{
    QByteArray all;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = Cp1251::decode(all);
    // One character for each byte, so a character's index in this text is its byte value; the
    // offset checks below use it as their table.
    QCOMPARE(text.size(), 256);
    QByteArray back;
    QVERIFY(Cp1251::encode(text, &back));
    QCOMPARE(back, all);
    // Each byte at every offset of a run of ASCII, which is decoded eight
    // bytes at a time.
    for (int b = 0x7f; b < 256; b += 7) {
        // Twenty bytes make two blocks of eight and a tail of four, so the odd byte visits every
        // place in a block and in the tail. The outer loop takes 127, the last ASCII value, then
        // 134, 141 and so on up to 253.
        for (int at = 0; at < 20; ++at) {
            QByteArray bytes(20, 'a');
            bytes[at] = char(b);
            QString expected(20, u'a');
            expected[at] = text[b];
            QCOMPARE(Cp1251::decode(bytes), expected);
        }
    }
}

void TestTextFiles::cyrillicAndPunctuation()
{
    // The round trip would pass even if decoding and encoding shared a wrong table, so these rows
    // fix real values. The letters А..я lie in one run from 0xC0: 0xCF is 15 past it, which gives
    // U+0410 + 15 = U+041F, П.
    QCOMPARE(Cp1251::decode("\xcf\xf0\xe8\xe2\xe5\xf2"), QStringLiteral("Привет"));
    // These characters lie outside that run, so each needs its own table entry.
    QCOMPARE(Cp1251::decode("\xa8\xb8\xb9\x88\x96\xa0"), QStringLiteral("Ёё№€–\u00a0"));
}

// The rule behind the rows: each line, the last included, ends in exactly one CR LF. A final break
// already there is not doubled, and an empty text has no line, so it stays empty.
void TestTextFiles::withCrLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no-final-break") << "a"
                                    << "a\r\n";
    QTest::newRow("final-lf") << "a\n"
                              << "a\r\n";
    QTest::newRow("final-crlf") << "a\r\n"
                                << "a\r\n";
    QTest::newRow("terminal-cr") << "a\r"
                                 << "a\r\n";
    QTest::newRow("lone-break") << "\n"
                                << "\r\n";
    QTest::newRow("mixed") << "a\nb\rc\r\nd"
                           << "a\r\nb\r\nc\r\nd\r\n";
    // Only CR followed by LF is a pair. In the opposite order each is a break of its own, with an
    // empty line between them.
    QTest::newRow("lf-cr-is-two-breaks") << "a\n\rb"
                                         << "a\r\n\r\nb\r\n";
    QTest::newRow("blank-lines") << "\n\n"
                                 << "\r\n\r\n";
    // The NUL is built from a QChar because a plain literal would end at it when converted to
    // QString.
    QTest::newRow("nul-byte") << QString(QChar(0)) + "x" << QString(QChar(0)) + "x\r\n";
    // Line and paragraph separators are characters, kept inside their line.
    QTest::newRow("line-separator") << QStringLiteral("a\u2028b") << QStringLiteral("a\u2028b\r\n");
    // The closing U+2029 does not end the line, so CR LF is still added after it.
    QTest::newRow("paragraph-separator") << QStringLiteral("a\u2029b\u2029") << QStringLiteral("a\u2029b\u2029\r\n");
    QTest::newRow("cr-then-line-separator") << QStringLiteral("a\r\u2028b") << QStringLiteral("a\r\n\u2028b\r\n");
}

void TestTextFiles::withCrLf()
{
    QFETCH(QString, text);
    QFETCH(QString, lines);
    QCOMPARE(LineList::withCrLf(text), lines);
}

// Unlike withCrLf, withLf adds nothing at the end: a text without a final break stays without one.
void TestTextFiles::withLf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("crlf") << "a\r\nb"
                          << "a\nb";
    QTest::newRow("lone-cr") << "a\rb\r"
                             << "a\nb\n";
    QTest::newRow("lf") << "a\nb"
                        << "a\nb";
    // The first CR stands alone and the second belongs to the LF, which makes two breaks, not
    // three.
    QTest::newRow("cr-cr-lf") << "\r\r\n"
                              << "\n\n";
    QTest::newRow("unicode-separators-kept") << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\u2028b\u2029c");
    // Breaks at every offset of long runs, which are copied eight or more
    // characters at a time.
    const QStringList breaks = {"\r\n", "\r", "\n", QStringLiteral("\u2028"), "\r\r\n"};
    // Run k has k letters and then break k % 5, so k = 7 gives seven letters and a lone LF. From k
    // = 1 on the runs are not empty, so neighbouring breaks cannot join into a new CR LF.
    QString text;
    for (int k = 0; k < 24; ++k)
        text += QString(k, QLatin1Char('o')) + breaks.at(k % breaks.size());
    // The tail has no break after it, so the end of the text is also reached in the middle of a
    // run.
    text += QString(11, QLatin1Char('z'));
    QString expected = text;
    // The pairs must go first: replacing lone CRs first would turn each CR LF into two LFs.
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTest::newRow("long-runs") << text << expected;
}

void TestTextFiles::withLf()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(LineList::withLf(text), expected);
}

// Lines and positions count from 1. Positions count characters within the line.
void TestTextFiles::unencodableCharacterIsNamed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("first-line") << QStringLiteral("ab\u4e2d") << QStringLiteral("«中» (U+4E2D) в строке 1, позиции 3");
    QTest::newRow("third-line") << QStringLiteral("x\r\ny\nzz\u2603")
                                << QStringLiteral("(U+2603) в строке 3, позиции 3");
    // A surrogate pair is named by its full code point, not by its first half, U+D83D.
    QTest::newRow("emoji") << QStringLiteral("\U0001F600") << QStringLiteral("(U+1F600) в строке 1, позиции 1");
    // The blank third line counts too. On the fourth, nine letters and ten digits come before the
    // character, hence position 20.
    QTest::newRow("after-long-ascii-lines")
        << QStringLiteral("0123456789\nabcdefghijklmnopq\n\nrstuvwxyz0123456789\u4e2d")
        << QStringLiteral("(U+4E2D) в строке 4, позиции 20");
}

void TestTextFiles::unencodableCharacterIsNamed()
{
    QFETCH(QString, text);
    QFETCH(QString, fragment);
    // Starts with content so that the check below proves a refused encoding empties the output.
    QByteArray out = "stale";
    QString error;
    QVERIFY(!TextFile::encode(text, TextFile::Lines::CrLfAfterEach, TextEncoding::Windows1251, &out, &error));
    QVERIFY(out.isEmpty());
    QVERIFY2(error.contains(fragment), qPrintable(error));
}

// The wizard's preview text has CR alone between its lines.
void TestTextFiles::unencodableMessageCountsEveryBreak_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("cr-only") << QStringLiteral("a\rb\r\u4e2d") << QStringLiteral("в строке 3, позиции 1");
    QTest::newRow("cr-lf") << QStringLiteral("a\r\nb\u4e2d") << QStringLiteral("в строке 2, позиции 2");
    QTest::newRow("lf-then-cr") << QStringLiteral("a\n\rbc\u4e2d") << QStringLiteral("в строке 3, позиции 3");
    QTest::newRow("line-separator-is-no-break")
        << QStringLiteral("a\u2028b\u4e2d") << QStringLiteral("в строке 1, позиции 4");
}

void TestTextFiles::unencodableMessageCountsEveryBreak()
{
    QFETCH(QString, text);
    QFETCH(QString, fragment);
    // The message is built from the text and the character's offset in it, with no encoding
    // involved.
    const QString error = LineList::unencodableMessage(text, text.indexOf(QChar(0x4e2d)));
    QVERIFY2(error.contains(QStringLiteral("«中» (U+4E2D) ") + fragment), qPrintable(error));
}

// The stop is added after a letter or a slash, but not after a full stop, an exclamation mark, a
// space or a closing quote. An empty message stays empty.
void TestTextFiles::finalStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Stream write error"
                            << "Stream write error.";
    QTest::newRow("full-stop") << "Done."
                               << "Done.";
    QTest::newRow("bang") << "Oops!"
                          << "Oops!";
    QTest::newRow("blank") << "Trailing "
                           << "Trailing ";
    QTest::newRow("quote") << "Cannot \"x\""
                           << "Cannot \"x\"";
    QTest::newRow("slash") << "a/"
                           << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextFiles::finalStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFinalStop(message), shown);
}

// A text handed over in pieces, cut anywhere (between CR and LF, inside a
// surrogate pair), gives the bytes and the message of the whole text.
void TestTextFiles::piecesEncodeAsTheWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    const auto crlf = int(TextFile::Lines::CrLfAfterEach);
    const auto asGiven = int(TextFile::Lines::AsGiven);
    // Holds CR LF, lone CR and lone LF, and ends with several breaks in a row, so some cuts fall
    // inside a pair and others between separate breaks. Forgetting a CR at a cut would turn one
    // pair into two breaks.
    const QString breaks = QStringLiteral("a\r\nб\rв\nг\r\n\n\r");
    const QString separators = QStringLiteral("a\u2028b\r\n\u2029");
    const QString pairs = QStringLiteral("x\U0001F600y\r\n\U0001F600");
    QTest::newRow("breaks-1251") << breaks << crlf << TextEncoding::Windows1251;
    QTest::newRow("breaks-utf8") << breaks << crlf << TextEncoding::Utf8;
    QTest::newRow("separators-utf8") << separators << crlf << TextEncoding::Utf8;
    QTest::newRow("separators-refused-1251") << separators << crlf << TextEncoding::Windows1251;
    QTest::newRow("breaks-as-given") << QStringLiteral("a\r\nб\rв\n") << asGiven << TextEncoding::Windows1251;
    QTest::newRow("pairs-utf8-bom") << pairs << crlf << TextEncoding::Utf8Bom;
    QTest::newRow("pairs-utf16le") << pairs << crlf << TextEncoding::Utf16LeBom;
    QTest::newRow("breaks-utf16be") << breaks << crlf << TextEncoding::Utf16BeBom;
    QTest::newRow("separators-as-given-utf16le") << separators << asGiven << TextEncoding::Utf16LeBom;
    QTest::newRow("lone-high-refused-utf16be")
        << QStringLiteral("ab\r\nc") + QChar(0xD83D) << crlf << TextEncoding::Utf16BeBom;
    QTest::newRow("pair-refused-1251") << pairs << crlf << TextEncoding::Windows1251;
    QTest::newRow("lone-high-utf8") << QStringLiteral("ab\r\nc") + QChar(0xD83D) << crlf << TextEncoding::Utf8;
    QTest::newRow("lone-high-inside-utf8")
        << QStringLiteral("ab\nc") + QChar(0xD83D) + QStringLiteral("d") << crlf << TextEncoding::Utf8;
    QTest::newRow("cjk-after-cr-1251") << QStringLiteral("a\r\r\nb\u4e2d") << crlf << TextEncoding::Windows1251;
    QTest::newRow("separator-as-given-1251") << QStringLiteral("a\r\nb\u2028") << asGiven << TextEncoding::Windows1251;
    // With no characters the bytes are the byte order mark alone, which must come out even though
    // no piece has any content.
    QTest::newRow("empty") << QString() << crlf << TextEncoding::Utf8Bom;
    // Long runs of ordinary characters, each ended by a special one at a
    // different offset: encoded whole, they go through the fast paths.
    const auto longRuns = [](const QStringList &specials) {
        // Run k has k letters and then special k % n. With six specials, k = 8 gives eight
        // letters, a full block, and then CR LF.
        QString text;
        for (int k = 0; k < 20; ++k)
            text += QString(k, QLatin1Char('o')) + specials.at(k % specials.size());
        return text + QString(19, QLatin1Char('z'));
    };
    const QStringList encodable = {"\r", "\n", "\r\n", "Ё", "я", QStringLiteral("\u00a0")};
    QTest::newRow("long-runs-1251") << longRuns(encodable) << crlf << TextEncoding::Windows1251;
    QTest::newRow("long-runs-as-given-1251") << longRuns(encodable) << asGiven << TextEncoding::Windows1251;
    QTest::newRow("long-runs-utf8") << longRuns(encodable + QStringList{QStringLiteral("\U0001F600")}) << crlf
                                    << TextEncoding::Utf8;
    // Eight at a time only while every one is ASCII or А..я: Џ and џ sit
    // just outside that range, in blocks of letters.
    QTest::newRow("letters-edges-1251") << QStringLiteral("абвгдежзАБВГДЕЖЗ\u040Fабвгдеж\u045Fяяяяяяя\u007F\u0410ЯЁё")
                                        << crlf << TextEncoding::Windows1251;
    // Characters from U+8000 on are negative as signed 16-bit numbers.
    QTest::newRow("past-8000-after-letters-1251")
        << QStringLiteral("абвгдежзий\uFF10клмн\n\u8000") << crlf << TextEncoding::Windows1251;
    QTest::newRow("letters-lines-1251") << QStringLiteral("Привет, мир\nабвгдежзийклмнопрстуфхцчшщъыьэюя\nЁж\n\n")
                                        << crlf << TextEncoding::Windows1251;
    QTest::newRow("long-run-unencodable-1251")
        << QString(21, QLatin1Char('o')) + QStringLiteral("\u4e2d") << crlf << TextEncoding::Windows1251;
    // The refused character follows 19 others on the fourth line. The same text also goes through
    // UTF-8, which can hold that character.
    const QString asciiLines =
        QStringLiteral("<p class=\"x\">one</p>\n\n<a href=\"#\">two three</a>\nfour five six seven\u4e2d eight\n");
    QTest::newRow("ascii-lines-refused-1251") << asciiLines << crlf << TextEncoding::Windows1251;
    QTest::newRow("ascii-lines-as-given-refused-1251") << asciiLines << asGiven << TextEncoding::Windows1251;
    QTest::newRow("ascii-lines-utf8") << asciiLines << crlf << TextEncoding::Utf8;
    QTest::newRow("ascii-lines-cr-utf8") << QStringLiteral("abcdefghij\r\nklmnopqrstu\rvwxyz0123\n") << crlf
                                         << TextEncoding::Utf8;
    QTest::newRow("long-run-lone-low-utf8")
        << QString(13, QLatin1Char('o')) + QChar(0xDE00) + QString(9, u'o') << crlf << TextEncoding::Utf8;
}

// Three results must agree: TextFile on the whole text, the separately computed bytes, and
// TextFile on each way of cutting the text. Success and the error message are compared as well as
// the bytes.
void TestTextFiles::piecesEncodeAsTheWhole()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(TextEncoding, encoding);
    const auto rule = TextFile::Lines(lines);
    QByteArray whole;
    QString wholeError;
    const bool wholeOk = TextFile::encode(text, rule, encoding, &whole, &wholeError);
    // The whole text: its lines, then the characters' bytes.
    const QString chars = rule == TextFile::Lines::CrLfAfterEach ? LineList::withCrLf(text) : text;
    QByteArray expected;
    // For Windows-1251 the plain encoder must also agree on whether the text can be encoded. For
    // the other encodings a refusal leaves the expected bytes empty, so the whole encoding must
    // then have given no bytes either.
    if (encoding == TextEncoding::Windows1251)
        QCOMPARE(Cp1251::encode(chars, &expected), wholeOk);
    else if (wholeOk && (encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom))
        expected =
            QStringEncoder(encoding == TextEncoding::Utf16LeBom ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::WriteBom)
                .encode(chars);
    else if (wholeOk)
        expected = (encoding == TextEncoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + chars.toUtf8();
    QCOMPARE(whole, expected);

    // Every cut into two pieces, and the text one character a piece.
    QList<QList<qsizetype>> cuts;
    // Both ends are included, so the first or the last piece is sometimes empty.
    for (qsizetype at = 0; at <= text.size(); ++at)
        cuts.append(QList<qsizetype>{at});
    QList<qsizetype> everywhere;
    for (qsizetype at = 1; at < text.size(); ++at)
        everywhere.append(at);
    // Cutting before every character but the first gives pieces of one UTF-16 unit, which splits
    // every CR LF and every surrogate pair.
    cuts.append(everywhere);
    for (const QList<qsizetype> &cut : cuts) {
        // A producer calls the visitor with each piece in order and stops as soon as it returns
        // false. Its position is a local variable, so every call starts again from the beginning
        // of the text.
        const TextFile::Pieces pieces = [&](const TextFile::PieceVisitor &visit) {
            qsizetype from = 0;
            for (qsizetype at : cut) {
                if (!visit(QStringView(text).sliced(from, at - from)))
                    return;
                from = at;
            }
            // Whatever follows the last cut. The result is not needed, as there is nothing left to
            // stop.
            visit(QStringView(text).sliced(from));
        };
        // Old content must be replaced, not added to.
        QByteArray bytes = "stale";
        QString error;
        const QString where = QStringLiteral("cut at %1").arg(cut.size() == 1 ? QString::number(cut[0]) : "every");
        QVERIFY2(TextFile::encode(pieces, rule, encoding, &bytes, &error) == wholeOk, qPrintable(where));
        QVERIFY2(bytes == whole, qPrintable(where));
        QVERIFY2(error == wholeError, qPrintable(where + ": " + error));
    }
}

// A long text's bytes are handed over a megabyte or so at a time, from
// characters cut into parts wherever they fall (inside CR LF, inside a
// surrogate pair); joined, they are the text's bytes, and a character
// refused after some pieces have gone is named as in a short text.
void TestTextFiles::bytesComeInPieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("refused"); // the error's fragment, or empty
    QTest::addColumn<bool>("byLines"); // handed over a line and a break at a time, as a document does
    QString lines;
    while (lines.size() < 3 * 1024 * 1024)
        lines += QStringLiteral("<p>Строка текста, line of text</p>\r\n");
    // Parts of the text are 256 K characters: breaks and pairs across them.
    QString across = lines;
    // Each replacement is as long as what it replaces, so the later offsets stay true. CR lands on
    // 262143, the last character of the first part, and LF opens the second.
    across.replace(262143, 2, QStringLiteral("\r\n"));
    // The high surrogate ends the second part and the low one opens the third.
    across.replace(2 * 262144 - 1, 2, QStringLiteral("\U0001F600"));
    // A lone CR ends the third part, and a letter follows it. Whether it is a pair can be told
    // only from the next part.
    across.replace(3 * 262144 - 1, 1, QStringLiteral("\r"));
    QTest::newRow("1251") << lines << TextEncoding::Windows1251 << QString() << false;
    QTest::newRow("utf8") << across << TextEncoding::Utf8 << QString() << false;
    QTest::newRow("utf8-bom") << across << TextEncoding::Utf8Bom << QString() << false;
    QTest::newRow("utf16le") << across << TextEncoding::Utf16LeBom << QString() << false;
    QTest::newRow("utf16be") << across << TextEncoding::Utf16BeBom << QString() << false;
    // Short lines of ASCII with now and then a long one, or one that is not.
    QString mixed;
    for (int i = 0; mixed.size() < 3 * 1024 * 1024; ++i) {
        if (i % 97 == 0)
            mixed += QString(1024 + i % 5000, QLatin1Char('w')) + QLatin1Char('\n');
        else if (i % 31 == 0)
            mixed += QStringLiteral("<p>Строка</p>\n\n");
        else
            mixed += QStringLiteral("<a href=\"#%1\">link</a>\n").arg(i);
    }
    QTest::newRow("1251-by-lines") << mixed << TextEncoding::Windows1251 << QString() << true;
    QTest::newRow("utf8-by-lines") << mixed << TextEncoding::Utf8 << QString() << true;
    QTest::newRow("utf16le-by-lines") << mixed << TextEncoding::Utf16LeBom << QString() << true;
    // The text is split before each LF, so every CR LF here arrives with its CR in one piece and
    // its LF in the next.
    QTest::newRow("1251-crlf-by-lines") << lines << TextEncoding::Windows1251 << QString() << true;
    QString refused = lines;
    refused[2 * 1024 * 1024 + 3] = QChar(0x4e2d);
    const qsizetype line = refused.left(2 * 1024 * 1024 + 3).count(u'\n') + 1;
    // Subtracting the offset of the previous LF gives a position that already counts from 1.
    const qsizetype column = 2 * 1024 * 1024 + 3 - refused.lastIndexOf(u'\n', 2 * 1024 * 1024 + 3);
    const QString where = QStringLiteral("«中» (U+4E2D) в строке %1, позиции %2").arg(line).arg(column);
    QTest::newRow("refused-far-1251") << refused << TextEncoding::Windows1251 << where << false;
    QTest::newRow("refused-far-1251-by-lines") << refused << TextEncoding::Windows1251 << where << true;
}

void TestTextFiles::bytesComeInPieces()
{
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, refused);
    QFETCH(bool, byLines);
    const TextFile::Pieces lines = [&](const TextFile::PieceVisitor &visit) {
        const QStringView all(text);
        qsizetype from = 0;
        // The LF is left out of the line and sent as a piece of its own; a blank line gives an
        // empty piece before it.
        for (qsizetype to = all.indexOf(u'\n'); to >= 0; to = all.indexOf(u'\n', from)) {
            if (!visit(all.sliced(from, to - from)) || !visit(u"\n"))
                return;
            from = to + 1;
        }
        // Empty when the text ends with LF.
        visit(all.sliced(from));
    };
    QByteArray joined;
    QList<qsizetype> sizes;
    QString error;
    const bool ok = TextFile::encode(
        byLines ? lines : TextFile::whole(text), TextFile::Lines::CrLfAfterEach, encoding,
        [&](QByteArrayView piece) {
            // The view does not own its bytes, so they are copied during the call.
            joined += piece;
            sizes.append(piece.size());
        },
        &error);
    QCOMPARE(ok, refused.isEmpty());
    // A refused text has had a piece or more written before the refusal.
    QVERIFY(sizes.size() > (ok ? 1 : 0));
    // The last piece is left out, since it holds whatever remains and may be short. Every earlier
    // one must have between one and two megabytes.
    for (qsizetype i = 0; i + 1 < sizes.size(); ++i)
        QVERIFY2(sizes[i] >= 1024 * 1024 && sizes[i] <= 2 * 1024 * 1024, qPrintable(QString::number(sizes[i])));
    if (!ok) {
        QVERIFY2(error.contains(refused), qPrintable(error));
        // The pieces already joined are only the beginning of a refused text, so there are no full
        // bytes to compare.
        return;
    }
    const QString chars = LineList::withCrLf(text);
    QByteArray expected;
    if (encoding == TextEncoding::Windows1251)
        QVERIFY(Cp1251::encode(chars, &expected));
    else if (encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom)
        expected =
            QStringEncoder(encoding == TextEncoding::Utf16LeBom ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::WriteBom)
                .encode(chars);
    else
        expected = (encoding == TextEncoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + chars.toUtf8();
    QVERIFY(joined == expected);
}

// The short text is encoded once in each row; the row decides only when.
void TestTextFiles::encodingsInTurnAndInsideOthers_data()
{
    QTest::addColumn<QString>("when"); // when the short text is encoded
    QTest::newRow("inside a long one's first piece") << "inside";
    QTest::newRow("after a long one refused in the middle") << "after-refused";
    QTest::newRow("after a long one") << "after";
}

// The pieces' buffer is kept from one encoding to the next: an encoding
// started inside another's piece, or after another (one given up in the
// middle included), has exactly its own bytes, and so has the other.
void TestTextFiles::encodingsInTurnAndInsideOthers()
{
    QFETCH(QString, when);
    QString text;
    while (text.size() < 3 * 1024 * 1024)
        text += QStringLiteral("<p>Строка текста</p>\n");
    // Far enough in that at least a megabyte of bytes comes before the refusal, so the encoding is
    // given up with work already done.
    if (when == u"after-refused")
        text[2 * 1024 * 1024] = QChar(0x4e2d);
    const QString shortText = QStringLiteral("<p>Ещё</p>");
    QByteArray shortBytes;
    QByteArray joined;
    const bool ok = TextFile::encode(
        TextFile::whole(text), TextFile::Lines::AsGiven, TextEncoding::Windows1251,
        [&](QByteArrayView piece) {
            // Joined is empty only during the first call, so the inner encoding runs once. It must
            // come before the piece is appended: if it overwrote the outer encoding's buffer, the
            // damaged bytes would then be copied and the last comparison would fail.
            if (when == u"inside" && joined.isEmpty())
                QVERIFY(TextFile::encode(shortText, TextFile::Lines::AsGiven, TextEncoding::Windows1251, &shortBytes,
                                         nullptr));
            joined += piece;
        },
        nullptr);
    QCOMPARE(ok, when != u"after-refused");
    // The other two rows encode the short text only now, when the long encoding has finished or
    // been given up.
    if (when != u"inside")
        QVERIFY(TextFile::encode(shortText, TextFile::Lines::AsGiven, TextEncoding::Windows1251, &shortBytes, nullptr));
    QByteArray expected;
    QVERIFY(Cp1251::encode(shortText, &expected));
    QCOMPARE(shortBytes, expected);
    // After a refusal only the short text's bytes matter, and they were compared above.
    if (ok) {
        // Expected still holds the short text's bytes, so the comparison relies on the encoder
        // replacing its output.
        QVERIFY(Cp1251::encode(text, &expected));
        QVERIFY(joined == expected);
    }
}

// Runs the tests under a QCoreApplication, with no GUI. The class is declared in a .cpp file, so
// its generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestTextFiles)
#include "tst_textfiles.moc"
