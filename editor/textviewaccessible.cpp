/*
 * Presents a TextView to Qt's accessibility framework as an editable, multi-line text. Once
 * installFactory has run, Qt asks the factory for an interface when a widget needs one, and
 * queries then go straight to the view and its buffer, with no copy kept here. Offsets are int on
 * this side and 64-bit in the buffer, so sizes are capped and ranges clamped on the way.
 */
#include "textviewaccessible.h"

#include "textview.h"

#include <algorithm>
#include <climits>

namespace {

// A null result tells Qt that this factory does not handle the object, so it goes on looking
// elsewhere.
QAccessibleInterface *textViewFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TextView") && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView *>(object));
    return nullptr;
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView *view) : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void TextViewAccessible::installFactory()
{
    // The static's initialiser runs on the first call only, so repeated calls do not register the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(textViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextView *TextViewAccessible::view() const
{
    return static_cast<TextView *>(widget());
}

// Assistive technologies reach the text methods only through this cast. It must go through
// QAccessibleTextInterface, the second base: its address within the object differs from that of
// `this`, and a void pointer can't be adjusted later.
void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// Offsets come out in text order even when the caret stands before the anchor: caret 3 and anchor
// 8 give 3 and 8. Without a selection, or for an index other than 0, both are 0.
void TextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !view()->hasSelection())
        return;
    *startOffset = int(qMin(view()->position(), view()->anchor()));
    *endOffset = int(qMax(view()->position(), view()->anchor()));
}

int TextViewAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

// The view has a single selection, so adding one replaces the current one.
void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
    // Setting the caret where it already stands drops the selection without moving it.
    if (selectionIndex == 0)
        view()->setPosition(view()->position());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const
{
    return int(view()->position());
}

void TextViewAccessible::setCursorPosition(int position)
{
    view()->setPosition(position);
}

QString TextViewAccessible::text(QAccessible::Text t) const
{
    // The value of a large document is not copied out whole.
    if (t == QAccessible::Value)
        return text(0, qMin(characterCount(), 4096));
    return QAccessibleWidget::text(t);
}

// Out-of-range offsets are cut to the buffer. With 10 characters, 8 to 20 reads the last two; a
// reversed range such as 6 to 2 reads nothing, because the end is clamped to no less than the
// start.
QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    const qint64 size = view()->buffer().size();
    const qint64 from = std::clamp<qint64>(startOffset, 0, size);
    const qint64 to = std::clamp<qint64>(endOffset, from, size);
    return view()->buffer().text(from, to - from);
}

int TextViewAccessible::characterCount() const
{
    return int(qMin<qint64>(view()->buffer().size(), INT_MAX));
}

QRect TextViewAccessible::characterRect(int offset) const
{
    // The view answers in viewport coordinates, the caller expects screen ones. A null rectangle
    // is returned as it is, since mapping it would give it a place on the screen.
    const QRect local = view()->characterRect(offset);
    if (local.isNull())
        return QRect();
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // Points outside the viewport give -1 instead of a position in the text.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return int(view()->positionAt(local));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Only the start of the range is brought into view.
    Q_UNUSED(endIndex);
    view()->showPosition(startIndex);
}

QString TextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // No attributes: the whole text is one run.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
