// The view and the input of the editing engine: a scroll area that shows a
// TextDocument word-wrapped at its right edge and turns keys, the mouse,
// drags and input methods into its edits.
//
// Only the rows in view (ViewportRows) are painted, by a TextRenderer. Rows
// are counted by the DocumentLayout, which lays out lines lazily; the
// vertical scroll bar follows the rows as the layout knows them. What keys,
// clicks, drags, drops and input methods do to the text is each in a class
// of its own (CaretMoves, KeyInput, SelectionGesture, TextDragDrop,
// TextClipboard, InputMethodText); the view turns events into their calls.
//
// Colouring is a callback given one line (or, for a long line, the part of
// it around what is shown) that lists coloured runs; the renderer keeps them
// for the lines in view only.

#pragma once

#include "caretmoves.h"
#include "charwidths.h"
#include "colorrun.h"
#include "documentlayout.h"
#include "editingmodel.h"
#include "textbuffer.h"
#include "selectiongesture.h"
#include "textclipboard.h"
#include "textdocument.h"
#include "textdragdrop.h"
#include "textrenderer.h"
#include "viewportrows.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

class QDropEvent;
class QKeyEvent;
class QMenu;
class QMimeData;

class TextView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    using ColorRun = ::ColorRun;
    using LineColoring = ::LineColoring;

    static constexpr qsizetype PartlyColoredLength = TextRenderer::PartlyColoredLength;
    static constexpr int LeftMargin = TextRenderer::LeftMargin;

    explicit TextView(QWidget *parent = nullptr);
    ~TextView() override;

    // The colouring of every line; an empty function colours nothing. With
    // context >= 0 it may be given a part of a long line, from at least
    // context characters before what is shown to context characters after
    // it (for a word matcher: the length of the longest word), and only
    // the runs of the part shown are used. With context < 0 it is given
    // whole lines only.
    void setLineColoring(LineColoring coloring, qsizetype context = -1);
    // Drops every line's colours: for a colouring whose rules changed.
    void recolor();

    // A wavy red line under columns [start, start + length) of a line (a
    // misspelt word): drawn by the view, no part of the text.
    using Underline = TextRenderer::Underline;
    // Fills *underlines (empty when called) for a line whose row is being
    // painted. Asked at every paint, so it answers from what it has at hand;
    // when it learns more it repaints the viewport. An empty function draws
    // none.
    using LineUnderlines = TextRenderer::LineUnderlines;
    void setLineUnderlines(LineUnderlines underlines);
    // The runs a line was last painted in (of a long line, those of the part
    // around what was shown), or null for a line not painted since it
    // changed or since it left the view.
    const std::vector<ColorRun> *paintedColors(qsizetype line) const { return m_renderer.paintedColors(line); }

    // The document shown: its text, caret, selection and edits. Nothing is
    // laid out, painted or edited while it loads.
    TextDocument *document() const { return m_document; }
    // A range painted as selected, in the active colours, while no selection
    // is shown: a found match, marked whether or not the view has the focus.
    // from < 0 marks nothing; an edit of the text drops the mark.
    void setMarkedRange(qint64 from, qint64 to);
    std::pair<qint64, qint64> markedRange() const { return {m_markFrom, m_markTo}; }

    // Runs f, an edit of the view's own (a key, a drop, a menu command):
    // memory that runs out inside it ends the edit unmade and is told by
    // outOfMemory() once the event is over, never unwinding through Qt's
    // frames. Returns what f returns, or true when memory ran out.
    template<class F> bool withinMemory(F &&f)
    {
        try {
            return f();
        } catch (const std::bad_alloc &) {
            ranOutOfMemory();
            return true;
        }
    }
    // How many events ran out of memory so far (each was told by outOfMemory()).
    qint64 outOfMemoryCount() const { return m_outOfMemoryCount; }
    void copy() const { m_clipboard.copy(); }
    void cut() { m_clipboard.cut(); }
    void paste() { m_clipboard.paste(); }

    // Scrolls as little as needed for the caret's row to be in view.
    void ensureCaretVisible() { showPosition(m_model.position()); }
    // The same for the row of any position.
    void showPosition(qint64 position);
    // The caret's rectangle in the viewport's coordinates.
    QRect caretRect() { return caretRectAt(m_model.position()); }
    // The rectangle of the character at position in the viewport's
    // coordinates, or a null one when it is not in view.
    QRect characterRect(qint64 position);
    // The buffer position nearest to a point of the viewport.
    qint64 positionAt(QPointF point) { return m_rows.positionAt(point); }
    // Where the row that holds position starts and ends (without the line
    // break after it).
    std::pair<qint64, qint64> rowBounds(qint64 position);
    // The stretch of one colour around position: its start, end and colour
    // (invalid for text in the default colour).
    using ColorStretch = TextRenderer::ColorStretch;
    ColorStretch colorAt(qint64 position) { return m_renderer.colorAt(position); }
    // The first row in view and the rows that fit.
    qint64 topRow() const { return m_rows.topRow(); }
    int visibleRows() const { return m_rows.visibleRows(); }
    // The width the lines wrap at, in pixels.
    qreal wrapWidth() const;

    // What a drag of the selection carries: its text, and a mark of this
    // view, so that dropping it back here moves it (or, with Ctrl, copies it).
    QMimeData *createDragData() const;
    // Where a drop would insert, shown as a second caret; -1 while no drag
    // is over the view.
    qint64 dropPosition() const { return m_dropPosition; }

    // The menu of the right button: Undo, Redo, Cut, Copy, Paste, Delete,
    // Select All, named as Qt names them in the language loaded.
    QMenu *createContextMenu(QWidget *parent);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The caret or the selection moved, once the view shows it.
    void cursorPositionChanged();
    void selectionChanged();
    // An edit from the keyboard, the mouse or the context menu ran out of
    // memory and was not made.
    void outOfMemory();

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void onLoaded();
    void onBufferChanged(const TextBuffer::Change &change);
    // Brings the layout up to date with a change of the text: which rows it
    // changed, or none when it had to be made anew.
    std::optional<DocumentLayout::RowChange> layOut(const TextBuffer::Change &change);
    // Edits of a batch are shown once, when they are all made.
    bool batching() const { return m_document->isBatching(); }
    // Scrolls and repaints what the batch left undone.
    void onBatchFinished();
    // The caret or the selection moved from where they were.
    void onCaretChanged(qint64 lastPosition, qint64 lastAnchor);
    // A new font: widths, row height and the layout again.
    void fontChanged();
    // The layout for the viewport's width, every line estimated again.
    void resetLayout();
    bool handleEvent(QEvent *event);
    void ranOutOfMemory();
    template<class F> void showSafely(F &&show);
    qint64 m_outOfMemoryCount = 0;
    bool m_outOfMemoryPending = false; // told once for a burst of events
    void updateScrollBar();
    // Puts the top at `row` (clamped), the scroll bar with it.
    void scrollToRow(qint64 row);
    void restartBlinking();
    // Whether a point of the viewport is over the selected text.
    bool isOverSelection(QPointF point);
    void setDropPosition(qint64 position);
    // The caret's rectangle were it at position.
    QRect caretRectAt(qint64 position);

    TextDocument *m_document;
    const TextBuffer &m_buffer;
    EditingModel &m_model;
    std::unique_ptr<CharWidths> m_widths;
    std::unique_ptr<DocumentLayout> m_layout;
    TextRenderer m_renderer;
    qreal m_rowHeight = 1;
    qreal m_ascent = 0;

    ViewportRows m_rows;
    bool m_settingScrollBar = false;

    QBasicTimer m_blink;
    bool m_caretShown = true;
    TextRenderer::Preedit m_preedit; // what an input method composes at the caret
    QRect m_paintedCaret; // where the last paint put the caret
    qint64 m_markFrom = -1;
    qint64 m_markTo = -1;

    TextClipboard m_clipboard;
    CaretMoves m_caretMoves;
    TextDragDrop m_dragDrop;
    SelectionGesture m_gesture;
    static constexpr int AutoScrollInterval = 50; // ms
    QBasicTimer m_autoScroll;
    QPointF m_dragPoint; // where the pointer was last seen in a drag
    qint64 m_dropPosition = -1;
};
