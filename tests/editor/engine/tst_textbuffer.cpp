// The editing engine's text buffer: lines in blocks, loading in pieces,
// positions, edits, and walking the text, checked against a plain QString.

#include "bufferlines.h"
#include "textbuffer.h"

#include <QRandomGenerator>
#include <QtTest>

// Checks TextBuffer by giving it text whose outcome is known and by repeating its edits on a plain
// QString that serves as the model. Qt Test runs each private slot as a test, and a slot ending in
// _data supplies the rows that the slot of the same name reads with QFETCH. The model holds only
// '\n' breaks, so text with '\r' goes through normalised() before it is compared or put into the
// model. In the random edit test every step changes buffer and model alike, then
// compareWithModel() compares content and positions and checkChange() compares the reported change
// with the lines before and after. Each test builds its own buffer, so none depends on another
// having run.
class TestTextBuffer : public QObject
{
    Q_OBJECT

private slots:
    void append_data();
    void append();
    void appendSplitAnywhere();
    void pendingBreakEnds();
    void positions_data();
    void positions();
    void positionsAcrossBlocks();
    void edit_data();
    void edit();
    void insertOwnLine();
    void randomEdits_data();
    void randomEdits();
    void blocksSplitAndMerge();
    void manyEmptyLines();
    void longLine();
    void walking_data();
    void walking();
};

