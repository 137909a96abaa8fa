// Character widths and the word wrap of one logical line, without a window.

#include "charwidths.h"
#include "clusters.h"
#include "emoji.h"
#include "wraplayout.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTextBoundaryFinder>
#include <QtTest>

#include <vector>

// Checks character widths, the word wrap of one logical line, and the cluster boundaries both rest
// on. Expected results come from hand-written tables and from a slow second version of the rules,
// built on QTextBoundaryFinder, which the tables check in turn. Random texts then compare
// WrapLayout::wrap(), LineLayout after edits, Clusters and Emoji::clusterEnd() with it. The random
// generators have fixed seeds, so a failing text comes back on the next run. Columns count UTF-16
// code units, and widths are kept in 64ths of a pixel.
class TestWrapLayout : public QObject
{
    Q_OBJECT

private slots:
    void advances_data();
    void advances();
    void tabAdvance_data();
    void tabAdvance();
    void monospace();
    void fontWidths();
    void wrap_data();
    void wrap();
    void wrapMatchesReference_data();
    void wrapMatchesReference();
    void realFontKeepsClusters();
    void update_data();
    void update();
    void incrementalMatchesFullWrap_data();
    void incrementalMatchesFullWrap();
    void visualLineOf_data();
    void visualLineOf();
    void xOfColumn_data();
    void xOfColumn();
    void columnOfX_data();
    void columnOfX();
    void xColumnRoundTrip();
    void caretClustersMatchLayout();
    void caretStops_data();
    void caretStops();
    void caretStopsFarFromPlainText_data();
    void caretStopsFarFromPlainText();
    void emojiClustersAsTheFinderReadsThem();
    void breakFreeCharactersNeverBreak();
};

