// The editing model: the caret, the selection, the edits and their undo over
// a TextBuffer, without a widget or a layout.
//
// Positions are the buffer's (UTF-16 units, a break counting one). The caret
// and the anchor always stand on cluster boundaries (clusters.h): a position
// given inside a cluster moves back to its start. The selection is the text
// between the anchor and the caret, empty when they meet.
//
// A view learns of every change from the signals: textChanged for each
// change of the buffer, emitted as soon as the buffer holds it (the caret and
// the anchor have then already moved along with it, so they are positions in
// the new text, though not yet their final ones); then selectionChanged once
// they have their final places, if either moved. A replacement is one change.
//
// Movements without a layout are here; those that need one (up and down,
// the start and end of a wrapped row, pages) are the view's, which sets the
// caret with setPosition and keeps the x it aims at itself, for as long as
// caretSets() stays the same: the model counts every time it sets the caret
// (a movement, setPosition, an edit, undo, redo), moved or not.
//
// Words, for the word movements and deletions: a word is a run of clusters
// that start with a letter, a digit, a mark or '_' (Cyrillic and every other
// script included); blanks are spaces and tabs; anything else is
// punctuation, and a run of it stops the caret like a word does.
// - NextWord: at the end of a line, to the start of the next one. Otherwise
//   past the word or the run of punctuation at the caret, then past the
//   blanks after it, never past the line's end. So the caret lands on the
//   start of the next word or punctuation run, or on the line's end.
// - PreviousWord: at the start of a line, to the end of the one before.
//   Otherwise back over the blanks before the caret, then, unless that
//   reached the line's start, back over the word or the punctuation run
//   before them. So the caret lands on the start of a word or run.
//
// Undo: each step holds the edits it made, each the text it removed and the
// text it inserted at one position, and the caret and anchor before and after
// it. No copy of the whole text is ever kept. Steps are made like this:
// - Typing (insertText of one cluster, not a break) continues the step before
//   when that was typing too and the text goes exactly where the last typed
//   text ended. Text of more than one cluster (a paste) and a line break are
//   steps of their own that nothing continues.
// - Backspace (deletePrevious) continues a step of Backspaces when it removes
//   what stands just before what they removed; Delete (deleteNext) likewise
//   when it removes from the same position. Removing a selection with either
//   is a step of its own.
// - Any other edit, any movement, setPosition, selectAll, clearSelection,
//   undo, redo and beginGroup/endGroup end the step, so the next edit starts
//   a new one.
// - Between beginGroup and endGroup (nested pairs count as one) every edit
//   goes into one step, whatever moves happen between them.
// undo and redo put the caret and the selection back as they were before
// the step and after it. A new edit drops the steps that redo would do.

#pragma once

#include "textbuffer.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

class EditingModel : public QObject
{
    Q_OBJECT

public:
    enum class Move {
        NextCharacter,
        PreviousCharacter,
        NextWord,
        PreviousWord,
        LineStart,
        LineEnd,
        DocumentStart,
        DocumentEnd,
    };
    Q_ENUM(Move)

    // `buffer` must outlive the model, and is changed only through it, but
    // for a load or a clear followed by reset().
    explicit EditingModel(TextBuffer &buffer, QObject *parent = nullptr);
    ~EditingModel() override;

    TextBuffer &buffer() { return m_buffer; }
    const TextBuffer &buffer() const { return m_buffer; }

    // After the buffer was loaded or cleared directly: the caret to the
    // start, no selection, no undo steps, not modified.
    void reset();

    // The caret and the selection.
    qint64 position() const { return m_position; }
    qint64 anchor() const { return m_anchor; }
    bool hasSelection() const { return m_position != m_anchor; }
    qint64 selectionStart() const { return qMin(m_position, m_anchor); }
    qint64 selectionEnd() const { return qMax(m_position, m_anchor); }
    QString selectedText() const;
    // The caret to pos (clamped to the text, back to the start of the cluster
    // it is in); the anchor stays with keepAnchor, else goes with it.
    void setPosition(qint64 pos, bool keepAnchor = false);
    // The anchor and the caret at once, told as one change.
    void setSelection(qint64 anchor, qint64 position);
    void selectAll();
    // The run of one kind (a word, blanks or punctuation, as the word moves
    // read them) that holds the cluster at `position`, or the one before it
    // at a line's end: what a double click selects. Empty on an empty line.
    std::pair<qint64, qint64> wordAt(qint64 position) const;
    void clearSelection();

