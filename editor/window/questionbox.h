#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// A button of a question: its caption (with "&") and objectName.
struct QuestionButton {
    QString caption;
    QString objectName;
};

// The window's message box: the text as plain text, the buttons left to
// right in the order given whatever layout the desktop prefers, centred on
// the parent's screen once it is up (a long name wraps the text, so its
// size is known only then). Returns the index of the button clicked;
// Escape or closing the box clicks `escapeButton`.
int askQuestion(QWidget *parent, QMessageBox::Icon icon, const QString &objectName, const QString &caption,
                const QString &text, const QList<QuestionButton> &buttons, int defaultButton, int escapeButton);
