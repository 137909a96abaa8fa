#include "textview.h"

#include "textviewaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The text around the caret that input methods are told of, each way.
constexpr qsizetype SurroundingChars = 512;
// The format that marks a drag as coming from a view of this process.
const QString DragSourceFormat = QStringLiteral("application/x-tagwright-drag-source");

// A key event's text that is typed as it is: no control characters, and no
// Ctrl or Alt held (AltGr, which some systems report as Ctrl+Alt, is let through).
bool isTypedText(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (ctrl != alt)
        return false;
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isRedo(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return event->matches(QKeySequence::Redo) || (mods == Qt::ControlModifier && event->key() == Qt::Key_Y)
        || (mods == (Qt::ControlModifier | Qt::ShiftModifier) && event->key() == Qt::Key_Z);
}

// Ctrl+Return, Ctrl+Enter and Ctrl+Tab type nothing: they are left to the
// widgets around the view, as QPlainTextEdit leaves them.
bool isCtrlBreakOrTab(const QKeyEvent *event)
{
    const int key = event->key();
    return (event->modifiers() & Qt::ControlModifier)
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab);
}

// Keys keyPressEvent acts on without Alt: moves, deletions, breaks, Tab.
bool isEditingKey(const QKeyEvent *event)
{
    if (event->modifiers() & Qt::AltModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        return !isCtrlBreakOrTab(event);
    default:
        return false;
    }
}

} // namespace

TextView::TextView(QWidget *parent)
    : QAbstractScrollArea(parent), m_document(new TextDocument(this)), m_buffer(m_document->buffer()),
      m_model(m_document->model()), m_renderer(m_buffer)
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

    TextViewAccessible::installFactory();
    // Assistive technologies are told the text an edit removes.
    connect(m_document, &TextDocument::aboutToChange, this, [this](qint64 start, qint64 length) {
        m_removedText = QAccessible::isActive() ? m_buffer.text(start, length) : QString();
    });
    connect(m_document, &TextDocument::bufferChanged, this, &TextView::onBufferChanged);
    connect(m_document, &TextDocument::selectionChanged, this, &TextView::onCaretChanged);
    connect(m_document, &TextDocument::batchFinished, this, &TextView::onBatchFinished);
    connect(m_document, &TextDocument::loaded, this, &TextView::onLoaded);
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
    m_topLine = 0;
    m_topRowInLine = 0;
    m_renderer.clearColors();
    resetLayout();
    updateScrollBar();
    viewport()->update();
    onCaretChanged();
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

void TextView::copy() const
{
    if (m_model.hasSelection())
        QGuiApplication::clipboard()->setText(m_model.selectedText());
}

void TextView::cut()
{
    if (!m_model.hasSelection())
        return;
    copy();
    m_model.removeSelection();
}

void TextView::paste()
{
    pasteFrom(QClipboard::Clipboard);
}

void TextView::pasteFrom(int mode)
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Mode(mode));
    if (!text.isEmpty())
        m_model.insertText(text);
}

qint64 TextView::topRow() const
{
    return m_layout->firstRow(m_topLine) + m_topRowInLine;
}

int TextView::visibleRows() const
{
    return qMax(1, int(viewport()->height() / m_rowHeight));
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
    m_topLine = qMin(m_topLine, m_buffer.lineCount() - 1);
    m_topRowInLine = qMin(m_topRowInLine, m_layout->rowsOfLine(m_topLine) - 1);
}

void TextView::updateScrollBar()
{
    if (!m_layout || m_document->isLoading())
        return;
    const qint64 maxTop = qMax<qint64>(0, m_layout->rowCount() - visibleRows());
    if (topRow() > maxTop) {
        const DocumentLayout::RowLocation top = m_layout->locate(maxTop);
        m_topLine = top.line;
        m_topRowInLine = top.rowInLine;
    }
    QScrollBar *bar = verticalScrollBar();
    m_settingScrollBar = true;
    // The scroll bar counts in int: rows past INT_MAX are reached by the
    // caret, not by the bar.
    bar->setRange(0, int(qMin<qint64>(maxTop, INT_MAX)));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
    bar->setValue(int(qMin<qint64>(topRow(), INT_MAX)));
    m_settingScrollBar = false;
}

