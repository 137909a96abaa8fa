// The editing model: caret and selection, movements by cluster, word, line
// and document, edits, and undo with its grouping.
//
// Cases are written as a text with markers: '|' is the caret, and a
// selection is put in '[' and ']' with the caret at one of its ends, so
// "a[bc|]d" selects "bc" with the caret after it and "a[|bc]d" with the
// caret before it. Actions are keys ("Right", "Ctrl+Shift+Left",
// "Backspace", "Ctrl+Delete", "Home", "Ctrl+End"), "type:text" (one key per
// cluster), "paste:text" (one insertion), "set:N" / "select:N" (a click, and
// one with Shift), "replace:start:end:text", "cut", "selectAll", "undo",
// "redo", and "group{" ... "}".

#include "addresslimit.h"
#include "bufferlines.h"
#include "clusters.h"
#include "editingmodel.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

// Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once for each row of it. The slots without such a partner run once. A new test has
// to be declared here to be run at all.
class TestEditingModel : public QObject
{
    Q_OBJECT

private slots:
    void movement_data();
    void movement();
    void editing_data();
    void editing();
    void undoGrouping_data();
    void undoGrouping();
    void wordsOfDoubleClicksAndMovesAgree_data();
    void wordsOfDoubleClicksAndMovesAgree();
    void setPositionSnaps_data();
    void setPositionSnaps();
    void signalsAndCaretSets();
    void undoDisabled();
    void randomEditsAndUndo();
    void failedEditsChangeNothing_data();
    void failedEditsChangeNothing();
};

namespace {

// A case with its markers taken out. Offsets count UTF-16 units of the bare text: "a[bc|]d"
// becomes text "abcd", position 3 and anchor 1.
struct Marked {
    QString text;
    qint64 position = 0;
    qint64 anchor = 0;
};

// Reads a marked text. Each marker records the length of the text gathered so far, so markers take
// no room in the offsets. The three marker characters can therefore not be part of a case's own
// text.
Marked parse(const QString &marked)
{
    Marked m;
    qint64 open = -1;
    qint64 close = -1;
    for (QChar c : marked) {
        if (c == u'[')
            open = m.text.size();
        else if (c == u']')
            close = m.text.size();
        else if (c == u'|')
            m.position = m.text.size();
        else
            m.text += c;
    }
    // The anchor is the end of the selection where the caret is not. In "a[|bc]d" the caret and
    // '[' are both at 1, so the anchor is the ']' at 3; in "a[bc|]d" the caret is at 3 and the
    // anchor is the '[' at 1. Without brackets the anchor is the caret, which means no selection.
    m.anchor = open < 0 ? m.position : (m.position == open ? close : open);
    return m;
}

// The reverse of parse(): writes the model's text with the markers put back, so that a row can be
// compared as one string and a mismatch shows text, caret and selection together.
QString format(const EditingModel &model)
{
    const QString text = model.buffer().toString();
    QString marked;
    // Runs one step past the last character, because a caret or a selection end may stand after
    // it. The order within a step, '[' then '|' then ']', keeps the caret inside the brackets at
    // either end, as the rows are written.
    for (qint64 i = 0; i <= text.size(); ++i) {
        if (model.hasSelection() && i == model.selectionStart())
            marked += u'[';
        if (i == model.position())
            marked += u'|';
        if (model.hasSelection() && i == model.selectionEnd())
            marked += u']';
        if (i < text.size())
            marked += text[i];
    }
    return marked;
}

// What a view knows from the signals alone: the text and its lines rebuilt
// from each change, and the caret as last announced.
struct View {
    // Copies the model's state once and from then on changes only through the two signals. The
    // connected lambdas hold this object's address, so a View must stay where it was made, and the
    // model must not signal after it is gone.
    explicit View(EditingModel &model)
        : model(model), lines(linesOf(model.buffer())), text(model.buffer().toString()), position(model.position()),
          anchor(model.anchor())
    {
        // Replays one change. The inserted text is read back from the buffer, which works only if
        // the signal comes after the buffer has changed; the position is the same in the old and
        // the new text because everything before it is untouched.
        QObject::connect(&model, &EditingModel::textChanged, [this](const TextBuffer::Change &change) {
            const TextBuffer &buffer = this->model.buffer();
            text.replace(qsizetype(change.position), qsizetype(change.removedLength),
                         buffer.text(change.position, change.insertedLength));
            lines.remove(change.firstLine, change.linesRemoved);
            for (qsizetype i = 0; i < change.linesInserted; ++i)
                lines.insert(change.firstLine + i, buffer.line(change.firstLine + i));
            // A listener may read the caret while it handles textChanged, so it has to fit the new
            // text already at this moment and not just after selectionChanged. Once false the flag
            // stays false, and verify() reports it later.
            caretInRange =
                caretInRange && this->model.position() <= buffer.size() && this->model.anchor() <= buffer.size();
        });
        // The caret is copied here alone, so a move that the model does not announce leaves the
        // old values behind and verify() sees the difference.
        QObject::connect(&model, &EditingModel::selectionChanged, [this] {
            position = this->model.position();
            anchor = this->model.anchor();
        });
    }

    // Whether the view agrees with the model.
    void verify() const
    {
        QCOMPARE(text, model.buffer().toString());
        QCOMPARE(lines, linesOf(model.buffer()));
        QCOMPARE(position, model.position());
        QCOMPARE(anchor, model.anchor());
        QVERIFY(caretInRange);
    }