namespace {

// Widths in whole pixels that make the cases easy to read: a character is
// one pixel, CJK and emoji two, U+FFFD three; a tab stop every four.
qreal fixedWidth(char32_t c)
{
    // Three is a width no other character has here, so a lone surrogate, measured as U+FFFD, can
    // be recognised in the results.
    if (c == 0xFFFD)
        return 3;
    // Marks and selectors are given one or two pixels here as well: U+E0100 would be 2. That
    // advances() expects 0 for them shows that CharWidths settles zero widths itself and does not
    // rely on this function.
    if ((c >= 0x4E00 && c <= 0x9FFF) || c >= 0x1F000)
        return 2;
    return 1;
}

constexpr qreal FixedTabStop = 4;

const CharWidths &fixedWidths()
{
    static const CharWidths widths(fixedWidth, FixedTabStop);
    return widths;
}

QString lone(char16_t surrogate)
{
    // Built from a single code unit, because a string literal cannot name a surrogate with an
    // escape.
    return QString(QChar(surrogate));
}

std::vector<qsizetype> toStarts(const QList<int> &list)
{
    return std::vector<qsizetype>(list.begin(), list.end());
}

QList<int> toList(const std::vector<qsizetype> &starts)
{
    return QList<int>(starts.begin(), starts.end());
}

// An independent reading of the wrap rule, for comparison on random lines:
// clusters and break opportunities from QTextBoundaryFinder over whole
// texts (no windows, no fast paths).
struct RefCluster {
    qsizetype start = 0;
    qsizetype end = 0;
    bool blank = false;
    std::vector<char32_t> codes;
};

// The caret stops: grapheme boundaries, and a zero-width non-joiner alone.
// (Qt's finder can put a boundary inside a surrogate pair where an Indic
// script run takes in an emoji; that is not one.)
std::vector<qsizetype> refBoundaries(const QString &text)
{
    std::vector<qsizetype> boundaries{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() gives -1 at the end, which stops the loop. An empty text yields the single
    // stop 0.
    for (qsizetype k = finder.toNextBoundary(); k > 0; k = finder.toNextBoundary()) {
        if (k < text.size() && text[k].isLowSurrogate() && text[k - 1].isHighSurrogate())
            continue;
        // The finder attaches a non-joiner to the character before it, so the stop in front is
        // added by hand. For "a", U+200C, "b" the finder gives 2 and 3; at 2 the loop finds the
        // non-joiner at 1, and the stops become 0, 1, 2, 3.
        for (qsizetype z = boundaries.back() + 1; z < k; ++z) {
            if (text[z] == QChar(0x200C))
                boundaries.push_back(z);
        }
        boundaries.push_back(k);
    }
    return boundaries;
}

std::vector<RefCluster> refClusters(const QString &text)
{
    std::vector<RefCluster> clusters;
    const std::vector<qsizetype> boundaries = refBoundaries(text);
    for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
        RefCluster cluster{
            boundaries[k], boundaries[k + 1], text[boundaries[k]] == u' ' || text[boundaries[k]] == u'\t', {}};
        // toUcs4() turns a lone surrogate into U+FFFD, which is three pixels wide, the same as
        // refAdvance() gives a surrogate.
        for (char32_t c : QStringView(text).sliced(cluster.start, cluster.end - cluster.start).toUcs4())
            cluster.codes.push_back(c);
        clusters.push_back(cluster);
    }
    return clusters;
}

// Where a visual line starting at `from` may end: the line finder reading
// the text from there, and after '&' before a letter or digit in a query.
bool refMayBreak(const QString &text, qsizetype from, qsizetype at)
{
    // The finder gets a copy that begins at `from`, so what stands before the visual line has no
    // say in where it may break.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, QStringView(text).sliced(from).toString());
    finder.setPosition(at - from);
    if (finder.isAtBoundary())
        return true;
    // For "x?a=1&b=2" and `at` 6, the character before is '&' and the one after a letter; the
    // search back from 4 meets '?' at 1, so a break is allowed. In "a&b&c" there is no '?' and the
    // answer is no. `at` must be greater than `from`, or text[at - 1] would be outside the line.
    if (text[at - 1] != u'&' || !text[at].isLetterOrNumber())
        return false;
    // The search ends at a blank or at the start of the visual line: a '?' in an earlier word or
    // row does not count.
    for (qsizetype k = at - 2; k >= from && text[k] != u' ' && text[k] != u'\t'; --k) {
        if (text[k] == u'?')
            return true;
    }
    return false;
}

qint64 refAdvance(char32_t c, qint64 x)
{
    const qint64 stop = qint64(FixedTabStop * 64);
    if (c == u'\t')
        return stop - x % stop;
    if (c >= 0xD800 && c <= 0xDFFF)
        return qint64(fixedWidth(0xFFFD) * 64);
    // The zero-width space, the joiners and the byte order mark are format characters and not
    // marks, so the category does not find them and they are listed one by one. Variation
    // selectors are non-spacing marks and need no entry.
    const bool zero = (QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing
                       || c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF);
    return zero ? 0 : qint64(fixedWidth(c) * 64);
}

// A greedy wrap: clusters are added to the row until one does not fit, then the row ends at the
// last opportunity. For "abc def" at width 5 the 'e' would make 6; going back from it, the first
// permitted place is before 'd', so the rows start at 0 and 4.
std::vector<qsizetype> referenceWrap(const QString &text, qreal width)
{
    const qint64 limit = qint64(width * 64);
    const std::vector<RefCluster> clusters = refClusters(text);
    std::vector<qsizetype> starts{0};
    size_t lineStart = 0;
    while (lineStart < clusters.size()) {
        qint64 x = 0;
        size_t next = clusters.size();
        for (size_t k = lineStart; k < clusters.size(); ++k) {
            const RefCluster &cluster = clusters[k];
            qint64 w = 0;
            // Each character is measured from where the one before it ended, which matters for a
            // tab.
            for (char32_t c : cluster.codes)
                w += refAdvance(c, x + w);
            // Blanks are added without a test and so hang past the edge. Asking for k > lineStart
            // gives each row at least one cluster however narrow it is; without that a cluster
            // wider than the row would keep the outer loop from moving on.
            if (!cluster.blank && k > lineStart && x + w > limit) {
                next = k;
                // The search begins with the cluster that did not fit, since a break right before
                // it loses nothing. If there is no opportunity down to the row's start, `next`
                // stays at k and the word is split there. Blanks are passed over, so a wrapped row
                // does not start with one.
                for (size_t b = k; b > lineStart; --b) {
                    if (!clusters[b].blank && refMayBreak(text, clusters[lineStart].start, clusters[b].start)) {
                        next = b;
                        break;
                    }
                }
                break;
            }
            x += w;
        }
        if (next == clusters.size())
            break;
        starts.push_back(clusters[next].start);
        lineStart = next;
    }
    return starts;
}

// Random text from an alphabet meant to meet every rule: letters, blanks,
// tabs, Cyrillic, combining marks (also several in a row), a zero-width
// joiner sequence, emoji and CJK (surrogate pairs too), lone surrogates, URL
// punctuation, brackets, closing CJK punctuation, regional indicators,
// Hangul jamo, zero-width space and non-joiner. Marks come after letters, as
// in text: Qt's finder gives a mark after punctuation the script of the
// text before it, which no window of the line can know. Indic scripts are
// left to caretStopsFarFromPlainText: around them Qt's finder can split the
// surrogate pairs of other characters in the same script run.
QString randomText(QRandomGenerator &random, qsizetype length)
{
    // The order of the list matters: the first five entries are the ones drawn most often below.
    // New pieces belong further down.
    static const QStringList pieces = {
        QStringLiteral("a"),
        QStringLiteral("b"),
        QStringLiteral("<"),
        QStringLiteral("/"),
        QStringLiteral("z"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("ж"),
        QStringLiteral("Я"),
        QStringLiteral("e\u0301"),
        QStringLiteral("a\u0301\u20DD"),
        QStringLiteral("\U0001F468\u200D\U0001F469"),
        QStringLiteral("中"),
        QStringLiteral("\U0001F600"),
        QStringLiteral("\U00020000"),
        QStringLiteral("\u2764\uFE0F"),
        lone(0xD800),
        lone(0xDC00),
        QStringLiteral("-"),
        QStringLiteral("?"),
        QStringLiteral("&"),
        QStringLiteral("("),
        QStringLiteral(")"),
        QStringLiteral("1"),
        QStringLiteral("."),
        QStringLiteral("\u3002"),
        QStringLiteral("\U0001F1F7"),
        QStringLiteral("\u1100\u1161\u11A8"),
        QStringLiteral("\u1100"),
        QStringLiteral("\u200B"),
        QStringLiteral("a\u200Cb"),
    };
    QString text;
    // `length` is a lower limit. The longest piece has five units, so the text may run up to four
    // past it; a length of 0 gives an empty text.
    while (text.size() < length) {
        // Mostly letters, so there are words of every length.
        const int pick = random.bounded(10) < 6 ? random.bounded(5) : random.bounded(int(pieces.size()));
        text += pieces[pick];
    }
    return text;
}

} // namespace

void TestWrapLayout::advances_data()
{
    // The expected values are 64ths of a pixel: 64 is one pixel, 128 two, and 192 the three of
    // U+FFFD.
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("units");

    QTest::newRow("ascii") << uint('a') << 64;
    QTest::newRow("space") << uint(' ') << 64;
    QTest::newRow("cyrillic") << uint(0x0436) << 64;
    QTest::newRow("cjk") << uint(0x4E2D) << 128;
    QTest::newRow("supplementary") << uint(0x1F600) << 128;
    QTest::newRow("combining-acute") << uint(0x0301) << 0;
    QTest::newRow("enclosing-circle") << uint(0x20DD) << 0;
    QTest::newRow("zero-width-space") << uint(0x200B) << 0;
    QTest::newRow("zero-width-joiner") << uint(0x200D) << 0;
    QTest::newRow("byte-order-mark") << uint(0xFEFF) << 0;
    QTest::newRow("variation-selector") << uint(0xFE0F) << 0;
    QTest::newRow("variation-selector-supplement") << uint(0xE0100) << 0;
    QTest::newRow("lone-high-surrogate") << uint(0xD800) << 192;
    QTest::newRow("lone-low-surrogate") << uint(0xDFFF) << 192;
}

void TestWrapLayout::advances()
{
    QFETCH(uint, code);
    QFETCH(int, units);
    QCOMPARE(fixedWidths().advance(code), units);
    // The second call must give what the first one stored, also where the stored value is 0.
    QCOMPARE(fixedWidths().advance(code), units); // the cached value
}

void TestWrapLayout::tabAdvance_data()
{
    QTest::addColumn<qreal>("stop");
    QTest::addColumn<qint64>("x");
    QTest::addColumn<qint64>("advance");

    QTest::newRow("at-start") << 4.0 << qint64(0) << qint64(256);
    QTest::newRow("one-unit-in") << 4.0 << qint64(1) << qint64(255);
    QTest::newRow("on-a-stop") << 4.0 << qint64(256) << qint64(256);
    QTest::newRow("just-before-a-stop") << 4.0 << qint64(511) << qint64(1);
    QTest::newRow("default-80") << 80.0 << qint64(10 * 64) << qint64(70 * 64);
    // A stop of zero leaves no distance to measure, so the tab moves by one unit, the smallest
    // step.
    QTest::newRow("zero-stop-still-advances") << 0.0 << qint64(5) << qint64(1);
}

void TestWrapLayout::tabAdvance()
{
    QFETCH(qreal, stop);
    QFETCH(qint64, x);
    QFETCH(qint64, advance);
    const CharWidths widths(fixedWidth, stop);
    QCOMPARE(widths.tabAdvance(x), advance);
}

void TestWrapLayout::monospace()
{
    // Two pixels for CJK and emoji do not count against being monospace. In the second example 'i'
    // is half as wide as the other letters, and then monospaceAdvance() is 0.
    QVERIFY(fixedWidths().isMonospace());
    QCOMPARE(fixedWidths().monospaceAdvance(), 64);
    const CharWidths proportional([](char32_t c) { return c == u'i' ? 0.5 : 1.0; });
    QVERIFY(!proportional.isMonospace());
    QCOMPARE(proportional.monospaceAdvance(), 0);
}

void TestWrapLayout::fontWidths()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    const CharWidths widths(font);
    const QFontMetricsF metrics(font);
    // The width in pixels is multiplied by 64 before it is rounded, so fractions down to a 64th
    // survive.
    QCOMPARE(widths.advance(u'W'), qRound(metrics.horizontalAdvance(QLatin1Char('W')) * 64));
    QCOMPARE(widths.advance(0x0436), qRound(metrics.horizontalAdvance(QStringLiteral("ж")) * 64));
    QCOMPARE(widths.advance(0x1F600), qRound(metrics.horizontalAdvance(QStringLiteral("\U0001F600")) * 64));
    QCOMPARE(widths.advance(0x0301), 0);
    QCOMPARE(widths.advance(0xDC00), widths.advance(0xFFFD));
    QVERIFY(widths.isMonospace()); // the system's fixed-pitch font
    QCOMPARE(CharWidths(font, 80).tabStop(), 80 * 64);
}