void TextView::scrollToRow(qint64 row)
{
    row = qBound<qint64>(0, row, qMax<qint64>(0, m_layout->rowCount() - visibleRows()));
    const DocumentLayout::RowLocation top = m_layout->locate(row);
    if (top.line == m_topLine && top.rowInLine == m_topRowInLine)
        return;
    m_topLine = top.line;
    m_topRowInLine = top.rowInLine;
    updateScrollBar();
    viewport()->update();
}

void TextView::scrollContentsBy(int, int)
{
    if (m_settingScrollBar || m_document->isLoading())
        return;
    const DocumentLayout::RowLocation top = m_layout->locate(verticalScrollBar()->value());
    m_topLine = top.line;
    m_topRowInLine = top.rowInLine;
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_document->isLoading())
        return;
    if (wrapWidth() != m_layout->width()) {
        m_layout->setWidth(wrapWidth());
        m_topRowInLine = qMin(m_topRowInLine, m_layout->rowsOfLine(m_topLine) - 1);
    }
    updateScrollBar();
}

void TextView::ensureCaretVisible()
{
    showPosition(m_model.position());
}

void TextView::showPosition(qint64 position)
{
    if (m_document->isLoading())
        return;
    const qint64 row = m_layout->rowOf(qBound<qint64>(0, position, m_buffer.size()));
    const qint64 top = topRow();
    if (row < top) {
        scrollToRow(row);
        return;
    }
    if (row < top + visibleRows())
        return;
    // The caret's row at the bottom. The top is found by walking up from
    // the caret's line with each line laid out, not by subtracting rows:
    // the lines above may only be estimated, and the paint lays them out.
    const DocumentLayout::RowLocation caret = m_layout->locate(row);
    qsizetype line = caret.line;
    qsizetype rowInLine = caret.rowInLine;
    qint64 above = visibleRows() - 1;
    while (above > rowInLine && line > 0) {
        above -= rowInLine + 1;
        --line;
        rowInLine = m_layout->rowsOfLine(line) - 1;
    }
    m_topLine = line;
    m_topRowInLine = above <= rowInLine ? rowInLine - qsizetype(above) : 0;
    updateScrollBar();
    viewport()->update();
}

QRect TextView::caretRect()
{
    return caretRectAt(m_model.position());
}

QRect TextView::caretRectAt(qint64 position)
{
    const qint64 row = m_layout->rowOf(position);
    const int width = qMax(1, style()->pixelMetric(QStyle::PM_TextCursorWidth));
    // After blanks that hang past the edge, at the edge.
    const qreal x = qMin<qreal>(LeftMargin + m_layout->x(position), viewport()->width() - width);
    const qreal y = qreal(row - topRow()) * m_rowHeight;
    return QRect(int(x), int(y), width, int(m_rowHeight));
}

QRect TextView::characterRect(qint64 position)
{
    if (m_document->isLoading() || position < 0 || position >= m_buffer.size())
        return QRect();
    const qint64 row = m_layout->rowOf(position);
    if (row < topRow() || row >= topRow() + visibleRows())
        return QRect();
    const qreal x = LeftMargin + m_layout->x(position);
    // Up to the next character on the row (on its left in right-to-left
    // text), else an average width.
    const qreal next = position + 1 < m_layout->rowEnd(row) ? LeftMargin + m_layout->x(position + 1)
                                                            : x + QFontMetricsF(font()).averageCharWidth();
    const qreal y = qreal(row - topRow()) * m_rowHeight;
    return QRectF(qMin(x, next), y, qMax<qreal>(1, qAbs(next - x)), m_rowHeight).toAlignedRect();
}

