#include "textview.h"

#include "editcontextmenu.h"
#include "inputmethodtext.h"
#include "keyinput.h"
#include "textviewaccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <limits>

TextView::TextView(QWidget *parent)
    : QAbstractScrollArea(parent), m_document(new TextDocument(this)), m_buffer(m_document->buffer()),
      m_model(m_document->model()), m_renderer(m_buffer), m_rows(viewport(), LeftMargin),
      m_clipboard(this, *m_document), m_caretMoves(*m_document), m_dragDrop(this, *m_document), m_gesture(*m_document)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fontChanged();

    connect(m_document, &TextDocument::bufferChanged, this, &TextView::onBufferChanged);
    connect(m_document, &TextDocument::selectionChanged, this, &TextView::onCaretChanged);
    connect(m_document, &TextDocument::batchFinished, this, &TextView::onBatchFinished);
    connect(m_document, &TextDocument::loaded, this, &TextView::onLoaded);
    TextViewAccessible::installFactory();
    new TextViewAnnouncer(this);
}

TextView::~TextView() = default;

void TextView::setLineColoring(LineColoring coloring, qsizetype context)
{
    m_renderer.setLineColoring(std::move(coloring), context);
    viewport()->update();
}

void TextView::recolor()
{
    m_renderer.clearColors();
    viewport()->update();
}

void TextView::setLineUnderlines(LineUnderlines underlines)
{
    m_renderer.setLineUnderlines(std::move(underlines));
    viewport()->update();
}

void TextView::onLoaded()
{
    // A text being composed belongs to the text that went.
    if (!m_preedit.text.isEmpty()) {
        m_preedit = {};
        if (hasFocus())
            QGuiApplication::inputMethod()->reset();
    }
    m_rows.toStart();
    m_renderer.clearColors();
    resetLayout();
    updateScrollBar();
    viewport()->update();
}

void TextView::setMarkedRange(qint64 from, qint64 to)
{
    if (from < 0)
        from = to = -1;
    if (from == m_markFrom && to == m_markTo)
        return;
    m_markFrom = from;
    m_markTo = to;
    viewport()->update();
}

qreal TextView::wrapWidth() const
{
    // As wide a margin on the right as on the left, the caret after the
    // last character inside it.
    return qMax<qreal>(1, viewport()->width() - 2 * LeftMargin);
}

void TextView::fontChanged()
{
    const QFontMetricsF metrics(font());
    m_rowHeight = std::ceil(metrics.lineSpacing());
    m_ascent = metrics.ascent();
    m_layout.reset();
    m_widths = std::make_unique<CharWidths>(font(), 8 * metrics.horizontalAdvance(QLatin1Char(' ')));
    m_renderer.setFont(font(), m_widths.get(), m_rowHeight, m_ascent);
    resetLayout();
    updateScrollBar();
    viewport()->update();
}

void TextView::resetLayout()
{
    m_layout = std::make_unique<DocumentLayout>(m_buffer, *m_widths, wrapWidth(), m_rowHeight);
    m_renderer.setLayout(m_layout.get());
    m_rows.setLayout(m_layout.get(), m_rowHeight);
}

void TextView::updateScrollBar()
{
    if (!m_layout || m_document->isLoading())
        return;
    m_rows.clamp();
    QScrollBar *bar = verticalScrollBar();
    m_settingScrollBar = true;
    // The scroll bar counts in int: rows past INT_MAX are reached by the
    // caret, not by the bar.
    bar->setRange(0, int(qMin<qint64>(m_rows.maxTop(), INT_MAX)));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
    bar->setValue(int(qMin<qint64>(topRow(), INT_MAX)));
    m_settingScrollBar = false;
}

void TextView::scrollToRow(qint64 row)
{
    if (!m_rows.scrollToRow(row))
        return;
    updateScrollBar();
    viewport()->update();
}

void TextView::scrollContentsBy(int, int)
{
    if (m_settingScrollBar || m_document->isLoading())
        return;
    m_rows.scrollToRow(verticalScrollBar()->value());
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_document->isLoading())
        return;
    if (wrapWidth() != m_layout->width())
        m_layout->setWidth(wrapWidth());
    updateScrollBar();
}

void TextView::showPosition(qint64 position)
{
    if (m_document->isLoading() || !m_rows.show(position))
        return;
    updateScrollBar();
    viewport()->update();
}

