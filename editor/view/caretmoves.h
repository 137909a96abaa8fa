// The caret's moves by the keys that move it over the text as it is laid
// out: by character or word (Left and Right, the way the letters of the
// paragraph run), by rows (Up, Down, Page Up, Page Down, keeping the x the
// moves started from), and to a row's or the document's ends (Home, End).
// Shift extends the selection.

#pragma once

#include <QtGlobal>

#include <optional>

class DocumentLayout;
class QKeyEvent;
class TextDocument;

class CaretMoves
{
public:
    explicit CaretMoves(TextDocument &document) : m_document(document) { }

    // Moves the caret for a key that moves it, pageRows rows for Page Up
    // and Page Down, and says whether it was one (Insert moves nothing but
    // counts as one).
    bool apply(const QKeyEvent *event, DocumentLayout &layout, qint64 pageRows);
    // A vertical move of delta rows from the caret.
    void moveRows(qint64 delta, bool keepAnchor, DocumentLayout &layout);

private:
    TextDocument &m_document;
    // The x vertical moves aim at, while the caret has not been set
    // otherwise since (m_desiredXCaret is the model's count of caret
    // settings then).
    std::optional<qreal> m_desiredX;
    quint64 m_desiredXCaret = 0;
};