qint64 TextView::positionAt(QPointF point)
{
    const qint64 rows = m_layout->rowCount();
    const qint64 row = topRow() + qint64(std::floor(point.y() / m_rowHeight));
    if (row < 0)
        return 0;
    if (row >= rows)
        return m_buffer.size();
    return m_layout->positionAt(row, point.x() - LeftMargin);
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

void TextView::updateRows(qint64 from, qint64 to)
{
    const qint64 top = topRow();
    const qint64 first = qMax<qint64>(from - top, 0);
    const qint64 last = qMin<qint64>(to - top, visibleRows() + 1);
    if (first < last)
        viewport()->update(0, int(qreal(first) * m_rowHeight), viewport()->width(),
                           int(std::ceil(qreal(last - first) * m_rowHeight)));
}

void TextView::onBufferChanged(const TextBuffer::Change &change)
{
    // The text has changed: what follows it here must not fail, or the
    // view would show another text than the buffer holds.
    setMarkedRange(-1, -1);
    const qint64 oldTop = topRow();
    const qsizetype removedEnd = change.firstLine + change.linesRemoved;
    const qsizetype shift = change.linesInserted - change.linesRemoved;
    DocumentLayout::RowChange rows;
    bool laidOutAnew = false;
    try {
        rows = m_layout->apply(change);
        m_renderer.moveColors(change.firstLine, removedEnd, shift);
    } catch (const std::bad_alloc &) {
        // Made anew from the estimate, which takes far less than the rows
        // that could not be laid out; the colours come again when shown.
        m_renderer.clearColors();
        m_layout.reset();
        resetLayout();
        laidOutAnew = true;
    }
    if (QAccessible::isActive()) {
        try {
            tellAccessibility(change);
        } catch (const std::bad_alloc &) {
            // The assistive technology misses this one change.
        }
    }
    if (m_topLine >= removedEnd)
        m_topLine += shift;
    else if (m_topLine >= change.firstLine + change.linesInserted)
        m_topLine = qMax<qsizetype>(0, change.firstLine + change.linesInserted - 1);
    m_topLine = qMin(m_topLine, m_buffer.lineCount() - 1);
    m_topRowInLine = qMin(m_topRowInLine, m_layout->rowsOfLine(m_topLine) - 1);

    // The edits of a batch are shown once, when it ends.
    if (batching())
        return;
    updateScrollBar();
    ensureCaretVisible();
    // From the first row that changed to the end of its line, whose later
    // rows show the text shifted, when the rows after it stay where they
    // were; else everything from that row down, or all when the view scrolled.
    if (topRow() != oldTop || laidOutAnew)
        viewport()->update();
    else if (rows.oldCount == rows.newCount && change.linesRemoved == 1 && change.linesInserted == 1)
        updateRows(rows.firstRow, m_layout->firstRow(change.firstLine) + m_layout->rowsOfLine(change.firstLine));
    else
        updateRows(rows.firstRow, std::numeric_limits<qint64>::max());
}

void TextView::tellAccessibility(const TextBuffer::Change &change)
{
    const int position = int(change.position);
    const QString removed = std::exchange(m_removedText, QString());
    const QString inserted = m_buffer.text(change.position, change.insertedLength);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(this, position, inserted);
        QAccessible::updateAccessibility(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, position, removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(this, position, removed, inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TextView::onBatchFinished()
{
    restartBlinking();
    updateScrollBar();
    ensureCaretVisible();
    viewport()->update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
}

void TextView::onCaretChanged()
{
    if (m_document->isLoading())
        return;
    const qint64 position = m_model.position();
    const qint64 anchor = m_model.anchor();
    // Inside a batch the view is brought up to date when it ends.
    if (!batching()) {
        restartBlinking();
        const qint64 oldTop = topRow();
        ensureCaretVisible();
        // The caret where it was and where it is; with a selection that
        // changed, the rows between them, or everything when the anchor
        // moved too.
        viewport()->update(m_paintedCaret);
        if (topRow() != oldTop || (anchor != m_lastAnchor && (anchor != position || m_lastAnchor != m_lastPosition)))
            viewport()->update();
        else if (anchor != position || m_lastAnchor != m_lastPosition) {
            const qint64 from = m_layout->rowOf(qMin(position, m_lastPosition));
            const qint64 to = m_layout->rowOf(qMax(position, m_lastPosition));
            updateRows(from, to + 1);
        }
        viewport()->update(caretRect());
    }
    const bool selectionMoved = (position != anchor || m_lastPosition != m_lastAnchor)
        && (qMin(position, anchor) != qMin(m_lastPosition, m_lastAnchor)
            || qMax(position, anchor) != qMax(m_lastPosition, m_lastAnchor));
    const bool caretMoved = position != m_lastPosition;
    m_lastPosition = position;
    m_lastAnchor = anchor;
    if (hasFocus() && !batching())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    if (QAccessible::isActive()) {
        if (caretMoved) {
            QAccessibleTextCursorEvent event(this, int(position));
            QAccessible::updateAccessibility(&event);
        }
        if (selectionMoved) {
            QAccessibleTextSelectionEvent event(this, int(qMin(position, anchor)), int(qMax(position, anchor)));
            QAccessible::updateAccessibility(&event);
        }
    }
    if (caretMoved)
        emit cursorPositionChanged();
    if (selectionMoved) {
        emit selectionChanged();
        offerPrimarySelection();
    }
}

void TextView::offerPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !m_model.hasSelection() || m_primaryPending)
        return;
    // Once the selection has settled: dragging or Shift+Ctrl+End over a
    // large text copies it once.
    m_primaryPending = true;
    QTimer::singleShot(0, this, [this] {
        m_primaryPending = false;
        if (m_model.hasSelection())
            QGuiApplication::clipboard()->setText(m_model.selectedText(), QClipboard::Selection);
    });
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
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        if (!m_dragging || m_document->isLoading()) {
            m_autoScroll.stop();
            return;
        }
        // Further each time the farther the pointer is past the edge (a row
        // for each row's height of the distance), the selection following to
        // the row at that edge.
        const bool up = m_dragPoint.y() < 0;
        const qreal past = up ? -m_dragPoint.y() : m_dragPoint.y() - viewport()->height();
        const qint64 rows = qMax<qint64>(1, qint64(std::ceil(past / m_rowHeight)));
        scrollToRow(topRow() + (up ? -rows : rows));
        const qreal y = up ? 0 : (visibleRows() - 0.5) * m_rowHeight;
        selectUnit(positionAt(QPointF(m_dragPoint.x(), y)), true);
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

void TextView::moveTo(qint64 position, bool keepAnchor)
{
    m_model.setPosition(position, keepAnchor);
}

void TextView::moveRows(qint64 delta, bool keepAnchor)
{
    const qint64 position = m_model.position();
    // The x the moves aim at holds until the caret is set otherwise.
    const qreal x = m_desiredX && m_desiredXCaret == m_model.caretSets() ? *m_desiredX : m_layout->x(position);
    // Up on the first row and Page Up on the first page keep the column on
    // that row (Down and Page Down at the end likewise); with Shift they
    // select to the start or the end of the document, as in QPlainTextEdit.
    if (!keepAnchor) {
        const qint64 row = m_layout->rowOf(position);
        delta = qBound(-row, delta, qMax<qint64>(0, m_layout->rowCount() - 1 - row));
    }
    m_model.setPosition(m_layout->nextRowPosition(position, x, delta), keepAnchor);
    m_desiredX = x;
    m_desiredXCaret = m_model.caretSets();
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

template<class F> bool TextView::withinMemory(F &&f)
{
    try {
        return f();
    } catch (const std::bad_alloc &) {
        ++m_outOfMemoryCount;
        if (!std::exchange(m_outOfMemoryPending, true)) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_outOfMemoryPending = false;
                    emit outOfMemory();
                },
                Qt::QueuedConnection);
        }
        return true;
    }
}

bool TextView::handleEvent(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the view handles itself are not window shortcuts while it
        // has the focus.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Undo) || isRedo(key) || key->matches(QKeySequence::Copy)
            || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste)
            || key->matches(QKeySequence::SelectAll) || isEditingKey(key) || isTypedText(key)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab is typed, not a move to the next widget.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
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
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    using Move = EditingModel::Move;
    if (isCtrlBreakOrTab(event)) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Undo)) {
        m_document->undo();
    } else if (isRedo(event)) {
        m_document->redo();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::SelectAll)) {
        m_model.selectAll();
    } else {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // In a right-to-left paragraph, Left goes on in the text: the
            // way its letters run.
            const bool forward =
                (event->key() == Qt::Key_Right) != m_layout->isRightToLeft(m_layout->rowOf(m_model.position()));
            if (forward)
                m_model.move(ctrl ? Move::NextWord : Move::NextCharacter, shift);
            else
                m_model.move(ctrl ? Move::PreviousWord : Move::PreviousCharacter, shift);
            break;
        }
        case Qt::Key_Up:
            moveRows(-1, shift);
            break;
        case Qt::Key_Down:
            moveRows(1, shift);
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const qint64 delta = event->key() == Qt::Key_PageDown ? visibleRows() : -visibleRows();
            scrollToRow(topRow() + delta);
            moveRows(delta, shift);
            break;
        }
        case Qt::Key_Home:
            moveTo(ctrl ? 0 : m_layout->rowStartPosition(m_model.position()), shift);
            break;
        case Qt::Key_End:
            moveTo(ctrl ? m_buffer.size() : m_layout->rowEndPosition(m_model.position()), shift);
            break;
        case Qt::Key_Backspace:
            if (ctrl)
                m_model.deletePreviousWord();
            else
                m_model.deletePrevious();
            break;
        case Qt::Key_Delete:
            if (ctrl)
                m_model.deleteNextWord();
            else
                m_model.deleteNext();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_model.insertText(u"\n");
            break;
        case Qt::Key_Tab:
            m_model.insertText(u"\t");
            break;
        case Qt::Key_Insert:
            break;
        default:
            if (!isTypedText(event)) {
                event->ignore();
                return;
            }
            m_model.insertText(event->text());
            break;
        }
    }
    event->accept();
    ensureCaretVisible();
}

