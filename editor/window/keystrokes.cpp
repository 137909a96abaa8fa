/*
 * Delivers text to a widget as the events a keyboard or an input method would send. typeKeystrokes
 * cuts the text with keystrokeLength and passes each character to sendKeystroke, all inside one
 * edit group. It notices a failed keystroke by comparing the view's out-of-memory count with the
 * count at the start.
 */
#include "keystrokes.h"

#include "textview.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

void sendKeystroke(QWidget *target, const QString &character)
{
    // The character must not be empty, since its first unit is read unchecked.
    const QChar first = character.at(0);
    int key = 0;
    if (first == QLatin1Char('\r') || first == QLatin1Char('\n'))
        key = Qt::Key_Return;
    else if (first == QLatin1Char('\t'))
        key = Qt::Key_Tab;
    else if (character.size() == 2)
        key = int(QChar::toUpper(QChar::surrogateToUcs4(first, character.at(1))));
    else if (first.isPrint() || first.category() == QChar::Other_Format || first.category() == QChar::Other_PrivateUse)
        key = int(QChar::toUpper(first.unicode()));

    // Key 0 means that no branch above matched, as for U+0001.
    if (key == 0) {
        QInputMethodEvent commit;
        commit.setCommitString(character);
        QCoreApplication::sendEvent(target, &commit);
        return;
    }
    const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : character;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

qsizetype keystrokeLength(const QString &text, qsizetype i)
{
    return text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
}

void typeKeystrokes(TextView *view, const QString &text)
{
    TextDocument *document = view->document();
    const qint64 failures = view->outOfMemoryCount();
    const qsizetype steps = document->undoCount();
    document->beginEditGroup();
    for (qsizetype i = 0; i < text.size() && view->outOfMemoryCount() == failures;) {
        const qsizetype length = keystrokeLength(text, i);
        sendKeystroke(view, text.mid(i, length));
        i += length;
    }
    document->endEditGroup();
    // The undo needs a step of its own to take back: if the first keystroke fails, the group may
    // have added none, and undo would then remove an earlier edit.
    if (view->outOfMemoryCount() != failures && document->undoCount() > steps)
        document->undo();
}