namespace {

// The buffer's rule for breaks, written the plain way.
QString normalised(QString s)
{
    // The pair has to go first. If lone '\r' were replaced before it, "a\r\nb" would become
    // "a\n\nb" and gain a line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// The text as `lines` lines of `length` characters cut from a pattern with
// Cyrillic letters and a surrogate pair.
QString document(qsizetype lines, qsizetype length)
{
    // The length is counted in UTF-16 units, so a line can begin or end between the two halves of
    // the emoji. The buffer has to carry such halves unchanged.
    const QString pattern = QStringLiteral("<p class=\"x\">Строка 😀 текста</p> ");
    QString text;
    for (qsizetype i = 0; i < lines; ++i) {
        // Breaks stand between lines and none follows the last, so the size is lines * (length +
        // 1) - 1: 1000 lines of 7 give 7999. With length 0 the text is just lines - 1 breaks.
        if (i > 0)
            text += u'\n';
        // Starting each line one unit further into the pattern makes neighbouring lines differ, so
        // a line returned from the wrong index shows up as a mismatch.
        for (qsizetype j = 0; j < length; ++j)
            text += pattern[(i + j) % pattern.size()];
    }
    return text;
}

// The cursor of a position in a text of LF breaks.
TextBuffer::Cursor modelCursor(const QString &text, qint64 position)
{
    // The position must lie within 0 and text.size(), because first() does not clamp. Only the
    // text before it matters: the breaks there give the line, and the distance from the last of
    // them gives the column. For "ab\ncd" and position 4 that text is "ab\nc", so the line is 1
    // and the column is 4 - (2 + 1) = 1.
    const auto before = QStringView(text).first(qsizetype(position));
    const qsizetype line = before.count(u'\n');
    // Without a break before the position lastIndexOf() returns -1, the subtracted part becomes 0,
    // and the column is the position itself.
    return {line, qsizetype(position) - (before.lastIndexOf(u'\n') + 1)};
}

// Compares everything the buffer tells with the model text, and a few
// positions picked by random both ways.
void compareWithModel(const TextBuffer &buffer, const QString &model, QRandomGenerator &random, int samples = 8)
{
    // split() gives one empty string for an empty model, which matches a buffer that has one empty
    // line when it holds no text.
    const QStringList lines = model.split(u'\n');
    QCOMPARE(buffer.size(), model.size());
    QCOMPARE(buffer.lineCount(), lines.size());
    QCOMPARE(buffer.toString(), model);
    // Reading line by line tests the lookup by index, which toString() alone would not. The
    // comparison is written out so that a failure names the line.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (buffer.line(i) != lines[i])
            QFAIL(qPrintable(QStringLiteral("line %1 differs").arg(i)));
    }
    for (int i = 0; i < samples; ++i) {
        // bounded() excludes its upper limit, so the + 1 lets the position after the last
        // character be picked, and makes the limit 1 rather than 0 for an empty model.
        const qint64 position = random.bounded(model.size() + 1);
        const TextBuffer::Cursor expected = modelCursor(model, position);
        const TextBuffer::Cursor cursor = buffer.cursor(position);
        QCOMPARE(cursor.line, expected.line);
        QCOMPARE(cursor.column, expected.column);
        // The way back has to give the very position that was asked for, so no two positions may
        // share a cursor.
        QCOMPARE(buffer.position(cursor), position);
    }
}

// Lines before the change are untouched and those after it only moved.
void checkChange(const TextBuffer::Change &change, const QStringList &before, const QStringList &after)
{
    // Both sides count the lines the change did not touch. If "ab\ncd" becomes "abcd", the change
    // removes 2 lines and inserts 1, and both sides are 0.
    QCOMPARE(before.size() - change.linesRemoved, after.size() - change.linesInserted);
    // This check comes before the slices below, since first() and sliced() require their index to
    // be inside the list. Together with the equality above it keeps the slices of the new list in
    // range as well.
    QVERIFY(change.firstLine + change.linesRemoved <= before.size());
    QCOMPARE(before.first(change.firstLine), after.first(change.firstLine));
    QCOMPARE(before.sliced(change.firstLine + change.linesRemoved),
             after.sliced(change.firstLine + change.linesInserted));
}

// A random string of short tokens: letters, Cyrillic, a surrogate pair and
// every kind of line break.
QString randomText(QRandomGenerator &random, int tokens, bool breaks)
{
    // U+2028 and U+2029 are characters like any other, not breaks.
    static const QStringList plain = {QStringLiteral("a"),   QStringLiteral("bc"),     QStringLiteral(" "),
                                      QStringLiteral("я"),   QStringLiteral("Жук"),    QStringLiteral("😀"),
                                      QStringLiteral("<p>"), QStringLiteral("\u2028"), QStringLiteral("\u2029")};
    // A "\r" token followed by a "\n" token makes one CRLF, so the number of breaks in the result
    // can be lower than the number of break tokens. Callers count on the normalised text instead.
    static const QStringList lineBreaks = {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n")};
    QString s;
    for (int i = 0; i < tokens; ++i) {
        // With breaks allowed about one token in four is a break; without them the text stays on
        // one line.
        if (breaks && random.bounded(4) == 0)
            s += lineBreaks[random.bounded(int(lineBreaks.size()))];
        else
            s += plain[random.bounded(int(plain.size()))];
    }
    return s;
}

} // namespace

void TestTextBuffer::append_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QStringList>("lines");

