// The visual rows of a whole text buffer: rows and positions of small
// documents, random edits checked against a layout built afresh, widths,
// lazy estimates, and the caret's way between rows.

#include "charwidths.h"
#include "documentlayout.h"
#include "textbuffer.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <vector>

// Checks a DocumentLayout, which maps the positions of a TextBuffer to visual rows and back, with
// made-up character widths so that expected rows can be counted by hand. Small texts are held
// against written-out tables, random edits and new widths against a second layout built afresh
// from the same buffer. Rows begin as estimates and become exact once their line is laid out, so
// it matters when a test lays out the whole document. Once the buffer has changed, the change goes
// through apply() before the layout is asked anything.
class TestDocumentLayout : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void randomEdits_data();
    void randomEdits();
    void setWidth_data();
    void setWidth();
    void lazyRowsBecomeExact();
    void caretMoves_data();
    void caretMoves();
    void xOfPosition_data();
    void xOfPosition();
};

namespace {

// Every character one pixel wide, a tab stop every four.
const CharWidths &fixedWidths()
{
    // Static, so the reference handed out stays valid for as long as a layout built from it may
    // use it. A width of 10 then holds ten characters, and a tab after one character ends at x 4.
    static const CharWidths widths([](char32_t) { return qreal(1); }, 4);
    return widths;
}

// The rows of `layout` laid out, as the positions where they start.
QList<qint64> rowStarts(DocumentLayout &layout)
{
    QList<qint64> starts;
    // The count is read again on each pass: asking for a row can lay out its line and replace an
    // estimate, so the number of rows may change while the loop runs. A count taken before the
    // loop could miss the last rows.
    for (qint64 row = 0; row < layout.rowCount(); ++row)
        starts.append(layout.rowStart(row));
    return starts;
}

// Every query of `layout` answers as `reference` does; both laid out whole.
// Positions and rows are all checked on small documents, a sample on large.
void compareLayouts(DocumentLayout &layout, DocumentLayout &reference, const TextBuffer &buffer,
                    QRandomGenerator &random)
{
    layout.layoutAll();
    reference.layoutAll();
    const qint64 rows = reference.rowCount();
    QCOMPARE(layout.rowCount(), rows);
    for (qsizetype line = 0; line < buffer.lineCount(); ++line)
        QCOMPARE(layout.firstRow(line), reference.firstRow(line));
    // Up to 3000 characters every row and position is compared; above that 300 random ones of
    // each, which keeps the 100 KB cases quick. Both layouts get the same random row, x and
    // position, drawn once and then passed to the two of them.
    const bool all = buffer.size() <= 3000;
    const qint64 rowSamples = all ? rows : 300;
    for (qint64 i = 0; i < rowSamples; ++i) {
        const qint64 row = all ? i : qint64(random.bounded(quint64(rows)));
        QCOMPARE(layout.rowStart(row), reference.rowStart(row));
        QCOMPARE(layout.rowEnd(row), reference.rowEnd(row));
        QCOMPARE(layout.lineOfRow(row), reference.lineOfRow(row));
        const qreal x = random.bounded(60);
        QCOMPARE(layout.positionAt(row, x), reference.positionAt(row, x));
    }
    // One more than the size, because the caret can also stand behind the last character.
    const qint64 positionSamples = all ? buffer.size() + 1 : 300;
    for (qint64 i = 0; i < positionSamples; ++i) {
        const qint64 position = all ? i : qint64(random.bounded(quint64(buffer.size() + 1)));
        QCOMPARE(layout.rowOf(position), reference.rowOf(position));
        QCOMPARE(layout.x(position), reference.x(position));
        QCOMPARE(layout.rowStartPosition(position), reference.rowStartPosition(position));
        QCOMPARE(layout.rowEndPosition(position), reference.rowEndPosition(position));
    }
}

// Words, blanks and breaks of the random edits.
QString randomText(QRandomGenerator &random)
{
    static const char16_t *const pieces[] = {u"a", u"word ", u" ", u"\n", u"\t", u"текст ", u"x\ny", u"longerword"};
    QString text;
    // The upper bound is exclusive, so one to three pieces are joined. Two of the pieces hold a
    // line break, which makes some insertions split a logical line in two.
    const int count = random.bounded(1, 4);
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf16(pieces[random.bounded(int(std::size(pieces)))]);
    return text;
}

// Words of 1 to 14 equal letters, each followed by a blank, cut to exactly `length` characters;
// the cut may fall inside a word. A length of 0 gives an empty line.
QString words(qsizetype length, QRandomGenerator &random)
{
    QString text;
    while (text.size() < length)
        text += QString(random.bounded(1, 15), QLatin1Char('a' + char(random.bounded(26)))) + QLatin1Char(' ');
    text.truncate(length);
    return text;
}

} // namespace