QRect TextView::caretRectAt(qint64 position)
{
    return m_rows.caretRect(position, qMax(1, style()->pixelMetric(QStyle::PM_TextCursorWidth)));
}

QRect TextView::characterRect(qint64 position)
{
    if (m_document->isLoading() || position < 0 || position >= m_buffer.size())
        return QRect();
    return m_rows.characterRect(position, QFontMetricsF(font()).averageCharWidth());
}

std::pair<qint64, qint64> TextView::rowBounds(qint64 position)
{
    const qint64 row = m_layout->rowOf(qBound<qint64>(0, position, m_buffer.size()));
    return {m_layout->rowStart(row), m_layout->rowEnd(row)};
}

void TextView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    if (m_document->isLoading())
        return;
    const bool focused = hasFocus();
    const qint64 rows = m_layout->rowCount();
    const qint64 top = topRow();
    // Rows keep one height; a glyph taller than its row (stacked marks, a
    // colour emoji, a CJK fallback font) reaches into the rows around it. The
    // row on either side of the area is drawn as well, so that a part of the
    // view painted alone shows what the whole view would, not a cut glyph.
    const int first = qMax<qint64>(-top, qint64(std::floor(event->rect().top() / m_rowHeight)) - 1);
    const int last = int(event->rect().bottom() / m_rowHeight) + 1;
    painter.setFont(font());
    // The count is asked again at each row: laying out the rows painted
    // makes the estimates below them exact.
    QRect caret = caretRect();
    const qint64 preeditRow = m_preedit.text.isEmpty() ? -1 : m_layout->rowOf(m_model.position());
    const TextRenderer::Frame frame{
        palette(), qreal(viewport()->width()), focused, m_model.selectionStart(), m_model.selectionEnd(), m_markFrom,
        m_markTo};
    for (int i = first; i <= last && top + i < m_layout->rowCount(); ++i) {
        if (top + i == preeditRow) {
            // No underlines under text being composed, which pushes the row aside.
            caret = m_renderer.paintPreeditRow(painter, frame, preeditRow, i * m_rowHeight, m_preedit, caret);
        } else {
            m_renderer.paintRow(painter, frame, top + i, i * m_rowHeight);
            m_renderer.paintUnderlines(painter, top + i, i * m_rowHeight);
        }
    }
    m_paintedCaret = caret;
    if (focused && m_caretShown && caret.intersects(event->rect()))
        painter.fillRect(caret, palette().brush(QPalette::Text));
    if (m_dropPosition >= 0)
        painter.fillRect(caretRectAt(m_dropPosition), palette().brush(QPalette::Text));

    // Laying out the rows painted may have made the row count exact.
    if (rows != m_layout->rowCount())
        QTimer::singleShot(0, this, &TextView::updateScrollBar);
    // Only the lines in view keep their colours.
    const qsizetype firstLine = m_layout->lineOfRow(qMax<qint64>(0, top - 1));
    const qsizetype lastLine = m_layout->lineOfRow(top + visibleRows() + 1);
    m_renderer.keepColors(firstLine, lastLine);
}

void TextView::onBufferChanged(const TextBuffer::Change &change)
{
    setMarkedRange(-1, -1);
    const qint64 oldTop = topRow();
    const std::optional<DocumentLayout::RowChange> rows = layOut(change);
    m_rows.follow(change);

    // The edits of a batch are shown once, when it ends.
    if (batching())
        return;
    showSafely([&] {
        updateScrollBar();
        ensureCaretVisible();
        // From the first row that changed to the end of its line, whose
        // later rows show the text shifted, when the rows after it stay
        // where they were; else everything from that row down, or all when
        // the view scrolled.
        if (!rows || topRow() != oldTop)
            viewport()->update();
        else if (rows->oldCount == rows->newCount && change.linesRemoved == 1 && change.linesInserted == 1)
            viewport()->update(m_rows.rowsRect(
                rows->firstRow, m_layout->firstRow(change.firstLine) + m_layout->rowsOfLine(change.firstLine)));
        else
            viewport()->update(m_rows.rowsRect(rows->firstRow, std::numeric_limits<qint64>::max()));
    });
}

