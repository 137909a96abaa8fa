// Finding and replacing in a document's text, without a window.

#include "textsearch.h"

#include <QtTest>

// Each _data function fills a table, and Qt Test calls the slot of the same name once per row, or
// once if it has no table. Apart from the ChangedSpan test, they build their expression with
// TextSearch::compile and hand it to the searches, so the options and the searching are checked
// together. No test leaves state for another.
class TestTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void changedSpanBringsCopyUpToDate_data();
    void changedSpanBringsCopyUpToDate();
    void findNext_data();
    void findNext();
    void findPrevious_data();
    void findPrevious();
    void invalidExpression();
    void expressionThatGivesUp_data();
    void expressionThatGivesUp();
    void replaceAll_data();
    void replaceAll();
    void replaceAllInSlices();
};

namespace {

// "flags": c = case-sensitive, w = whole words, r = regular expression.
TextSearch::Options options(const QString &text, const QString &flags)
{
    // Letters are looked up with contains, so their order does not matter, and an empty string
    // switches all three options off.
    TextSearch::Options o;
    o.text = text;
    o.caseSensitive = flags.contains(u'c');
    o.wholeWords = flags.contains(u'w');
    o.regularExpression = flags.contains(u'r');
    return o;
}

} // namespace

void TestTextSearch::findNext_data()
{
    // Values are streamed in the order of these columns and fetched by name and type, so a new
    // column needs a value in each row and a QFETCH in findNext(). A start of -1 stands for no
    // match; the length and wrapped values of such a row are not compared.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("wrapped");

    QTest::newRow("plain") << "a cat, a Cat"
                           << "cat"
                           << "" << 0 << 2 << 3 << false;
    // The search begins inside the first "cat" (2 to 4), so that one is passed over and "Cat" at 9
    // is the next.
    QTest::newRow("ignores-case") << "a cat, a Cat"
                                  << "cat"
                                  << "" << 3 << 9 << 3 << false;
    // From 3 on there is only "Cat", which differs in case. The search goes round to the beginning
    // and finds 2, and wrapped tells the caller so.
    QTest::newRow("case-sensitive-wraps") << "a cat, a Cat"
                                          << "cat"
                                          << "c" << 3 << 2 << 3 << true;
    QTest::newRow("not-found") << "a cat"
                               << "dog"
                               << "" << 0 << -1 << 0 << false;
    // The "cat" at 3 has a letter before it and is no whole word; the one at 7 stands alone.
    QTest::newRow("whole-words") << "concat cat"
                                 << "cat"
                                 << "w" << 0 << 7 << 3 << false;
    // In plain mode the dot must be escaped. Left as an expression it would match "axb" at 4;
    // taken literally, the only match is at 0, reached by wrapping. The next row is the same
    // search with the flag r, and there 4 is right.
    QTest::newRow("regex-metachars-plain") << "a.b axb"
                                           << "a.b"
                                           << "" << 1 << 0 << 3 << true;
    QTest::newRow("regex") << "a.b axb"
                           << "a.b"
                           << "r" << 1 << 4 << 3 << false;
    QTest::newRow("cyrillic-ignores-case") << "Привет, ПРИВЕТ"
                                           << "привет"
                                           << "" << 1 << 8 << 6 << false;
    // Word boundaries must know letters beyond ASCII: "привет" at 0 runs on into "ик", so only the
    // one at 9 counts.
    QTest::newRow("cyrillic-whole-word") << "приветик привет"
                                         << "привет"
                                         << "w" << 0 << 9 << 6 << false;
    QTest::newRow("plain-not-across-break") << "ab\ncd"
                                            << "b c"
                                            << "" << 0 << -1 << 0 << false;
    QTest::newRow("dot-stops-at-break") << "ab\ncd"
                                        << "b.c"
                                        << "r" << 0 << -1 << 0 << false;
    // The C++ literal gives the expression a backslash and an n, which the regex engine reads as a
    // line break. The match covers b, the break and c: three characters from 1.
    QTest::newRow("regex-asks-for-break") << "ab\ncd"
                                          << "b\\nc"
                                          << "r" << 0 << 1 << 3 << false;
    // The anchors work per line, not only at the ends of the text: ^ holds at 3, right after the
    // break, and in the next row $ holds after the b at 1.
    QTest::newRow("caret-at-line-start") << "ab\ncd"
                                         << "^c"
                                         << "r" << 0 << 3 << 1 << false;
    QTest::newRow("dollar-at-line-end") << "ab\ncd"
                                        << "b$"
                                        << "r" << 0 << 1 << 1 << false;
    // An empty expression would match at any position, so an empty search text has to count as
    // finding nothing.
    QTest::newRow("empty-search") << "abc"
                                  << ""
                                  << "" << 0 << -1 << 0 << false;
    // Positions and lengths are in UTF-16 units: the emoji is a surrogate pair, hence a length of
    // 2.
    QTest::newRow("surrogates") << "x\U0001F600y"
                                << "\U0001F600"
                                << "" << 0 << 1 << 2 << false;
}

