// Which words of a page are checked: only the text a browser shows, with
// what a line leaves open (a comment, a tag, a script) carried into the next.

#include "spellscan.h"

#include <QtTest>

// words() checks which words are reported, over one or several lines, and stateAfterLine() what a
// single line leaves for the next. Both call SpellScan::scanLine(), which reads a line from a
// given state, updates that state and adds the words it finds to a list.
class TestSpellScan : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void stateAfterLine_data();
    void stateAfterLine();
};

namespace {

// The words of the lines, each as "line:word".
QStringList scan(const QStringList &lines)
{
    QStringList found;
    // Declared outside the loop, so one line's end state is the next line's start. Inside it, each
    // line would begin as plain text and the rows with an open comment or script would fail.
    SpellScan::State state;
    for (int i = 0; i < lines.size(); ++i) {
        // A fresh list for each line, as a word's start and length are positions in its own line.
        std::vector<SpellScan::Word> words;
        SpellScan::scanLine(lines[i], &state, &words);
        for (const SpellScan::Word &word : words)
            found << QString::number(i) + QLatin1Char(':') + lines[i].mid(word.start, word.length);
    }
    return found;
}

} // namespace

void TestSpellScan::words_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("plain text") << QStringList{"Привет, мир! Hello world."}
                                << QStringList{"0:Привет", "0:мир", "0:Hello", "0:world"};
    QTest::newRow("empty") << QStringList{""} << QStringList{};
    // Neither tag names nor attribute values are words to check, not even a title a browser would
    // show as a tip.
    QTest::newRow("tags and attributes") << QStringList{R"(<p class="intro" title='Заголовок'>Текст <b>жирный</b></p>)"}
                                         << QStringList{"0:Текст", "0:жирный"};
    QTest::newRow("unquoted attribute") << QStringList{"<td align=center width=50>ячейка</td>"}
                                        << QStringList{"0:ячейка"};
    // A > inside quotes does not end the tag. If it did, the b after it would be reported as text.
    QTest::newRow("attribute value with >") << QStringList{R"(<a title="a > b">ссылка</a>)"} << QStringList{"0:ссылка"};
    QTest::newRow("comment on one line") << QStringList{"до <!-- скрыто --> после"} << QStringList{"0:до", "0:после"};
    QTest::newRow("comment across lines")
        << QStringList{"видно <!-- нет", "тоже нет", "конец --> снова"} << QStringList{"0:видно", "2:снова"};
    QTest::newRow("tag across lines") << QStringList{"<img src=\"a.png\"", "  alt=\"картинка\"",
                                                     "  title='подпись'>подпись"}
                                      << QStringList{"2:подпись"};
    // The open quote has to be part of the carried state: "вторая" is still inside the value, and
    // only the quote after it makes the next > the end of the tag.
    QTest::newRow("quoted value across lines")
        << QStringList{"<a title=\"первая", "вторая\">текст</a>"} << QStringList{"1:текст"};
    QTest::newRow("script") << QStringList{"<script>var слово = 'строка';</script>после"} << QStringList{"0:после"};
    // Tag names are matched in any case. In the script body a "<" is only an operator, and nothing
    // but the closing tag leads back to text.
    QTest::newRow("script across lines") << QStringList{"<SCRIPT type=\"text/javascript\">", "alert('привет');",
                                                        "if (a < b) x();", "</script>", "текст"}
                                         << QStringList{"4:текст"};
    // The state must remember that the tag left open is a script, or "код" after the > on the next
    // line would be taken for text.
    QTest::newRow("script tag across lines")
        << QStringList{"<script", " src=\"x.js\">код", "</script>да"} << QStringList{"2:да"};
    // A slash before the > leaves no script body open, so the text right after it is checked.
    QTest::newRow("self-closed script") << QStringList{"<script src=\"a.js\"/>видно"} << QStringList{"0:видно"};
    QTest::newRow("style across lines") << QStringList{"<style>", "body { color: red; }", "</Style>", "стиль"}
                                        << QStringList{"3:стиль"};
    QTest::newRow("php in text") << QStringList{"до <?php echo \"слово\"; ?> после"} << QStringList{"0:до", "0:после"};
    QTest::newRow("php across lines") << QStringList{"<?php", "$x = 'ошибкка';", "?>", "текст"}
                                      << QStringList{"3:текст"};
    // The quotes in the PHP code do not end the attribute's value, and ?> does not close the tag;
    // after it the scan returns to where it was, inside the value.
    QTest::newRow("php in an attribute") << QStringList{R"(<a href="<?php echo "x" ?>" title="t">ссылка</a>)"}
                                         << QStringList{"0:ссылка"};
    QTest::newRow("php in a script") << QStringList{"<script>var a = '<?= $b ?>';</script>слово"}
                                     << QStringList{"0:слово"};
    QTest::newRow("short php tag") << QStringList{"<? echo 1 ?>текст"} << QStringList{"0:текст"};
    QTest::newRow("doctype") << QStringList{"<!DOCTYPE html PUBLIC \"-//W3C//DTD\">текст"} << QStringList{"0:текст"};
    // An entity ends a word, even the soft hyphen: "слово" written with one is reported as "сло"
    // and "во". The entity's own name is never a word.
    QTest::newRow("entities") << QStringList{"сло&shy;во&nbsp;и&#160;так &amp; далее"}
                              << QStringList{"0:сло", "0:во", "0:и", "0:так", "0:далее"};
    QTest::newRow("ampersand that is no entity") << QStringList{"Tom & Jerry"} << QStringList{"0:Tom", "0:Jerry"};
    // Addresses are left out whole, including Cyrillic parts such as "путь" and "почта". The comma
    // after the e-mail address ends it, so the scan goes on and still reports "конец".
    QTest::newRow("urls and e-mail")
        << QStringList{"см. http://example.com/путь и www.site.ru или почта@mail.ru, ftp://x.y конец"}
        << QStringList{"0:см", "0:и", "0:или", "0:конец"};
    QTest::newRow("url in brackets") << QStringList{"(www.example.com) да"} << QStringList{"0:да"};
    // A digit or an underscore rules out the whole run of characters, not just a part: neither "й"
    // from "2-й" nor "snake" may be left over.
    QTest::newRow("digits") << QStringList{"mp3 2-й 5th snake_case 10 слово"} << QStringList{"0:слово"};
    // A hyphen or apostrophe belongs to the word only between letters. At the edges it is a dash
    // or a quotation mark and is cut off, as with "-тире-".
    QTest::newRow("hyphen and apostrophe") << QStringList{"кое-как don't it’s -тире- 'кавычки'"}
                                           << QStringList{"0:кое-как", "0:don't", "0:it’s", "0:тире", "0:кавычки"};
    // The accent is kept in the reported word, because start and length must cover what stands in
    // the line. Ignoring it is left to the speller.
    QTest::newRow("stress mark") << QStringList{QString::fromUtf8("за\xcc\x81мок")}
                                 << QStringList{QString::fromUtf8("0:за\xcc\x81мок")};
    // Words in scripts other than Latin and Cyrillic are skipped, not reported as wrong.
    QTest::newRow("other scripts") << QStringList{"λόγος 漢字 слово"} << QStringList{"0:слово"};
    // "<d" starts a tag, as it does in a browser.
    QTest::newRow("lone less-than") << QStringList{"a < b и c<d"} << QStringList{"0:a", "0:b", "0:и", "0:c"};
    QTest::newRow("unclosed tag at end") << QStringList{"текст <b"} << QStringList{"0:текст"};
    QTest::newRow("textarea and title are shown")
        << QStringList{"<title>Заголовок</title><textarea>поле</textarea>"} << QStringList{"0:Заголовок", "0:поле"};
}