void TestWrapLayout::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QList<int>>("starts");

    // Widths of fixedWidth: one pixel a character, two for CJK and emoji.
    QTest::newRow("empty") << QString() << 10.0 << QList<int>{0};
    QTest::newRow("one-word-fits") << QStringLiteral("abc") << 10.0 << QList<int>{0};
    QTest::newRow("exactly-fits") << QStringLiteral("abcde") << 5.0 << QList<int>{0};
    QTest::newRow("two-words-exactly-fit") << QStringLiteral("abc de") << 6.0 << QList<int>{0};
    QTest::newRow("breaks-after-blank") << QStringLiteral("abc def") << 5.0 << QList<int>{0, 4};
    QTest::newRow("blank-hangs-past-edge") << QStringLiteral("abcde fgh") << 5.0 << QList<int>{0, 6};
    QTest::newRow("run-of-blanks-hangs") << QStringLiteral("abc     def") << 5.0 << QList<int>{0, 8};
    QTest::newRow("trailing-blanks-stay") << QStringLiteral("abcde     ") << 5.0 << QList<int>{0};
    QTest::newRow("last-opportunity-taken") << QStringLiteral("aa bb cc dd") << 5.0 << QList<int>{0, 6};
    // Blanks at the very start stay on a row of their own when the word after them does not fit: "
    // a" fills 4 and 'b' goes over, so the row ends after the blanks, at 3.
    QTest::newRow("leading-blanks-alone") << QStringLiteral("   abc") << 4.0 << QList<int>{0, 3};
    QTest::newRow("word-longer-than-width") << QStringLiteral("abcdefgh") << 3.0 << QList<int>{0, 3, 6};
    // A long word first moves to a new row at 3 and is cut only there, after four characters, at
    // 7. It does not fill up the rest of the first row.
    QTest::newRow("long-word-starts-a-line") << QStringLiteral("ab cdefghij") << 4.0 << QList<int>{0, 3, 7};
    QTest::newRow("tab-to-stop") << QStringLiteral("a\tb") << 5.0 << QList<int>{0};
    // The tabs end at 4 and 8, so the first row is exactly full after the second one, and 'e'
    // starts the next row at 6.
    QTest::newRow("tab-is-a-blank") << QStringLiteral("ab\tcd\tef") << 8.0 << QList<int>{0, 6};
    QTest::newRow("tab-hangs") << QStringLiteral("abcd\tef") << 4.0 << QList<int>{0, 5};
    // From the logical line's start the tab would end at 12, x at 13.
    QTest::newRow("tab-from-visual-line-start") << QStringLiteral("abcdefgh\tx") << 6.0 << QList<int>{0, 6};
    QTest::newRow("cyrillic") << QStringLiteral("привет мир") << 6.0 << QList<int>{0, 7};
    QTest::newRow("cjk-wide") << QStringLiteral("中文字符中") << 5.0 << QList<int>{0, 2, 4};
    QTest::newRow("cjk-after-latin") << QStringLiteral("ab中") << 3.0 << QList<int>{0, 2};
    QTest::newRow("combining-marks-are-free") << QStringLiteral("e\u0301e\u0301e\u0301") << 2.0 << QList<int>{0, 4};
    QTest::newRow("combining-mark-stays") << QStringLiteral("abc\u0301d") << 3.0 << QList<int>{0, 4};
    QTest::newRow("several-marks-stay") << QStringLiteral("ab\u0301\u0302\u20DDc") << 2.0 << QList<int>{0, 5};
    QTest::newRow("mark-after-blank-stays") << QStringLiteral("ab \u0301cd") << 2.0 << QList<int>{0, 4};
    QTest::newRow("zero-width-space-stays") << QStringLiteral("ab\u200Bc") << 2.0 << QList<int>{0, 3};
    // The joined sequence counts 2 + 0 + 2 = 4 and is wider than the row, but a cluster is not
    // divided, so it stands alone on its row.
    QTest::newRow("joiner-sequence-whole")
        << QStringLiteral("x\U0001F600\u200D\U0001F600y") << 3.0 << QList<int>{0, 1, 6};
    QTest::newRow("surrogate-pairs") << QStringLiteral("\U0001F600\U0001F600\U0001F600") << 3.0 << QList<int>{0, 2, 4};
    QTest::newRow("surrogate-pair-wider-than-width")
        << QStringLiteral("\U00020000\U00020000") << 1.0 << QList<int>{0, 2};
    QTest::newRow("lone-surrogates") << lone(0xD800) + lone(0xD800) + QStringLiteral("a") << 3.0 << QList<int>{0, 1, 2};
    QTest::newRow("narrower-than-a-character") << QStringLiteral("abc") << 0.5 << QList<int>{0, 1, 2};
    // At width 0 each row still takes one cluster, and the blank hangs behind it: "a " and then
    // "b".
    QTest::newRow("zero-width-blank-hangs") << QStringLiteral("a b") << 0.0 << QList<int>{0, 2};
    QTest::newRow("leading-mark-alone") << QStringLiteral("\u0301ab") << 1.0 << QList<int>{0, 2};
    // Unicode's line breaking inside words.
    QTest::newRow("no-blank-markup") << QStringLiteral("<a><b></b></a>") << 5.0 << QList<int>{0, 5, 8, 12};
    QTest::newRow("after-slash") << QStringLiteral("aa/bb/cc") << 4.0 << QList<int>{0, 3, 6};
    QTest::newRow("after-hyphen") << QStringLiteral("well-known word") << 7.0 << QList<int>{0, 5, 11};
    QTest::newRow("url") << QStringLiteral("href=\"http://ex.com/abc\"") << 16.0 << QList<int>{0, 13};
    QTest::newRow("after-question-mark") << QStringLiteral("page?ab=1") << 7.0 << QList<int>{0, 5};
    // Six characters fill the row and 'b' is the first that does not fit; the break is allowed
    // right before it because a '?' comes earlier in the word.
    QTest::newRow("after-ampersand-in-query") << QStringLiteral("x?a=1&b=2") << 6.0 << QList<int>{0, 6};
    QTest::newRow("ampersand-outside-query") << QStringLiteral("a&b&c") << 3.0 << QList<int>{0, 3};
    QTest::newRow("cjk-fills-row-after-latin") << QStringLiteral("ab 中文字") << 6.0 << QList<int>{0, 4};
    // The full stop is one pixel wide here, so it would make 5 on the first row. No break is
    // allowed before it, so the character in front goes down with it and the first row holds a
    // single character.
    QTest::newRow("never-before-closing-punctuation") << QStringLiteral("中文。中") << 4.0 << QList<int>{0, 1, 3};
    QTest::newRow("opening-bracket-goes-with-its-word") << QStringLiteral("ab (cd") << 5.0 << QList<int>{0, 3};
    QTest::newRow("after-zero-width-space") << QStringLiteral("ab\u200Bcd") << 3.0 << QList<int>{0, 3};
    // Two indicators make one flag of 4 pixels. The second flag would make 8, and the break falls
    // between the flags and not inside one.
    QTest::newRow("between-flags") << QStringLiteral("\U0001F1F7\U0001F1FA\U0001F1F7\U0001F1FA") << 5.0
                                   << QList<int>{0, 4};
    QTest::newRow("hangul-syllables-whole")
        << QStringLiteral("\u1100\u1161\u11A8\u1100\u1161\u11A8") << 4.0 << QList<int>{0, 3};
}

