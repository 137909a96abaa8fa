// The markup check without a window: what HTML Tidy finds in small pages,
// placed at the editor's line and column and told in Russian; PHP blocks
// are never taken for markup; texts that would make Tidy's parser crawl or
// run out of stack are checked up to a point and said so.

#include "linelengths.h"
#include "markupcheck.h"
#include "markuptext.h"

#include <tidy/tidy.h>

#include <QtTest>

#include <algorithm>
#include <climits>

namespace {

// A page that is clean but for `body`, which starts on line 3.
QString page(const QString &body)
{
    // The doctype and the title keep Tidy from adding findings of its own about them, so a row
    // lists just what its body causes. Two line ends come before the body, so its first character
    // is at 3:1, and the columns in the rows can be counted straight from the body string.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n") + body
        + QStringLiteral("\n</body></html>\n");
}

// "line:column KEY" for each finding.
QStringList found(const QString &text)
{
    // Rows keep the order in which the check returns its findings, so a comparison with the
    // expected list also fixes that order. Message text, position and severity are left out here
    // and are compared by other tests.
    QStringList rows;
    for (const MarkupMessage &m : MarkupCheck::run(text))
        rows << QStringLiteral("%1:%2 %3").arg(m.line).arg(m.column).arg(m.key);
    return rows;
}

} // namespace

// Qt Test runs a slot once for each row made by the slot of the same name ending in _data, and
// QFETCH picks up the columns by name. The tests go from keys and places, to wording, to offsets,
// to PHP masking, to the limits, and last to the translation table itself. MarkupCheck::run is the
// common way in; two tests also call MarkupCheck::prepare to see the text meant for Tidy.
class TestMarkupCheck : public QObject
{
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void inRussian_data();
    void inRussian();
    void placesInTheEditorsTerms_data();
    void placesInTheEditorsTerms();
    void phpIsNotMarkup_data();
    void phpIsNotMarkup();
    void tooDeepOrCrowded_data();
    void tooDeepOrCrowded();
    void translationsFitTidysMessages();
};

