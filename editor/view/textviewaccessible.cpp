/*
 * Presents an editor view's text to assistive technologies and reports changes to it. A factory
 * registered with Qt wraps a view in an adapter, which keeps no text of its own: each query is
 * answered from the view's document, layout and colours at that moment. Queries by character,
 * word, sentence, row or line all go through one search for the piece around an offset, and edits
 * all go through one replace routine. A separate announcer listens to the document and the view,
 * and holds the text an edit removes from just before the change until the matching event is sent.
 */
#include "textviewaccessible.h"

#include "textview.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {

QAccessibleInterface *textViewFactory(const QString &className, QObject *object)
{
    // Qt offers the factory the class names up an object's inheritance chain, so a subclass of
    // TextView is matched too once its base name comes up. A null result lets Qt try other
    // factories.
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
    // The static's initialiser runs on the first call only, so repeated calls register the factory
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(textViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TextView *TextViewAccessible::view() const
{
    // The cast holds because the constructor accepts only a TextView and passes that same object
    // to the base class.
    return static_cast<TextView *>(widget());
}

TextDocument *TextViewAccessible::document() const
{
    return view()->document();
}

void *TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The caller gets a void pointer and casts it back to the interface it asked for. With several
    // base classes each has its own address within the object, so the static_cast must pick the
    // right one before the type is lost.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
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

void TextViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // There is at most one selection, index 0; otherwise both offsets stay 0. The anchor may lie
    // after the caret, so the two are put in order: anchor 9 and caret 4 give 4 and 9.
    if (selectionIndex != 0 || !document()->hasSelection())
        return;
    *startOffset = int(qMin(document()->position(), document()->anchor()));
    *endOffset = int(qMax(document()->position(), document()->anchor()));
}

int TextViewAccessible::selectionCount() const
{
    return document()->hasSelection() ? 1 : 0;
}

void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection to offer, adding one replaces what was selected.
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        document()->setPosition(document()->position());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        document()->setSelection(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const
{
    return int(document()->position());
}

void TextViewAccessible::setCursorPosition(int position)
{
    document()->setPosition(position);
}

QString TextViewAccessible::text(QAccessible::Text t) const
{
    // The value of a large document is not copied out whole.
    if (t == QAccessible::Value)
        return text(0, qMin(characterCount(), 4096));
    return QAccessibleWidget::text(t);
}

// Assistive technologies call in from Qt's frames: memory that runs out
// answering them gives an empty answer, or leaves the text as it was.
QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    const qint64 size = document()->buffer().size();
    // The start is clamped first because it is the lower bound for the end. With 10 characters,
    // (-5, 99) becomes the whole text, and the reversed (8, 3) becomes the empty range at 8.
    const qint64 from = std::clamp<qint64>(startOffset, 0, size);
    const qint64 to = std::clamp<qint64>(endOffset, from, size);
    try {
        return document()->buffer().text(from, to - from);
    } catch (const std::bad_alloc &) {
        return QString();
    }
}

int TextViewAccessible::characterCount() const
{
    // The buffer counts in 64 bits but the accessibility interface in int, so a longer text
    // reports INT_MAX characters instead of a wrapped, possibly negative number.
    return int(qMin<qint64>(document()->buffer().size(), INT_MAX));
}

QRect TextViewAccessible::characterRect(int offset) const
{
    const QRect local = view()->characterRect(offset);
    if (local.isNull())
        return QRect();
    // Only the corner needs mapping from the viewport to the screen; the size is the same in both.
    return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int TextViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // positionAt() gives the nearest position even for a point away from the text, so points
    // outside the viewport are turned down here first.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return int(view()->positionAt(local));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    // Only the row of the start is brought into view; a range taller than the viewport could not
    // be shown whole anyway.
    view()->showPosition(startIndex);
}

QString TextViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const int count = characterCount();
    // An offset equal to the count is allowed, as the caret can stand after the last character.
    // Before that point the stretch reported is at least one character long, so a reader stepping
    // from one end to the next moves on; at the very end it may be empty.
    if (offset < 0 || offset > count)
        return QString();
    const TextView::ColorStretch stretch = view()->colorAt(offset);
    *startOffset = int(stretch.start);
    *endOffset = int(qMax(stretch.end, stretch.start + (offset < count ? 1 : 0)));
    const QFont font = view()->font();
    // An invalid colour marks text in the default colour, which is the palette's.
    const QColor color = stretch.color.isValid() ? stretch.color : view()->palette().color(QPalette::Text);
    const QColor background = view()->palette().color(QPalette::Base);
    const auto rgb = [](const QColor &c) {
        return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
    };
    return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-style:normal;font-weight:normal;color:%3;"
                          "background-color:%4;")
        .arg(font.family())
        .arg(font.pointSizeF())
        .arg(rgb(color), rgb(background));
}