std::pair<qint64, qint64> TextView::wordAt(qint64 position) const
{
    return m_model.wordAt(position);
}

std::pair<qint64, qint64> TextView::lineAt(qint64 position) const
{
    const TextBuffer::Cursor cursor = m_buffer.cursor(position);
    const qint64 lineStart = position - cursor.column;
    const qint64 lineEnd = lineStart + m_buffer.lineLength(cursor.line);
    // The line with its break, as a triple click takes it.
    return {lineStart, qMin(lineEnd + 1, m_buffer.size())};
}

void TextView::selectUnit(qint64 position, bool extend)
{
    if (m_dragUnit == DragUnit::Character) {
        moveTo(position, extend);
        return;
    }
    const auto unitAt = [this](qint64 p) { return m_dragUnit == DragUnit::Word ? wordAt(p) : lineAt(p); };
    const std::pair<qint64, qint64> origin = unitAt(m_dragOrigin);
    const std::pair<qint64, qint64> here = unitAt(position);
    if (!extend || position >= origin.first)
        m_model.setSelection(origin.first, qMax(origin.second, here.second));
    else
        m_model.setSelection(origin.second, here.first);
}

void TextView::mousePressEvent(QMouseEvent *event)
{
    if (m_document->isLoading())
        return;
    const qint64 position = positionAt(event->position());
    if (event->button() == Qt::MiddleButton) {
        if (QGuiApplication::clipboard()->supportsSelection()) {
            moveTo(position, false);
            pasteFrom(QClipboard::Selection);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    if (m_tripleClick.isActive()
        && (event->position() - m_tripleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        m_dragUnit = DragUnit::Line;
        m_dragOrigin = position;
        selectUnit(position, false);
    } else if (!(event->modifiers() & Qt::ShiftModifier) && isOverSelection(event->position())) {
        // A drag of the selection, or a click once the button goes up.
        m_dragging = false;
        m_dragPending = true;
        m_pressPoint = event->position();
        m_pressPosition = position;
    } else {
        m_dragUnit = DragUnit::Character;
        moveTo(position, event->modifiers() & Qt::ShiftModifier);
    }
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_document->isLoading() || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    m_dragPending = false;
    m_dragging = true;
    m_dragUnit = DragUnit::Word;
    m_dragOrigin = positionAt(event->position());
    selectUnit(m_dragOrigin, false);
    m_tripleClick.start(QApplication::doubleClickInterval(), this);
    m_tripleClickPoint = event->position();
    event->accept();
}

void TextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragPending && (event->buttons() & Qt::LeftButton)
        && (event->position() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragPending = false;
        startDrag();
        return;
    }
    if (!m_dragging || !(event->buttons() & Qt::LeftButton) || m_document->isLoading())
        return;
    m_dragPoint = event->position();
    selectUnit(positionAt(m_dragPoint), true);
    // Above or below the rows shown, the view goes on scrolling while the
    // button is held.
    if (m_dragPoint.y() < 0 || m_dragPoint.y() >= viewport()->height())
        m_autoScroll.start(AutoScrollInterval, this);
    else
        m_autoScroll.stop();
    event->accept();
}

void TextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_autoScroll.stop();
        if (std::exchange(m_dragPending, false) && !m_document->isLoading())
            moveTo(m_pressPosition, false);
    }
    event->accept();
}

