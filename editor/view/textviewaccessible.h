#pragma once

#include "textbuffer.h"

#include <QAccessibleWidget>
#include <QObject>

class TextDocument;
class TextView;

// The text of a TextView for assistive technologies: its characters, the
// caret, the selection, where each character is on the screen, the rows as
// they are shown (a "line" is a row, as a reader moving with Up and Down
// expects), the font and colour of each stretch, and edits. Text is taken
// from the buffer only as it is asked for: a character, word or sentence
// from its own line, never the whole document.
class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit TextViewAccessible(TextView *view);

    // Makes the interface for every TextView; once per application.
    static void installFactory();

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text t) const override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                         int *endOffset) const override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    TextView *view() const;
    TextDocument *document() const;
    // The piece of text of that kind that holds offset: [start, end).
    std::pair<int, int> pieceAt(int offset, QAccessible::TextBoundaryType type) const;
    std::pair<int, int> findPiece(int offset, QAccessible::TextBoundaryType type) const;
};

// Tells assistive technologies what happens to a view's text as its
// document changes: what each edit removed and inserted, and where the
// caret and the selection went. Nothing is told while none listens.
class TextViewAnnouncer : public QObject
{
public:
    // Follows view's document; made after the view has connected to it, so
    // that the view has laid out an edit before it is told.
    explicit TextViewAnnouncer(TextView *view);

private:
    void tellEdit(const TextBuffer::Change &change);
    void tellCaret();
    void tellSelection();

    TextView *m_view;
    QString m_removedText; // what the edit under way removes
};
