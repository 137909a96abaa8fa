// What the left button does to the selection: a press selects from the
// character, a double click from the word and a triple click from the line
// with its break, and a drag from there extends it by the same unit to where
// the pointer is; a press on the selection waits to see whether it drags
// the selection away or is a click that puts the caret there.

#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QtGlobal>

#include <utility>

class TextDocument;

class SelectionGesture
{
public:
    explicit SelectionGesture(TextDocument &document) : m_document(document) { }

    // A press at point of the view, over position; overSelection when it is
    // on the selected text and Shift is not held.
    void press(qint64 position, QPointF point, bool shift, bool overSelection);
    void doubleClick(qint64 position, QPointF point);
    // The pointer, the button held, is at point over position. True when it
    // has gone far enough from a press on the selection to drag it away: the
    // caller runs that drag.
    bool move(qint64 position, QPointF point);
    // The button went up.
    void release();
    // Between a press that selects and its release.
    bool isSelecting() const { return m_selecting; }

private:
    enum class Unit { Character, Word, Line };
    void start(Unit unit, qint64 position, bool extend = false);
    std::pair<qint64, qint64> unitAt(qint64 position) const;
    void select(qint64 position, bool extend);

    TextDocument &m_document;
    Unit m_unit = Unit::Character;
    qint64 m_origin = 0; // where a word or line selection started
    bool m_selecting = false;
    // A press within the double-click interval of a double click, near it,
    // is the third click of a triple click.
    QElapsedTimer m_sinceDoubleClick;
    QPointF m_doubleClickPoint;
    // A press on the selection, until it drags or the button goes up.
    bool m_dragPending = false;
    QPointF m_pressPoint;
    qint64 m_pressPosition = 0;
};