void TestWrapLayout::wrap()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(QList<int>, starts);
    QCOMPARE(toList(WrapLayout::wrap(text, width, fixedWidths())), starts);
    // The table also checks the reference, so the random comparison does not rest on an unproven
    // second reading.
    QCOMPARE(toList(referenceWrap(text, width)), starts); // the reference reads the rule the same way

    LineLayout layout(fixedWidths(), width);
    layout.layout(text);
    QCOMPARE(toList(layout.starts()), starts);
    // The last visual line reaches to the end of the text, hanging blanks included.
    QCOMPARE(layout.end(layout.visualLineCount() - 1), text.size());
}

void TestWrapLayout::wrapMatchesReference_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("length");

    QTest::newRow("narrower-than-a-cluster") << 0.5 << 40;
    QTest::newRow("two-columns") << 2.0 << 60;
    QTest::newRow("ten-and-a-half") << 10.5 << 200;
    // At 80 pixels the rows are long enough for opportunities far from the edge to decide; at 0.5
    // no two clusters with a width share a row.
    QTest::newRow("eighty") << 80.0 << 2000;
}

void TestWrapLayout::wrapMatchesReference()
{
    QFETCH(qreal, width);
    QFETCH(int, length);
    QRandomGenerator random(20260101);
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(random, random.bounded(length + 1));
        const std::vector<qsizetype> expected = referenceWrap(text, width);
        // The vectors are compared directly first; the lists and the warning are built only for a
        // text that differs.
        if (WrapLayout::wrap(text, width, fixedWidths()) != expected) {
            const std::vector<qsizetype> got = WrapLayout::wrap(text, width, fixedWidths());
            // Counts the rows on which both agree. Both begin with 0, so `same` is at least 1 and
            // got[same - 1] is the start of the row that went wrong.
            size_t same = 0;
            while (same < got.size() && same < expected.size() && got[same] == expected[same])
                ++same;
            qWarning() << "text" << text << toList(expected) << toList(got) << "row" << text.mid(got[same - 1], 100);
            QCOMPARE(toList(WrapLayout::wrap(text, width, fixedWidths())), toList(expected));
        }
    }
}

void TestWrapLayout::realFontKeepsClusters()
{
    // No expected row starts are written down, as widths depend on the fonts installed. What is
    // checked holds for any font: the first start is 0, starts rise, stay inside the text and lie
    // on cluster boundaries.
    QFont font(QStringLiteral("Courier New"), 10);
    const CharWidths widths(font);
    const qreal column = QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    QRandomGenerator random(7);
    for (int round = 0; round < 200; ++round) {
        const QString text = randomText(random, random.bounded(300));
        for (qreal width : {0.0, 3 * column, 20.5 * column}) {
            const std::vector<qsizetype> starts = WrapLayout::wrap(text, width, widths);
            const std::vector<qsizetype> stops = refBoundaries(text);
            QCOMPARE(starts.front(), 0);
            for (size_t i = 1; i < starts.size(); ++i) {
                QVERIFY(starts[i] > starts[i - 1]);
                QVERIFY(starts[i] < text.size());
                if (!std::binary_search(stops.begin(), stops.end(), starts[i]))
                    QFAIL(qPrintable(QStringLiteral("split at %1 of %2").arg(starts[i]).arg(text)));
            }
        }
    }
}