    EditingModel &model;
    QStringList lines;
    QString text;
    qint64 position;
    qint64 anchor;
    bool caretInRange = true;
};

// Clusters are judged within one line, so the document offset is first split into line and column.
bool onBoundary(const EditingModel &model, qint64 pos)
{
    const TextBuffer::Cursor at = model.buffer().cursor(pos);
    return Clusters::isBoundary(model.buffer().line(at.line), at.column);
}

// Carries out a key and returns true, or returns false with the model untouched if the action is
// not a key; act() relies on that to go on to its other actions. The key is taken by value because
// the modifiers are cut out of it.
bool pressKey(EditingModel &model, QString key)
{
    const bool ctrl = key.contains(QLatin1String("Ctrl+"));
    const bool shift = key.contains(QLatin1String("Shift+"));
    key.remove(QLatin1String("Ctrl+")).remove(QLatin1String("Shift+"));
    using Move = EditingModel::Move;
    // Each key has two moves: the first without Ctrl, the second with it. "Ctrl+Shift+Left" is
    // reduced to "Left", takes PreviousWord, and Shift becomes the flag that extends the
    // selection.
    const QHash<QString, std::pair<Move, Move>> moves = {
        {QStringLiteral("Right"), {Move::NextCharacter, Move::NextWord}},
        {QStringLiteral("Left"), {Move::PreviousCharacter, Move::PreviousWord}},
        {QStringLiteral("Home"), {Move::LineStart, Move::DocumentStart}},
        {QStringLiteral("End"), {Move::LineEnd, Move::DocumentEnd}},
    };
    if (moves.contains(key)) {
        const auto pair = moves.value(key);
        model.move(ctrl ? pair.second : pair.first, shift);
    } else if (key == QLatin1String("Backspace")) {
        ctrl ? model.deletePreviousWord() : model.deletePrevious();
    } else if (key == QLatin1String("Delete")) {
        ctrl ? model.deleteNextWord() : model.deleteNext();
    } else {
        return false;
    }
    return true;
}

void act(EditingModel &model, const QString &action)
{
    // Everything after the first colon, further colons included, so typed and pasted text may
    // contain them.
    const QString argument = action.section(u':', 1);
    if (pressKey(model, action))
        return;
    if (action.startsWith(QLatin1String("type:"))) {
        for (qsizetype i = 0; i < argument.size();) {
            const qsizetype end = Clusters::next(argument, i);
            model.insertText(QStringView(argument).sliced(i, end - i));
            i = end;
        }
    } else if (action.startsWith(QLatin1String("paste:"))) {
        // The whole text in a single call, which is what tells a paste of several clusters from
        // typing them.
        model.insertText(argument);
    } else if (action.startsWith(QLatin1String("set:"))) {
        model.setPosition(argument.toLongLong());
    } else if (action.startsWith(QLatin1String("select:"))) {
        model.setPosition(argument.toLongLong(), true);
    } else if (action.startsWith(QLatin1String("replace:"))) {
        // Fields 1 and 2 are the range, and field 3 runs to the end of the action, so the text may
        // hold colons or be empty: "replace:1:99:" is a plain removal.
        model.replace(action.section(u':', 1, 1).toLongLong(), action.section(u':', 2, 2).toLongLong(),
                      action.section(u':', 3));
    } else if (action == QLatin1String("cut")) {
        model.removeSelection();
    } else if (action == QLatin1String("selectAll")) {
        model.selectAll();
    } else if (action == QLatin1String("undo")) {
        model.undo();
    } else if (action == QLatin1String("redo")) {
        model.redo();
    } else if (action == QLatin1String("group{")) {
        model.beginGroup();
    } else if (action == QLatin1String("}")) {
        model.endGroup();
    } else {
        // A misspelt action fails the row instead of being passed over, which could let a case
        // succeed without testing anything.
        QFAIL(qPrintable(QStringLiteral("unknown action ") + action));
    }
}

void addColumns()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("after");
}

// The values are streamed in the order and with the types that addColumns() declared, so the two
// have to be changed together, as does the fetching in runRow().
void addRow(const char *name, const QString &before, const QStringList &actions, const QString &after)
{
    QTest::newRow(name) << before << actions << after;
}

// Runs the current row: the actions on its text, then the text and the
// caret compared, and what the signals told compared with the model.
void runRow()
{
    QFETCH(QString, before);
    QFETCH(QStringList, actions);
    QFETCH(QString, after);
    const Marked start = parse(before);
    TextBuffer buffer(start.text);
    EditingModel model(buffer);
    // The anchor is set first and the caret is then extended away from it. The other way round
    // would turn "a[bc|]d" into "a[|bc]d".
    model.setPosition(start.anchor);
    model.setPosition(start.position, true);
    // Proves that the start state is the one written in the row, so a wrong marker or a caret
    // inside a cluster is found here and not blamed on the actions.
    QCOMPARE(format(model), before);
    // Made after the caret is in place, so it follows only what the actions signal.
    View view(model);
    for (const QString &action : actions)
        act(model, action);
    QCOMPARE(format(model), after);
    view.verify();
}

} // namespace

