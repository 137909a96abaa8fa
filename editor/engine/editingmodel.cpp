/*
 * Turns caret movements and edits into changes of a TextBuffer and keeps the steps that take them
 * back. Insertions, deletions and replacements end in edit(), which makes room for the undo
 * record, changes the buffer through applyToBuffer(), sets the caret and records the step. undo()
 * and redo() replay stored edits through the same applyToBuffer(), so views get the same signals
 * but nothing is recorded. Steps below m_done are done and the rest can be redone, while
 * m_stepOpen tells whether the next edit may join the last step. Movements and selection changes
 * close that step before they set the caret.
 */
#include "editingmodel.h"

#include "clusters.h"

#include <QChar>

#include <algorithm>
#include <new>
#include <utility>

namespace {

enum class CharClass { Word, Blank, Punctuation };

// The class of the cluster that starts at i.
CharClass classAt(QStringView line, qsizetype i)
{
    const char32_t c = Clusters::codePointAt(line, i);
    if (c == u' ' || c == u'\t')
        return CharClass::Blank;
    // Only the cluster's first code point counts, so a letter with combining marks is a word. A
    // no-break space is not a blank here and falls through to punctuation.
    if (c == u'_' || QChar::isLetterOrNumber(c) || QChar::isMark(c))
        return CharClass::Word;
    return CharClass::Punctuation;
}

// The class of the cluster that ends at i.
CharClass classBefore(QStringView line, qsizetype i)
{
    return classAt(line, Clusters::previous(line, i));
}

// Text typed as one key: one cluster that is not a line break.
bool isTypedCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029))
            return false;
    }
    // "ab" has its first boundary at 1, not at its size 2, so it is no typed character; a letter
    // with its combining mark is one cluster and passes.
    return !text.isEmpty() && Clusters::next(text, 0) == text.size();
}

} // namespace

EditingModel::EditingModel(TextBuffer &buffer, QObject *parent) : QObject(parent), m_buffer(buffer)
{
}

EditingModel::~EditingModel() = default;

void EditingModel::reset()
{
    m_steps.clear();
    m_done = 0;
    m_stepOpen = false;
    // An open group is forgotten too: an endGroup() that comes later finds the depth at zero and
    // does nothing.
    m_groupDepth = 0;
    m_groupHasStep = false;
    m_position = m_anchor = 0;
    setCaret({0, 0});
}

QString EditingModel::selectedText() const
{
    return m_buffer.text(selectionStart(), selectionEnd() - selectionStart());
}

void EditingModel::setCaret(Caret caret)
{
    m_position = caret.position;
    m_anchor = caret.anchor;
    ++m_caretSets;
    // Compared with the last caret told of, because applyToBuffer() may have shifted m_position
    // and m_anchor already without a selectionChanged.
    if (m_announced.position == caret.position && m_announced.anchor == caret.anchor)
        return;
    // Stored before the signal, so that a slot that sets the caret again is compared with this
    // one.
    m_announced = caret;
    emit selectionChanged();
}

qint64 EditingModel::snapped(qint64 pos, bool forward) const
{
    pos = qBound<qint64>(0, pos, m_buffer.size());
    const TextBuffer::Cursor at = m_buffer.cursor(pos);
    const QString &line = m_buffer.line(at.line);
    // With a cluster on columns 3 and 4, a position at column 4 gives start 3: it goes back to
    // column 3, or with forward on to column 5.
    const qsizetype start = Clusters::boundaryAtOrBefore(line, at.column);
    if (start == at.column)
        return pos;
    return pos - at.column + (forward ? Clusters::next(line, start) : start);
}

void EditingModel::setPosition(qint64 pos, bool keepAnchor)
{
    endStep();
    const qint64 p = snapped(pos);
    setCaret({p, keepAnchor ? m_anchor : p});
}

void EditingModel::setSelection(qint64 anchor, qint64 position)
{
    endStep();
    // Caret takes the position first, the reverse of this method's parameters.
    setCaret({snapped(position), snapped(anchor)});
}

void EditingModel::selectAll()
{
    endStep();
    setCaret({m_buffer.size(), 0});
}

void EditingModel::clearSelection()
{
    endStep();
    setCaret({m_position, m_position});
}

