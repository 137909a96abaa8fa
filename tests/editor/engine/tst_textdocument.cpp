// The document's account of its edits and of its caret: groups of edits
// that fail on the way close all the same, an undo that runs out of memory
// leaves no batch open, and the caret is told from where it was, once after
// a load.

#include "addresslimit.h"
#include "textdocument.h"

#include <QSignalSpy>
#include <QTest>

#include <new>

class TestTextDocument : public QObject
{
    Q_OBJECT

private slots:
    void failedGroupsClose_data();
    void failedGroupsClose();
    void failedUndoLeavesNoBatchOpen();
    void caretToldFromWhereItWas();
};

// An edit group whose edits run out of memory part of the way: the group
// closes as the exception leaves it, what it made is told once and is one
// undo step, and the next edit is told as it is made.
void TestTextDocument::failedGroupsClose_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("editsBefore");
    QTest::newRow("first-edit-fails") << 1 << 0;
    QTest::newRow("after-two-edits") << 1 << 2;
    QTest::newRow("nested-after-an-edit") << 2 << 1;
}

void TestTextDocument::failedGroupsClose()
{
    QFETCH(int, depth);
    QFETCH(int, editsBefore);
    TextDocument document;
    document.setPlainText(u"text");
    QSignalSpy changes(&document, &TextDocument::contentsChange);
    const auto edits = [&] {
        for (int i = 0; i < editsBefore; ++i)
            document.insertText(u"x");
        throw std::bad_alloc();
    };
    bool thrown = false;
    try {
        if (depth == 1)
            document.editGroup(edits);
        else
            document.editGroup([&] { document.editGroup(edits); });
    } catch (const std::bad_alloc &) {
        thrown = true;
    }
    QVERIFY(thrown);
    QVERIFY(!document.isBatching());
    QCOMPARE(changes.size(), editsBefore > 0 ? 1 : 0);
    QCOMPARE(document.undoCount(), editsBefore > 0 ? 1 : 0);

    changes.clear();
    document.setPosition(document.length());
    document.insertText(u"!");
    QCOMPARE(changes.size(), 1);
    document.undo();
    document.undo();
    QCOMPARE(document.toPlainText(), QStringLiteral("text"));
}

// An undo that runs out of memory takes back what it made and throws; the
// document tells its edits as they come again, and the same undo works once
// there is memory. Runs in a child process whose address space is limited.
void TestTextDocument::failedUndoLeavesNoBatchOpen()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QVERIFY(passesInChild([] {
        constexpr qsizetype kBigLine = 40 * 1024 * 1024; // characters: 80 MB
        TextDocument document;
        document.setPlainText(QString(kBigLine, QLatin1Char('x')));
        document.selectAll();
        document.insertText(u"y");
        int changes = 0;
        connect(&document, &TextDocument::contentsChange, [&] { ++changes; });
        if (!limitAddressSpace(8 * 1024 * 1024))
            failChild("cannot limit memory");
        bool thrown = false;
        try {
            document.undo();
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        limitAddressSpace(0);
        if (!thrown)
            failChild("the undo did not run out of memory");
        if (document.isBatching())
            failChild("the failed undo left a batch open");
        if (document.toPlainText() != QStringLiteral("y"))
            failChild("the failed undo changed the text");
        changes = 0;
        document.insertText(u"z");
        if (changes != 1)
            failChild("an edit after the failed undo was not told at once");
        document.undo();
        document.undo();
        if (document.length() != kBigLine || changes != 3)
            failChild("the undo did not work with memory");
    }));
}

// A view repaints from where the caret and the anchor were to where they
// are: each change is told with where they were when last told, and a load
// tells once, after it, from where they were before it.
void TestTextDocument::caretToldFromWhereItWas()
{
    TextDocument document;
    document.setPlainText(u"one two");
    QList<std::pair<qint64, qint64>> told;
    connect(&document, &TextDocument::selectionChanged, this, [&](qint64 position, qint64 anchor) {
        told.append({position, anchor});
    });
    document.setPosition(3);
    document.setSelection(1, 5);
    document.insertText(u"X");
    const QList<std::pair<qint64, qint64>> expected = {{0, 0}, {3, 3}, {5, 1}};
    QCOMPARE(told, expected);

    told.clear();
    bool loading = false;
    connect(&document, &TextDocument::selectionChanged, this, [&] { loading = document.isLoading(); });
    document.setPlainText(u"new text");
    QCOMPARE(told, (QList<std::pair<qint64, qint64>>{{2, 2}}));
    QVERIFY(!loading);
    QCOMPARE(document.position(), 0);
}

QTEST_GUILESS_MAIN(TestTextDocument)
#include "tst_textdocument.moc"
