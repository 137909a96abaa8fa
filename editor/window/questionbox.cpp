/*
 * Runs a modal message box built from a list of buttons and turns the clicked one back into its
 * index in that list.
 */
#include "questionbox.h"

#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int askQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &objectName, const QString &caption,
                const QString &text, const QList<QuestionButton> &buttons, int defaultButton, int escapeButton)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(objectName);
    box.setTextFormat(Qt::PlainText); // a name is shown as it is, never as markup
    // One role for all keeps them in the order given.
    QList<QPushButton *> added;
    for (const QuestionButton &b : buttons) {
        added.append(box.addButton(b.caption, QMessageBox::ActionRole));
        added.back()->setObjectName(b.objectName);
    }
    // value() gives a null pointer for an index outside the list, where at() would not allow one.
    box.setDefaultButton(added.value(defaultButton));
    box.setEscapeButton(added.value(escapeButton));
    // Waits for the event loop that exec() starts; the timer's context is the box, so the call
    // cannot outlive it.
    QTimer::singleShot(0, &box, [&box, parent] {
        if (const QScreen *screen = parent ? parent->screen() : box.screen())
            box.move(screen->availableGeometry().center() - box.rect().center());
    });
    box.exec();
    // A clicked button that is not in the list, or none at all, gives -1.
    const int clicked = int(added.indexOf(static_cast<QPushButton *>(box.clickedButton())));
    return clicked >= 0 ? clicked : escapeButton;
}