void TestEditingModel::movement_data()
{
    addColumns();
    // Words.
    addRow("word right over Cyrillic", "|Привет, мир", {"Ctrl+Right"}, "Привет|, мир");
    // Going right, a word move passes one run and then the blanks behind it: from 6 over the comma
    // to 7 and over the blank to 8.
    addRow("word right over punctuation and blank", "Привет|, мир", {"Ctrl+Right"}, "Привет, |мир");
    addRow("word right to the end", "Привет, |мир", {"Ctrl+Right"}, "Привет, мир|");
    addRow("word left from the end", "Привет, мир|", {"Ctrl+Left"}, "Привет, |мир");
    // Going left, the blanks come first and then one run: from 8 over the blank to 7 and over the
    // comma to 6. The stops are thus starts of runs in both directions.
    addRow("word left over blank to punctuation", "Привет, |мир", {"Ctrl+Left"}, "Привет|, мир");
    addRow("word left to the start", "Привет|, мир", {"Ctrl+Left"}, "|Привет, мир");
    addRow("underscore and digits are word", "|snake_case2 x", {"Ctrl+Right"}, "snake_case2 |x");
    addRow("tag start is a run", "|<div class=\"a\">", {"Ctrl+Right"}, "<|div class=\"a\">");
    addRow("word then blank", "<|div class=\"a\">", {"Ctrl+Right"}, "<div |class=\"a\">");
    // Neighbouring punctuation is one run, so the equals sign and the quote are passed together.
    addRow("punctuation run", "<div class|=\"a\">", {"Ctrl+Right"}, "<div class=\"|a\">");
    addRow("punctuation run left", "<div class=\"a|\">", {"Ctrl+Left"}, "<div class=\"|a\">");
    addRow("from blanks to word", "a|   b", {"Ctrl+Right"}, "a   |b");
    // The skipping of blanks ends with the line; the break takes a press of its own, as the next
    // row shows.
    addRow("blanks stop at line end", "a|   \nb", {"Ctrl+Right"}, "a   |\nb");
    addRow("line end to next line", "a|\nb", {"Ctrl+Right"}, "a\n|b");
    addRow("line start to previous line", "a\n|b", {"Ctrl+Left"}, "a|\nb");
    // The start of a line is a stop too, even with only blanks between it and the caret; the break
    // before it is not crossed in the same press.
    addRow("left over leading blanks", "x\n   |b", {"Ctrl+Left"}, "x\n|   b");
    addRow("word right at document end", "ab|", {"Ctrl+Right"}, "ab|");
    addRow("word left at document start", "|ab", {"Ctrl+Left"}, "|ab");
    addRow("word with combining mark", "|e\u0301te x", {"Ctrl+Right"}, "e\u0301te |x");
    addRow("emoji are punctuation", "a|😀😀b", {"Ctrl+Right"}, "a😀😀|b");
    addRow("tabs are blanks", "|a\t\tb", {"Ctrl+Right"}, "a\t\t|b");
    addRow("select word left", "один два|", {"Ctrl+Shift+Left"}, "один [|два]");
    // The anchor stays at 0 while the caret goes to 5, after the blank, and then to 8.
    addRow("extend selection by words", "|один два", {"Ctrl+Shift+Right", "Ctrl+Shift+Right"}, "[один два|]");
    // Clusters.
    addRow("right over surrogate pair", "|😀x", {"Right"}, "😀|x");
    addRow("left over surrogate pair", "😀|x", {"Left"}, "|😀x");
    addRow("right over combining marks", "|e\u0301\u0302x", {"Right"}, "e\u0301\u0302|x");
    addRow("left over combining marks", "e\u0301\u0302|x", {"Left"}, "|e\u0301\u0302x");
    // Two surrogate pairs and the joiner between them make five UTF-16 units but one cluster, so
    // one press passes all five.
    addRow("right over joined emoji", "|👩\u200D💻x", {"Right"}, "👩\u200D💻|x");
    addRow("right over skin tone", "|👍🏽x", {"Right"}, "👍🏽|x");
    // Built from a number because a surrogate code point may not be written as an escape in a
    // string literal. A high surrogate with no low one after it has to count as a cluster of one
    // unit, or the caret could get stuck or skip the "x".
    const QString lone(QChar(0xD800));
    addRow("right over lone surrogate", "|" + lone + "x", {"Right"}, lone + "|x");
    addRow("right crosses line break", "a|\nb", {"Right"}, "a\n|b");
    addRow("left crosses line break", "a\n|b", {"Left"}, "a|\nb");
    addRow("right at document end", "ab|", {"Right"}, "ab|");
    addRow("left at document start", "|ab", {"Left"}, "|ab");
    addRow("shift right selects a pair", "|😀x", {"Shift+Right"}, "[😀|]x");
    // When the caret comes back to the anchor there is no selection left, and format() writes no
    // brackets.
    addRow("shift left back to nothing", "[😀|]x", {"Shift+Left"}, "|😀x");
    // A plain arrow with a selection goes to the selection's edge in its direction, not one
    // cluster on from the caret: here from 1 to 3 instead of 2.
    addRow("right collapses selection to its end", "a[|bc]d", {"Right"}, "abc|d");
    addRow("left collapses selection to its start", "a[bc|]d", {"Left"}, "a|bcd");
    // Word moves start from the caret and ignore the selection's edges. The caret at 1 stands
    // before a blank, which is passed to 2.
    addRow("word right does not collapse", "[a|] b", {"Ctrl+Right"}, "a |b");
    // Lines and document.
    addRow("home", "ab\nc|d\ne", {"Home"}, "ab\n|cd\ne");
    addRow("end", "ab\nc|d\ne", {"End"}, "ab\ncd|\ne");
    addRow("document start", "ab\nc|d\ne", {"Ctrl+Home"}, "|ab\ncd\ne");
    addRow("select to document end", "a|b\nc", {"Ctrl+Shift+End"}, "a[b\nc|]");
    // Start of line and caret are the same place on an empty line, so extending selects nothing.
    addRow("shift home on empty line", "a\n|\nb", {"Shift+Home"}, "a\n|\nb");
    addRow("select all", "a|b\nc", {"selectAll"}, "[ab\nc|]");
    addRow("click then shift click", "abcd|", {"set:1", "select:3"}, "a[bc|]d");
}