std::pair<int, int> TextViewAccessible::pieceAt(int offset, QAccessible::TextBoundaryType type) const
{
    const int count = characterCount();
    // findPiece() relies on an offset within the text. If memory runs out there, the answer is an
    // empty piece at this clamped offset.
    offset = std::clamp(offset, 0, count);
    try {
        return findPiece(offset, type);
    } catch (const std::bad_alloc &) {
        return {offset, offset};
    }
}

std::pair<int, int> TextViewAccessible::findPiece(int offset, QAccessible::TextBoundaryType type) const
{
    TextView *v = view();
    const int count = characterCount();
    if (type == QAccessible::NoBoundary)
        return {0, count};
    if (type == QAccessible::LineBoundary) {
        const auto [start, end] = v->rowBounds(offset);
        return {int(start), int(end)};
    }
    const TextBuffer &buffer = v->document()->buffer();
    const TextBuffer::Cursor at = buffer.cursor(offset);
    // Boundaries are found within one line and shifted back by this start. Offset 15 at column 5
    // means the line starts at 10.
    const int lineStart = offset - int(at.column);
    const QString &line = buffer.line(at.line);
    if (type == QAccessible::ParagraphBoundary)
        return {lineStart, lineStart + int(line.size())};
    // In "ab\ncd", offset 2 is the break and gives {2, 3}; offset 5, the end of the text, gives
    // the empty {5, 5}. Paragraphs are answered before this, so there a break belongs to the line
    // it ends.
    if (at.column >= line.size()) // a line break stands alone
        return {offset, qMin(offset + 1, count)};
    const QTextBoundaryFinder::BoundaryType kind = type == QAccessible::CharBoundary ? QTextBoundaryFinder::Grapheme
        : type == QAccessible::WordBoundary                                          ? QTextBoundaryFinder::Word
                                                                                     : QTextBoundaryFinder::Sentence;
    QTextBoundaryFinder finder(kind, line);
    finder.setPosition(at.column);
    // An offset on a boundary starts its own piece; otherwise the search steps back. That moves
    // the finder, so it is set again before looking forward. In "one two" from offset 10, offset
    // 15 gives {14, 17}, and offset 13, the space, gives {13, 14}.
    const qsizetype start = finder.isAtBoundary() ? at.column : finder.toPreviousBoundary();
    finder.setPosition(at.column);
    const qsizetype end = finder.toNextBoundary();
    return {lineStart + int(qMax<qsizetype>(0, start)), lineStart + int(end < 0 ? line.size() : end)};
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    const auto [start, end] = pieceAt(offset, boundaryType);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    const int start = pieceAt(offset, boundaryType).first;
    *startOffset = *endOffset = start;
    if (start <= 0)
        return QString();
    // The character just before this piece lies in the previous one. For paragraphs it is the line
    // break, which counts with the line before: in "ab\ncd", offset 4 starts at 3, and offset 2
    // yields "ab".
    return textAtOffset(start - 1, boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    const auto [start, end] = pieceAt(offset, boundaryType);
    *startOffset = *endOffset = end;
    const int count = characterCount();
    if (end >= count)
        return QString();
    // A row or a line ends before its break: the next one starts after it.
    int next = end;
    // If the piece at the end offset is still the same one, that offset is its line break and is
    // stepped over. In "ab\ncd" the paragraph {0, 2} is found again at 2, so the next is read from
    // 3. Words touch each other and need no step. As end is below count, next cannot pass the end.
    if (pieceAt(next, boundaryType).first == start)
        ++next;
    return textAtOffset(next, boundaryType, startOffset, endOffset);
}

void TextViewAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void TextViewAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

// An edit as one undo step, the caret after it, as if the user had selected
// the range and typed.
void TextViewAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    TextView *v = view();
    const qint64 size = v->document()->buffer().size();
    const qint64 from = std::clamp<qint64>(startOffset, 0, size);
    const qint64 to = std::clamp<qint64>(endOffset, from, size);
    TextDocument *document = v->document();
    // The true is only there because withinMemory() returns what its function returns; the result
    // is not used here.
    v->withinMemory([&] {
        document->editGroup([&] {
            document->setSelection(from, to);
            document->insertText(text);
        });
        return true;
    });
}