void TestDocumentLayout::rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<QList<int>>("lineRows");
    QTest::addColumn<QList<qint64>>("starts");

    QTest::newRow("empty") << QString() << 10.0 << QList<int>{1} << QList<qint64>{0};
    QTest::newRow("one break") << QStringLiteral("\n") << 10.0 << QList<int>{1, 1} << QList<qint64>{0, 1};
    QTest::newRow("short line") << QStringLiteral("abc") << 10.0 << QList<int>{1} << QList<qint64>{0};
    QTest::newRow("wrapped after a blank")
        << QStringLiteral("aaaa bbbb cccc") << 10.0 << QList<int>{2} << QList<qint64>{0, 10};
    QTest::newRow("word wider than the width")
        << QStringLiteral("abcdefghijklmnopqrstuvwxy") << 10.0 << QList<int>{3} << QList<qint64>{0, 10, 20};
    QTest::newRow("wrapped, short, trailing break")
        << QStringLiteral("aaaa bbbb cccc\nxy\n") << 10.0 << QList<int>{2, 1, 1} << QList<qint64>{0, 10, 15, 18};
    // The breaks at 0, 1 and 14 belong to the lines they end. The third line covers 2 to 14 and
    // wraps after ten characters, at 12, and the empty line after the last break starts at 15.
    QTest::newRow("empty lines between") << QStringLiteral("\n\nabcdefghijkl\n") << 10.0 << QList<int>{1, 1, 2, 1}
                                         << QList<qint64>{0, 1, 2, 12, 15};
    QTest::newRow("narrower than a character")
        << QStringLiteral("ab\nc") << 0.5 << QList<int>{2, 1} << QList<qint64>{0, 1, 3};
}

void TestDocumentLayout::rows()
{
    QFETCH(QString, text);
    QFETCH(qreal, width);
    QFETCH(QList<int>, lineRows);
    QFETCH(QList<qint64>, starts);

    const TextBuffer buffer(text);
    DocumentLayout layout(buffer, fixedWidths(), width, 16);
    QCOMPARE(rowStarts(layout), starts);
    QCOMPARE(layout.rowCount(), qint64(starts.size()));
    // The fourth constructor argument is the height of one row: two rows of 16 make 32.
    QCOMPARE(layout.height(), 16.0 * qreal(starts.size()));
    qint64 row = 0;
    for (qsizetype line = 0; line < lineRows.size(); ++line) {
        QCOMPARE(layout.firstRow(line), row);
        QCOMPARE(layout.rowsOfLine(line), qsizetype(lineRows[line]));
        for (int i = 0; i < lineRows[line]; ++i, ++row) {
            const DocumentLayout::RowLocation at = layout.locate(row);
            QCOMPARE(at.line, line);
            QCOMPARE(at.rowInLine, qsizetype(i));
            // A row ends where the next starts, or before the break.
            const bool continued = i + 1 < lineRows[line];
            // In "aaaa bbbb cccc" followed by a break and "xy", row 0 continues and ends at 10,
            // where row 1 starts. Row 1 is the last of its line and ends at 14, one before the 15
            // where "xy" starts, since the break itself is on no row. The document's last row ends
            // at the buffer's size.
            const qint64 end = row + 1 < starts.size() ? starts[row + 1] - (continued ? 0 : 1) : buffer.size();
            QCOMPARE(layout.rowEnd(row), end);
        }
    }
    for (qint64 position = 0; position <= buffer.size(); ++position) {
        // The row is that of the last start not behind the position. With starts 0 and 10,
        // position 10 finds both starts, so it is row 1: a boundary belongs to the row that begins
        // there.
        const qint64 expected = std::upper_bound(starts.begin(), starts.end(), position) - starts.begin() - 1;
        QCOMPARE(layout.rowOf(position), expected);
    }
    // Rows out of range clamp to the first and the last.
    QCOMPARE(layout.locate(-5).line, qsizetype(0));
    QCOMPARE(layout.locate(starts.size() + 5).line, buffer.lineCount() - 1);
}