std::optional<DocumentLayout::RowChange> TextView::layOut(const TextBuffer::Change &change)
{
    // The layout must follow the text, or the view would show another text
    // than the buffer holds.
    try {
        const DocumentLayout::RowChange rows = m_layout->apply(change);
        m_renderer.moveColors(change.firstLine, change.firstLine + change.linesRemoved,
                              change.linesInserted - change.linesRemoved);
        return rows;
    } catch (const std::bad_alloc &) {
        // Made anew from the estimate, which takes far less than the rows
        // that could not be laid out; the colours come again when shown.
        m_renderer.clearColors();
        m_layout.reset();
        resetLayout();
        return std::nullopt;
    }
}

// The view follows the document from the document's signals, inside its
// edits: memory that runs out while it scrolls or lays out rows leaves the
// edit made and the whole view to be painted again, never unwinding into
// the edit.
template<class F> void TextView::showSafely(F &&show)
{
    try {
        show();
    } catch (const std::bad_alloc &) {
        viewport()->update();
    }
}

void TextView::onBatchFinished()
{
    restartBlinking();
    showSafely([this] {
        updateScrollBar();
        ensureCaretVisible();
    });
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextView::onCaretChanged(qint64 lastPosition, qint64 lastAnchor)
{
    const qint64 position = m_model.position();
    const qint64 anchor = m_model.anchor();
    // Inside a batch the view is brought up to date when it ends.
    if (!batching()) {
        restartBlinking();
        showSafely([&] {
            const qint64 oldTop = topRow();
            ensureCaretVisible();
            // The caret where it was and where it is; with a selection that
            // changed, the rows between them, or everything when the anchor
            // moved too.
            viewport()->update(m_paintedCaret);
            if (topRow() != oldTop || (anchor != lastAnchor && (anchor != position || lastAnchor != lastPosition)))
                viewport()->update();
            else if (anchor != position || lastAnchor != lastPosition)
                viewport()->update(m_rows.rowsRect(m_layout->rowOf(qMin(position, lastPosition)),
                                                   m_layout->rowOf(qMax(position, lastPosition)) + 1));
            viewport()->update(caretRect());
        });
    }
    const bool selectionMoved = (position != anchor || lastPosition != lastAnchor)
        && (qMin(position, anchor) != qMin(lastPosition, lastAnchor)
            || qMax(position, anchor) != qMax(lastPosition, lastAnchor));
    const bool caretMoved = position != lastPosition;
    if (hasFocus() && !batching())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (caretMoved)
        emit cursorPositionChanged();
    if (selectionMoved) {
        emit selectionChanged();
        m_clipboard.offerSelection();
    }
}

void TextView::restartBlinking()
{
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0 && hasFocus())
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        if (!m_document->isLoading())
            viewport()->update(caretRect());
    } else if (event->timerId() == m_autoScroll.timerId()) {
        if (!m_gesture.isSelecting() || m_document->isLoading()) {
            m_autoScroll.stop();
            return;
        }
        // Further each time the farther the pointer is past the edge, the
        // selection following to the row at that edge.
        const auto [rows, edge] = m_rows.autoScroll(m_dragPoint);
        scrollToRow(topRow() + rows);
        m_gesture.move(positionAt(edge), m_dragPoint);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void TextView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlinking();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void TextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_widths && !m_document->isLoading())
        fontChanged();
}

// Memory that runs out while the view handles an event must not unwind
// through Qt's event delivery. The edit that ran out changed nothing (the
// model's edits fail whole); the window is told once the event is over.
bool TextView::event(QEvent *event)
{
    return withinMemory([&] { return handleEvent(event); });
}

bool TextView::viewportEvent(QEvent *event)
{
    return withinMemory([&] { return QAbstractScrollArea::viewportEvent(event); });
}

void TextView::ranOutOfMemory()
{
    ++m_outOfMemoryCount;
    if (std::exchange(m_outOfMemoryPending, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_outOfMemoryPending = false;
            emit outOfMemory();
        },
        Qt::QueuedConnection);
}

bool TextView::handleEvent(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys the view handles itself are not window shortcuts while it
        // has the focus.
        if (event->type() == QEvent::ShortcutOverride && KeyInput::isViewKey(key)) {
            event->accept();
            return true;
        }
        // Tab is typed, not a move to the next widget.
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Tab
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent *event)
{
    if (m_document->isLoading())
        return;
    if (KeyInput::isCtrlBreakOrTab(event)) {
        event->ignore();
        return;
    }
    // Page Up and Page Down scroll the view a page, the caret with it.
    const qint64 page = visibleRows();
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)
        scrollToRow(topRow() + (event->key() == Qt::Key_PageDown ? page : -page));
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste();
    else if (!m_caretMoves.apply(event, *m_layout, page) && !KeyInput::applyEdit(event, *m_document)) {
        event->ignore();
        return;
    }
    event->accept();
    ensureCaretVisible();
}