qint64 EditingModel::wordTarget(bool forward) const
{
    const TextBuffer::Cursor at = m_buffer.cursor(m_position);
    const QStringView line = m_buffer.line(at.line);
    const qint64 lineStart = m_position - at.column;
    qsizetype i = at.column;
    if (forward) {
        // A break counts one position, so one past the line's end is column 0 of the next line.
        // The last line has none after it, and the caret stays.
        if (i == line.size())
            return at.line + 1 < m_buffer.lineCount() ? m_position + 1 : m_position;
        const CharClass run = classAt(line, i);
        // In "foo  bar" with the caret at 1, this run ends at 3 and the blanks after it at 5, the
        // start of "bar". On a blank, only the second loop moves.
        if (run != CharClass::Blank) {
            while (i < line.size() && classAt(line, i) == run)
                i = Clusters::next(line, i);
        }
        while (i < line.size() && classAt(line, i) == CharClass::Blank)
            i = Clusters::next(line, i);
    } else {
        if (i == 0)
            return at.line > 0 ? m_position - 1 : m_position;
        // From 5 in "foo  bar" the blanks lead back to 3 and the word to 0. Leading blanks can
        // bring i to 0, where there is no cluster left to classify, so that is checked before the
        // run is read.
        while (i > 0 && classBefore(line, i) == CharClass::Blank)
            i = Clusters::previous(line, i);
        if (i > 0) {
            const CharClass run = classBefore(line, i);
            while (i > 0 && classBefore(line, i) == run)
                i = Clusters::previous(line, i);
        }
    }
    return lineStart + i;
}

std::pair<qint64, qint64> EditingModel::wordAt(qint64 position) const
{
    position = qBound<qint64>(0, position, m_buffer.size());
    const TextBuffer::Cursor at = m_buffer.cursor(position);
    const QStringView line = m_buffer.line(at.line);
    const qint64 lineStart = position - at.column;
    if (line.isEmpty())
        return {position, position};
    qsizetype from = Clusters::boundaryAtOrBefore(line, at.column);
    // In "ab, cd" position 6 is the line's end, so the search starts from the cluster at 5 and
    // gives 4 to 6. The empty line was handled above, so there is a cluster to step back to.
    if (from == line.size())
        from = Clusters::previous(line, from);
    const CharClass run = classAt(line, from);
    qsizetype to = Clusters::next(line, from);
    while (from > 0 && classBefore(line, from) == run)
        from = Clusters::previous(line, from);
    while (to < line.size() && classAt(line, to) == run)
        to = Clusters::next(line, to);
    return {lineStart + from, lineStart + to};
}

qint64 EditingModel::target(Move move) const
{
    const TextBuffer::Cursor at = m_buffer.cursor(m_position);
    const QStringView line = m_buffer.line(at.line);
    const qint64 lineStart = m_position - at.column;
    switch (move) {
    case Move::NextCharacter:
        if (at.column == line.size())
            return qMin(m_position + 1, m_buffer.size());
        return lineStart + Clusters::next(line, at.column);
    case Move::PreviousCharacter:
        if (at.column == 0)
            return qMax<qint64>(m_position - 1, 0);
        return lineStart + Clusters::previous(line, at.column);
    case Move::NextWord:
        return wordTarget(true);
    case Move::PreviousWord:
        return wordTarget(false);
    case Move::LineStart:
        return lineStart;
    case Move::LineEnd:
        return lineStart + line.size();
    case Move::DocumentStart:
        return 0;
    case Move::DocumentEnd:
        return m_buffer.size();
    }
    return m_position;
}

void EditingModel::move(Move move, bool keepAnchor)
{
    endStep();
    // With 3 to 7 selected, NextCharacter goes to 7 and PreviousCharacter to 3, whichever end the
    // caret is on. Other moves start from the caret.
    if (!keepAnchor && hasSelection() && (move == Move::NextCharacter || move == Move::PreviousCharacter)) {
        const qint64 end = move == Move::NextCharacter ? selectionEnd() : selectionStart();
        setCaret({end, end});
        return;
    }
    const qint64 to = target(move);
    setCaret({to, keepAnchor ? m_anchor : to});
}

void EditingModel::insertText(QStringView text)
{
    // One character typed over a selection is still Typing. It removes text, so mergeable() makes
    // it start a step, but the next character can join that step.
    edit(selectionStart(), selectionEnd(), text, isTypedCharacter(text) ? Kind::Typing : Kind::Other);
}

void EditingModel::deletePrevious()
{
    // At the start of the text the target is the caret itself; edit() returns on the empty range,
    // records nothing and leaves an open step open.
    if (hasSelection())
        removeSelection();
    else
        edit(target(Move::PreviousCharacter), m_position, {}, Kind::DeletePrevious);
}

void EditingModel::deleteNext()
{
    if (hasSelection())
        removeSelection();
    else
        edit(m_position, target(Move::NextCharacter), {}, Kind::DeleteNext);
}

void EditingModel::deletePreviousWord()
{
    if (hasSelection())
        removeSelection();
    else
        edit(wordTarget(false), m_position, {}, Kind::Other);
}