void TestTextSearch::findNext()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, flags);
    QFETCH(int, from);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, wrapped);
    const TextSearch::Match m = TextSearch::findNext(text, TextSearch::compile(options(find, flags)), from);
    QCOMPARE(int(m.start), start);
    // A failed search is fully described by its start of -1, so the other members are compared for
    // real matches only.
    if (m.found()) {
        QCOMPARE(int(m.length), length);
        QCOMPARE(m.wrapped, wrapped);
    }
}

void TestTextSearch::findPrevious_data()
{
    // "before" is an exclusive limit on where a match starts. In "ab ab ab" the matches start at
    // 0, 3 and 6: before 6 gives 3, before 8 (the end of the text) gives 6, and before 0 leaves
    // nothing, so the search wraps to the last one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("previous") << "ab ab ab"
                              << "ab" << 6 << 3 << false;
    QTest::newRow("wraps-to-last") << "ab ab ab"
                                   << "ab" << 0 << 6 << true;
    QTest::newRow("from-end") << "ab ab ab"
                              << "ab" << 8 << 6 << false;
    QTest::newRow("none") << "ab"
                          << "x" << 2 << -1 << false;
}

void TestTextSearch::findPrevious()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(int, before);
    QFETCH(int, start);
    QFETCH(bool, wrapped);
    const TextSearch::Match m = TextSearch::findPrevious(text, TextSearch::compile(options(find, {})), before);
    QCOMPARE(int(m.start), start);
    if (m.found())
        QCOMPARE(m.wrapped, wrapped);
}

void TestTextSearch::invalidExpression()
{
    QString error;
    // The group is never closed. compile() still returns an expression object, which reports
    // itself invalid, and describes the trouble in the error string.
    const QRegularExpression re = TextSearch::compile(options(QStringLiteral("a(b"), QStringLiteral("r")), &error);
    QVERIFY(!re.isValid());
    QVERIFY(!error.isEmpty());
    // The searches must cope with an invalid expression themselves. The text is the very string
    // searched for, so falling back to a plain search would show up here as a match.
    QVERIFY(!TextSearch::findNext(u"a(b", re, 0).found());
    QVERIFY(!TextSearch::findPrevious(u"a(b", re, 3).found());
    QCOMPARE(TextSearch::replaceAll(u"a(b", re, QStringLiteral("x"), true).count, qsizetype(0));
}