    const QString cr = QStringLiteral("\r");
    // Even a buffer that was given nothing has one line, an empty one. The row after it asks the
    // same of empty pieces.
    QTest::newRow("no-pieces") << QStringList() << QStringList{QString()};
    QTest::newRow("empty-pieces") << QStringList{QString(), QString()} << QStringList{QString()};
    QTest::newRow("one-line") << QStringList{QStringLiteral("abc")} << QStringList{QStringLiteral("abc")};
    QTest::newRow("line-across-pieces") << QStringList{QStringLiteral("ab"), QStringLiteral("cd"),
                                                       QStringLiteral("e\nf"), QStringLiteral("g")}
                                        << QStringList{QStringLiteral("abcde"), QStringLiteral("fg")};
    QTest::newRow("lf") << QStringList{QStringLiteral("a\nb")} << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("crlf") << QStringList{QStringLiteral("a\r\nb")}
                          << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("crlf-across-pieces") << QStringList{QStringLiteral("a\r"), QStringLiteral("\nb")}
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // An empty piece between '\r' and '\n' must not end the wait for the second half of the pair.
    QTest::newRow("crlf-across-empty-piece") << QStringList{QStringLiteral("a\r"), QString(), QStringLiteral("\nb")}
                                             << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The first '\n' completes the pair begun by '\r' and adds no line. The second one finds
    // nothing pending and is a break of its own, which makes three lines.
    QTest::newRow("crlf-lf-pieces") << QStringList{QStringLiteral("a\r"), QStringLiteral("\n"), QStringLiteral("\n")}
                                    << QStringList{QStringLiteral("a"), QString(), QString()};
    QTest::newRow("lone-cr-at-end") << QStringList{QStringLiteral("a\r")}
                                    << QStringList{QStringLiteral("a"), QString()};
    QTest::newRow("lone-cr-inside") << QStringList{QStringLiteral("a\rb")}
                                    << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("cr-then-crlf") << QStringList{QStringLiteral("a\r\r\nb")}
                                  << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("lf-then-cr") << QStringList{QStringLiteral("a\n\rb")}
                                << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // The second '\r' shows that the first was a break by itself, and then waits in turn and pairs
    // with the '\n' of the last piece. That is two breaks from three pieces.
    QTest::newRow("cr-piece-then-cr-piece")
        << QStringList{cr, cr, QStringLiteral("\nb")} << QStringList{QString(), QString(), QStringLiteral("b")};
    QTest::newRow("lf-piece-then-lf-piece") << QStringList{QStringLiteral("a\n"), QStringLiteral("\nb")}
                                            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // Line and paragraph separators are kept as characters.
    QTest::newRow("u2028-u2029") << QStringList{QStringLiteral("a\u2028b\u2029c")}
                                 << QStringList{QStringLiteral("a\u2028b\u2029c")};
    QTest::newRow("u2028-then-lf") << QStringList{QStringLiteral("a\u2028"), QStringLiteral("\nb")}
                                   << QStringList{QStringLiteral("a\u2028"), QStringLiteral("b")};
    QTest::newRow("trailing-break") << QStringList{QStringLiteral("a\n")}
                                    << QStringList{QStringLiteral("a"), QString()};
    QTest::newRow("leading-break") << QStringList{QStringLiteral("\nx")} << QStringList{QString(), QStringLiteral("x")};
    QTest::newRow("only-breaks") << QStringList{QStringLiteral("\r\n\r\n")}
                                 << QStringList{QString(), QString(), QString()};
    // The break sits at the start of the second piece, so the line with the surrogate pair must
    // end exactly where the first piece did.
    QTest::newRow("cyrillic-and-surrogates") << QStringList{QStringLiteral("Жук 😀"), QStringLiteral("\r\nя")}
                                             << QStringList{QStringLiteral("Жук 😀"), QStringLiteral("я")};
}

void TestTextBuffer::append()
{
    QFETCH(QStringList, pieces);
    QFETCH(QStringList, lines);

    TextBuffer buffer;
    for (const QString &piece : pieces)
        buffer.append(piece);
    // Loading has to be closed here, because a row may end in '\r', which until then could still
    // be the first half of a pair.
    buffer.finishAppend();
    QCOMPARE(linesOf(buffer), lines);
    const QString joined = lines.join(u'\n');
    QCOMPARE(buffer.toString(), joined);
    // The size counts each break as one character, also where the pieces spelled it "\r\n".
    QCOMPARE(buffer.size(), joined.size());
}

void TestTextBuffer::appendSplitAnywhere()
{
    // Every way of cutting the text into three pieces gives the same lines.
    const QString text = QStringLiteral("ab\r\n\r\rc\n\r\u2028d\u2029\r\n\n\r");
    const QString expected = normalised(text);
    // Both loops include the end of the text, and j starts at i, so first, middle and last piece
    // each get to be empty. With i = j = 3 the first CRLF is cut in two with an empty piece in
    // between.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        for (qsizetype j = i; j <= text.size(); ++j) {
            TextBuffer buffer;
            buffer.append(QStringView(text).first(i));
            buffer.append(QStringView(text).sliced(i, j - i));
            buffer.append(QStringView(text).sliced(j));
            buffer.finishAppend();
            if (buffer.toString() != expected)
                QFAIL(qPrintable(QStringLiteral("cut at %1 and %2").arg(i).arg(j)));
        }
    }
}