void EditingModel::deleteNextWord()
{
    if (hasSelection())
        removeSelection();
    else
        edit(m_position, wordTarget(true), {}, Kind::Other);
}

void EditingModel::removeSelection()
{
    edit(selectionStart(), selectionEnd(), {}, Kind::Other);
}

void EditingModel::replace(qint64 start, qint64 end, QStringView text)
{
    // Ordered before snapping, so that the lower end moves back and the upper one forward. An
    // empty range inside a cluster thus grows to the whole cluster; on a boundary it stays a pure
    // insertion.
    if (start > end)
        std::swap(start, end);
    edit(snapped(start), snapped(end, true), text, Kind::Other);
}

TextBuffer::Change EditingModel::applyToBuffer(qint64 start, qint64 length, QStringView text)
{
    emit aboutToChange(start, length);
    const TextBuffer::Change change = m_buffer.replace(start, length, text);
    // Here the caret and the anchor stay, and no textChanged follows the aboutToChange already
    // sent.
    if (change.linesRemoved == 0)
        return change;
    // If 3 units at 10 become 5, position 10 stays, 12 and 13 go to 15, and 20 goes to 22.
    const auto moved = [&change](qint64 x) {
        if (x <= change.position)
            return x;
        if (x >= change.position + change.removedLength)
            return x - change.removedLength + change.insertedLength;
        return change.position + change.insertedLength;
    };
    m_position = moved(m_position);
    m_anchor = moved(m_anchor);
    emit textChanged(change);
    return change;
}

// What may run out of memory (the copies for the undo step and the room to
// keep it) comes before the buffer changes, and the buffer's own change
// fails whole: an edit that fails changes neither the text nor the steps.
void EditingModel::edit(qint64 start, qint64 end, QStringView text, Kind kind)
{
    if (start == end && text.isEmpty())
        return;
    const Caret before = caret();
    Edit recorded;
    recorded.position = start;
    if (m_undoEnabled) {
        recorded.removed = m_buffer.text(start, end - start);
        // Kept in normalized form because replay() uses its size as the length to take out of the
        // buffer again.
        recorded.inserted = TextBuffer::normalized(text);
        makeRoomToRecord(kind, recorded);
    }
    const TextBuffer::Change change = applyToBuffer(start, end - start, text);
    // The inserted text may join what follows it: a letter put before a combining mark forms one
    // cluster with it, and the caret must go past the mark.
    const qint64 after = snapped(start + change.insertedLength, true);
    setCaret({after, after});
    record(kind, std::move(recorded), before);
}

void EditingModel::makeRoomToRecord(Kind kind, const Edit &edit)
{
    const qsizetype kept = m_done; // the redo steps go
    // The last step is the group's own here: undo and redo are refused while a group is open, so
    // nothing can come after it.
    if (m_groupDepth > 0 && m_groupHasStep) {
        std::vector<Edit> &edits = m_steps.back().edits;
        if (edits.size() == edits.capacity())
            edits.reserve(2 * edits.size() + 1);
        return;
    }
    // The same conditions under which record() will merge. An open step implies that m_steps is
    // not empty, which mergeable() relies on.
    if (m_groupDepth == 0 && m_stepOpen && kept == qsizetype(m_steps.size()) && mergeable(kind, edit)) {
        Edit &last = m_steps.back().edits.back();
        last.inserted.reserve(last.inserted.size() + edit.inserted.size());
        last.removed.reserve(last.removed.size() + edit.removed.size());
        return;
    }
    // Slots of redo steps count as free, since dropRedo() empties them first: with capacity 4,
    // four steps and two done, no growth is needed.
    if (size_t(kept) + 1 > m_steps.capacity())
        m_steps.reserve(std::max(size_t(kept) + 1, 2 * m_steps.capacity()));
    m_room.edits.reserve(1);
}

void EditingModel::pushStep(Kind kind, Edit &&edit, Caret before)
{
    // Into the room makeRoomToRecord() made: nothing allocates.
    Step step = std::exchange(m_room, {});
    step.kind = kind;
    step.edits.push_back(std::move(edit));
    step.before = before;
    m_steps.push_back(std::move(step));
}

void EditingModel::dropRedo()
{
    if (m_done == qsizetype(m_steps.size()))
        return;
    m_steps.resize(size_t(m_done));
}