void TestWrapLayout::update_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QList<int>>("starts");

    QTest::newRow("type-at-end") << QStringLiteral("abc def") << 4.0 << 7 << 0 << QStringLiteral("g")
                                 << QList<int>{0, 4};
    // "ab cd" fills 5 exactly. With the 'x' it needs 6, so "cd" moves to a second row, which
    // starts at 4.
    QTest::newRow("word-moves-down") << QStringLiteral("ab cd") << 5.0 << 2 << 0 << QStringLiteral("x")
                                     << QList<int>{0, 4};
    // Before, "abc de" needs 6 and "de" is on the second row. The removal leaves "a de fg", where
    // "de" fits on the first row, so a change can pull up words that stand after it.
    QTest::newRow("word-moves-up") << QStringLiteral("abc de fg") << 5.0 << 1 << 2 << QString() << QList<int>{0, 5};
    // The starts are the same before and after, although the text on each row has moved by one
    // character.
    QTest::newRow("type-into-long-word") << QStringLiteral("abcdefgh") << 3.0 << 0 << 0 << QStringLiteral("x")
                                         << QList<int>{0, 3, 6};
    QTest::newRow("remove-everything") << QStringLiteral("abc def ghi") << 4.0 << 0 << 11 << QString() << QList<int>{0};
    QTest::newRow("blank-splits-word") << QStringLiteral("abcdefgh") << 4.0 << 2 << 0 << QStringLiteral(" ")
                                       << QList<int>{0, 3, 7};
    // The mark is inserted at 2, where the second row starts, but it belongs to the 'b' before it.
    // The row above the edit therefore grows, and its successor now starts at 3.
    QTest::newRow("mark-joins-last-cluster")
        << QStringLiteral("abcd") << 2.0 << 2 << 0 << QStringLiteral("\u0301") << QList<int>{0, 3};
    // Lines 0..2 are " ", "a" and "b" with two spacing marks (three wide):
    // the cluster starting the third line is what did not fit on the first.
    // Removing its spacing marks, two characters into that line, lets the
    // whole text fit on the first line.
    QTest::newRow("end-two-lines-back") << QStringLiteral(" ab\u0301\u0301\u0903\u0903") << 3.0 << 5 << 2 << QString()
                                        << QList<int>{0};
}

void TestWrapLayout::update()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(int, position);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(QList<int>, starts);
    LineLayout layout(fixedWidths(), width);
    layout.layout(text);
    // The text changes first; update() then gets the new text, with the position and the removed
    // length as they were in the old one.
    text.replace(position, removed, inserted);
    layout.update(text, position, removed, inserted.size());
    QCOMPARE(toList(layout.starts()), starts);
    QCOMPARE(toList(WrapLayout::wrap(text, width, fixedWidths())), starts);
}

void TestWrapLayout::incrementalMatchesFullWrap_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("edits");
    QTest::addColumn<int>("maxEdit");

    QTest::newRow("short-narrow") << 30 << 2.0 << 3000 << 6;
    QTest::newRow("short-tiny") << 30 << 0.5 << 2000 << 6;
    QTest::newRow("short-ten") << 80 << 10.0 << 3000 << 12;
    QTest::newRow("long-200k") << 200 * 1024 << 80.0 << 200 << 200;
}

void TestWrapLayout::incrementalMatchesFullWrap()
{
    QFETCH(int, length);
    QFETCH(qreal, width);
    QFETCH(int, edits);
    QFETCH(int, maxEdit);
    // The seed depends on the case, so the cases do not repeat the same edits.
    QRandomGenerator random(length * 31 + edits);
    QString text = randomText(random, length);
    LineLayout layout(fixedWidths(), width);
    layout.layout(text);
    for (int edit = 0; edit < edits; ++edit) {
        // Positions are plain code units, the end included, so an edit can cut a surrogate pair or
        // a cluster in two, or join two halves.
        const qsizetype position = random.bounded(int(text.size()) + 1);
        // Held to what is left after the position, so the number passed to update() is what
        // replace() really removes.
        const qsizetype removed = random.bounded(int(std::min<qsizetype>(maxEdit, text.size() - position)) + 1);
        const QString inserted = randomText(random, random.bounded(maxEdit + 1));
        // A copy, because update() changes the starts inside the layout.
        const std::vector<qsizetype> before = layout.starts();
        text.replace(position, removed, inserted);

        const LineLayout::Change change = layout.update(text, position, removed, inserted.size());
        const std::vector<qsizetype> expected = WrapLayout::wrap(text, width, fixedWidths());
        if (layout.starts() != expected) {
            qWarning() << "edit" << edit << "at" << position << "removed" << removed << "inserted" << inserted << "now"
                       << text;
            QCOMPARE(toList(layout.starts()), toList(expected));
        }
        // Outside the lines the change names, the old ones stay (moved).
        const std::vector<qsizetype> &after = layout.starts();
        const qsizetype delta = inserted.size() - removed;
        // The change replaces oldCount lines by newCount, so what remains on either side has to be
        // equal in number.
        QCOMPARE(qsizetype(after.size()) - change.newCount, qsizetype(before.size()) - change.oldCount);
        // The line at firstLine is included: its content may differ, but it still starts where it
        // did.
        for (qsizetype i = 0; i <= change.firstLine; ++i)
            QCOMPARE(after[size_t(i)], before[size_t(i)]);
        // With firstLine 2, oldCount 2, newCount 3 and a text four longer, after[5] must be
        // before[4] + 4.
        for (qsizetype i = change.firstLine + change.newCount; i < qsizetype(after.size()); ++i)
            QCOMPARE(after[size_t(i)], before[size_t(i - change.newCount + change.oldCount)] + delta);
    }
}

