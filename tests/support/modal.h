#pragma once

// Answers modal dialogs from a timer, the way a person would: waits for the
// next modal widget to be shown and hands it to a callback.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace Modal {

// Calls answer(widget) for the first visible modal widget that `wanted`
// accepts. Gives up after timeoutMs with a warning. Returns the polling
// timer, which deletes itself once it has answered or given up.
inline QTimer *whenShownMatching(std::function<bool(QWidget *)> wanted, std::function<void(QWidget *)> answer,
                                 int timeoutMs = 10000)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, wanted, answer, clock, timeoutMs] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->isVisible() && wanted(w)) {
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> shown(w);
            answer(w);
            // A check that failed inside the answer left the dialog open:
            // close it, so the test goes on to report the failure instead
            // of waiting for its timeout.
            if (QTest::currentTestFailed() && shown && shown->isVisible()) {
                if (auto *dialog = qobject_cast<QDialog *>(shown.data()))
                    dialog->reject();
                else
                    shown->close();
            }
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

// Calls answer(widget) for the first modal widget that is visible and is not
// `previous` (pass the dialog that is still open when one modal box opens
// another).
inline QTimer *whenShown(std::function<void(QWidget *)> answer, QWidget *previous = nullptr, int timeoutMs = 10000)
{
    QPointer<QWidget> skip(previous);
    return whenShownMatching([skip](QWidget *w) { return w != skip.data(); }, std::move(answer), timeoutMs);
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

// What a message box showed.
struct Seen {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool shown = false;
    QPointer<QTimer> watcher; // pass to stopWaiting() when no box came

    void note(QWidget *w)
    {
        shown = true;
        caption = w->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            text = box->text();
            icon = box->icon();
        }
    }
};

// Records the next message box, then closes it with its first button.
inline std::shared_ptr<Seen> acceptMessageBox(QWidget *previous = nullptr)
{
    auto seen = std::make_shared<Seen>();
    seen->watcher = whenShown(
        [seen](QWidget *w) {
            seen->note(w);
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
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

// Records the next error box and closes it, letting the questions and file
// dialogs that come before it pass.
inline std::shared_ptr<Seen> acceptErrorBox()
{
    auto seen = std::make_shared<Seen>();
    seen->watcher = whenShownMatching(
        [](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            return box && box->icon() == QMessageBox::Critical;
        },
        [seen](QWidget *w) {
            seen->note(w);
            static_cast<QMessageBox *>(w)->accept();
        },
        20000);
    return seen;
}

// Records the next message box and answers it with the button of this caption.
inline std::shared_ptr<Seen> clickWhenShown(const QString &button)
{
    auto seen = std::make_shared<Seen>();
    seen->watcher = whenShown([seen, button](QWidget *w) {
        seen->note(w);
        QVERIFY(clickButton(w, button));
    });
    return seen;
}

// Answers the message box of this objectName with the button of this
// caption, letting any other box pass by unanswered.
inline std::shared_ptr<Seen> answerBox(const QString &box, const QString &button)
{
    auto seen = std::make_shared<Seen>();
    seen->watcher = whenShownMatching([box](QWidget *w) { return w->objectName() == box; },
                                      [seen, button](QWidget *w) {
                                          seen->note(w);
                                          QVERIFY(clickButton(w, button));
                                      });
    return seen;
}

// Picks a name (and optionally a filter item) in the next file dialog, the
// way a person does: types the name into the name field and accepts. (A
// visible dialog's selectFile() leaves the field alone while it has the
// focus.) A dialog that does not take the name is cancelled and the test fails.
// Returns the waiting timer, as whenShown() does.
inline QTimer *chooseFile(const QString &name, const QString &filter = QString())
{
    return whenShown([name, filter](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QVERIFY(dialog);
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        // A dialog still reading its directory (on a busy machine) may not
        // take the name at once: try again for a while, as a person would.
        QElapsedTimer clock;
        clock.start();
        do {
            field->setText(name);
            static_cast<QDialog *>(dialog)->accept();
            if (dialog->isVisible())
                QTest::qWait(50);
        } while (dialog->isVisible() && clock.elapsed() < 3000);
        if (dialog->isVisible()) {
            dialog->reject();
            QFAIL(qPrintable(QStringLiteral("the file dialog did not take ") + name));
        }
    });
}

// Closes, and records, every modal box that opens while it lives.
class BoxCatcher
{
public:
    BoxCatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_captions.append(box->windowTitle());
                m_texts.append(box->text());
                box->done(0);
            }
        });
        m_timer.start(10);
    }
    QStringList m_captions;
    QStringList m_texts;

private:
    QTimer m_timer;
};

} // namespace Modal
