#include "textdocument.h"

TextDocument::TextDocument(QObject *parent) : QObject(parent), m_model(m_buffer)
{
    connect(&m_model, &EditingModel::aboutToChange, this, &TextDocument::aboutToChange);
    connect(&m_model, &EditingModel::textChanged, this, &TextDocument::onBufferChanged);
    connect(&m_model, &EditingModel::selectionChanged, this, &TextDocument::selectionChanged);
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
    emit contentsChange(0, std::exchange(m_sizeBeforeLoad, 0), m_buffer.size());
    emit textChanged();
}

void TextDocument::setPlainText(QStringView text)
{
    clear();
    appendPiece(text);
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
    // A step of many edits (a Replace all) is told once.
    m_replaying = true;
    m_model.undo();
    m_replaying = false;
    finishBatch();
}

void TextDocument::redo()
{
    m_replaying = true;
    m_model.redo();
    m_replaying = false;
    finishBatch();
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