void TestEditingModel::movement()
{
    runRow();
}

void TestEditingModel::editing_data()
{
    addColumns();
    addRow("backspace joins lines", "ab\n|cd", {"Backspace"}, "ab|cd");
    addRow("delete joins lines", "ab|\ncd", {"Delete"}, "ab|cd");
    addRow("backspace at document start", "|ab", {"Backspace"}, "|ab");
    addRow("delete at document end", "ab|", {"Delete"}, "ab|");
    addRow("backspace removes a cluster", "ae\u0301|x", {"Backspace"}, "a|x");
    addRow("delete removes a cluster", "a|e\u0301x", {"Delete"}, "a|x");
    addRow("backspace removes a pair", "a😀|", {"Backspace"}, "a|");
    addRow("backspace removes selection", "a[bc|]d", {"Backspace"}, "a|d");
    addRow("delete removes selection over a break", "a[|b\nc]d", {"Delete"}, "a|d");
    addRow("ctrl backspace removes a word", "foo bar|", {"Ctrl+Backspace"}, "foo |");
    // Deletes the span that Ctrl+Left would pass: three blanks and then the word, from 6 back to
    // 0.
    addRow("ctrl backspace removes blanks and word", "foo   |", {"Ctrl+Backspace"}, "|");
    addRow("ctrl backspace joins lines", "a\n|b", {"Ctrl+Backspace"}, "a|b");
    // With a selection the word deletions remove just that; the blank before "bar" stays.
    addRow("ctrl backspace removes selection only", "foo [bar|]", {"Ctrl+Backspace"}, "foo |");
    addRow("ctrl delete removes word and blanks", "|foo bar", {"Ctrl+Delete"}, "|bar");
    addRow("ctrl delete joins lines", "foo|\nbar", {"Ctrl+Delete"}, "foo|bar");
    addRow("typing replaces selection", "a[bc|]d", {"type:x"}, "ax|d");
    addRow("typing a line break", "a|b", {"type:\n"}, "a\n|b");
    // CRLF and a lone CR each become one LF, so the ten pasted units arrive as nine. U+2028 and
    // U+2029 stay in the text as ordinary characters and break no line.
    addRow("paste turns breaks to LF", "a|b", {"paste:1\r\n2\r3\u20284\u20295"}, "a1\n2\n3\u20284\u20295|b");
    addRow("paste replaces selection over lines", "[a\nb|]\nc", {"paste:x\ny"}, "x\ny|\nc");
    // The inserted "e" ends at 1, but the mark behind it now belongs to the same cluster, so the
    // caret goes on to 2.
    addRow("typing a mark before a mark", "|\u0301", {"type:e"}, "e\u0301|");
    // After the join, offset 1 lies between "a" and its mark. An edit moves such a caret forward
    // to the cluster's end, here 2, whereas setPosition() goes back to the start.
    addRow("join onto a mark keeps caret out of it", "a\n|\u0301b", {"Backspace"}, "a\u0301|b");
    addRow("cut removes selection", "[ab|]c", {"cut"}, "|c");
    addRow("cut without selection", "a|b", {"cut"}, "a|b");
    addRow("replace leaves caret after text", "a|bcd", {"replace:1:3:XY"}, "aXY|d");
    addRow("replace in reverse order", "a|bcd", {"replace:3:1:XY"}, "aXY|d");
    // Offsets 1 and 3 each fall inside a surrogate pair. The range grows outwards to 0 and 4, so
    // no half of a pair is left behind.
    addRow("replace widens to clusters", "😀😀|", {"replace:1:3:x"}, "x|");
    // The end 99 is cut to the text's length 2, which leaves "b" to be removed.
    addRow("replace clamps", "ab|", {"replace:1:99:"}, "a|");
}

void TestEditingModel::editing()
{
    runRow();
}