void TestTextSearch::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("count");
    QTest::newRow("plain") << "a-b-c"
                           << "-"
                           << ""
                           << "+"
                           << "a+b+c" << 2;
    QTest::newRow("none") << "abc"
                          << "x"
                          << ""
                          << "y"
                          << "abc" << 0;
    // The C++ literal is a backslash and a 1. References to groups are expanded for regular
    // expressions only, so here both characters land in the text as they are.
    QTest::newRow("replacement-backslash-is-literal-in-plain") << "ab"
                                                               << "a"
                                                               << ""
                                                               << "\\1"
                                                               << "\\1b" << 1;
    QTest::newRow("groups") << "x=1, y=2"
                            << "(\\w)=(\\d)"
                            << "r"
                            << "\\2:\\1"
                            << "1:x, 2:y" << 2;
    // After C++ unescaping, the replacement is two backslashes and the result one: in a regular
    // expression's replacement a backslash escapes another.
    QTest::newRow("escaped-backslash") << "a"
                                       << "a"
                                       << "r"
                                       << "\\\\"
                                       << "\\" << 1;
    // The matches are empty, at 0, 2 and 4, so text is inserted and nothing removed. The run has
    // to move on after an empty match, or it would stay at 0 for good.
    QTest::newRow("line-starts") << "a\nb\nc"
                                 << "^"
                                 << "r"
                                 << "> "
                                 << "> a\n> b\n> c" << 3;
    QTest::newRow("whole-words-cyrillic") << "кот котёл кот"
                                          << "кот"
                                          << "w"
                                          << "пёс"
                                          << "пёс котёл пёс" << 2;
    // Each replacement makes the text longer, so positions found in the old text must not be used
    // unadjusted in the new one.
    QTest::newRow("longer-text") << "aaa"
                                 << "a"
                                 << ""
                                 << "bb"
                                 << "bbbbbb" << 3;
    QTest::newRow("deletes") << "a b c"
                             << " "
                             << ""
                             << ""
                             << "abc" << 2;
}

void TestTextSearch::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, find);
    QFETCH(QString, flags);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QFETCH(int, count);
    // The last argument decides whether the replacement may refer to groups. It has to agree with
    // the flag given to compile(), so both are taken from the same string.
    const TextSearch::Replacement r =
        TextSearch::replaceAll(text, TextSearch::compile(options(find, flags)), replacement, flags.contains(u'r'));
    QCOMPARE(int(r.count), count);
    // One change of the text, as the editor makes it.
    QString whole = text;
    // The result is one span: characters start up to, but not including, end of the old text give
    // way to r.text, whatever the number of matches. With no match the text must come out
    // unchanged, as the row "none" checks.
    whole.replace(r.start, r.end - r.start, r.text);
    QCOMPARE(whole, result);
}

// A run in slices composes what one call does, and tells how far it came.
void TestTextSearch::replaceAllInSlices()
{
    // 4000 characters with one match in each line, enough that the run cannot be over after a
    // slice or two.
    const QString text = QStringLiteral("a-b\n").repeated(1000);
    const QRegularExpression re = TextSearch::compile(options(QStringLiteral("(\\w)-"), QStringLiteral("r")));
    TextSearch::ReplaceAllRun run(text, re, QStringLiteral("\\1+"), true);
    int slices = 0;
    double progress = 0;
    // step() returns true once the run is finished. Progress must rise strictly with each
    // unfinished slice; a run that stands still fails the QVERIFY, which leaves the function, so
    // the loop cannot hang.
    while (!run.step(0)) {
        ++slices;
        QVERIFY(run.progress() > progress && run.progress() < 1);
        progress = run.progress();
    }
    QVERIFY(slices >= 3);
    QVERIFY(!run.tooComplex());
    QCOMPARE(run.count(), qsizetype(1000));
    const TextSearch::Replacement sliced = run.take();
    const TextSearch::Replacement whole = TextSearch::replaceAll(text, re, QStringLiteral("\\1+"), true);
    QCOMPARE(sliced.text, whole.text);
    QCOMPARE(sliced.start, whole.start);
    QCOMPARE(sliced.end, whole.end);
    QCOMPARE(sliced.firstEnd, whole.firstEnd);
    // The first match is at 0, so the replaced span starts there: "a-" becomes "a+" with the a put
    // back through the group, then follow b, the break and the next line's a.
    QCOMPARE(whole.text.left(5), QStringLiteral("a+b\na"));
}

// An expression that backtracks without end gives up quickly, and every
// search says so: none of them reports "not found" while the text holds a
// match the expression would have found.
void TestTextSearch::expressionThatGivesUp_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QString runs;
    for (int i = 0; i < 300; ++i)
        runs += QStringLiteral("aaaaaaaaaaaaaaaaaaaaaac b ");
    // Each a can be taken by either side of (a|a), so the number of ways to try doubles with each
    // letter before the missing x rules them all out. No match exists here, yet the answer must be
    // "too complex", because the search never got far enough to know.
    QTest::newRow("nested-alternatives") << "(?:(a|a)+x|a+)b" << runs;
    // The needle at 41 would match the second alternative, but a search from 0 first wears itself
    // out on the 40 letters in front of it.
    QTest::newRow("needle-behind-it") << "(?:(a|a)+)+z|needle" << QString(40, QLatin1Char('a')) + " needle";
}

