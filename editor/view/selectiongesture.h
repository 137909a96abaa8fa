// What a press of the left button and a drag from it select: from the
// character, the word (after a double click) or the line with its break
// (after a triple click) where the press was, to the same unit where the
// pointer is.

#pragma once

#include <QtGlobal>

#include <utility>

class TextDocument;

class SelectionGesture
{
public:
    enum class Unit { Character, Word, Line };

    explicit SelectionGesture(TextDocument &document) : m_document(document) { }

    // A press at position: selects its unit, or with extend (Shift held)
    // moves the caret there keeping the anchor.
    void press(Unit unit, qint64 position, bool extend = false);
    // The pointer, the button held, is over position.
    void dragTo(qint64 position);
    void release() { m_active = false; }
    // Between a press and its release.
    bool isActive() const { return m_active; }

private:
    std::pair<qint64, qint64> unitAt(qint64 position) const;
    void select(qint64 position, bool extend);

    TextDocument &m_document;
    Unit m_unit = Unit::Character;
    qint64 m_origin = 0; // where a word or line selection started
    bool m_active = false;
};