void TestEditingModel::undoGrouping_data()
{
    addColumns();
    addRow("typing merges", "|", {"type:abc", "undo"}, "|");
    addRow("typing redone at once", "|", {"type:abc", "undo", "redo"}, "abc|");
    // Three steps: "ab", the break, and "cd". This row and the two after it take them back one at
    // a time.
    addRow("line break ends typing", "|", {"type:ab\ncd", "undo"}, "ab\n|");
    addRow("line break is a step", "|", {"type:ab\ncd", "undo", "undo"}, "ab|");
    addRow("typing after break is new", "|", {"type:ab\ncd", "undo", "undo", "undo"}, "|");
    addRow("a move ends typing", "|", {"type:ab", "Left", "type:x", "undo"}, "a|b");
    // The click lands where the caret already is, and still closes the typing step: the "x" is
    // undone alone.
    addRow("a click ends typing", "|", {"type:ab", "set:2", "type:x", "undo"}, "ab|");
    addRow("a replace ends typing", "|", {"type:ab", "replace:0:0:-", "type:x", "undo"}, "-|ab");
    addRow("backspaces merge", "abc|", {"Backspace", "Backspace", "undo"}, "abc|");
    // Removing a line break counts as a Backspace like another, so one undo brings back both "b"
    // and the break.
    addRow("backspaces merge across a join", "ab\n|c", {"Backspace", "Backspace", "undo"}, "ab\n|c");
    addRow("deletes merge", "|abc", {"Delete", "Delete", "undo"}, "|abc");
    addRow("delete after backspace is new", "a|bc", {"Backspace", "Delete", "undo"}, "|bc");
    addRow("backspace after typing is new", "|", {"type:ab", "Backspace", "undo"}, "ab|");
    addRow("typing after backspace is new", "ab|", {"Backspace", "type:x", "undo", "undo"}, "ab|");
    addRow("typing after backspace undone alone", "ab|", {"Backspace", "type:x", "undo"}, "a|");
    // The first Backspace removes the selection and the second the "a"; they do not merge, so one
    // undo gives back only the "a".
    addRow("backspace of selection is alone", "a[bc|]d", {"Backspace", "Backspace", "undo"}, "a|d");
    addRow("paste is alone", "|", {"type:a", "paste:bc", "type:d", "undo", "undo"}, "a|");
    addRow("typing after paste is new", "|", {"type:a", "paste:bc", "type:d", "undo"}, "abc|");
    addRow("ctrl backspace is alone", "a b|", {"Backspace", "Ctrl+Backspace", "undo"}, "a |");
    addRow("group is one step", "|", {"group{", "type:a", "Left", "type:b", "Right", "paste:cd", "}", "undo"}, "|");
    addRow("group redone with caret", "|", {"group{", "type:a", "Left", "type:b", "}", "undo", "redo"}, "b|a");
    // Only the outermost closing brace ends the step. What follows the inner one still belongs to
    // the group, and a single undo goes back to "x".
    addRow("nested groups are one step", "x|", {"group{", "group{", "type:a", "}", "Backspace", "type:b", "}", "undo"},
           "x|");
    // A group without edits leaves nothing on the undo stack; otherwise this undo would be spent
    // on it and the "a" would remain.
    addRow("empty group is no step", "|", {"type:a", "group{", "}", "undo"}, "|");
    addRow("typing after group is new", "|", {"group{", "type:a", "}", "type:b", "undo"}, "a|");
    // While a group is open its step is not complete, so undo does nothing and the "b" typed
    // before it stays.
    addRow("no undo inside a group", "a|", {"type:b", "group{", "undo", "}"}, "ab|");
    addRow("undo restores selection", "a[bc|]d", {"type:x", "undo"}, "a[bc|]d");
    // The caret's side is kept with the step, not just the selected range: it comes back before
    // "bc".
    addRow("undo restores reversed selection", "a[|bc]d", {"Delete", "undo"}, "a[|bc]d");
    addRow("redo restores caret after", "a[bc|]d", {"type:xy", "undo", "redo"}, "axy|d");
    addRow("undo a replace", "a|bc", {"replace:0:3:xyz", "undo"}, "a|bc");
    addRow("undo a paste over lines", "a[b\nc|]d", {"paste:1\n2\n3", "undo"}, "a[b\nc|]d");
    // A new edit drops what could be redone, so the last redo finds nothing and "b" stays.
    addRow("redo cleared by an edit", "|", {"type:a", "undo", "type:b", "redo"}, "b|");
    // Moving the caret is no edit and keeps the redo steps. The redo also puts the caret where the
    // Backspace had left it, not where Left moved it.
    addRow("redo kept by a move", "ab|", {"Backspace", "undo", "Left", "redo"}, "a|");
    addRow("undo with nothing to undo", "a|b", {"undo"}, "a|b");
}

void TestEditingModel::undoGrouping()
{
    runRow();
}

void TestEditingModel::setPositionSnaps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<qint64>("expected");
    // The pair takes offsets 1 and 2, so 2 is inside it and goes back to 1. A requested position
    // inside a cluster snaps to the cluster's start.
    QTest::newRow("inside a pair") << QStringLiteral("a😀b") << qint64(2) << qint64(1);
    QTest::newRow("before a mark") << QStringLiteral("ae\u0301\u0302b") << qint64(2) << qint64(1);
    QTest::newRow("between marks") << QStringLiteral("ae\u0301\u0302b") << qint64(3) << qint64(1);
    // The joiner at 2 ties the emoji at 0 and at 3 into one cluster, so the nearest boundary
    // before 3 is the start of the text.
    QTest::newRow("after a joiner") << QStringLiteral("👩\u200D💻") << qint64(3) << qint64(0);
    QTest::newRow("on a boundary") << QStringLiteral("a😀b") << qint64(3) << qint64(3);
    QTest::newRow("past the end") << QStringLiteral("ab\nc") << qint64(99) << qint64(4);
    QTest::newRow("before the start") << QStringLiteral("ab") << qint64(-5) << qint64(0);
    // The first column of a line is a boundary even if a combining mark stands there, since
    // clusters do not reach over a line break.
    QTest::newRow("mark at a line start") << QStringLiteral("a\n\u0301") << qint64(2) << qint64(2);
}

void TestEditingModel::setPositionSnaps()
{
    QFETCH(QString, text);
    QFETCH(qint64, requested);
    QFETCH(qint64, expected);
    TextBuffer buffer(text);
    EditingModel model(buffer);
    model.setPosition(requested);
    QCOMPARE(model.position(), expected);
    QCOMPARE(model.anchor(), expected);
    // The second pass extends from 0: the caret has to snap in the same way while the anchor stays
    // at 0.
    model.setPosition(0);
    model.setPosition(requested, true);
    QCOMPARE(model.position(), expected);
    QCOMPARE(model.anchor(), 0);
}