// Typing "ab" at 4 is continued at 6. A Backspace that removed 5 to 6 is continued by one that
// removes 4 to 5, and a Delete at 5 by another at 5.
bool EditingModel::mergeable(Kind kind, const Edit &edit) const
{
    const Step &step = m_steps.back();
    if (step.kind != kind)
        return false;
    const Edit &last = step.edits.back();
    switch (kind) {
    case Kind::Typing:
        return edit.removed.isEmpty() && edit.position == last.position + last.inserted.size();
    case Kind::DeletePrevious:
        return edit.position + edit.removed.size() == last.position;
    case Kind::DeleteNext:
        return edit.position == last.position;
    case Kind::Other:
        break;
    }
    return false;
}

bool EditingModel::merge(Kind kind, const Edit &edit)
{
    if (!mergeable(kind, edit))
        return false;
    Edit &last = m_steps.back().edits.back();
    switch (kind) {
    case Kind::Typing:
        last.inserted += edit.inserted;
        break;
    case Kind::DeletePrevious:
        // Backspace removes from right to left: "c" and then "b" must be kept as "bc", at the
        // lower position.
        last.removed.prepend(edit.removed);
        last.position = edit.position;
        break;
    case Kind::DeleteNext:
        last.removed += edit.removed;
        break;
    case Kind::Other:
        break;
    }
    return true;
}

void EditingModel::record(Kind kind, Edit &&edit, Caret before)
{
    if (!m_undoEnabled)
        return;
    dropRedo();
    if (m_groupDepth > 0 && m_groupHasStep) {
        m_steps.back().edits.push_back(std::move(edit));
    } else if (m_groupDepth > 0) {
        // The caret from beginGroup() is used, not the one before this edit, so undo also takes
        // back moves made in the group before its first edit.
        pushStep(Kind::Other, std::move(edit), m_groupBefore);
        m_groupHasStep = true;
    } else if (!(m_stepOpen && merge(kind, edit))) {
        pushStep(kind, std::move(edit), before);
    }
    m_done = qsizetype(m_steps.size());
    // edit() has already set the final caret. A merged step gets a new end here but keeps the
    // start of its first edit.
    m_steps.back().after = caret();
    m_stepOpen = m_groupDepth == 0 && kind != Kind::Other;
}

bool EditingModel::canUndo() const
{
    return m_groupDepth == 0 && m_done > 0;
}

bool EditingModel::canRedo() const
{
    return m_groupDepth == 0 && m_done < qsizetype(m_steps.size());
}

void EditingModel::undo()
{
    if (!canUndo())
        return;
    endStep();
    const Step &step = m_steps[size_t(m_done - 1)];
    // Runs before m_done changes: if it throws, the step still counts as done, as the restored
    // text requires.
    replay(step, false);
    --m_done;
    setCaret(step.before);
}

void EditingModel::redo()
{
    if (!canRedo())
        return;
    endStep();
    const Step &step = m_steps[size_t(m_done)];
    replay(step, true);
    ++m_done;
    setCaret(step.after);
}

void EditingModel::replay(const Step &step, bool forward)
{
    const auto apply = [this](const Edit &edit, bool redo) {
        if (redo)
            applyToBuffer(edit.position, edit.removed.size(), edit.inserted);
        else
            applyToBuffer(edit.position, edit.inserted.size(), edit.removed);
    };
    const qsizetype n = qsizetype(step.edits.size());
    // Each position holds only in the text its edit was made in, so undo goes from the last edit
    // to the first. The rollback below walks the same order backwards.
    const auto at = [&](qsizetype i) -> const Edit & { return step.edits[size_t(forward ? i : n - 1 - i)]; };
    const Caret before = caret();
    qsizetype done = 0;
    try {
        for (; done < n; ++done)
            apply(at(done), forward);
    } catch (const std::bad_alloc &) {
        // The edits made so far are taken back, so that the step is whole
        // or not at all; each edit failed or made is whole.
        while (done > 0)
            apply(at(--done), !forward);
        setCaret(before);
        throw;
    }
}

void EditingModel::clearUndo()
{
    m_steps.clear();
    m_done = 0;
    m_stepOpen = false;
    // With the steps gone, the next edit of an open group must push a new one instead of reaching
    // for the last.
    m_groupHasStep = false;
}

void EditingModel::setUndoEnabled(bool enabled)
{
    if (!enabled)
        clearUndo();
    m_undoEnabled = enabled;
}

void EditingModel::beginGroup()
{
    if (m_groupDepth++ > 0)
        return;
    // Needed even if the group stays empty: typing after it must not continue the step from before
    // it.
    endStep();
    m_groupBefore = caret();
    m_groupHasStep = false;
}

void EditingModel::endGroup()
{
    if (m_groupDepth == 0 || --m_groupDepth > 0)
        return;
    // Replaces the caret of the last edit, so redo also restores moves made after it within the
    // group.
    if (m_groupHasStep)
        m_steps.back().after = caret();
    m_groupHasStep = false;
    endStep();
}
