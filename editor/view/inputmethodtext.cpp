/*
 * Handles an input method's exchange with the document in three independent parts: committed text
 * becomes an edit, text still being composed is only turned into data for TextRenderer to paint,
 * and queries are answered from the caret's line. The answers about surrounding text, caret and
 * anchor share one window cut from that line, so their offsets agree.
 */
#include "inputmethodtext.h"

#include "textdocument.h"

#include <QInputMethodEvent>
#include <QTextCharFormat>

namespace InputMethodText {

void commit(const QInputMethodEvent &event, TextDocument &document)
{
    // The stretch is given relative to the caret: with the caret at 10, a start of -3 and a length
    // of 3 replace 7 to 10. An empty commit string then just deletes it.
    if (event.replacementLength() > 0) {
        const qint64 start = document.position() + event.replacementStart();
        document.model().replace(start, start + event.replacementLength(), event.commitString());
    } else if (!event.commitString().isEmpty()) {
        document.insertText(event.commitString());
    }
}

TextRenderer::Preedit preeditOf(const QInputMethodEvent &event)
{
    TextRenderer::Preedit preedit;
    preedit.text = event.preeditString();
    // The caret stands after the composed text unless a Cursor attribute says otherwise.
    preedit.cursor = int(preedit.text.size());
    for (const QInputMethodEvent::Attribute &attribute : event.attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            // If no format is kept, TextRenderer underlines the whole composed text.
            if (format.isValid() && attribute.length > 0)
                preedit.formats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            preedit.cursor = attribute.length > 0 ? attribute.start : -1; // a length of 0 hides it
        }
    }
    return preedit;
}

QVariant answer(Qt::InputMethodQuery query, const TextDocument &document)
{
    const TextBuffer &buffer = document.buffer();
    const qint64 position = document.position();
    const TextBuffer::Cursor cursor = buffer.cursor(position);
    const QString &line = buffer.line(cursor.line);
    // In a line of 2000 characters with the caret at column 600, the window runs from 88 to 1112
    // and the caret is at 512 in it.
    const qsizetype from = qMax<qsizetype>(0, cursor.column - SurroundingChars);
    const qsizetype to = qMin(line.size(), cursor.column + SurroundingChars);
    const qint64 lineStart = position - cursor.column;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImSurroundingText:
        return line.mid(from, to - from);
    case Qt::ImCursorPosition:
        return int(cursor.column - from);
    case Qt::ImAnchorPosition:
        // An anchor on another line or outside the window is reported at the window's nearer end.
        return int(qBound<qint64>(from, document.anchor() - lineStart, to) - from);
    case Qt::ImCurrentSelection:
        // Asked at every move of the caret: a large selection is not copied
        // out each time.
        return document.selectionEnd() - document.selectionStart() <= 2 * SurroundingChars ? document.selectedText()
                                                                                           : QString();
    case Qt::ImAbsolutePosition:
        return position;
    default:
        return QVariant();
    }
}

} // namespace InputMethodText