// A '\r' at the end of an appended piece counts as a break, and a '\n' opening the next piece is
// normally swallowed as its other half. These cases fix what ends that wait: each must yield two
// breaks, where two plain appends in a row would yield one.
void TestTextBuffer::pendingBreakEnds()
{
    // After finishAppend() a '\n' is a break of its own.
    TextBuffer finished;
    finished.append(u"a\r");
    finished.finishAppend();
    finished.append(u"\nb");
    QCOMPARE(finished.toString(), QStringLiteral("a\n\nb"));

    // So it is after an edit.
    TextBuffer edited;
    edited.append(u"a\r");
    // The edit is at the far end from the '\r', so any edit ends the wait and not just one that
    // touches the last line.
    edited.insert(0, u"x");
    edited.append(u"\nb");
    QCOMPARE(edited.toString(), QStringLiteral("xa\n\nb"));
}

void TestTextBuffer::positions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qsizetype>("line");
    QTest::addColumn<qsizetype>("column");

    const QString text = QStringLiteral("ab\n\nЖук😀\n");
    QTest::newRow("start") << text << qint64(0) << qsizetype(0) << qsizetype(0);
    QTest::newRow("end-of-line") << text << qint64(2) << qsizetype(0) << qsizetype(2);
    QTest::newRow("empty-line") << text << qint64(3) << qsizetype(1) << qsizetype(0);
    QTest::newRow("inside-surrogate-pair") << text << qint64(8) << qsizetype(2) << qsizetype(4);
    // The text has 10 characters and ends in a break, so its end is column 0 of a fourth, empty
    // line.
    QTest::newRow("last-empty-line") << text << qint64(10) << qsizetype(3) << qsizetype(0);
    QTest::newRow("empty-buffer") << QString() << qint64(0) << qsizetype(0) << qsizetype(0);
}

void TestTextBuffer::positions()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(qsizetype, line);
    QFETCH(qsizetype, column);

    const TextBuffer buffer(text);
    const TextBuffer::Cursor cursor = buffer.cursor(position);
    QCOMPARE(cursor.line, line);
    QCOMPARE(cursor.column, column);
    QCOMPARE(buffer.position(cursor), position);
}

void TestTextBuffer::positionsAcrossBlocks()
{
    // Every position of a text of many blocks, both ways, and the clamping
    // of positions and cursors outside it.
    const QString text = document(1500, 3);
    const TextBuffer buffer(text);
    // The loop would prove little on a text held in one block, so the test insists on several
    // before it starts.
    QVERIFY(buffer.blockCount() > 2);
    for (qint64 p = 0; p <= text.size(); ++p) {
        const TextBuffer::Cursor expected = modelCursor(text, p);
        const TextBuffer::Cursor cursor = buffer.cursor(p);
        if (cursor != expected || buffer.position(cursor) != p)
            QFAIL(qPrintable(QStringLiteral("position %1").arg(p)));
    }
    QCOMPARE(buffer.cursor(-5), (TextBuffer::Cursor{0, 0}));
    QCOMPARE(buffer.cursor(text.size() + 5), (TextBuffer::Cursor{1499, 3}));
    QCOMPARE(buffer.position({-1, -1}), qint64(0));
    QCOMPARE(buffer.position({5000, 0}), qint64(text.size() - 3));
    // A column past the end stops at the end of its own line and does not run on into the next:
    // two lines of 4 with their breaks, plus 3, make 11.
    QCOMPARE(buffer.position({2, 99}), qint64(2 * 4 + 3));
}