void TestTextSearch::expressionThatGivesUp()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    const QRegularExpression re = TextSearch::compile(options(pattern, QStringLiteral("r")));
    // The expression compiles without complaint; the trouble appears only when it is matched, so a
    // caller has to look at tooComplex and not just at isValid().
    QVERIFY(re.isValid());
    const TextSearch::Match next = TextSearch::findNext(text, re, 0);
    QVERIFY(next.tooComplex && !next.found());
    const TextSearch::Match previous = TextSearch::findPrevious(text, re, text.size());
    QVERIFY(previous.tooComplex && !previous.found());
    bool tooComplex = false;
    QCOMPARE(TextSearch::replaceAll(text, re, QStringLiteral("x"), true, &tooComplex).count, qsizetype(0));
    QVERIFY(tooComplex);
    // An ordinary expression on the same text never gives up.
    const QRegularExpression plain = TextSearch::compile(options(QStringLiteral("b|e"), QStringLiteral("r")));
    // The b occurs in the first row's text and the e in the second's, so one expression finds
    // something in both.
    QVERIFY(!TextSearch::findNext(text, plain, 0).tooComplex);
    QVERIFY(TextSearch::replaceAll(text, plain, QStringLiteral("x"), true, &tooComplex).count > 0);
    // The flag was still true from the call that gave up, so this also checks that a successful
    // replaceAll() clears it.
    QVERIFY(!tooComplex);
}

QTEST_GUILESS_MAIN(TestTextSearch)
// A copy brought up to date by the one span the edits widened equals the
// text after every kind of edit sequence.
void TestTextSearch::changedSpanBringsCopyUpToDate_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("edits");
    QTest::newRow("one edit") << 1 << 1;
    QTest::newRow("a few") << 2 << 3;
    QTest::newRow("many") << 3 << 40;
    QTest::newRow("many more") << 4 << 200;
}

void TestTextSearch::changedSpanBringsCopyUpToDate()
{
    QFETCH(int, seed);
    QFETCH(int, edits);
    // A fixed seed repeats the same edits on each run, so a failing row can be looked into. The
    // generator lives on through the rounds, which therefore differ.
    QRandomGenerator random{quint32(seed)};
    for (int round = 0; round < 50; ++round) {
        QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
        const QString copy = text;
        TextSearch::ChangedSpan changed;
        for (int e = 0; e < edits; ++e) {
            // bounded() excludes its limit, so the + 1 lets an edit fall at the very end of the
            // text.
            const qsizetype position = random.bounded(int(text.size()) + 1);
            // At most six characters go, and never more than are left: at position 34 of 36 it is
            // 0 to 2. Zero gives a pure insertion.
            const qsizetype removed = random.bounded(int(qMin<qsizetype>(text.size() - position, 6)) + 1);
            // Up to five copies of one capital. The starting text has none, so inserted characters
            // cannot be mistaken for original ones.
            const QString added = QString(random.bounded(6), QChar(u'A' + random.bounded(26)));
            text.replace(position, removed, added);
            // Each edit is reported in positions of the text as it stood at that moment, after all
            // earlier edits, not in positions of the copy.
            changed.add(position, removed, added.size());
        }
        QString updated = copy;
        // The start is common to both texts, but the ends differ: copyEnd() counts in the old
        // copy, textEnd() in the edited text. If a single edit at 3 removes two characters and
        // adds four, the tightest span is 3 to 5 in the copy and 3 to 7 in the text.
        updated.replace(changed.from(), changed.copyEnd() - changed.from(),
                        text.mid(changed.from(), changed.textEnd() - changed.from()));
        QCOMPARE(updated, text);
    }
}

#include "tst_textsearch.moc"