void TestEditingModel::signalsAndCaretSets()
{
    TextBuffer buffer(QStringLiteral("ab\ncd"));
    EditingModel model(buffer);
    int selectionSignals = 0;
    int textSignals = 0;
    connect(&model, &EditingModel::selectionChanged, [&] { ++selectionSignals; });
    connect(&model, &EditingModel::textChanged, [&] { ++textSignals; });

    model.move(EditingModel::Move::PreviousCharacter);
    QCOMPARE(selectionSignals, 0); // nothing moved
    // caretSets() is compared for growth only, so how much a single call adds to it is left open.
    quint64 sets = model.caretSets();
    model.setPosition(5);
    QCOMPARE(selectionSignals, 1);
    QVERIFY(model.caretSets() > sets);
    sets = model.caretSets();
    model.move(EditingModel::Move::NextCharacter); // at the end: no move, no signal
    QCOMPARE(selectionSignals, 1);
    QVERIFY(model.caretSets() > sets); // a view forgets the x of its vertical moves all the same
    sets = model.caretSets();
    // An edit gives one signal of each kind: the text changes and the caret moves on past the "x".
    model.insertText(u"x");
    QCOMPARE(textSignals, 1);
    QCOMPARE(selectionSignals, 2);
    QVERIFY(model.caretSets() > sets);

    // A replacement is one change: the lines it removed and those it made.
    TextBuffer::Change last;
    connect(&model, &EditingModel::textChanged, [&](const TextBuffer::Change &change) { last = change; });
    // The text is now "ab\ncdx": two lines and six units, which the paste replaces by three lines
    // and five units. One signal has to report both halves.
    model.selectAll();
    model.insertText(u"1\n2\n3");
    QCOMPARE(textSignals, 2);
    QCOMPARE(last.firstLine, 0);
    QCOMPARE(last.linesRemoved, 2);
    QCOMPARE(last.linesInserted, 3);
    QCOMPARE(last.removedLength, 6);
    QCOMPARE(last.insertedLength, 5);
}

void TestEditingModel::undoDisabled()
{
    TextBuffer buffer;
    EditingModel model(buffer);
    model.insertText(u"a");
    // Turning undo off also drops the step already recorded for "a", not just the recording of
    // later ones.
    model.setUndoEnabled(false);
    QVERIFY(!model.canUndo());
    model.insertText(u"bc");
    QVERIFY(!model.canUndo());
    model.setUndoEnabled(true);
    // The only step recorded since undo was turned on again. Undoing it leaves "abc", and there is
    // nothing before it to undo.
    model.insertText(u"d");
    model.undo();
    QCOMPARE(buffer.toString(), QStringLiteral("abc"));
    QVERIFY(!model.canUndo());

    // A document loaded into the buffer directly.
    buffer.clear();
    buffer.append(u"new\ntext");
    buffer.finishAppend();
    // The buffer was changed without the model, whose caret and steps still refer to the old text;
    // reset() has to follow such a load. The undo above left a step to redo, so the check below
    // shows that reset() drops it.
    model.reset();
    QCOMPARE(model.position(), 0);
    QVERIFY(!model.canRedo());
}