void TestTextBuffer::edit_data()
{
    QTest::addColumn<QString>("text");
    // Inserts `inserted` unless it is null; removes `length` characters then.
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("expected");
    // firstLine, linesRemoved, linesInserted, position, removedLength, insertedLength
    QTest::addColumn<QList<qint64>>("change");

    const QString ab_cd = QStringLiteral("ab\ncd");
    const QString none;
    QTest::newRow("insert-inside-line") << ab_cd << qint64(4) << QStringLiteral("Ж") << qint64(0)
                                        << QStringLiteral("ab\ncЖd") << QList<qint64>{1, 1, 1, 4, 0, 1};
    // The inserted length is counted after normalising, so "\r\n" is reported as 1. The line that
    // was split counts as removed and its two halves as inserted.
    QTest::newRow("insert-break-in-middle") << QStringLiteral("abcd") << qint64(2) << QStringLiteral("\r\n")
                                            << qint64(0) << ab_cd << QList<qint64>{0, 1, 2, 2, 0, 1};
    QTest::newRow("insert-lines-at-end") << QStringLiteral("a") << qint64(1) << QStringLiteral("\rb\nc\n") << qint64(0)
                                         << QStringLiteral("a\nb\nc\n") << QList<qint64>{0, 1, 4, 1, 0, 5};
    // Inserted text is normalised by itself. The '\r' does not pair with the '\n' already behind
    // it, so the result has two breaks.
    QTest::newRow("insert-cr-before-break") << QStringLiteral("a\nb") << qint64(1) << QStringLiteral("\r") << qint64(0)
                                            << QStringLiteral("a\n\nb") << QList<qint64>{0, 1, 2, 1, 0, 1};
    QTest::newRow("insert-into-empty") << QString() << qint64(0) << QStringLiteral("x\ny") << qint64(0)
                                       << QStringLiteral("x\ny") << QList<qint64>{0, 1, 2, 0, 0, 3};
    QTest::newRow("insert-position-clamped") << QStringLiteral("ab") << qint64(99) << QStringLiteral("c") << qint64(0)
                                             << QStringLiteral("abc") << QList<qint64>{0, 1, 1, 2, 0, 1};
    QTest::newRow("insert-nothing") << ab_cd << qint64(4) << QStringLiteral("") << qint64(0) << ab_cd
                                    << QList<qint64>{1, 0, 0, 4, 0, 0};
    QTest::newRow("remove-inside-line") << ab_cd << qint64(3) << none << qint64(1) << QStringLiteral("ab\nd")
                                        << QList<qint64>{1, 1, 1, 3, 1, 0};
    QTest::newRow("remove-break") << ab_cd << qint64(2) << none << qint64(1) << QStringLiteral("abcd")
                                  << QList<qint64>{0, 2, 1, 2, 1, 0};
    // Positions 1 to 6 run from the 'b' to the break before "ef". All four lines are touched, and
    // the one left joins the "a" of the first with the "ef" of the last.
    QTest::newRow("remove-across-lines") << QStringLiteral("ab\n\ncd\nef") << qint64(1) << none << qint64(6)
                                         << QStringLiteral("aef") << QList<qint64>{0, 4, 1, 1, 6, 0};
    QTest::newRow("remove-everything") << QStringLiteral("ab\ncd\n") << qint64(0) << none << qint64(6) << QString()
                                       << QList<qint64>{0, 3, 1, 0, 6, 0};
    QTest::newRow("remove-length-clamped")
        << ab_cd << qint64(1) << none << qint64(99) << QStringLiteral("a") << QList<qint64>{0, 2, 1, 1, 4, 0};
    // The position is moved to 0 and the length stays 1, so one character goes. The length is not
    // shortened by the part before the start.
    QTest::newRow("remove-negative-position") << QStringLiteral("ab") << qint64(-3) << none << qint64(1)
                                              << QStringLiteral("b") << QList<qint64>{0, 1, 1, 0, 1, 0};
    QTest::newRow("remove-nothing") << ab_cd << qint64(4) << none << qint64(0) << ab_cd
                                    << QList<qint64>{1, 0, 0, 4, 0, 0};
}

