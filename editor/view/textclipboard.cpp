/*
 * Copy, cut and paste act at once, while the primary selection is offered later from the event
 * loop, with one flag letting a single offer wait at a time. The offer reads the selection when it
 * runs, so it carries the latest one.
 */
#include "textclipboard.h"

#include "textdocument.h"

#include <QGuiApplication>
#include <QTimer>

#include <new>

void TextClipboard::copy() const
{
    if (m_document.hasSelection())
        QGuiApplication::clipboard()->setText(m_document.selectedText());
}

void TextClipboard::cut()
{
    if (!m_document.hasSelection())
        return;
    // Copying comes first: if it throws, the text is still in the document.
    copy();
    m_document.model().removeSelection();
}

void TextClipboard::paste(QClipboard::Mode mode)
{
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        m_document.insertText(text);
}

void TextClipboard::offerSelection()
{
    if (!QGuiApplication::clipboard()->supportsSelection() || !m_document.hasSelection() || m_offerPending)
        return;
    m_offerPending = true;
    // Only the end of m_context cancels the call, which uses this object, so this object must live
    // as long as the context.
    QTimer::singleShot(0, m_context, [this] {
        m_offerPending = false;
        try {
            if (m_document.hasSelection())
                QGuiApplication::clipboard()->setText(m_document.selectedText(), QClipboard::Selection);
        } catch (const std::bad_alloc &) {
            // A selection too large to copy now is not offered.
        }
    });
}
