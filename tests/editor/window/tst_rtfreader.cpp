/*
 * Feeds small RTF byte strings to Rtf::toPlainText and compares the resulting text exactly, then
 * opens and saves one whole document through the real editor window. Cases live in tables: a _data
 * slot adds rows and the slot of the same name runs once per row, so a new case is usually one
 * more row. The rows run from syntax through breaks, symbols, code pages, Unicode and destinations
 * to malformed input, where the reader must still return a defined text. The full document is
 * shared between the table and the editor test, so both expect the same text.
 */
#include "apptitle.h"
#include "rtfreader.h"
#include "editorfixture.h"
#include "mainwindow.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A document as WordPad on a Russian system writes it: CR LF after most
// control words, a font table, a colour table, Cyrillic as \'hh and the
// final paragraph mark just before the closing brace.
const QByteArray kWordPadDocument =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\nouicompat\\deflang1049"
    "{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}{\\f1\\fmodern\\fcharset0 Courier New;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang1049\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2, "
    "\\cf1\\b\\'ec\\'e8\\'f0\\cf0\\b0 !\\par\r\n"
    "\\f1\\lang1033 <p>\\tab x\\~y\\par\r\n"
    "}\r\n";
// Neither the tables, the generator group nor the raw line ends leave a trace, and the \par before
// the closing brace adds no line break. A change to the sample above must be repeated here and in
// the saved bytes at the end of openedAndSavedByTheEditor.
const QString kWordPadText = QStringLiteral("Привет, мир!\n<p>\tx\u00a0y");

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT

private slots:
    void toPlainText_data();
    void toPlainText();
    void skippedDestinations_data();
    void skippedDestinations();
    void openedAndSavedByTheEditor();
};