void TestDocumentLayout::randomEdits_data()
{
    // `lines` logical lines are built, each of a random length from 0 to `length`; `length` is the
    // limit and not the exact size.
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("length");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("edits");
    QTest::addColumn<bool>("lazy");

    QTest::newRow("short lines, laid out") << 200 << 30 << 12.0 << 400 << false;
    QTest::newRow("short lines, lazy") << 200 << 30 << 12.0 << 400 << true;
    QTest::newRow("a line of 100 KB") << 1 << 100 * 1024 << 40.0 << 150 << false;
    QTest::newRow("a line of 100 KB, lazy") << 1 << 100 * 1024 << 40.0 << 150 << true;
    QTest::newRow("many lines across blocks") << 600 << 5 << 4.0 << 150 << false;
}

void TestDocumentLayout::randomEdits()
{
    QFETCH(int, lines);
    QFETCH(int, length);
    QFETCH(qreal, width);
    QFETCH(int, edits);
    QFETCH(bool, lazy);

    QRandomGenerator random(20240611);
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text.append(words(random.bounded(length + 1), random));
    TextBuffer buffer(text.join(QLatin1Char('\n')));
    DocumentLayout layout(buffer, fixedWidths(), width, 1);
    if (!lazy)
        layout.layoutAll();

    for (int edit = 0; edit < edits; ++edit) {
        // Taken before the edit, while buffer and layout still agree. Lazy runs skip it, because
        // walking the rows would lay out the lines.
        const QList<qint64> before = lazy ? QList<qint64>() : rowStarts(layout);
        const qint64 position = qint64(random.bounded(quint64(buffer.size() + 1)));
        TextBuffer::Change change;
        if (random.bounded(2) == 0)
            change = buffer.insert(position, randomText(random));
        else
            change = buffer.remove(position, random.bounded(1, random.bounded(8) == 0 ? 200 : 8));
        const DocumentLayout::RowChange rows = layout.apply(change);

        DocumentLayout reference(buffer, fixedWidths(), width, 1);
        if (!lazy) {
            // The rows before the change are the same, those after it moved.
            const QList<qint64> after = rowStarts(layout);
            QVERIFY(rows.firstRow + rows.oldCount <= before.size());
            // `rows` says that oldCount rows from firstRow on were replaced by newCount. With 100
            // rows before, firstRow 10, oldCount 2 and newCount 3, there are 101 rows after.
            QCOMPARE(after.size(), before.size() - rows.oldCount + rows.newCount);
            for (qint64 row = 0; row < rows.firstRow; ++row)
                QCOMPARE(after[row], before[row]);
            const qint64 shift = change.insertedLength - change.removedLength;
            // Rows behind the replaced ones keep their order and move with the text: in the same
            // example after[13] is before[12] plus the shift. A caller that redraws from this
            // change relies on nothing outside it being different.
            for (qint64 row = rows.firstRow + rows.newCount; row < after.size(); ++row)
                QCOMPARE(after[row], before[row - rows.newCount + rows.oldCount] + shift);
            QCOMPARE(after, rowStarts(reference));
        } else {
            // A position the caret went to: its row is exact and found again.
            const qint64 caret = qint64(random.bounded(quint64(buffer.size() + 1)));
            const qint64 row = layout.rowOf(caret);
            const DocumentLayout::RowLocation at = layout.locate(row);
            // Lines above the caret may still be estimates, so the row number itself may differ
            // from the reference. What has to hold is that the number leads back to the same line
            // and the same row within it.
            QCOMPARE(layout.firstRow(at.line) + at.rowInLine, row);
            QVERIFY(layout.rowStart(row) <= caret && caret <= layout.rowEnd(row));
            for (qsizetype line = 0; line < buffer.lineCount(); ++line) {
                // Lines still estimated are left out, since an estimate may be wrong:
                // lazyRowsBecomeExact() has lines estimated at five rows that take six.
                if (layout.isExact(line))
                    QCOMPARE(layout.rowsOfLine(line), reference.rowsOfLine(line));
            }
        }
        // The full comparison lays out the whole document. Done after each edit it would leave the
        // lazy runs nothing lazy, so it comes after every 25th edit, the first time with edit 24,
        // and after the last.
        if (edit % 25 == 24 || edit == edits - 1) {
            compareLayouts(layout, reference, buffer, random);
            // A failed QCOMPARE inside compareLayouts() returns from that function alone. Without
            // this check the loop would go on, and the report would not say which edit it was.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("after edit %1").arg(edit)));
        }
    }
}

void TestDocumentLayout::setWidth_data()
{
    QTest::addColumn<QList<qreal>>("widths");
    QTest::newRow("narrower") << QList<qreal>{40, 11, 3};
    QTest::newRow("wider") << QList<qreal>{3, 17, 80};
    QTest::newRow("back and forth, fractions") << QList<qreal>{12.5, 7.25, 12.5};
}