void TestWrapLayout::visualLineOf_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("visualLine");

    // "abc def gh" at width 4: lines at 0, 4, 8.
    QTest::newRow("start") << 0 << 0;
    QTest::newRow("inside-first") << 2 << 0;
    // The blank at 3 is part of the first row, but column 4 right behind it is the start of the
    // second.
    QTest::newRow("hanging-blank") << 3 << 0;
    QTest::newRow("start-of-second") << 4 << 1;
    QTest::newRow("last-of-second") << 7 << 1;
    QTest::newRow("start-of-last") << 8 << 2;
    QTest::newRow("end-of-line") << 10 << 2;
}

void TestWrapLayout::visualLineOf()
{
    QFETCH(int, column);
    QFETCH(int, visualLine);
    LineLayout layout(fixedWidths(), 4);
    layout.layout(u"abc def gh");
    QCOMPARE(layout.starts(), toStarts({0, 4, 8}));
    QCOMPARE(layout.visualLineOf(column), visualLine);
    // The end is included because column 10, behind the last character, lies on the last line.
    QVERIFY(layout.start(visualLine) <= column && column <= layout.end(visualLine));
}

void TestWrapLayout::xOfColumn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("visualLine");
    QTest::addColumn<int>("column");
    QTest::addColumn<qreal>("x");

    QTest::newRow("line-start") << QStringLiteral("abc") << 10.0 << 0 << 0 << 0.0;
    QTest::newRow("line-end") << QStringLiteral("abc") << 10.0 << 0 << 3 << 3.0;
    QTest::newRow("after-tab") << QStringLiteral("a\tb") << 10.0 << 0 << 2 << 4.0;
    QTest::newRow("tab-on-second-line") << QStringLiteral("abcdefgh\tx") << 6.0 << 1 << 9 << 4.0;
    QTest::newRow("second-line-start") << QStringLiteral("abc def") << 4.0 << 1 << 4 << 0.0;
    QTest::newRow("end-of-first-after-hanging") << QStringLiteral("abc    def") << 4.0 << 0 << 7 << 7.0;
    QTest::newRow("after-cjk") << QStringLiteral("中文") << 10.0 << 0 << 1 << 2.0;
    QTest::newRow("inside-pair") << QStringLiteral("a\U0001F600") << 10.0 << 0 << 2 << 1.0;
    // A column inside a cluster has the x of the cluster's start, as there is no place to stand in
    // between.
    QTest::newRow("inside-cluster") << QStringLiteral("ae\u0301b") << 10.0 << 0 << 2 << 1.0;
    QTest::newRow("after-cluster") << QStringLiteral("ae\u0301b") << 10.0 << 0 << 3 << 2.0;
}

void TestWrapLayout::xOfColumn()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(int, visualLine);
    QFETCH(int, column);
    QFETCH(qreal, x);
    LineLayout layout(fixedWidths(), width);
    layout.layout(text);
    QCOMPARE(layout.x(text, visualLine, column), x);
}

void TestWrapLayout::columnOfX_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("visualLine");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<int>("column");

    QTest::newRow("left-of-start") << QStringLiteral("abc") << 10.0 << 0 << -5.0 << 0;
    // The nearer side of the character wins: the 'b' runs from 1 to 2, so 1.4 gives column 1 and
    // 1.6 gives column 2.
    QTest::newRow("left-half") << QStringLiteral("abc") << 10.0 << 0 << 1.4 << 1;
    QTest::newRow("right-half") << QStringLiteral("abc") << 10.0 << 0 << 1.6 << 2;
    QTest::newRow("past-end-of-last") << QStringLiteral("abc") << 10.0 << 0 << 50.0 << 3;
    // On a line that goes on, the far right gives the column before the hanging blank. Column 4
    // would already show the caret on the next line.
    QTest::newRow("past-end-of-wrapped") << QStringLiteral("abc def") << 4.0 << 0 << 50.0 << 3;
    QTest::newRow("second-line") << QStringLiteral("abc def") << 4.0 << 1 << 1.2 << 5;
    // The tab runs from 1 to 4 with its middle at 2.5, so 2.0 falls to its start and 3.0 to its
    // end.
    QTest::newRow("near-tab-start") << QStringLiteral("a\tb") << 10.0 << 0 << 2.0 << 1;
    QTest::newRow("near-tab-end") << QStringLiteral("a\tb") << 10.0 << 0 << 3.0 << 2;
    QTest::newRow("cjk-halves") << QStringLiteral("中文") << 10.0 << 0 << 2.9 << 1;
    QTest::newRow("never-inside-pair") << QStringLiteral("\U0001F600\U0001F600") << 10.0 << 0 << 1.2 << 2;
    QTest::newRow("never-before-mark") << QStringLiteral("ae\u0301b") << 10.0 << 0 << 1.7 << 3;
    QTest::newRow("empty-line") << QString() << 10.0 << 0 << 4.0 << 0;
}

void TestWrapLayout::columnOfX()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(int, visualLine);
    QFETCH(qreal, x);
    QFETCH(int, column);
    LineLayout layout(fixedWidths(), width);
    layout.layout(text);
    QCOMPARE(layout.column(text, visualLine, x), column);
}

void TestWrapLayout::xColumnRoundTrip()
{
    QFont font(QStringLiteral("Courier New"), 10);
    const CharWidths widths(font);
    const qreal width = 15 * QFontMetricsF(font).horizontalAdvance(QLatin1Char('M'));
    QRandomGenerator random(99);
    for (int round = 0; round < 100; ++round) {
        const QString text = randomText(random, random.bounded(200));
        LineLayout layout(widths, width);
        layout.layout(text);
        for (qsizetype line = 0; line < layout.visualLineCount(); ++line) {
            // The cluster boundaries a click can give on this line.
            std::vector<qsizetype> columns{layout.start(line)};
            while (columns.back() < layout.end(line))
                columns.push_back(Clusters::next(text, columns.back()));
            // The end of a wrapped line is the start of the next one, so column() does not give it
            // on this line; only the last line keeps its end.
            if (line + 1 < layout.visualLineCount())
                columns.pop_back();
            std::vector<qreal> xs;
            for (qsizetype column : columns)
                xs.push_back(layout.x(text, line, column));
            for (size_t i = 0; i < columns.size(); ++i) {
                const QString where = QStringLiteral("column %1 of %2").arg(columns[i]).arg(text);
                // Equal neighbours are allowed, since a cluster can have no width.
                QVERIFY2(i == 0 || xs[i] >= xs[i - 1], qPrintable(where));
                const qsizetype found = layout.column(text, line, xs[i]);
                QVERIFY2(layout.x(text, line, found) == xs[i], qPrintable(where));
                // Where a zero-width space stands, the columns before and behind it share one x
                // and either is a good answer. The exact column is asked for only if both
                // neighbours have a different x.
                const bool distinct = (i == 0 || xs[i - 1] < xs[i]) && (i + 1 == columns.size() || xs[i] < xs[i + 1]);
                if (distinct)
                    QVERIFY2(found == columns[i], qPrintable(where));
            }
        }
    }
}