void TestMarkupCheck::findings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("clean") << page(QStringLiteral("<p>Привет, <b>мир</b></p>")) << QStringList();
    // Empty text is still checked: the one finding expected is the missing title, placed at 1:1,
    // with no complaint about the doctype.
    QTest::newRow("empty") << QString() << QStringList{QStringLiteral("1:1 MISSING_TITLE_ELEMENT")};
    // A missing end tag is reported where the element was opened, here the div in column 1, and
    // not where the text runs out.
    QTest::newRow("unclosed") << page(QStringLiteral("<div><p>x</p>"))
                              << QStringList{QStringLiteral("3:1 MISSING_ENDTAG_FOR")};
    // Counting columns: <b> takes 1 to 3, <i> 4 to 6, x is 7, </b> 8 to 11 and </i> starts at 12.
    // The wrong end tag is therefore reported at the inner <i>, and the two repairs that follow at
    // the late </i>.
    QTest::newRow("misnested") << page(QStringLiteral("<b><i>x</b></i>"))
                               << QStringList{QStringLiteral("3:4 NON_MATCHING_ENDTAG"),
                                              QStringLiteral("3:12 INSERTING_TAG"),
                                              QStringLiteral("3:12 TRIM_EMPTY_ELEMENT")};
    // One unknown element gives three findings: its start tag at column 4 is named as unknown and
    // then as discarded, and its end tag at column 10 is discarded too.
    QTest::newRow("unknown-element") << page(QStringLiteral("<p><foo>x</foo></p>"))
                                     << QStringList{QStringLiteral("3:4 UNKNOWN_ELEMENT"),
                                                    QStringLiteral("3:4 DISCARDING_UNEXPECTED"),
                                                    QStringLiteral("3:10 DISCARDING_UNEXPECTED")};
    // Findings about attributes carry the place of the tag, column 1, and not that of the
    // attribute. The missing alt and the repeated id below work the same way.
    QTest::newRow("unknown-attribute") << page(QStringLiteral("<p bar=\"1\">x</p>"))
                                       << QStringList{QStringLiteral("3:1 PROPRIETARY_ATTRIBUTE")};
    QTest::newRow("missing-alt") << page(QStringLiteral("<p>x <img src=\"a.png\"></p>"))
                                 << QStringList{QStringLiteral("3:6 MISSING_ATTRIBUTE")};
    QTest::newRow("bad-entity") << page(QStringLiteral("<p>a &zz; b</p>"))
                                << QStringList{QStringLiteral("3:6 UNKNOWN_ENTITY")};
    QTest::newRow("duplicate-attribute") << page(QStringLiteral("<p id=\"a\" id=\"b\">x</p>"))
                                         << QStringList{QStringLiteral("3:1 REPEATED_ATTRIBUTE")};
    QTest::newRow("stray-end-tag") << page(QStringLiteral("<p>x</span></p>"))
                                   << QStringList{QStringLiteral("3:5 DISCARDING_UNEXPECTED")};
    QTest::newRow("empty-paragraph") << page(QStringLiteral("<p></p>"))
                                     << QStringList{QStringLiteral("3:1 TRIM_EMPTY_ELEMENT")};
    // The loose x is at column 27: <table> ends at 7, <tr> at 11, <td> at 15, the digit is 16,
    // </td> ends at 21 and </tr> at 26.
    QTest::newRow("text-in-table") << page(QStringLiteral("<table><tr><td>1</td></tr>x</table>"))
                                   << QStringList{QStringLiteral("3:27 TAG_NOT_ALLOWED_IN")};
    // The missing title is placed at the <head> tag, which follows the six characters of <html>
    // and so starts at column 7.
    QTest::newRow("no-title-no-doctype") << QStringLiteral("<html><head></head><body><p>x</p></body></html>")
                                         << QStringList{QStringLiteral("1:1 MISSING_DOCTYPE"),
                                                        QStringLiteral("1:7 MISSING_TITLE_ELEMENT")};
    QTest::newRow("removed-from-html5") << page(QStringLiteral("<center>x</center>"))
                                        << QStringList{QStringLiteral("3:1 REMOVED_HTML5")};
}

void TestMarkupCheck::findings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    // Kept to show that the check leaves the text it was given unchanged.
    const QString before = text;
    QCOMPARE(found(text), expected);
    QCOMPARE(text, before);
}

void TestMarkupCheck::inRussian_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // the first finding's message
    QTest::addColumn<bool>("error");

    // The last column is the severity: false here, since an unclosed element is a warning, while
    // the unknown element in the next row is an error.
    QTest::newRow("unclosed") << page(QStringLiteral("<div><p>x</p>")) << QStringLiteral("нет закрывающего тега </div>")
                              << false;
    QTest::newRow("unknown-element") << page(QStringLiteral("<foo>x</foo>"))
                                     << QStringLiteral("неизвестный элемент <foo>") << true;
    QTest::newRow("unknown-attribute") << page(QStringLiteral("<p bar=\"1\">x</p>"))
                                       << QStringLiteral("<p>: неизвестный атрибут «bar»") << false;
    QTest::newRow("missing-alt") << page(QStringLiteral("<img src=\"a.png\">"))
                                 << QStringLiteral("<img>: нет атрибута «alt»") << false;
    // The message names the value that is lost. Of id="a" and id="b" it is the first one, «a»,
    // that gets dropped.
    QTest::newRow("duplicate-attribute") << page(QStringLiteral("<p id=\"a\" id=\"b\">x</p>"))
                                         << QStringLiteral("<p>: атрибут «id» повторён, значение «a» отброшено")
                                         << false;
    QTest::newRow("bad-entity") << page(QStringLiteral("&zz;"))
                                << QStringLiteral("неэкранированный & или неизвестная сущность «&zz»") << false;
    QTest::newRow("text-in-table") << page(QStringLiteral("<table><tr><td>1</td></tr>x</table>"))
                                   << QStringLiteral("текст нельзя помещать внутрь <table>") << false;
    QTest::newRow("no-title") << QStringLiteral("<!DOCTYPE html><html><head></head><body>x</body></html>")
                              << QStringLiteral("нет заголовка страницы <title>") << false;
    // Not translated: Tidy's own words.
    QTest::newRow("misnested") << page(QStringLiteral("<b><i>x</b></i>"))
                               << QStringLiteral("закрывающий тег </b> не на своём месте: элементы вложены неправильно")
                               << false;
    // An empty expected text stands for "no translation" and sends the test down its other branch,
    // where the error column is not read.
    QTest::newRow("tidys-words") << page(QStringLiteral("<p>&#xD800;</p>")) << QString() << false;
}