// Random edits, moves, groups, undos and redos. The text after each step is
// kept, indexed by how many steps undo can take: an undo or a redo must give
// back the text kept for where it lands, undoing everything the original
// and redoing everything the last text.
void TestEditingModel::randomEditsAndUndo()
{
    // One of each kind that the word, cluster and line rules tell apart: letters of two scripts,
    // blank, break, punctuation, a surrogate pair, the underscore, and a letter with a combining
    // mark.
    const QStringList pieces = {QStringLiteral("a"),  QStringLiteral("б"),      QStringLiteral(" "),
                                QStringLiteral("\n"), QStringLiteral("."),      QStringLiteral("😀"),
                                QStringLiteral("_"),  QStringLiteral("e\u0301")};
    // A fixed seed, so that a round number reported by a failure can be reached again.
    QRandomGenerator random(20240607);
    const QString original = QStringLiteral("начало text.\n  second 😀 line\n");
    TextBuffer buffer(original);
    EditingModel model(buffer);
    View view(model);
    // Index 0 is the text with no steps left to undo.
    std::vector<QString> snapshots{original};
    // bounded() excludes its upper limit, so the 1 added lets the end of the text be picked.
    // Offsets inside clusters are wanted: the model has to snap or widen them.
    const auto randomPosition = [&] { return qint64(random.bounded(int(buffer.size()) + 1)); };
    const auto randomText = [&] {
        QString text;
        // Counts down to 0 inclusive, so a text has one to four pieces.
        for (int n = random.bounded(4); n >= 0; --n)
            text += pieces[random.bounded(int(pieces.size()))];
        return text;
    };
    const QStringList keys = {"Right",     "Left",      "Ctrl+Right", "Ctrl+Shift+Left", "Home",
                              "Shift+End", "Backspace", "Delete",     "Ctrl+Backspace",  "Ctrl+Delete"};
    // After each call: the text kept for where undo stands is checked when
    // the call could not have made a step, and kept otherwise.
    bool consistent = true;
    const auto settle = [&](bool undoing) {
        const size_t at = size_t(model.undoCount());
        const QString text = buffer.toString();
        // A new edit clears the redo steps. If there are some left, the call made no step, and the
        // text must equal the one kept for this count.
        if (undoing || model.redoCount() > 0) {
            consistent = consistent && at < snapshots.size() && text == snapshots[at];
        } else {
            // A merged edit leaves the count as it was and overwrites the text kept for it: "a" at
            // index 1 becomes "ab". Shrinking drops the texts of steps that were undone and then
            // replaced by this edit.
            snapshots.resize(at + 1);
            snapshots[at] = text;
        }
        consistent = consistent && onBoundary(model, model.position()) && onBoundary(model, model.anchor());
    };
    for (int round = 0; round < 3000 && consistent; ++round) {
        // In 100 rounds about 30 type, 10 set the caret, 25 press keys, 7 insert text, 6 replace,
        // 10 run a group, 8 undo and 4 redo.
        const int pick = random.bounded(100);
        // Keys come in runs, so that typing and deleting have steps to merge.
        const int repeat = random.bounded(1, 5);
        if (pick < 30) {
            for (int n = 0; n < repeat; ++n) {
                model.insertText(pieces[random.bounded(int(pieces.size()))]);
                // Settled after each call and not once per run, because every call may start a
                // step of its own whose text has to be kept.
                settle(false);
            }
        } else if (pick < 40) {
            model.setPosition(randomPosition(), random.bounded(2));
        } else if (pick < 65) {
            const QString &key = keys[random.bounded(int(keys.size()))];
            for (int n = 0; n < repeat; ++n) {
                pressKey(model, key);
                settle(false);
            }
        } else if (pick < 72) {
            model.insertText(randomText());
        } else if (pick < 78) {
            // The two ends come in either order, so reversed ranges are covered as well.
            model.replace(randomPosition(), randomPosition(), randomText());
        } else if (pick < 88) {
            model.beginGroup();
            for (int n = random.bounded(4); n >= 0; --n) {
                model.setPosition(randomPosition());
                // The range is 0 to 2 units long from the caret and may pass the end of the text,
                // where the model clamps it.
                model.replace(model.position(), model.position() + random.bounded(3), randomText());
            }
            model.endGroup();
        } else if (pick < 96) {
            model.undo();
        } else {
            model.redo();
        }
        // 88 is where the undo and redo picks begin in the chain above; the two have to change
        // together. A redo may leave nothing to redo, so without this flag its result would be
        // stored instead of checked.
        settle(pick >= 88);
        QVERIFY2(consistent, qPrintable(QStringLiteral("round %1").arg(round)));
        view.verify();
    }
    const QString last = buffer.toString();
    while (model.canUndo())
        model.undo();
    QCOMPARE(buffer.toString(), original);
    while (model.canRedo())
        model.redo();
    QCOMPARE(buffer.toString(), last);
    view.verify();
}

namespace {

// What a model shows: its text (hashed, without a copy), lines, caret and
// undo state. Taking it allocates nothing.
struct Snapshot {
    quint64 hash = 14695981039346656037ULL;
    qint64 size = 0;
    qsizetype lines = 0;
    qint64 position = 0;
    bool canUndo = false;
    bool canRedo = false;

    explicit Snapshot(const EditingModel &model)
    {
        const TextBuffer &buffer = model.buffer();
        // The hash takes the characters one by one in order, so it does not depend on how the
        // buffer cuts its text into pieces. That matters because an edit and its undo may leave
        // the same text in different pieces.
        buffer.forEachPiece(0, buffer.size(), [this](QStringView piece) {
            for (QChar c : piece)
                hash = (hash ^ c.unicode()) * 1099511628211ULL;
        });
        size = buffer.size();
        lines = buffer.lineCount();
        position = model.position();
        canUndo = model.canUndo();
        canRedo = model.canRedo();
    }
    bool operator==(const Snapshot &o) const
    {
        return hash == o.hash && size == o.size && lines == o.lines && position == o.position && canUndo == o.canUndo
            && canRedo == o.canRedo;
    }
};

constexpr qsizetype kBigLine = 40 * 1024 * 1024; // characters: 80 MB

// Sets the model up for a case and returns the edit that then runs out of
// memory (each runs with 8 MB to spare; a line of kBigLine needs 80).
std::function<void()> setUp(const QString &action, TextBuffer &buffer, EditingModel &model)
{
    const QString line(kBigLine, QLatin1Char('x'));
    if (action == u"type-in-long-line") {
        buffer = TextBuffer(line);
        // Here and in the cases below, the buffer is replaced behind the model's back, so the
        // model has to be reset before its caret is used.
        model.reset();
        model.setPosition(kBigLine / 2);
        return [&model] { model.insertText(u"y"); };
    }
    if (action == u"break-long-line") {
        buffer = TextBuffer(line);
        model.reset();
        model.setPosition(kBigLine / 2);
        return [&model] { model.insertText(u"a\nb"); };
    }
    if (action == u"join-long-lines") {
        buffer = TextBuffer(line + u'\n' + line + QStringLiteral("\nend"));
        model.reset();
        model.setUndoEnabled(false); // the buffer's own join runs out
        // The range goes from the middle of the first line over the break into the second. What is
        // left of the two makes a single line of kBigLine + 2 characters.
        return [&model] { model.replace(kBigLine / 2, kBigLine + kBigLine / 2, u"-"); };
    }
    if (action == u"undo-big-delete") {
        buffer = TextBuffer(line);
        model.reset();
        model.selectAll();
        // Done while memory is still plentiful. The step keeps the removed text, and the undo has
        // to put all 40M characters back.
        model.removeSelection();
        return [&model] { model.undo(); };
    }
    if (action == u"undo-group") {
        // The group's last edit is taken back first and then the delete,
        // which runs out: the first is made again.
        buffer = TextBuffer(line);
        model.reset();
        model.beginGroup();
        model.selectAll();
        model.removeSelection();
        model.insertText(u"z");
        model.endGroup();
        return [&model] { model.undo(); };
    }
    return {};
}

} // namespace