// The caret stands exactly on the boundaries of the clusters the layout
// draws, found from either side.
void TestWrapLayout::caretClustersMatchLayout()
{
    QRandomGenerator random(31);
    for (int round = 0; round < 200; ++round) {
        const QString text = randomText(random, random.bounded(60));
        std::vector<qsizetype> boundaries;
        for (const RefCluster &cluster : refClusters(text))
            boundaries.push_back(cluster.start);
        // The clusters supply their starts, so the end of the text is added; for an empty text
        // that is the one boundary, 0.
        boundaries.push_back(text.size());
        const QString where = QStringLiteral("in %1").arg(text);
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool expected = std::find(boundaries.begin(), boundaries.end(), i) != boundaries.end();
            QVERIFY2(Clusters::isBoundary(text, i) == expected, qPrintable(QString::number(i) + where));
        }
        for (size_t k = 0; k + 1 < boundaries.size(); ++k) {
            QVERIFY2(Clusters::next(text, boundaries[k]) == boundaries[k + 1], qPrintable(where));
            QVERIFY2(Clusters::previous(text, boundaries[k + 1]) == boundaries[k], qPrintable(where));
        }
    }
}

void TestWrapLayout::caretStops_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("stops");

    QTest::newRow("ascii") << QStringLiteral("ab") << QList<int>{0, 1, 2};
    QTest::newRow("decomposed-accent") << QStringLiteral("e\u0301x") << QList<int>{0, 2, 3};
    QTest::newRow("decomposed-cyrillic") << QStringLiteral("\u0438\u0306\u0439") << QList<int>{0, 2, 3};
    QTest::newRow("flag") << QStringLiteral("\U0001F1F7\U0001F1FA") << QList<int>{0, 4};
    // Indicators pair up from the left: the first two make a flag ending at 4, the third stands
    // alone until 6.
    QTest::newRow("flag-and-lone-indicator")
        << QStringLiteral("\U0001F1F7\U0001F1FA\U0001F1F7x") << QList<int>{0, 4, 6, 7};
    QTest::newRow("hangul-jamo") << QStringLiteral("\u1100\u1161\u11A8x") << QList<int>{0, 3, 4};
    QTest::newRow("zero-width-space") << QStringLiteral("a\u200Bb") << QList<int>{0, 1, 2, 3};
    QTest::newRow("zero-width-non-joiner") << QStringLiteral("a\u200Cb") << QList<int>{0, 1, 2, 3};
    QTest::newRow("joiner-sequence") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")
                                     << QList<int>{0, 8};
    QTest::newRow("skin-tone") << QStringLiteral("\U0001F44D\U0001F3FDa") << QList<int>{0, 4, 5};
    QTest::newRow("spacing-mark") << QStringLiteral("\u0915\u093Fa") << QList<int>{0, 2, 3};
    // A low surrogate followed by a high one is the wrong way round for a pair, so each has its
    // own stop.
    QTest::newRow("lone-surrogates") << lone(0xDC00) + lone(0xD800) + QStringLiteral("a") << QList<int>{0, 1, 2, 3};
    QTest::newRow("empty") << QString() << QList<int>{0};
}

// The caret stops are those of the grapheme finder (a non-joiner alone),
// from each side and asked of each position.
void TestWrapLayout::caretStops()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, stops);
    // The reference is held against the written stops first, since other tests trust it with
    // random texts.
    QCOMPARE(toList(refBoundaries(text)), stops);
    for (qsizetype i = 0; i <= text.size(); ++i)
        QCOMPARE(Clusters::isBoundary(text, i), stops.contains(int(i)));
    for (qsizetype k = 0; k + 1 < stops.size(); ++k) {
        QCOMPARE(Clusters::next(text, stops[k]), stops[k + 1]);
        QCOMPARE(Clusters::previous(text, stops[k + 1]), stops[k]);
        // From each column inside a cluster the search goes back to the cluster's start; a column
        // already on a stop stays.
        for (qsizetype i = stops[k]; i < stops[k + 1]; ++i)
            QCOMPARE(Clusters::boundaryAtOrBefore(text, i), stops[k]);
    }
}

void TestWrapLayout::caretStopsFarFromPlainText_data()
{
    QTest::addColumn<QString>("text");

    QString indicators;
    // An odd number: 150 flags and one indicator left over. Whether a place is inside a flag
    // depends on how many indicators come before it, so a window starting at the wrong one would
    // shift the pairs.
    for (int k = 0; k < 301; ++k)
        indicators += k % 2 ? QStringLiteral("\U0001F1FA") : QStringLiteral("\U0001F1F7");
    QTest::newRow("run-of-regional-indicators") << indicators;
    QTest::newRow("devanagari-without-blanks") << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947").repeated(100);
    QTest::newRow("emoji-sequences")
        << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F44D\U0001F3FD").repeated(60);
}

// Where the finder reads a window, the stops are those of the whole line.
void TestWrapLayout::caretStopsFarFromPlainText()
{
    QFETCH(QString, text);
    const std::vector<qsizetype> stops = refBoundaries(text);
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool expected = std::binary_search(stops.begin(), stops.end(), i);
        QVERIFY2(Clusters::isBoundary(text, i) == expected, qPrintable(QString::number(i)));
    }
    // One walker goes through the whole text from front to back and must agree with next(), which
    // is asked afresh for each stop.
    Clusters::Walker walker(text);
    for (size_t k = 0; k + 1 < stops.size(); ++k) {
        QCOMPARE(Clusters::next(text, stops[k]), stops[k + 1]);
        QCOMPARE(walker.clusterEnd(stops[k]), stops[k + 1]);
        QCOMPARE(Clusters::previous(text, stops[k + 1]), stops[k]);
    }
}

