#include "markupchecker.h"

MarkupChecker::MarkupChecker(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
    // Tidy's parser descends once for each open element: room to spare
    // for MarkupCheck::MaxDepth of them.
    m_pool.setStackSize(64u * 1024 * 1024);
}

MarkupChecker::~MarkupChecker()
{
    // The run's answer, posted to this object, goes with it.
    m_pool.waitForDone();
}

void MarkupChecker::check(const QString &text)
{
    if (m_busy)
        m_waiting = text;
    else
        start(text);
}

void MarkupChecker::start(const QString &text)
{
    m_busy = true;
    m_pool.start([this, text] {
        QList<MarkupMessage> messages = MarkupCheck::run(text);
        QMetaObject::invokeMethod(
            this, [this, messages = std::move(messages)] { finished(messages); }, Qt::QueuedConnection);
    });
}

void MarkupChecker::finished(const QList<MarkupMessage> &messages)
{
    m_busy = false;
    if (m_waiting) {
        const QString text = std::move(*m_waiting);
        m_waiting.reset();
        start(text);
        return;
    }
    emit checked(messages);
}