void TestDocumentLayout::setWidth()
{
    QFETCH(QList<qreal>, widths);
    QRandomGenerator random(7);
    QStringList text;
    for (int i = 0; i < 40; ++i)
        text.append(words(random.bounded(60), random));
    // One line is longer than KeptLayoutLength, so a new width is tried on a line beyond that
    // limit as well as on the short ones.
    text.append(words(DocumentLayout::KeptLayoutLength + 500, random));
    const TextBuffer buffer(text.join(QLatin1Char('\n')));
    DocumentLayout layout(buffer, fixedWidths(), 20, 1);
    layout.layoutAll();
    for (qreal width : widths) {
        // The same layout goes through all widths, starting from 20, so each step begins with what
        // the last one left. The "narrower" case runs 20, 40, 11, 3; in the third case the second
        // 12.5 must give the rows of a fresh layout again.
        layout.setWidth(width);
        QCOMPARE(layout.width(), width);
        DocumentLayout reference(buffer, fixedWidths(), width, 1);
        compareLayouts(layout, reference, buffer, random);
    }
}

void TestDocumentLayout::lazyRowsBecomeExact()
{
    // Lines with blanks wrap into more rows than their length says.
    QStringList text;
    for (int i = 0; i < 1000; ++i)
        text.append(QStringLiteral("aaaa bbbb cccc dddd eeee ffff"));
    const TextBuffer buffer(text.join(QLatin1Char('\n')));
    DocumentLayout layout(buffer, fixedWidths(), 7, 1);
    QVERIFY(!layout.isExact(0));
    QVERIFY(!layout.isExact(999));
    // The estimate is the length over the width, rounded up: 29 / 7 gives 5. Wrapped for real, no
    // two words fit together in 7 pixels ("aaaa bbbb" needs 9), so each of the six words takes a
    // row.
    QCOMPARE(layout.rowCount(), qint64(1000 * 5)); // 29 characters over 7 pixels
    for (qint64 row = 0; row < 12; ++row) {
        const DocumentLayout::RowLocation at = layout.locate(row);
        QCOMPARE(at.line, qsizetype(row / 6));
        QCOMPARE(at.rowInLine, qsizetype(row % 6));
    }
    QVERIFY(layout.isExact(1));
    QVERIFY(!layout.isExact(2));
    // The end of the document is found without laying out what is between.
    const qint64 last = layout.rowOf(buffer.size());
    QCOMPARE(last, layout.rowCount() - 1);
    QVERIFY(layout.isExact(999));
    QVERIFY(!layout.isExact(500));
    layout.layoutAll();
    QCOMPARE(layout.rowCount(), qint64(1000 * 6));
    QCOMPARE(layout.rowOf(buffer.size()), qint64(1000 * 6 - 1));
}

void TestDocumentLayout::caretMoves_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qreal>("desiredX");
    QTest::addColumn<qint64>("expected");

    // Rows at a width of 10 of the text in caretMoves():
    // 0 [0, 10) "aaaa bbbb ", 1 [10, 19) "cccc dddd", 2 [20, 22) "xy",
    // 3 [23, 23) "", 4 [24, 34), 5 [34, 44), 6 [44, 49) of one long word.
    QTest::newRow("down within a wrapped line") << qint64(2) << "down" << 2.0 << qint64(12);
    QTest::newRow("down to a shorter line ends there") << qint64(12) << "down" << 2.0 << qint64(22);
    QTest::newRow("down to an empty line") << qint64(22) << "down" << 2.0 << qint64(23);
    // Position 23 is itself at x 0, but the remembered x of 2 is used, so the caret returns to its
    // column after an empty line: 24 + 2 = 26.
    QTest::newRow("down from an empty line keeps x") << qint64(23) << "down" << 2.0 << qint64(26);
    QTest::newRow("down from the last row ends the document") << qint64(46) << "down" << 2.0 << qint64(49);
    QTest::newRow("down to a last row may reach its end") << qint64(9) << "down" << 9.0 << qint64(19);
    QTest::newRow("up from the first row starts the document") << qint64(2) << "up" << 2.0 << qint64(0);
    QTest::newRow("up over an empty line") << qint64(26) << "up" << 2.0 << qint64(23);
    // Row 0 goes on into row 1, so position 10 counts as the start of row 1. The furthest the
    // caret can go on row 0 is 9, before the blank, however large x is; compare the case above
    // where 19 is reached on a line's last row.
    QTest::newRow("up to a continued row stays on it") << qint64(19) << "up" << 50.0 << qint64(9);
    QTest::newRow("up inside a long word") << qint64(47) << "up" << 3.0 << qint64(37);
    QTest::newRow("page of three rows") << qint64(5) << "page" << 5.0 << qint64(23);
    QTest::newRow("page into the long word") << qint64(12) << "page" << 5.0 << qint64(29);
    // Position 36 is on row 5; three rows down would be row 8, beyond the last row 6, so the caret
    // goes to the end of the text.
    QTest::newRow("page past the end") << qint64(36) << "page" << 5.0 << qint64(49);
    QTest::newRow("home inside a continued row") << qint64(15) << "home" << 0.0 << qint64(10);
    QTest::newRow("home at a row boundary") << qint64(10) << "home" << 0.0 << qint64(10);
    QTest::newRow("home in a long word") << qint64(36) << "home" << 0.0 << qint64(34);
    QTest::newRow("end of a continued row: before its blank") << qint64(2) << "end" << 0.0 << qint64(9);
    QTest::newRow("end of a line's last row") << qint64(12) << "end" << 0.0 << qint64(19);
    QTest::newRow("end inside a long word: where the next row starts") << qint64(25) << "end" << 0.0 << qint64(34);
    QTest::newRow("end of the document") << qint64(45) << "end" << 0.0 << qint64(49);
    QTest::newRow("end of an empty line") << qint64(23) << "end" << 0.0 << qint64(23);
}

