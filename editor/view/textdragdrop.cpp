/*
 * Covers both ends of a drag: dragSelection runs the source side, while actionFor and drop serve
 * the target side, which may be the same view. A mark in the dragged data tells a view its own
 * drag. When a view's selection is moved within it, drop runs inside dragSelection's loop and sets
 * m_movedHere, so that the text is not removed a second time.
 */
#include "textdragdrop.h"

#include "textdocument.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace {

// The format that marks a drag as coming from a view of this process.
const QString DragSourceFormat = QStringLiteral("application/x-tagwright-drag-source");

} // namespace

TextDragDrop::TextDragDrop(const QWidget *view, TextDocument &document) : m_view(view), m_document(document)
{
}

QByteArray TextDragDrop::sourceMark() const
{
    // The process id is needed because views in two processes can have the same address.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(quintptr(m_view));
}

bool TextDragDrop::isOwnDrag(const QMimeData *data) const
{
    // A drag without the format yields empty data, which cannot match: the mark has at least its
    // colon.
    return data->data(DragSourceFormat) == sourceMark();
}

QMimeData *TextDragDrop::createDragData() const
{
    auto *data = new QMimeData;
    data->setText(m_document.selectedText());
    data->setData(DragSourceFormat, sourceMark());
    return data;
}

void TextDragDrop::dragSelection(QWidget *source)
{
    // Noted before the loop runs, as the selection can change before it returns.
    const qint64 from = m_document.selectionStart();
    const qint64 to = m_document.selectionEnd();
    auto *drag = new QDrag(source);
    drag->setMimeData(createDragData());
    m_movedHere = false;
    const QPointer<QWidget> alive(source);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (!alive)
        return;
    // The text goes only if the drop was made elsewhere and the noted range still fits the
    // document.
    if (action == Qt::MoveAction && !m_movedHere && !m_document.isLoading() && to <= m_document.length())
        m_document.model().replace(from, to, {});
}

Qt::DropAction TextDragDrop::actionFor(const QDropEvent *event, qint64 position) const
{
    const QMimeData *data = event->mimeData();
    if (m_document.isLoading() || !data->hasText())
        return Qt::IgnoreAction;
    if (isOwnDrag(data)) {
        // The edges are let through: a copy there is a real insertion, and drop turns a move there
        // into nothing.
        if (position > m_document.selectionStart() && position < m_document.selectionEnd())
            return Qt::IgnoreAction; // onto the selection itself
        const Qt::DropAction wanted = (event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction;
        return event->possibleActions() & wanted ? wanted : Qt::IgnoreAction;
    }
    const Qt::DropAction proposed = event->proposedAction();
    if (proposed == Qt::MoveAction || proposed == Qt::CopyAction)
        return proposed;
    // Another proposal, such as a link, becomes a copy if the source allows one.
    return event->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::IgnoreAction;
}

Qt::DropAction TextDragDrop::drop(const QDropEvent *event, qint64 position)
{
    const Qt::DropAction action = actionFor(event, position);
    if (action == Qt::IgnoreAction)
        return action;
    EditingModel &model = m_document.model();
    const QString text = event->mimeData()->text();
    qint64 at = position;
    if (action == Qt::MoveAction && isOwnDrag(event->mimeData())) {
        const qint64 from = m_document.selectionStart();
        const qint64 to = m_document.selectionEnd();
        // Set before the return below: a move onto the selection's edge still reports MoveAction,
        // and dragSelection would otherwise delete the text.
        m_movedHere = true;
        if (position >= from && position <= to)
            return action; // onto its own edge: nothing moves
        // Removing the selection shifts what follows it: with 5 to 10 selected, a drop at 20
        // inserts at 15, and one at 2 stays at 2.
        if (at > to)
            at -= to - from;
        m_document.editGroup([&] {
            model.replace(from, to, {});
            model.replace(at, at, text);
        });
    } else {
        model.replace(at, at, text);
    }
    m_document.setSelection(at, at + text.size());
    return action;
}