void TestSpellScan::words()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, words);
    QCOMPARE(scan(lines), words);
}

// The state a line leaves is what the next starts from; a scan without a
// list of words leaves the same state.
void TestSpellScan::stateAfterLine_data()
{
    QTest::addColumn<QString>("line");
    // The mode travels through the table as an int, and stateAfterLine() converts the scanner's
    // value the same way before comparing.
    QTest::addColumn<int>("mode");

    QTest::newRow("text") << "<p>текст</p>" << int(SpellScan::Mode::Text);
    QTest::newRow("open comment") << "a <!-- b" << int(SpellScan::Mode::Comment);
    QTest::newRow("open tag") << "<a href=x" << int(SpellScan::Mode::Tag);
    // The > ends the tag but not the element: the state goes from the tag to the script's body,
    // not back to text.
    QTest::newRow("script body") << "<script type=x>" << int(SpellScan::Mode::Script);
    QTest::newRow("style body") << "<style>p {" << int(SpellScan::Mode::Style);
    QTest::newRow("php") << "<?php if ($a) {" << int(SpellScan::Mode::Php);
    // Opened and closed on one line, a script leaves no trace, and the next line starts as text.
    QTest::newRow("closed script") << "<script>x</script>" << int(SpellScan::Mode::Text);
}

void TestSpellScan::stateAfterLine()
{
    QFETCH(QString, line);
    QFETCH(int, mode);
    SpellScan::State withWords;
    std::vector<SpellScan::Word> words;
    SpellScan::scanLine(line, &withWords, &words);
    SpellScan::State without;
    // A null list asks for the state alone. Such a scan must take the same path through the line,
    // or lines read this way would give later ones a wrong start.
    SpellScan::scanLine(line, &without, nullptr);
    QCOMPARE(int(withWords.mode), mode);
    // Compares the whole states, since equal modes would not be enough: an open tag, for instance,
    // also carries its quote and whether it is a script's.
    QVERIFY(withWords == without);
}

QTEST_GUILESS_MAIN(TestSpellScan)
#include "tst_spellscan.moc"