void TestDocumentLayout::caretMoves()
{
    QFETCH(qint64, position);
    QFETCH(QString, key);
    QFETCH(qreal, desiredX);
    QFETCH(qint64, expected);

    const TextBuffer buffer(QStringLiteral("aaaa bbbb cccc dddd\nxy\n\nabcdefghijklmnopqrstuvwxy"));
    DocumentLayout layout(buffer, fixedWidths(), 10, 1);
    // No expected position is negative, so a key that matches no branch fails the comparison.
    qint64 result = -1;
    if (key == QLatin1String("down"))
        result = layout.nextRowPosition(position, desiredX, 1);
    else if (key == QLatin1String("up"))
        result = layout.nextRowPosition(position, desiredX, -1);
    else if (key == QLatin1String("page"))
        result = layout.nextRowPosition(position, desiredX, 3);
    else if (key == QLatin1String("home"))
        result = layout.rowStartPosition(position);
    else if (key == QLatin1String("end"))
        result = layout.rowEndPosition(position);
    QCOMPARE(result, expected);
    // Home and End stay on the row of the position they start from, End at
    // most at its end.
    if (key == QLatin1String("home") || key == QLatin1String("end")) {
        // The row comes from the starting position, not from the result. End from 25 gives 34,
        // which ends row 4 but which rowOf() places on row 5.
        const qint64 row = layout.rowOf(position);
        QVERIFY(result >= layout.rowStart(row) && result <= layout.rowEnd(row));
    }
}

void TestDocumentLayout::xOfPosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qreal>("x");

    QTest::newRow("start") << QStringLiteral("aaaa bbbb cccc") << qint64(0) << 0.0;
    QTest::newRow("a row boundary starts the next row") << QStringLiteral("aaaa bbbb cccc") << qint64(10) << 0.0;
    QTest::newRow("on a continued row") << QStringLiteral("aaaa bbbb cccc") << qint64(9) << 9.0;
    QTest::newRow("end of the last row") << QStringLiteral("aaaa bbbb cccc") << qint64(14) << 4.0;
    QTest::newRow("second line") << QStringLiteral("ab\ncd") << qint64(4) << 1.0;
    // The tab starts at x 1 and runs to the stop at 4, so position 2 is at 4 and not at 2.
    QTest::newRow("after a tab") << QStringLiteral("a\tb") << qint64(2) << 4.0;
}

void TestDocumentLayout::xOfPosition()
{
    QFETCH(QString, text);
    QFETCH(qint64, position);
    QFETCH(qreal, x);

    const TextBuffer buffer(text);
    DocumentLayout layout(buffer, fixedWidths(), 10, 1);
    QCOMPARE(layout.x(position), x);
    // Back from x on the same row: the same position.
    QCOMPARE(layout.positionAt(layout.rowOf(position), x), position);
}

// No GUI application is started: the widths come from a function, so no font is needed.
QTEST_GUILESS_MAIN(TestDocumentLayout)
#include "tst_documentlayout.moc"