void TestTextBuffer::edit()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(QString, inserted);
    QFETCH(qint64, length);
    QFETCH(QString, expected);
    QFETCH(QList<qint64>, change);

    TextBuffer buffer(text);
    // The test is for null and not for empty, so that a row inserting an empty string still goes
    // through insert().
    const TextBuffer::Change c =
        inserted.isNull() ? buffer.remove(position, length) : buffer.insert(position, inserted);
    QCOMPARE(buffer.toString(), expected);
    QCOMPARE(linesOf(buffer), expected.split(u'\n'));
    QCOMPARE(
        (QList<qint64>{c.firstLine, c.linesRemoved, c.linesInserted, c.position, c.removedLength, c.insertedLength}),
        change);
}

void TestTextBuffer::insertOwnLine()
{
    // The inserted text may be a view of the line it goes into.
    TextBuffer buffer(u"abc\ndef");
    // Position 5 is column 1 of the second line, so "def" lands between 'd' and "ef". The argument
    // is read from the very line being changed, and the buffer has to get it right even though
    // that line's text moves.
    buffer.insert(5, buffer.line(1));
    QCOMPARE(buffer.toString(), QStringLiteral("abc\nddefef"));
}

void TestTextBuffer::randomEdits_data()
{
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<qsizetype>("lineLength");
    QTest::addColumn<int>("breakPercent");
    QTest::addColumn<quint32>("seed");

    // breakPercent is the chance that an inserted text may contain breaks at all; randomText()
    // then decides on each token. The fixed seed repeats the same edits on each run, so a reported
    // step can be reached again.
    QTest::newRow("many-short-lines") << qsizetype(3000) << qsizetype(12) << 60 << 1u;
    QTest::newRow("many-empty-lines") << qsizetype(2000) << qsizetype(0) << 60 << 2u;
    QTest::newRow("one-long-line") << qsizetype(1) << qsizetype(200000) << 5 << 3u;
    QTest::newRow("from-empty") << qsizetype(1) << qsizetype(0) << 80 << 4u;
}

void TestTextBuffer::randomEdits()
{
    QFETCH(qsizetype, lines);
    QFETCH(qsizetype, lineLength);
    QFETCH(int, breakPercent);
    QFETCH(quint32, seed);

    QRandomGenerator random(seed);
    QString model = document(lines, lineLength);
    TextBuffer buffer(model);
    for (int step = 0; step < 300; ++step) {
        // Taken before the edit, since checkChange() needs the lines as they were.
        const QStringList before = model.split(u'\n');
        const qint64 position = random.bounded(model.size() + 1);
        const bool longEdit = random.bounded(10) == 0;
        TextBuffer::Change change;
        // Half of the steps insert and half remove. About one step in ten is long, 2000 tokens or
        // up to 5000 characters, so that edits reach over many lines as well as inside one.
        if (random.bounded(2) == 0) {
            const QString text =
                randomText(random, longEdit ? 2000 : 1 + random.bounded(4), int(random.bounded(100)) < breakPercent);
            change = buffer.insert(position, text);
            const QString added = normalised(text);
            model.insert(qsizetype(position), added);
            QCOMPARE(change.insertedLength, added.size());
        } else {
            // Limiting the length to what is left lets the same number serve the buffer, the model
            // and the check of removedLength. It can be 0, which makes the step an empty removal.
            const qint64 length = qMin<qint64>(longEdit ? 5000 : random.bounded(4), model.size() - position);
            change = buffer.remove(position, length);
            model.remove(qsizetype(position), qsizetype(length));
            QCOMPARE(change.removedLength, length);
        }
        QCOMPARE(change.position, position);
        compareWithModel(buffer, model, random);
        // A failed QCOMPARE in a helper returns from the helper only. Without this check the loop
        // would go on with a buffer that no longer matches, and the step would not be named.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at step %1").arg(step)));
        checkChange(change, before, model.split(u'\n'));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("change at step %1").arg(step)));
    }
}