void TestMarkupCheck::inRussian()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, error);
    const QList<MarkupMessage> messages = MarkupCheck::run(text);
    // Must come before first(), which may not be called on an empty list.
    QVERIFY(!messages.isEmpty());
    const MarkupMessage &m = messages.first();
    if (expected.isEmpty()) {
        // Asks the translation table directly, so that a translation added later for this key
        // shows up here with the key's name.
        QVERIFY2(MarkupText::translated(m.key, m.arguments).isEmpty(), qPrintable(m.key));
        QVERIFY(!m.text.isEmpty());
        // Cyrillic letters lie far above 128, so a first character below it shows that the message
        // was not told in Russian. The check for empty text before it makes at(0) valid.
        QVERIFY(m.text.at(0).unicode() < 128);
    } else {
        QCOMPARE(m.text, expected);
        QCOMPARE(m.error, error);
    }
    // The code must be the one Tidy itself gives for the key, so key and code can't drift apart
    // whichever branch was taken.
    QCOMPARE(m.code, tidyErrorCodeFromKey(m.key.toLatin1().constData()));
}

void TestMarkupCheck::placesInTheEditorsTerms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("position");

    const QString head = QStringLiteral("<!DOCTYPE html><html><head><title>t</title></head><body>\n");
    const int lineTwo = int(head.size());
    // A TAB is one column, a Cyrillic letter one (two bytes in UTF-8).
    QTest::newRow("tab-and-cyrillic") << head + QStringLiteral("\tфыв <foo>x</foo></body></html>") << 2 << 6
                                      << lineTwo + 5;
    // An emoji is one column and two UTF-16 units.
    QTest::newRow("emoji") << head + QStringLiteral("😀😀<foo>x</foo></body></html>") << 2 << 3 << lineTwo + 4;
    // A byte-order mark is a character like any other.
    QTest::newRow("byte-order-mark") << QStringLiteral("\uFEFF<p><foo>x</foo></p>") << 1 << 5 << 4;
    // CR LF and a lone CR each end one line.
    QTest::newRow("crlf-and-cr") << QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>t</title></head>\r<body>"
                                                   "\r\n\tю<foo>x</foo></body></html>")
                                 << 4 << 3 << 63;
}

void TestMarkupCheck::placesInTheEditorsTerms()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, position);
    const QList<MarkupMessage> messages = MarkupCheck::run(text);
    // Other findings may come first, for example about the missing doctype in the byte-order-mark
    // row, so the unknown element is searched for by key and not taken by index.
    const auto unknown = std::find_if(messages.begin(), messages.end(),
                                      [](const MarkupMessage &m) { return m.key == QLatin1String("UNKNOWN_ELEMENT"); });
    // Has to pass before the iterator is dereferenced.
    QVERIFY(unknown != messages.end());
    const MarkupMessage &m = *unknown;
    QCOMPARE(m.line, line);
    QCOMPARE(m.column, column);
    // The position counts UTF-16 units from the start of the text, and CR LF counts as two. In the
    // last row: 15 + 2 for the doctype line, 35 + 1 for the head line, 6 + 2 for the body line,
    // then the tab and one letter, which makes 63.
    QCOMPARE(m.position, position);
    // Ties the offset to the text itself: the five units found there have to be the tag, so a
    // wrong number in the row can't pass unnoticed.
    QCOMPARE(text.mid(position, 5), QStringLiteral("<foo>"));
}