TextViewAnnouncer::TextViewAnnouncer(TextView *view) : QObject(view), m_view(view)
{
    TextDocument *document = view->document();
    // The removed text can only be read before the change, so it is copied here and kept for
    // tellEdit(). It is cleared first so that an edit whose copy is skipped or fails never reports
    // an earlier edit's text.
    connect(document, &TextDocument::aboutToChange, this, [this](qint64 start, qint64 length) {
        m_removedText.clear();
        if (QAccessible::isActive()) {
            try {
                m_removedText = m_view->document()->textBetween(start, start + length);
            } catch (const std::bad_alloc &) {
                // Told as an insertion: the reader misses what went.
            }
        }
    });
    connect(document, &TextDocument::bufferChanged, this, &TextViewAnnouncer::tellEdit);
    // Caret and selection are followed through the view rather than the document, because the view
    // signals them once it shows them, and a reader may ask for the caret's place on the screen at
    // once.
    connect(view, &TextView::cursorPositionChanged, this, &TextViewAnnouncer::tellCaret);
    connect(view, &TextView::selectionChanged, this, &TextViewAnnouncer::tellSelection);
}

void TextViewAnnouncer::tellEdit(const TextBuffer::Change &change)
{
    // Taken before the check for listeners, so that the copy is released even when nobody is told.
    const QString removed = std::exchange(m_removedText, QString());
    if (!QAccessible::isActive())
        return;
    try {
        const int position = int(change.position);
        const QString inserted =
            m_view->document()->textBetween(change.position, change.position + change.insertedLength);
        // The kind of event follows from which side is empty. Typing "dog" over "cat" at 10 sends
        // one update at 10 with both words, while plain typing sends an insertion and a deletion
        // sends a removal.
        if (removed.isEmpty()) {
            QAccessibleTextInsertEvent event(m_view, position, inserted);
            QAccessible::updateAccessibility(&event);
        } else if (inserted.isEmpty()) {
            QAccessibleTextRemoveEvent event(m_view, position, removed);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextUpdateEvent event(m_view, position, removed, inserted);
            QAccessible::updateAccessibility(&event);
        }
    } catch (const std::bad_alloc &) {
        // The assistive technology misses this one change.
    }
}

void TextViewAnnouncer::tellCaret()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTextCursorEvent event(m_view, int(m_view->document()->position()));
    QAccessible::updateAccessibility(&event);
}

void TextViewAnnouncer::tellSelection()
{
    if (!QAccessible::isActive())
        return;
    const TextDocument *document = m_view->document();
    QAccessibleTextSelectionEvent event(m_view, int(document->selectionStart()), int(document->selectionEnd()));
    QAccessible::updateAccessibility(&event);
}