void TestTextBuffer::blocksSplitAndMerge()
{
    QRandomGenerator random(7);
    TextBuffer buffer;
    QString model;
    // 10,000 lines typed one by one at random line starts, then a paste of
    // 10,000 lines in the middle.
    for (int i = 0; i < 10000; ++i) {
        // Each text ends in '\n' and goes in at column 0, so every insert adds one whole line and
        // the empty last line stays last.
        const TextBuffer::Cursor at{qsizetype(random.bounded(int(buffer.lineCount()))), 0};
        const QString text = QString::number(i) + u'\n';
        const qint64 position = buffer.position(at);
        buffer.insert(position, text);
        model.insert(qsizetype(position), text);
    }
    compareWithModel(buffer, model, random, 200);
    const QString paste = document(10000, 5) + u'\n';
    const qint64 middle = buffer.position({5000, 0});
    buffer.insert(middle, paste);
    model.insert(qsizetype(middle), paste);
    compareWithModel(buffer, model, random, 200);
    // The two bounds hold the block count between what full blocks would need and what blocks at
    // the minimum would give. The + 1 below allows for division rounding down, and for a text too
    // short to fill even one block to the minimum.
    QVERIFY(buffer.blockCount() >= buffer.lineCount() / TextBuffer::MaxBlockLines);
    QVERIFY(buffer.blockCount() <= buffer.lineCount() / TextBuffer::MinBlockLines + 1);

    // Removing runs of lines, some across many blocks, until 50 are left:
    // the blocks merge as they shrink.
    while (buffer.lineCount() > 50) {
        const qsizetype first = random.bounded(int(buffer.lineCount()));
        // The run stops at the start of the last line at the latest, so first + count is always a
        // valid line and the last line is never removed. If first is that line, count is 0 and
        // nothing is removed.
        const qsizetype count = qMin<qsizetype>(buffer.lineCount() - 1 - first,
                                                random.bounded(40) == 0 ? random.bounded(3000) : random.bounded(1, 20));
        // Measured from line start to line start, the range takes whole lines with their breaks
        // and joins no remaining text.
        const qint64 position = buffer.position({first, 0});
        const qint64 length = buffer.position({first + count, 0}) - position;
        buffer.remove(position, length);
        model.remove(qsizetype(position), qsizetype(length));
        QVERIFY(buffer.blockCount() <= buffer.lineCount() / TextBuffer::MinBlockLines + 1);
    }
    compareWithModel(buffer, model, random, 200);
    QCOMPARE(buffer.blockCount(), 1);
}

void TestTextBuffer::manyEmptyLines()
{
    // A million empty lines cost about the QString each, and go again.
    TextBuffer buffer;
    // A thousand pieces of a thousand breaks each make a million breaks, and so a million and one
    // lines.
    const QString breaks(1000, u'\n');
    for (int i = 0; i < 1000; ++i)
        buffer.append(breaks);
    buffer.finishAppend();
    QCOMPARE(buffer.lineCount(), 1000001);
    QCOMPARE(buffer.size(), 1000000);
    // Each line is only its break, one character long, so position and line number are the same.
    QCOMPARE(buffer.cursor(777777), (TextBuffer::Cursor{777777, 0}));
    // A QString takes 24 bytes on a 64-bit platform, which leaves under 8 bytes a line for
    // everything else the buffer reports.
    QVERIFY2(buffer.memoryUsed() < 32 * buffer.lineCount(), qPrintable(QString::number(buffer.memoryUsed())));
    buffer.insert(500000, u"x");
    QCOMPARE(buffer.line(500000), QStringLiteral("x"));
    const TextBuffer::Change change = buffer.remove(1, buffer.size() - 2);
    QCOMPARE(change.linesRemoved, 999999);
    QCOMPARE(buffer.toString(), QStringLiteral("\n\n"));
    QCOMPARE(buffer.blockCount(), 1);
}

