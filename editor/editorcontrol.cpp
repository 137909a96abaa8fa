/*
 * Hands Enter, input method and paste events to QPlainTextEdit, which does the inserting. An event
 * with no line separator passes through as it came; otherwise a local copy with paragraph breaks
 * goes in its place.
 */
#include "editorcontrol.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

namespace {

// The text with every line separator turned into a paragraph break, which
// QTextCursor::insertText() makes a new block.
QString withParagraphBreaks(QString text)
{
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    return text;
}

} // namespace

void EditorControl::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        // Dropping Shift keeps the copy from matching InsertLineSeparator again in the base class;
        // other modifiers stay.
        QKeyEvent enter(event->type(), Qt::Key_Return, event->modifiers() & ~Qt::ShiftModifier, QStringLiteral("\r"),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&enter);
        // Qt looks at the original event to decide whether the key goes on to the parent, so the
        // copy's answer must be carried back.
        event->setAccepted(enter.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void EditorControl::inputMethodEvent(QInputMethodEvent *event)
{
    if (!event->commitString().contains(QChar::LineSeparator)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent changed(event->preeditString(), event->attributes());
    // The replacement range counts from the cursor in the existing text, so it holds unchanged.
    changed.setCommitString(withParagraphBreaks(event->commitString()), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void EditorControl::insertFromMimeData(const QMimeData *source)
{
    if (!source || !source->hasText() || !source->text().contains(QChar::LineSeparator)) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData plain;
    // Only the text is carried over, not the source's other formats.
    plain.setText(withParagraphBreaks(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
}