void TestRtfReader::toPlainText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Syntax: groups, control words and their delimiters.
    QTest::newRow("plain") << QByteArray("{\\rtf1 Hello}") << "Hello";
    QTest::newRow("empty") << QByteArray("{\\rtf1}") << "";
    // Exactly one space after a control word is its delimiter; of the two after \b0 the second is
    // text.
    QTest::newRow("space-after-word-eaten") << QByteArray("{\\rtf1\\b bold\\b0  two}") << "bold two";
    // A delimiter other than a space belongs to the text.
    QTest::newRow("other-delimiter-kept") << QByteArray("{\\rtf1\\b0;x}") << ";x";
    // A minus counts as part of the parameter only when a digit follows, so here it is text.
    QTest::newRow("minus-without-digits") << QByteArray("{\\rtf1\\b-x}") << "-x";
    QTest::newRow("unknown-word") << QByteArray("{\\rtf1 a\\foo123 b}") << "ab";
    QTest::newRow("groups") << QByteArray("{\\rtf1 a{\\b b}c}") << "abc";
    QTest::newRow("raw-line-ends-ignored") << QByteArray("{\\rtf1 one\r\ntwo\nthree\rfour}") << "onetwothreefour";
    // The explicit length is needed because the constructor would otherwise measure the literal up
    // to its NUL byte. Bytes 01 and 00 are dropped, while 7f is kept.
    QTest::newRow("raw-control-bytes") << QByteArray("{\\rtf1 a\x01\0b\x7f}", 12) << "ab\x7f";
    QTest::newRow("text-after-end") << QByteArray("{\\rtf1 a}b{c}") << "a";

    // Breaks.
    QTest::newRow("par-line") << QByteArray("{\\rtf1 a\\par b\\line c}") << "a\nb\nc";
    // A backslash before CR LF gives one break, not two, although raw line ends by themselves give
    // none.
    QTest::newRow("backslash-newline-is-par") << QByteArray("{\\rtf1 a\\\r\nb\\\nc}") << "a\nb\nc";
    QTest::newRow("sect-page-column") << QByteArray("{\\rtf1 a\\sect b\\page c\\column d}") << "a\nb\nc\nd";
    // The last \par closes its paragraph instead of opening another, and the raw CR LF after it
    // does not count as text.
    QTest::newRow("final-par") << QByteArray("{\\rtf1 a\\par\r\n}") << "a";
    // Neither hidden text nor a formatting word after the last \par turns it back into a visible
    // break.
    QTest::newRow("final-par-then-hidden-group") << QByteArray("{\\rtf1 a\\par{\\*\\x y}\\pard}") << "a";
    // Just one final \par is dropped: two of them leave one line break.
    QTest::newRow("final-empty-paragraph") << QByteArray("{\\rtf1 a\\par\\par}") << "a\n";
    QTest::newRow("only-par") << QByteArray("{\\rtf1\\par}") << "";
    // The rule for the final \par does not extend to \line, which is kept.
    QTest::newRow("final-line") << QByteArray("{\\rtf1 a\\line}") << "a\n";
    QTest::newRow("tab") << QByteArray("{\\rtf1 a\\tab b\tc}") << "a\tb\tc";
    // Tabs stand between cells and not after the last one: a and b give "a\tb". The second row has
    // an empty second cell, so its tab stays and gives "c\t".
    QTest::newRow("table") << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                                         "\\intbl c\\cell\\cell\\row\\pard d\\par}")
                           << "a\tb\nc\t\nd";
    // Unlike raw line ends, escaped ones are text. Escaped CR LF is one break and a lone escaped
    // CR is another.
    QTest::newRow("hex-cr-lf") << QByteArray("{\\rtf1 a\\'0d\\'0ab\\'0dc}") << "a\nb\nc";

    // Control symbols and named characters.
    QTest::newRow("escaped") << QByteArray("{\\rtf1 \\{\\}\\\\}") << "{}\\";
    QTest::newRow("nbsp") << QByteArray("{\\rtf1 a\\~b}") << "a\u00a0b";
    QTest::newRow("optional-hyphen") << QByteArray("{\\rtf1 hy\\-phen}") << "hyphen";
    QTest::newRow("non-breaking-hyphen") << QByteArray("{\\rtf1 a\\_b}") << "a-b";
    QTest::newRow("other-symbols") << QByteArray("{\\rtf1 a\\:\\|\\!b}") << "ab";
    QTest::newRow("named") << QByteArray("{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote"
                                         "\\rdblquote\\emspace\\enspace\\qmspace}")
                           << "\u2014\u2013\u2022\u2018\u2019\u201c\u201d   ";

    // Code pages.
    QTest::newRow("hex-1251-default") << QByteArray("{\\rtf1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}") << "Привет";
    QTest::newRow("hex-upper-case") << QByteArray("{\\rtf1\\ansi \\'CF\\'A8}") << "ПЁ";
    QTest::newRow("raw-8-bit") << QByteArray("{\\rtf1 \xcf\xf0}") << "Пр";
    QTest::newRow("ansicpg1252") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}") << "café €";
    QTest::newRow("ansicpg1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8}") << "Šč";
    QTest::newRow("ansicpg866") << QByteArray("{\\rtf1\\ansi\\ansicpg866 \\'a0}") << "а";
    // An unknown code page number falls back to 1251, where e4 is the Cyrillic letter expected
    // here.
    QTest::newRow("ansicpg-unknown") << QByteArray("{\\rtf1\\ansi\\ansicpg4242 \\'e4}") << "д";
    QTest::newRow("mac") << QByteArray("{\\rtf1\\mac \\'8e}") << "é";
    QTest::newRow("pc") << QByteArray("{\\rtf1\\pc \\'82}") << "é";
    // Without two hex digits only the \' is dropped, and the characters after it stay as text.
    QTest::newRow("hex-not-hex") << QByteArray("{\\rtf1 a\\'zzb}") << "azzb";
    // The font's charset decides how a byte is read: under \f1 the bytes are Cyrillic, and the
    // closing brace restores \f0, so the last e9 is again é. The \panose group nested in the font
    // entry must not end that entry or change its charset.
    QTest::newRow("font-charsets") << QByteArray(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset204{\\*\\panose 020b0604020202020204}Arial;}}"
        "\\f0 caf\\'e9 {\\f1 \\'e4\\'e0} \\'e9}")
                                   << "café да é";
    // Charset 0 means the document's own code page, not a fixed 1252; otherwise e4 e0 would come
    // out as "äà".
    QTest::newRow("ansi-charset-follows-document")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 \\'e4\\'e0}") << "да";
    // No \f is given in the text, so the font named by \deff applies, even though \deff comes
    // before the font table that defines it.
    QTest::newRow("default-font-charset")
        << QByteArray("{\\rtf1\\ansicpg1252\\deff1{\\fonttbl{\\f1\\fcharset161 Arial;}}\\'e1}") << "α";
    // The same byte e4 is read twice: as Cyrillic under \f1, then as ä once \plain has returned to
    // font 0.
    QTest::newRow("plain-back-to-default-font")
        << QByteArray("{\\rtf1\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
                      "\\f1\\'e4\\plain\\'e4}")
        << "дä";
    // Without inner groups each \f in the table starts a new entry, so both charsets must be kept
    // apart.
    QTest::newRow("font-table-without-groups")
        << QByteArray("{\\rtf1\\ansicpg1252{\\fonttbl\\f0\\fcharset204 Arial;\\f1\\fcharset0 Times;}"
                      "\\f0\\'e4\\f1\\'e4}")
        << "дä";
    QTest::newRow("font-cpg") << QByteArray("{\\rtf1{\\fonttbl{\\f0\\cpg866 Terminal;}}\\f0\\'a0}") << "а";

    // Unicode.
    QTest::newRow("u") << QByteArray("{\\rtf1 \\u1055?\\u1088?}") << "Пр";
    // The parameter is a signed 16-bit number, so 65536 is added to negative ones: -32768 becomes
    // 8000 hex and -1 becomes ffff.
    QTest::newRow("u-negative") << QByteArray("{\\rtf1 \\u-32768?\\u-1?}") << "\u8000\uffff";
    QTest::newRow("u-hex-fallback") << QByteArray("{\\rtf1 \\u1087\\'ef a}") << "п a";
    QTest::newRow("u-space-fallback") << QByteArray("{\\rtf1 \\u1087  x}") << "пx";
    QTest::newRow("uc0") << QByteArray("{\\rtf1\\uc0\\u1087 x}") << "пx";
    QTest::newRow("uc2") << QByteArray("{\\rtf1\\uc2\\u1087\\'ef\\'efx}") << "пx";
    QTest::newRow("uc-scoped") << QByteArray("{\\rtf1{\\uc2\\u1087??}\\u1088?x}") << "прx";
    QTest::newRow("uc-restored") << QByteArray("{\\rtf1\\uc0{\\uc2 \\u1087ab}\\u1088x}") << "прx";
    // A brace ends the fallback early, even with three characters due; "x" and "y" are both text.
    QTest::newRow("fallback-ends-at-brace") << QByteArray("{\\rtf1\\uc3\\u1087{x}y}") << "пxy";
    // A named character used as fallback is skipped as one character and not added a second time.
    QTest::newRow("fallback-named-character") << QByteArray("{\\rtf1 \\u8212\\emdash x}") << "—x";
    QTest::newRow("fallback-symbol") << QByteArray("{\\rtf1 \\u1087\\{x}") << "пx";
    // \par still breaks the line and does not use up the fallback count, so both question marks
    // are skipped after it.
    QTest::newRow("word-inside-fallback-obeyed") << QByteArray("{\\rtf1\\uc2\\u1087\\par ??x}") << "п\nx";
    // Adding 65536 gives d83d and de00 hex, a surrogate pair that must join into one code point,
    // U+1F600.
    QTest::newRow("surrogate-pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << "\U0001F600";
    QTest::newRow("code-point-above-bmp") << QByteArray("{\\rtf1 \\u128512?}") << "\U0001F600";
    QTest::newRow("lone-high") << QByteArray("{\\rtf1 \\u-10179?x}") << "\ufffdx";
    QTest::newRow("lone-low") << QByteArray("{\\rtf1 \\u-8704?x}") << "\ufffdx";
    // The first high half has no partner and becomes U+FFFD; the second must still be free to pair
    // with the low half after it.
    QTest::newRow("high-then-high") << QByteArray("{\\rtf1 \\u-10179?\\u-10179?\\u-8704?}") << "\ufffd\U0001F600";
    QTest::newRow("high-at-end") << QByteArray("{\\rtf1 \\u-10179?}") << "\ufffd";
    // 1114112 is 110000 hex, one past the last code point, and -32769 is one below the signed
    // 16-bit range.
    QTest::newRow("u-out-of-range") << QByteArray("{\\rtf1 \\u1114112?\\u-32769?}") << "\ufffd\ufffd";
    QTest::newRow("u-without-number") << QByteArray("{\\rtf1 \\u x}") << "x";
    // A NUL asked for by number is kept, unlike the raw zero byte above. The expected string is
    // joined from pieces because a plain C string would end at the NUL.
    QTest::newRow("u-nul") << QByteArray("{\\rtf1 a\\u0?b}") << QString(QStringLiteral("a") + QChar(0) + "b");

    // Destinations.
    QTest::newRow("star") << QByteArray("{\\rtf1 a{\\*\\unknown hidden\\par}b}") << "ab";
    QTest::newRow("field") << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst{ HYPERLINK \"http://x/\"}}"
                                         "{\\fldrslt{\\ul here}}}.}")
                           << "see here.";
    QTest::newRow("field-unstarred-instruction") << QByteArray("{\\rtf1{\\field{\\fldinst PAGE}{\\fldrslt 3}}}") << "3";
    // The \pntext group holds the bullet as ready text and is shown, while the starred \pn group
    // describing the same bullet is hidden.
    QTest::newRow("list-text-kept") << QByteArray("{\\rtf1{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt"
                                                  "{\\pntxtb\\'b7}}item}")
                                    << "·\titem";
    // The three bytes after the delimiter, "{}\", are binary data. If they were parsed, the braces
    // would change the nesting; the "b" after them is plain text.
    QTest::newRow("bin") << QByteArray("{\\rtf1 a\\bin3 {}\\b}") << "ab";
    QTest::newRow("bin-in-hidden-group") << QByteArray("{\\rtf1 a{\\*\\blob\\bin2 }}b}c}") << "ac";
    // The whole \bin with its data counts as one fallback character: "xy" is data and "z" is text.
    QTest::newRow("bin-as-fallback") << QByteArray("{\\rtf1 \\u1087\\bin2 xyz}") << "пz";
    QTest::newRow("bin-negative") << QByteArray("{\\rtf1 a\\bin-5 b}") << "ab";

    // Malformed input.
    QTest::newRow("header-only") << QByteArray("{\\rtf") << "";
    QTest::newRow("nothing") << QByteArray() << "";
    QTest::newRow("unclosed") << QByteArray("{\\rtf1 a{\\b b\\par") << "ab";
    QTest::newRow("extra-close") << QByteArray("{\\rtf1 a}}b") << "a";
    QTest::newRow("close-first") << QByteArray("}{\\rtf1 a}") << "a";
    // Numbers too large for an integer must not wrap round into a valid character; each of the two
    // becomes U+FFFD and its fallback is still skipped.
    QTest::newRow("huge-parameters") << QByteArray("{\\rtf1\\fs99999999999999999999 a\\u99999999999999999999?"
                                                   "\\u-99999999999999999999?b}")
                                     << "a\ufffd\ufffdb";
    // The oversized count skips all of "abc" but stops at the brace, so "x" is shown.
    QTest::newRow("huge-uc") << QByteArray("{\\rtf1{\\uc99999999999 \\u1087abc}x}") << "пx";
    QTest::newRow("huge-font-number") << QByteArray("{\\rtf1{\\fonttbl{\\f99999999999\\fcharset204 A;}}"
                                                    "\\f99999999999\\'e4}")
                                      << "д";
    // A length beyond the end of the input takes the rest of the bytes and no more.
    QTest::newRow("huge-bin") << QByteArray("{\\rtf1 a\\bin99999999999 b}") << "a";
    QTest::newRow("bin-past-end") << QByteArray("{\\rtf1 a\\bin10 xy") << "a";
    QTest::newRow("u-at-end") << QByteArray("{\\rtf1 a\\u1087") << "aп";
    QTest::newRow("u-minus-at-end") << QByteArray("{\\rtf1 a\\u-") << "a-";
    QTest::newRow("hex-at-end") << QByteArray("{\\rtf1 a\\'") << "a";
    QTest::newRow("backslash-at-end") << QByteArray("{\\rtf1 a\\") << "a";
    // One control word of 300000 letters: it is unknown as a whole and must not be taken for \par
    // because it starts with those letters.
    QTest::newRow("long-word") << QByteArray("{\\rtf1 a\\" + repeated("par", 100000) + " b}") << "ab";
    // A reader that called itself for each brace could run out of stack at this depth.
    QTest::newRow("deep-nesting") << QByteArray("{\\rtf1 " + repeated("{", 100000) + "x" + repeated("}", 100000) + "y}")
                                  << "xy";
    QTest::newRow("deep-nesting-unclosed") << QByteArray("{\\rtf1 a" + repeated("{\\b ", 100000) + "x") << "ax";
    // The document ends when the first 2000 closing braces have balanced the opening ones. The
    // other 1000 and the "y" come after the end and must be ignored.
    QTest::newRow("deep-nesting-closed-too-often")
        << QByteArray(repeated("{", 2000) + "x" + repeated("}", 3000) + "y") << "x";

    QTest::newRow("wordpad") << kWordPadDocument << kWordPadText;
}