    // Where the caret goes with move (from the caret, whatever the anchor).
    qint64 target(Move move) const;
    // Moves the caret. Without keepAnchor, NextCharacter and PreviousCharacter
    // with a selection only collapse it to its end or its start.
    void move(Move move, bool keepAnchor = false);

    // How many times the model has set the caret.
    quint64 caretSets() const { return m_caretSets; }

    // Edits. Each replaces the selection when there is one and leaves the
    // caret after the text it inserts, with no selection.
    void insertText(QStringView text);
    void deletePrevious();
    void deleteNext();
    void deletePreviousWord();
    void deleteNextWord();
    void removeSelection();
    // Replaces [start, end) (clamped, ordered, widened to whole clusters)
    // with text.
    void replace(qint64 start, qint64 end, QStringView text);

    // Undo. undo and redo do nothing while a group is open.
    bool canUndo() const;
    bool canRedo() const;
    qsizetype undoCount() const { return m_done; }
    qsizetype redoCount() const { return qsizetype(m_steps.size()) - m_done; }
    void undo();
    void redo();
    void clearUndo();
    bool isUndoEnabled() const { return m_undoEnabled; }
    // Off, no step is kept and those there were are dropped.
    void setUndoEnabled(bool enabled);
    void beginGroup();
    void endGroup();
    bool inGroup() const { return m_groupDepth > 0; }

signals:
    // Before a change of the buffer: [start, start + length) is replaced.
    void aboutToChange(qint64 start, qint64 length);
    void textChanged(const TextBuffer::Change &change);
    void selectionChanged();

private:
    enum class Kind { Typing, DeletePrevious, DeleteNext, Other };
    struct Edit {
        qint64 position = 0;
        QString removed;
        QString inserted;
    };
    struct Caret {
        qint64 position = 0;
        qint64 anchor = 0;
    };
    struct Step {
        Kind kind = Kind::Other;
        std::vector<Edit> edits;
        Caret before;
        Caret after;
    };

    Caret caret() const { return {m_position, m_anchor}; }
    // Sets the caret and the anchor (already valid) and tells of it.
    void setCaret(Caret caret);
    // pos clamped to the text and moved to the start of the cluster it is
    // in, or with forward to its end.
    qint64 snapped(qint64 pos, bool forward = false) const;
    qint64 wordTarget(bool forward) const;
    // Replaces [start, start + length) with text in the buffer, moves the
    // caret past the change and tells of it; returns the change.
    TextBuffer::Change applyToBuffer(qint64 start, qint64 length, QStringView text);
    // An edit from the user: applies it, records it as kind and leaves the
    // caret after the inserted text.
    void edit(qint64 start, qint64 end, QStringView text, Kind kind);
    void record(Kind kind, Edit &&edit, Caret before);
    bool mergeable(Kind kind, const Edit &edit) const;
    bool merge(Kind kind, const Edit &edit);
    // Room for the edit in the steps, so that record() does not allocate.
    void makeRoomToRecord(Kind kind, const Edit &edit);
    void pushStep(Kind kind, Edit &&edit, Caret before);
    // Applies a step's edits (forward: as made, else taken back), all or
    // none: when memory runs out the step's edits made are taken back.
    void replay(const Step &step, bool forward);
    void endStep() { m_stepOpen = false; }
    void dropRedo();

    TextBuffer &m_buffer;
    qint64 m_position = 0;
    qint64 m_anchor = 0;
    Caret m_announced; // the caret selectionChanged last told of
    quint64 m_caretSets = 0;

    std::vector<Step> m_steps;
    Step m_room; // an empty step with room for one edit, for the next one recorded
    qsizetype m_done = 0; // steps [0, m_done) are done, the rest can be redone
    bool m_stepOpen = false; // whether the last step may take the next edit
    bool m_undoEnabled = true;
    int m_groupDepth = 0;
    Caret m_groupBefore;
    bool m_groupHasStep = false;
};
