#include "textdocument.h"

TextDocument::TextDocument(QObject *parent) : QObject(parent), m_model(m_buffer)
{
    connect(&m_model, &EditingModel::aboutToChange, this, &TextDocument::aboutToChange);
    connect(&m_model, &EditingModel::textChanged, this, &TextDocument::onBufferChanged);
    connect(&m_model, &EditingModel::selectionChanged, this, [this] {
        if (!m_loading)
            tellSelection();
    });
}

TextDocument::~TextDocument() = default;

void TextDocument::clear()
{
    m_sizeBeforeLoad = m_buffer.size();
    m_loading = true;
    m_buffer.clear();
    finishLoad();
}

void TextDocument::appendPiece(QStringView piece)
{
    if (!m_loading)
        m_sizeBeforeLoad = m_buffer.size();
    m_loading = true;
    m_buffer.append(piece);
}

void TextDocument::finishLoad()
{
    m_loading = true;
    m_buffer.finishAppend();
    m_model.reset();
    m_loading = false;
    emit loaded();
    tellSelection();
    emit contentsChange(0, std::exchange(m_sizeBeforeLoad, 0), m_buffer.size());
    emit textChanged();
}

void TextDocument::setPlainText(QStringView text)
{
    // One load: the text before it gone, this one in its place.
    m_sizeBeforeLoad = m_buffer.size();
    m_loading = true;
    m_buffer.clear();
    m_buffer.append(text);
    finishLoad();
}

void TextDocument::endEditGroup()
{
    m_model.endGroup();
    if (!m_model.inGroup())
        finishBatch();
}

void TextDocument::undo()
{
    replay(&EditingModel::undo);
}

void TextDocument::redo()
{
    replay(&EditingModel::redo);
}

void TextDocument::replay(void (EditingModel::*step)())
{
    // A step of many edits (a Replace all) is told once.
    m_replaying = true;
    try {
        (m_model.*step)();
    } catch (...) {
        // The step failed whole (the model took back what it had made);
        // its edits and their taking back are told as one span.
        m_replaying = false;
        finishBatch();
        throw;
    }
    m_replaying = false;
    finishBatch();
}

void TextDocument::tellSelection()
{
    const qint64 lastPosition = std::exchange(m_toldPosition, m_model.position());
    const qint64 lastAnchor = std::exchange(m_toldAnchor, m_model.anchor());
    emit selectionChanged(lastPosition, lastAnchor);
}

void TextDocument::onBufferChanged(const TextBuffer::Change &change)
{
    emit bufferChanged(change);
    if (isBatching())
        joinBatch(change);
    else
        emit contentsChange(change.position, change.removedLength, change.insertedLength);
    emit textChanged();
}

void TextDocument::joinBatch(const TextBuffer::Change &change)
{
    Batch &batch = m_batch;
    const qint64 removedEnd = change.position + change.removedLength;
    const qint64 insertedEnd = change.position + change.insertedLength;
    if (batch.start < 0) {
        batch = {change.position, insertedEnd, change.insertedLength - change.removedLength};
        return;
    }
    // Where the span's end is now: moved with the text after the edit, or
    // to the end of what the edit inserted when the edit took it away.
    qint64 end = batch.end;
    if (end >= removedEnd)
        end += change.insertedLength - change.removedLength;
    else if (end > change.position)
        end = insertedEnd;
    batch.start = qMin(batch.start, change.position);
    batch.end = qMax(end, insertedEnd);
    batch.growth += change.insertedLength - change.removedLength;
}

void TextDocument::finishBatch()
{
    emit batchFinished();
    if (m_batch.start < 0)
        return;
    const Batch batch = std::exchange(m_batch, Batch());
    emit contentsChange(batch.start, batch.end - batch.start - batch.growth, batch.end - batch.start);
}