void TestMarkupCheck::phpIsNotMarkup_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("in-a-paragraph") << page(QStringLiteral("<p><?php echo $name; ?></p>"));
    QTest::newRow("short-echo") << page(QStringLiteral("<p><?= $a ?></p><p><?=$b?></p>"));
    // The > of the comparison must not be taken for the end of the block or of a tag; the block
    // ends at ?>.
    QTest::newRow("short-tag-with-gt") << page(QStringLiteral("<? if ($a > 1) { ?><p>x</p><? } ?>"));
    QTest::newRow("loop-in-a-table") << page(
        QStringLiteral("<table><?php foreach ($rows as $r): ?>\n<tr><td><?= $r ?></td></tr>\n"
                       "<?php endforeach; ?></table>"));
    // The quotes inside the PHP must not end the attribute's value, although they are the same
    // character that surrounds it.
    QTest::newRow("attribute-value") << page(QStringLiteral("<a href=\"<?php echo \"a b\"; ?>\">x</a>"));
    QTest::newRow("spaced-equals") << page(QStringLiteral("<a href = \"<?= $base ?>/a\">x</a>"));
    // Of the two > signs in a row, the first belongs to ?> and the second closes the <a> tag.
    QTest::newRow("unquoted-value") << page(QStringLiteral("<a href=<?= $u ?>>x</a>"));
    QTest::newRow("whole-attribute") << page(
        QStringLiteral("<input type=\"checkbox\" <?php if ($c) echo 'checked'; ?>>"));
    // Tags inside PHP strings count for nothing: neither the <div> nor the unmatched </b> may lead
    // to a finding.
    QTest::newRow("tags-in-php") << page(QStringLiteral("<?php echo '<div>'; ?><p>x</p><?php echo '</div></b>'; ?>"));
    QTest::newRow("many-lines") << page(QStringLiteral("<?php\n$a = '</p>';\n$b = \"<foo>\";\n?><p>ф</p>"));
    QTest::newRow("before-doctype") << QStringLiteral("<?php session_start(); ?>\n") + page(QStringLiteral("<p>x</p>"));
    // The --> in the PHP string must not end the HTML comment around it, or the rest of the
    // comment would turn into page text.
    QTest::newRow("in-a-comment") << page(QStringLiteral("<!-- <?php echo '-->'; ?> --><p>x</p>"));
    QTest::newRow("in-a-script") << page(QStringLiteral("<script>var a = <?= json_encode($a) ?>;</script>"));
    QTest::newRow("emoji-inside") << page(QStringLiteral("<p><?= '😀' ?></p><p><?='😀'?>x</p>"));
    // A block without ?> runs to the end of the text, so the <foo> in its string stays hidden as
    // well.
    QTest::newRow("open-to-the-end") << QStringLiteral(
        "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>x</p></body></html>\n"
        "<?php echo '<foo>';\n");
}

void TestMarkupCheck::phpIsNotMarkup()
{
    QFETCH(QString, text);
    QCOMPARE(found(text), QStringList());
    // What Tidy sees keeps every line and column in place.
    const MarkupCheck::Prepared prepared = MarkupCheck::prepare(text);
    // A cut of -1 means that nothing was left out and the whole text goes to Tidy.
    QCOMPARE(prepared.cut, -1);
    QCOMPARE(lineLengths(prepared.text), lineLengths(text));
    // The PHP source itself must be gone from the prepared text. Rows without the word echo in
    // them, such as short-echo, rest on the comparisons above.
    QVERIFY(!prepared.text.contains(QLatin1String("echo")));
}

