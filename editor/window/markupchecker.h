#pragma once

#include "markupcheck.h"

#include <QObject>
#include <QThreadPool>

#include <optional>

// Runs the markup check on a copy of the text on a thread of its own, so
// that typing goes on while a long page is checked. One run at a time: a
// text given during a run waits for it (only the newest waits), and the
// run's findings, about a text that has changed since, are dropped.
class MarkupChecker : public QObject
{
    Q_OBJECT

public:
    explicit MarkupChecker(QObject *parent = nullptr);
    // Waits for a run under way.
    ~MarkupChecker() override;

    void check(const QString &text);
    bool isBusy() const { return m_busy; }

signals:
    void checked(const QList<MarkupMessage> &messages);

private:
    void start(const QString &text);
    void finished(const QList<MarkupMessage> &messages);

    QThreadPool m_pool;
    bool m_busy = false;
    std::optional<QString> m_waiting;
};