// Emoji sequences are read without the finder where the text before them
// allows it (Emoji::clusterEnd): where it settles a cluster, the cluster is
// the finder's, in whole lines and in lines read from a floor, beside
// letters of scripts whose clusters the finder tailors, marks, joiners and
// selectors out of place.
void TestWrapLayout::emojiClustersAsTheFinderReadsThem()
{
    // The draw below goes by index: 0 to 7 are plain characters, 8 to 20 parts of emoji sequences,
    // and the rest is reached by the third kind of draw alone. A piece inserted in the middle
    // shifts these groups.
    static const QStringList pieces = {
        QStringLiteral("a"),
        QStringLiteral("b"),
        QStringLiteral(" "),
        QStringLiteral("\t"),
        QStringLiteral("ж"),
        QStringLiteral("1"),
        QStringLiteral("#"),
        QStringLiteral("."),
        QStringLiteral("\U0001F600"),
        QStringLiteral("\U0001F468"),
        QStringLiteral("\U0001F469"),
        QStringLiteral("\u200D"),
        QStringLiteral("\uFE0F"),
        QStringLiteral("\uFE0E"),
        QStringLiteral("\U0001F3FD"),
        QStringLiteral("\U0001F1F7"),
        QStringLiteral("\U0001F1FA"),
        QStringLiteral("\u20E3"),
        QStringLiteral("\U0001F3F4"),
        QStringLiteral("\U000E0067"),
        QStringLiteral("\U000E007F"),
        QStringLiteral("\u2764"),
        QStringLiteral("\u00A9"),
        QStringLiteral("\u0301"),
        QStringLiteral("\u0928"),
        QStringLiteral("\u094D"),
        QStringLiteral("\u0E1B"),
        QStringLiteral("\u0627"),
        QStringLiteral("\u4E2D"),
        QStringLiteral("\u200C"),
        QStringLiteral("\U0001D538"),
        lone(0xD83D),
        lone(0xDE00),
    };
    QRandomGenerator random(2024);
    int settled = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = int(random.bounded(1, 24));
        for (int k = 0; k < count; ++k) {
            // Mostly emoji parts between words, so that sequences of every
            // shape occur where they are read without the finder.
            const int kind = random.bounded(6);
            const int pick = kind < 3 ? 8 + random.bounded(13)
                : kind < 5            ? random.bounded(8)
                                      : random.bounded(int(pieces.size()));
            text += pieces[pick];
        }
        const std::vector<qsizetype> stops = refBoundaries(text);
        for (size_t f = 0; f + 1 < stops.size(); ++f) {
            const qsizetype floor = stops[f];
            // The part from the floor on is read as a text of its own, because nothing before the
            // floor may count. Its stops are relative to the floor.
            const std::vector<qsizetype> own = f == 0 ? stops : refBoundaries(text.mid(floor));
            for (size_t k = 0; k + 1 < own.size(); ++k) {
                const qsizetype end = Emoji::clusterEnd(text, floor + own[k], floor);
                // A negative end means that the cluster was not settled and is left to the finder,
                // which is no failure.
                if (end < 0)
                    continue;
                ++settled;
                const QString where = QStringLiteral("%1 from %2 at %3")
                                          .arg(QString::fromLatin1(text.toUtf8().toHex(' ')))
                                          .arg(floor)
                                          .arg(own[k]);
                // With floor 3, own[k] 2 and own[k + 1] 4, the cluster starts at 5 in the whole
                // text and must end at 7.
                QVERIFY2(end == floor + own[k + 1], qPrintable(where));
            }
        }
    }
    // Without a lower limit the test would still pass if clusterEnd() declined each time.
    QVERIFY2(settled > 10000, qPrintable(QString::number(settled)));
}

// The layout looks for a break only next to characters that are not
// break-free: between two that are, whatever comes before, the line finder
// must never allow one; after blanks between two it always does (but next
// to a digit). Every
// break-free character meets ASCII on either side, and a sample of them
// meets each other after a set of characters that rules look back at.
void TestWrapLayout::breakFreeCharactersNeverBreak()
{
    QList<QChar> all;
    for (char16_t c = 0; c < 0x600; ++c) {
        if (WrapLayout::isBreakFree(c))
            all.append(QChar(c));
    }
    // Guards against a list that is empty or too generous, with which the loops below would prove
    // little.
    QVERIFY(all.contains(QLatin1Char('a')) && all.contains(QChar(0x436)) && !all.contains(QLatin1Char('/')));
    QList<QChar> sample;
    for (qsizetype k = 0; k < all.size(); ++k) {
        // All of the ASCII ones and one in eight of the others: the loops below take pairs of them
        // for each context character, which would grow too large with the full list.
        if (all[k].unicode() < 0x80 || k % 8 == 0)
            sample.append(all[k]);
    }
    const auto breaksAt = [](const QString &text, qsizetype position) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
        finder.setPosition(position);
        return finder.isAtBoundary();
    };
    for (QChar a : all) {
        // Position 1 tests the place before `a` and position 2 the one after it, beside a letter
        // and a digit; the second text also sets `a` next to itself.
        for (const QString &text : {QStringLiteral("x") + a + QStringLiteral("1"), QStringLiteral("1") + a + a}) {
            QVERIFY2(!breaksAt(text, 1) && !breaksAt(text, 2), qPrintable(text));
        }
    }
    const QString context = QStringLiteral(" (-/?!+$%)]}\u00A0\t\u3002\u4E2D1.\"a\u200B");
    for (QChar a : sample) {
        for (QChar b : sample) {
            for (QChar c : context) {
                const bool digits = a.isDigit() || b.isDigit();
                for (const QString &blanks : {QStringLiteral(" "), QStringLiteral("  "), QStringLiteral(" \t ")}) {
                    const QString text = QString(c) + a + blanks + b;
                    // `b` is the last character, so size - 1 is the place behind the blanks.
                    // Digits are left out of this check, but not of the one below without blanks.
                    if (!digits && !breaksAt(text, text.size() - 1))
                        QFAIL(qPrintable(QStringLiteral("no break in \"%1\"").arg(text)));
                }
                const QString text = QString(c) + a + b;
                // Position 2 lies between `a` and `b`; the context character is at 0.
                if (breaksAt(text, 2))
                    QFAIL(qPrintable(QStringLiteral("break in \"%1\"").arg(text)));
            }
        }
    }
}

QTEST_MAIN(TestWrapLayout)
#include "tst_wraplayout.moc"