void TestMarkupCheck::tooDeepOrCrowded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("cut");

    const QString div = QStringLiteral("<div>");
    // The cut is the offset where the first div too many starts: 4 for "<p>" and its line end,
    // then 5 for each of the MaxDepth divs that still fit. The open <p> doesn't use up a level, as
    // the next row has the same limit without it.
    QTest::newRow("nesting") << QStringLiteral("<p>\n") + div.repeated(MarkupCheck::MaxDepth + 5) << "NESTING_TOO_DEEP"
                             << 4 + 5 * MarkupCheck::MaxDepth;
    // A megabyte of it: Tidy's parser alone would run out of stack.
    QTest::newRow("nesting-1mb") << div.repeated(200000) << "NESTING_TOO_DEEP" << 5 * MarkupCheck::MaxDepth;
    // What counts is how many elements are open at once, not how many there are: each div here is
    // closed before the next opens. In the row after it, a new <p> ends the one left open, so 5000
    // of them don't nest either.
    QTest::newRow("closed-again") << (div + QStringLiteral("</div>")).repeated(5000) + QStringLiteral("<p>")
                                  << QString() << -1;
    QTest::newRow("paragraphs-left-open") << QStringLiteral("<p>x").repeated(5000) << QString() << -1;
    // The cut falls before the whole tag and not in the middle of its attributes: "<p>x</p>" is 8
    // characters long, so the crowded <p starts at offset 8.
    QTest::newRow("attributes") << QStringLiteral("<p>x</p><p") + QStringLiteral(" a=\"1\"").repeated(5000)
            + QStringLiteral(">")
                                << "TOO_MANY_ATTRIBUTES" << 8;
    // Values and the "=" before them are not attributes of their own.
    QTest::newRow("spaced-values") << QStringLiteral("<p") + QStringLiteral(" a = \"1 2\" b = 3").repeated(450)
            + QStringLiteral(">x</p>")
                                   << QString() << -1;
}

void TestMarkupCheck::tooDeepOrCrowded()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, cut);
    QCOMPARE(MarkupCheck::prepare(text).cut, cut);
    const QList<MarkupMessage> messages = MarkupCheck::run(text);
    QList<MarkupMessage> own;
    for (const MarkupMessage &m : messages) {
        // A code of 0 marks a finding made by the check itself. Tidy may well report others on the
        // part before the cut, and these are skipped.
        if (m.code == 0)
            own << m;
    }
    if (key.isEmpty()) {
        // Rows without a key must stay under the limits. In spaced-values there are 450 * 2 = 900
        // attributes; if each "=" and value counted too, it would be 450 * 6 = 2700.
        QVERIFY(own.isEmpty());
        return;
    }
    // The comparison leaves the function when it fails, so first() below is reached with exactly
    // one finding in the list.
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.first().key, key);
    QCOMPARE(own.first().position, cut);
    QVERIFY(own.first().error);
    // The message has to tell the limit, and the same number is expected for nesting and for
    // attributes.
    QVERIFY(own.first().text.contains(QString::number(1000)));
}

// Every translated key is one of Tidy's (or the check's own), and its text
// asks for no more arguments than Tidy's own message has.
void TestMarkupCheck::translationsFitTidysMessages()
{
    // These two keys belong to the check, so Tidy is not asked about them.
    const QStringList own{QStringLiteral("NESTING_TOO_DEEP"), QStringLiteral("TOO_MANY_ATTRIBUTES")};
    for (const auto &[key, used] : MarkupText::table()) {
        if (own.contains(key))
            continue;
        const uint code = tidyErrorCodeFromKey(key.toLatin1().constData());
        // UINT_MAX is the answer for a key Tidy doesn't know, which would point to a misspelt key
        // or one that the installed Tidy no longer has.
        QVERIFY2(code != UINT_MAX, qPrintable(key));
        const QString english = QString::fromUtf8(tidyDefaultString(code));
        // Counts the placeholders in Tidy's English message. One with a %s and a %u gives 2, so
        // its translation may use up to two arguments; using fewer is fine.
        const int given = int(english.count(QLatin1String("%s")) + english.count(QLatin1String("%u"))
                              + english.count(QLatin1String("%d")));
        QVERIFY2(used <= given, qPrintable(key + QLatin1String(": ") + english));
    }
}

// Makes a main() with QCoreApplication, so no display is needed. The moc file is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestMarkupCheck)
#include "tst_markupcheck.moc"