void TextView::mousePressEvent(QMouseEvent *event)
{
    if (m_document->isLoading())
        return;
    const qint64 position = positionAt(event->position());
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection()) {
            m_model.setPosition(position);
            m_clipboard.paste(QClipboard::Selection);
        }
    } else if (event->button() == Qt::LeftButton) {
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        m_gesture.press(position, event->position(), shift, !shift && isOverSelection(event->position()));
    } else {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_document->isLoading() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    m_gesture.doubleClick(positionAt(event->position()), event->position());
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_document->isLoading())
        return;
    m_dragPoint = event->position();
    if (m_gesture.move(positionAt(m_dragPoint), m_dragPoint)) {
        m_dragDrop.dragSelection(this);
        return;
    }
    // Above or below the rows shown, the view goes on scrolling while the
    // button is held.
    if (m_gesture.isSelecting() && m_rows.autoScroll(m_dragPoint).first != 0)
        m_autoScroll.start(AutoScrollInterval, this);
    else
        m_autoScroll.stop();
    event->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_gesture.release();
        m_autoScroll.stop();
    }
    event->accept();
}

bool TextView::isOverSelection(QPointF point)
{
    if (!m_model.hasSelection() || m_document->isLoading())
        return false;
    const qint64 position = positionAt(point);
    const qint64 from = m_model.selectionStart();
    const qint64 to = m_model.selectionEnd();
    if (position < from || position > to)
        return false;
    // On the selection's edges, only the side of the selected text.
    const qreal x = LeftMargin + m_layout->x(position);
    return (position > from || point.x() >= x) && (position < to || point.x() < x);
}

void TextView::setDropPosition(qint64 position)
{
    if (position == m_dropPosition)
        return;
    if (m_dropPosition >= 0)
        viewport()->update(caretRectAt(m_dropPosition));
    m_dropPosition = position;
    if (m_dropPosition >= 0)
        viewport()->update(caretRectAt(m_dropPosition));
}

void TextView::dragEnterEvent(QDragEnterEvent *event)
{
    dragMoveEvent(event);
}

void TextView::dragMoveEvent(QDragMoveEvent *event)
{
    const qint64 position = m_document->isLoading() ? -1 : positionAt(event->position());
    const Qt::DropAction action = m_dragDrop.actionFor(event, position);
    if (action == Qt::IgnoreAction) {
        setDropPosition(-1);
        event->ignore();
        return;
    }
    setDropPosition(position);
    event->setDropAction(action);
    event->accept();
}

void TextView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropPosition(-1);
    event->accept();
}

void TextView::dropEvent(QDropEvent *event)
{
    setDropPosition(-1);
    const Qt::DropAction action = m_dragDrop.drop(event, positionAt(event->position()));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    setFocus(Qt::OtherFocusReason);
}

QMenu *TextView::createContextMenu(QWidget *parent)
{
    EditCommands commands;
    commands.cut = [this] { cut(); };
    commands.copy = [this] { copy(); };
    commands.paste = [this] { paste(); };
    commands.run = [this](const std::function<void()> &command) {
        withinMemory([&] {
            command();
            return true;
        });
    };
    return createEditContextMenu(*m_document, commands, parent);
}

void TextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TextView::inputMethodEvent(QInputMethodEvent *event)
{
    if (m_document->isLoading())
        return;
    InputMethodText::commit(*event, *m_document);
    m_preedit = InputMethodText::preeditOf(*event);
    viewport()->update();
    ensureCaretVisible();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImFont)
        return font();
    if (query == Qt::ImCursorRectangle)
        return m_document->isLoading() ? QRect()
                                       : const_cast<TextView *>(this)->caretRect().translated(viewport()->pos());
    const QVariant answer = InputMethodText::answer(query, *m_document);
    return answer.isValid() ? answer : QAbstractScrollArea::inputMethodQuery(query);
}

QMimeData *TextView::createDragData() const
{
    return m_dragDrop.createDragData();
}
