#pragma once

// Answers modal dialogs from a timer, the way a person would: waits for the
// next modal widget to be shown and hands it to a callback.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Modal {

// Calls answer(widget) for the first modal widget that is visible and is not
// `previous` (pass the dialog that is still open when one modal box opens
// another). Gives up after timeoutMs with a warning. Returns the polling timer,
// which deletes itself once it has answered or given up.
inline QTimer *whenShown(std::function<void(QWidget *)> answer, QWidget *previous = nullptr,
                      int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QPointer<QWidget> skip(previous);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, answer, clock, skip, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && w != skip.data()) {
            timer->stop();
            timer->deleteLater();
            answer(w);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            qWarning("Modal::whenShown: no modal widget appeared");
        }
    });
    timer->start(10);
    return timer;
}

// Stops waiting for a modal widget, for a step that may or may not show one.
inline void stopWaiting(const QPointer<QTimer> &timer)
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
}

// Clicks the button of a message box whose text (with "&") is `caption`.
inline bool clickButton(QWidget *w, const QString &caption)
{
    const auto buttons = w->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (b->text() == caption) {
            b->click();
            return true;
        }
    }
    return false;
}

// Records a message box's caption and text, then closes it with its first button.
struct Seen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
    QPointer<QTimer> watcher; // pass to stopWaiting() when no box came
};

inline std::shared_ptr<Seen> acceptMessageBox(QWidget *previous = nullptr)
{
    auto seen = std::make_shared<Seen>();
    seen->watcher = whenShown(
        [seen](QWidget *w) {
            seen->shown = true;
            seen->caption = w->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                seen->text = box->text();
                seen->icon = box->icon();
                box->accept();
                if (box->isVisible())
                    box->done(0);
            } else {
                w->close();
            }
        },
        previous);
    return seen;
}

} // namespace Modal