void TestTextBuffer::longLine()
{
    const qsizetype length = 2 * 1024 * 1024;
    QString model = document(1, length);
    TextBuffer buffer(model);
    const qint64 bytes = buffer.memoryUsed();
    // A character takes two bytes, so the buffer may report less than 4 KB beyond the bare text.
    QVERIFY2(bytes < 2 * length + 4096, qPrintable(QString::number(bytes)));

    // One character in and one out, close together near the middle, leave the length as it was
    // while the text between them shifts by one.
    buffer.insert(length / 2, u"Ж");
    buffer.remove(length / 2 + 7, 1);
    model.insert(length / 2, u'Ж');
    model.remove(length / 2 + 7, 1);
    QCOMPARE(buffer.lineCount(), 1);
    QVERIFY(buffer.line(0) == model);

    // Cut near its start, the line does not keep its old room in the short part.
    buffer.insert(10, u"\n");
    model.insert(10, u'\n');
    QCOMPARE(buffer.lineCount(), 2);
    QCOMPARE(buffer.lineLength(0), 10);
    QVERIFY(buffer.toString() == model);
    // The limit uses the figure from before the edits, so the two lines together may report less
    // than 4 KB more than the one line first did.
    QVERIFY2(buffer.memoryUsed() < bytes + 4096, qPrintable(QString::number(buffer.memoryUsed())));

    // And joined again.
    buffer.remove(10, 1);
    model.remove(10, 1);
    QCOMPARE(buffer.lineCount(), 1);
    QVERIFY(buffer.line(0) == model);
}

void TestTextBuffer::walking_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("length");

    // The document has 1000 lines of 7 characters (8 with the break).
    QTest::newRow("inside-one-line") << qint64(9) << qint64(3);
    // The first line fills positions 0 to 6, so position 7 is its break and the walk should give
    // just that.
    QTest::newRow("one-break") << qint64(7) << qint64(1);
    QTest::newRow("across-a-block") << qint64(8 * 150 + 3) << qint64(8 * 300);
    QTest::newRow("whole") << qint64(0) << qint64(7999);
    QTest::newRow("from-a-break-to-the-end") << qint64(8 * 500 - 1) << qint64(99999);
    // The start is clamped to 0 and the length still counts from there, so 15 characters are
    // expected, not 5.
    QTest::newRow("before-start") << qint64(-10) << qint64(15);
    QTest::newRow("at-end") << qint64(7999) << qint64(10);
    QTest::newRow("nothing") << qint64(100) << qint64(0);
}

void TestTextBuffer::walking()
{
    QFETCH(qint64, position);
    QFETCH(qint64, length);

    const QString model = document(1000, 7);
    const TextBuffer buffer(model);
    QVERIFY(buffer.blockCount() > 3);
    // The clamping is done here for the model in the way the buffer is expected to do it; mid()
    // itself cuts a length that goes past the end.
    const qint64 from = qBound<qint64>(0, position, model.size());
    const QString expected = model.mid(qsizetype(from), qsizetype(length));
    QCOMPARE(buffer.text(position, length), expected);

    // Pieces come in order, never empty, a break always on its own.
    QString walked;
    // The result is gathered in a flag because a QVERIFY inside the lambda would leave only the
    // lambda, and the walk would go on.
    bool pieceOk = true;
    buffer.forEachPiece(position, length, [&](QStringView piece) {
        pieceOk = pieceOk && !piece.isEmpty() && (piece == u"\n" || !piece.contains(u'\n'));
        walked += piece;
    });
    QVERIFY(pieceOk);
    QCOMPARE(walked, expected);

    QStringList lines;
    // The lines arrive as views without their breaks, and toString() copies each so that the list
    // owns its text.
    buffer.forEachLine([&lines](QStringView line) { lines.append(line.toString()); });
    QCOMPARE(lines, model.split(u'\n'));
}

// Runs with a QCoreApplication and no GUI, so the test needs no display. The moc include has to
// follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTextBuffer)
#include "tst_textbuffer.moc"
