// What an input method sends to the text and what it asks of it, apart from
// the widget: the text it commits, the text it composes with its formats and
// caret, and the text around the caret.

#pragma once

#include "textrenderer.h"

#include <QVariant>

class QInputMethodEvent;
class TextDocument;

namespace InputMethodText {

// The text around the caret that input methods are told of, each way.
constexpr qsizetype SurroundingChars = 512;

// Makes the edit the event commits: its text typed at the caret, or put in
// place of the stretch around the caret that it replaces.
void commit(const QInputMethodEvent &event, TextDocument &document);
// The text the event composes, with the formats and the caret the input
// method gives it (a cursor of -1 when the input method hides it).
TextRenderer::Preedit preeditOf(const QInputMethodEvent &event);
// The answer to a query about the text: that it takes input, of many lines,
// and the text around the caret (surrounding text, caret and anchor in it,
// the selection, the absolute position); an invalid QVariant for a query
// about the widget (its font, the caret's rectangle) or any other.
QVariant answer(Qt::InputMethodQuery query, const TextDocument &document);

} // namespace InputMethodText
