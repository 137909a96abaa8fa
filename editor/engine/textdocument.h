// A document of the editing engine: its text (a TextBuffer), the caret, the
// selection and the edits with their undo (an EditingModel), loading in
// pieces, and one account of what each edit replaced. No widget: a view shows
// it and turns input into its edits; the window and its tools read it and
// edit it here.
//
// Changes are told twice over:
// - bufferChanged for every change of the buffer as soon as it is made, for
//   what must follow the text at once (a view's layout);
// - contentsChange once what a user sees as one edit is made: a single edit,
//   the edits of a group (beginEditGroup/endEditGroup) or of an undo or redo
//   step as one span, and a load as a change of the whole text.
// textChanged follows every change of the buffer.

#pragma once

#include "editingmodel.h"
#include "textbuffer.h"

#include <QObject>
#include <QString>
#include <QStringView>

#include <utility>

class TextDocument : public QObject
{
    Q_OBJECT

public:
    explicit TextDocument(QObject *parent = nullptr);
    ~TextDocument() override;

    const TextBuffer &buffer() const { return m_buffer; }
    // The caret's moves and the keyboard's edits go to the model directly.
    EditingModel &model() { return m_model; }
    const EditingModel &model() const { return m_model; }

    qint64 length() const { return m_buffer.size(); }
    QString toPlainText() const { return m_buffer.toString(); }
    QString textBetween(qint64 from, qint64 to) const { return m_buffer.text(from, to - from); }
    qsizetype lineCount() const { return m_buffer.lineCount(); }
    qsizetype lineOf(qint64 position) const { return m_buffer.cursor(position).line; }
    qint64 lineStart(qsizetype line) const { return m_buffer.position({line, 0}); }

    // Loading, outside the undo history: clear(), then appendPiece() for each
    // piece (a break may be split across two) and finishLoad(). Until
    // finishLoad() the document holds the pieces but tells nothing and
    // takes no edit; then the caret is at the start and the undo history
    // empty.
    void clear();
    void appendPiece(QStringView piece);
    void finishLoad();
    void setPlainText(QStringView text);
    bool isLoading() const { return m_loading; }

    // The caret and the selection.
    qint64 position() const { return m_model.position(); }
    qint64 anchor() const { return m_model.anchor(); }
    bool hasSelection() const { return m_model.hasSelection(); }
    qint64 selectionStart() const { return m_model.selectionStart(); }
    qint64 selectionEnd() const { return m_model.selectionEnd(); }
    QString selectedText() const { return m_model.selectedText(); }
    void setSelection(qint64 anchor, qint64 position) { m_model.setSelection(anchor, position); }
    void setPosition(qint64 position) { m_model.setSelection(position, position); }
    void selectAll() { m_model.selectAll(); }
    // What a double click selects, and where Ctrl+Left and Ctrl+Right stop.
    std::pair<qint64, qint64> wordAt(qint64 position) const { return m_model.wordAt(position); }

    // Edits as the user makes them: insertText replaces the selection and
    // merges with the typing before it; the edits between beginEditGroup()
    // and endEditGroup() (nested pairs count as one) are one undo step.
    void insertText(QStringView text) { m_model.insertText(text); }
    void beginEditGroup() { m_model.beginGroup(); }
    void endEditGroup();
    // Runs edits (a function that makes them) as one group, closed however
    // it ends: memory that runs out inside it leaves no group open behind
    // it on its way out.
    template<class F> void editGroup(F &&edits)
    {
        beginEditGroup();
        try {
            edits();
        } catch (...) {
            endEditGroup();
            throw;
        }
        endEditGroup();
    }
    void undo();
    void redo();
    bool isUndoAvailable() const { return m_model.canUndo(); }
    bool isRedoAvailable() const { return m_model.canRedo(); }
    qsizetype undoCount() const { return m_model.undoCount(); }
    // Whether the edits under way are told once they are all made: those of
    // an open group, or of an undo or redo step.
    bool isBatching() const { return m_model.inGroup() || m_replaying; }

signals:
    // Before an edit replaces [start, start + length) of the text.
    void aboutToChange(qint64 start, qint64 length);
    // Each change of the buffer, as it is made.
    void bufferChanged(const TextBuffer::Change &change);
    // A load is over: the whole text is new.
    void loaded();
    // The caret or the anchor moved (inside a batch, maybe more than once)
    // from where they were when this was last told; told once after each
    // load, moved or not, and never during one.
    void selectionChanged(qint64 lastPosition, qint64 lastAnchor);
    // A batch of edits is over.
    void batchFinished();
    // What an edit replaced: [position, position + removed) of the text
    // before it became [position, position + added).
    void contentsChange(qint64 position, qint64 removed, qint64 added);
    void textChanged();

private:
    void onBufferChanged(const TextBuffer::Change &change);
    // Undoes or redoes a step of the model's, its edits told as one batch.
    void replay(void (EditingModel::*step)());
    // Adds an edit of the batch to m_batch.
    void joinBatch(const TextBuffer::Change &change);
    void finishBatch();
    void tellSelection();

    TextBuffer m_buffer;
    EditingModel m_model;
    bool m_loading = false;
    qint64 m_sizeBeforeLoad = 0; // the text a load replaces
    bool m_replaying = false; // an undo or redo step is being applied
    // The caret and the anchor as selectionChanged last told them.
    qint64 m_toldPosition = 0;
    qint64 m_toldAnchor = 0;
    // The span the edits of the batch changed, in the text as it is now, and
    // how much longer they made it; start < 0 while none.
    struct Batch {
        qint64 start = -1;
        qint64 end = 0;
        qint64 growth = 0;
    };
    Batch m_batch;
};