QByteArray TextView::dragSourceMark() const
{
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(this));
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

QMimeData *TextView::createDragData() const
{
    auto *data = new QMimeData;
    data->setText(m_model.selectedText());
    data->setData(DragSourceFormat, dragSourceMark());
    return data;
}

bool TextView::isOwnDrag(const QMimeData *data) const
{
    return data->data(DragSourceFormat) == dragSourceMark();
}

void TextView::startDrag()
{
    const qint64 from = m_model.selectionStart();
    const qint64 to = m_model.selectionEnd();
    auto *drag = new QDrag(this);
    drag->setMimeData(createDragData());
    m_movedHere = false;
    const QPointer<TextView> alive(this);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (!alive)
        return;
    // Moved to another program: the text leaves this one.
    if (action == Qt::MoveAction && !m_movedHere && !m_document->isLoading() && to <= m_buffer.size())
        m_model.replace(from, to, {});
}

Qt::DropAction TextView::dropActionFor(const QDropEvent *event, qint64 position) const
{
    const QMimeData *data = event->mimeData();
    if (m_document->isLoading() || !data->hasText())
        return Qt::IgnoreAction;
    if (isOwnDrag(data)) {
        if (position > m_model.selectionStart() && position < m_model.selectionEnd())
            return Qt::IgnoreAction; // onto the selection itself
        const Qt::DropAction wanted = (event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
        return event->possibleActions() & wanted ? wanted : Qt::IgnoreAction;
    }
    const Qt::DropAction proposed = event->proposedAction();
    if (proposed == Qt::MoveAction || proposed == Qt::CopyAction)
        return proposed;
    return event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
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
    const Qt::DropAction action = dropActionFor(event, position);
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
    const qint64 position = positionAt(event->position());
    const Qt::DropAction action = dropActionFor(event, position);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    const QString text = event->mimeData()->text();
    qint64 at = position;
    if (action == Qt::MoveAction && isOwnDrag(event->mimeData())) {
        // One undo step: out of its place and in at the drop.
        const qint64 from = m_model.selectionStart();
        const qint64 to = m_model.selectionEnd();
        m_movedHere = true;
        if (position >= from && position <= to) {
            event->acceptProposedAction();
            return; // onto its own edge: nothing moves
        }
        m_document->beginEditGroup();
        m_model.replace(from, to, {});
        if (at > to)
            at -= to - from;
        m_model.replace(at, at, text);
        m_document->endEditGroup();
    } else {
        m_model.replace(at, at, text);
    }
    m_model.setSelection(at, at + text.size());
    event->setDropAction(action);
    event->accept();
    setFocus(Qt::OtherFocusReason);
}

QMenu *TextView::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const bool selection = m_model.hasSelection();
    const auto add = [this, menu](const char *text, QKeySequence::StandardKey key, bool enabled, auto slot) {
        QString label = QCoreApplication::translate("QWidgetTextControl", text);
        const QString keys = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!keys.isEmpty())
            label += QLatin1Char('\t') + keys;
        QAction *action = menu->addAction(label);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, [this, slot] {
            withinMemory([&] {
                slot();
                return true;
            });
        });
        return action;
    };
    add("&Undo", QKeySequence::Undo, m_model.canUndo(), [this] {
        m_document->undo();
    })->setObjectName(QStringLiteral("edit-undo"));
    add("&Redo", QKeySequence::Redo, m_model.canRedo(), [this] {
        m_document->redo();
    })->setObjectName(QStringLiteral("edit-redo"));
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, selection, [this] { cut(); })->setObjectName(QStringLiteral("edit-cut"));
    add("&Copy", QKeySequence::Copy, selection, [this] { copy(); })->setObjectName(QStringLiteral("edit-copy"));
    add("&Paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(), [this] {
        paste();
    })->setObjectName(QStringLiteral("edit-paste"));
    add("Delete", QKeySequence::UnknownKey, selection, [this] {
        m_model.removeSelection();
    })->setObjectName(QStringLiteral("edit-delete"));
    menu->addSeparator();
    add("Select All", QKeySequence::SelectAll, !m_buffer.isEmpty(), [this] {
        m_model.selectAll();
    })->setObjectName(QStringLiteral("select-all"));
    return menu;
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
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        if (event->replacementLength() > 0) {
            const qint64 start = m_model.position() + event->replacementStart();
            m_model.replace(start, start + event->replacementLength(), event->commitString());
        } else {
            m_model.insertText(event->commitString());
        }
    }
    // The composed text's formats and caret, as the input method sends them.
    QList<QTextLayout::FormatRange> formats;
    int cursor = int(event->preeditString().size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::TextFormat) {
            const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
            if (format.isValid() && attribute.length > 0)
                formats.append({attribute.start, attribute.length, format});
        } else if (attribute.type == QInputMethodEvent::Cursor) {
            cursor = attribute.length > 0 ? attribute.start : -1; // a length of 0 hides it
        }
    }
    m_preedit.text = event->preeditString();
    m_preedit.formats = formats;
    m_preedit.cursor = cursor;
    viewport()->update();
    ensureCaretVisible();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto *self = const_cast<TextView *>(this);
    const qint64 position = m_model.position();
    const TextBuffer::Cursor cursor = m_buffer.cursor(position);
    const QString &line = m_buffer.line(cursor.line);
    const qsizetype from = qMax<qsizetype>(0, cursor.column - SurroundingChars);
    const qsizetype to = qMin(line.size(), cursor.column + SurroundingChars);
    const qint64 lineStart = position - cursor.column;
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle:
        return m_document->isLoading() ? QRect() : self->caretRect().translated(viewport()->pos());
    case Qt::ImSurroundingText:
        return line.mid(from, to - from);
    case Qt::ImCursorPosition:
        return int(cursor.column - from);
    case Qt::ImAnchorPosition:
        return int(qBound<qint64>(from, m_model.anchor() - lineStart, to) - from);
    case Qt::ImCurrentSelection:
        // Asked at every move of the caret: a large selection is not copied
        // out each time.
        return m_model.selectionEnd() - m_model.selectionStart() <= 2 * SurroundingChars ? m_model.selectedText()
                                                                                         : QString();
    case Qt::ImAbsolutePosition:
        return position;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