void TestRtfReader::toPlainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(Rtf::toPlainText(rtf), expected);
}

// These groups carry no \* mark, so the reader has to know them by name to hide them.
void TestRtfReader::skippedDestinations_data()
{
    QTest::addColumn<QByteArray>("name");
    const char *const names[] = {
        "fonttbl",    "colortbl",     "stylesheet",
        "info",       "pict",         "object",
        "header",     "headerl",      "headerr",
        "headerf",    "footer",       "footerl",
        "footerr",    "footerf",      "footnote",
        "annotation", "listtable",    "listoverridetable",
        "rsidtbl",    "themedata",    "colorschememapping",
        "datastore",  "latentstyles", "generator",
        "xmlnstbl",   "fldinst",      "nonshppict",
    };
    for (const char *name : names)
        QTest::newRow(name) << QByteArray(name);
}

void TestRtfReader::skippedDestinations()
{
    QFETCH(QByteArray, name);
    // The hidden group holds plain text, a nested group, a break, an escaped byte and a Unicode
    // character, so a leak by any of these routes shows up between "a" and "b".
    const QByteArray rtf = "{\\rtf1 a{\\" + name + " x{\\b y}\\par\\'e4\\u1087?z}b}";
    QCOMPARE(Rtf::toPlainText(rtf), QStringLiteral("ab"));
}

void TestRtfReader::openedAndSavedByTheEditor()
{
    EditorFixture::Session session;
    QVERIFY(session.isValid());
    session.put(QStringLiteral("doc.rtf"), kWordPadDocument);
    TForm1 &w = *session.start(session.dir(QStringLiteral("doc.rtf")));
    QCOMPARE(w.documentText(), kWordPadText);

    w.N4Click();
    // Saving writes plain text rather than RTF: 1251 bytes, CR LF line ends and a no-break space
    // as a0. The file ends with a line break although the text compared above has none.
    QCOMPARE(session.contents(QStringLiteral("doc.rtf")),
             QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0!\r\n<p>\tx\xa0y\r\n"));
}

// The .moc file must be included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