// An edit that runs out of memory throws std::bad_alloc and changes neither
// the text nor the undo steps; once there is memory again, the same edit
// and its undo work as ever. Each case runs in a child process whose address
// space is limited.
void TestEditingModel::failedEditsChangeNothing_data()
{
    QTest::addColumn<QString>("action");
    // The names serve both as row names and as the actions that setUp() compares against, so a new
    // case needs an entry in both places.
    for (const char *action :
         {"type-in-long-line", "break-long-line", "join-long-lines", "undo-big-delete", "undo-group"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void TestEditingModel::failedEditsChangeNothing()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than the limit allows");
#endif
    QFETCH(QString, action);
    // The limit holds for a whole process, so it is set in a child and the test program keeps its
    // memory. Inside, failures are reported through failChild() and not with the QCOMPARE family.
    QVERIFY(passesInChild([&action] {
        TextBuffer buffer;
        EditingModel model(buffer);
        // Has to come before the limit: the big lines are built here.
        const std::function<void()> edit = setUp(action, buffer, model);
        if (!edit)
            failChild("no such case");
        const Snapshot before(model);
        if (!limitAddressSpace(8 * 1024 * 1024))
            failChild("cannot limit memory");
        bool threw = false;
        try {
            edit();
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        if (!threw)
            failChild("the edit did not run out of memory");
        // Taken with the limit still in force, which is why a Snapshot must not allocate: it could
        // otherwise run out of memory itself.
        if (!(Snapshot(model) == before))
            failChild("the failed edit changed the model");
        limitAddressSpace(0);
        // The very same call again. It works on the caret and selection as the failed attempt left
        // them, so it also shows that the model is still usable.
        edit();
        if (Snapshot(model) == before)
            failChild("the edit did nothing with memory");
        // Goes back over the edit: where the edit was itself an undo, a redo does that, otherwise
        // an undo.
        if (action.startsWith(u"undo")) {
            model.redo();
        } else if (model.canUndo()) {
            model.undo();
        } else {
            // The join case runs with undo turned off, so there is no way back to check. Leaving
            // with code 0 ends the child as passed, without running destructors.
            std::_Exit(0);
        }
        Snapshot back(model);
        back.canRedo = before.canRedo; // the step undone can be redone
        if (!(back == before))
            failChild("undo or redo did not come back to the text before");
    }));
}

// Supplies main() with a QCoreApplication and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestEditingModel)
// A double click selects a run whose ends are where Ctrl+Left and Ctrl+Right
// stop: from its start Ctrl+Right passes it and the blanks after it, and from
// its end Ctrl+Left comes back to its start.
void TestEditingModel::wordsOfDoubleClicksAndMovesAgree_data()
{
    // These rows are plain text without caret or selection markers; the test sets the caret
    // itself.
    QTest::addColumn<QString>("line");
    QTest::newRow("latin-and-punctuation") << QStringLiteral("one-two, three_4  (five)");
    QTest::newRow("cyrillic") << QStringLiteral("Привет, мир... ёлка");
    QTest::newRow("marks") << QStringLiteral("cafe\u0301 au lait\u0300!");
    QTest::newRow("emoji-between-letters") << QStringLiteral("ab😀cd 👍🏽 ef");
    // Letters outside the basic plane take two units each, and have to be seen as letters and not
    // as two surrogates.
    QTest::newRow("supplementary-letters") << QStringLiteral("𝐀𝐁𝐂 x 𠀀𠀁");
    QTest::newRow("tabs-and-markup") << QStringLiteral("\t<a href=\"x.html\">link</a>\t");
}

void TestEditingModel::wordsOfDoubleClicksAndMovesAgree()
{
    QFETCH(QString, line);
    TextBuffer buffer(line);
    EditingModel model(buffer);
    // Visits the start of each cluster, so a run is looked up from every place within it and must
    // give fitting ends each time.
    for (qsizetype p = 0; p < line.size(); p = Clusters::next(line, p)) {
        const auto [from, to] = model.wordAt(p);
        const QString where = QStringLiteral("at %1: [%2, %3)").arg(p).arg(from).arg(to);
        // The run is half open and holds the asked position, so it is never empty.
        QVERIFY2(from <= p && p < to, qPrintable(where));
        const QStringView run = QStringView(line).sliced(from, to - from);
        if (run.trimmed().isEmpty())
            continue; // blanks: not a place the word moves stop at
        model.setPosition(from);
        model.move(EditingModel::Move::NextWord);
        // The double click's run ends before the blanks, but Ctrl+Right passes them too. For the
        // comma in "one-two, three_4" the run is 7 to 8 and the move has to stop at 9.
        qint64 end = to;
        while (end < line.size() && (line[end] == u' ' || line[end] == u'\t'))
            ++end;
        QVERIFY2(model.position() == end,
                 qPrintable(where + QStringLiteral(" Ctrl+Right to %1").arg(model.position())));
        // Starts at the run's own end and not after the blanks, so the move back has just this run
        // to pass.
        model.setPosition(to);
        model.move(EditingModel::Move::PreviousWord);
        QVERIFY2(model.position() == from,
                 qPrintable(where + QStringLiteral(" Ctrl+Left to %1").arg(model.position())));
    }
}

#include "tst_editingmodel.moc"
