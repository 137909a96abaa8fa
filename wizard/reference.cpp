/*
 * Gives a label link colours and turns a left press and release into clicked(). m_pressed carries
 * the state from press to release, while enter and leave change only the font.
 */
#include "reference.h"

#include <QMouseEvent>

TReference::TReference(QWidget *parent) : QLabel(parent)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void TReference::setUnderlinedOnly(bool underlined)
{
    QFont f = font();
    f.setUnderline(underlined);
    f.setBold(false);
    f.setItalic(false);
    f.setStrikeOut(false);
    f.setOverline(false);
    setFont(f);
}

void TReference::enterEvent(QEnterEvent *event)
{
    setUnderlinedOnly(true);
    QLabel::enterEvent(event);
}

void TReference::leaveEvent(QEvent *event)
{
    setUnderlinedOnly(false);
    QLabel::leaveEvent(event);
}

void TReference::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void TReference::mouseReleaseEvent(QMouseEvent *event)
{
    // A release counts only after a left press on this label.
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        // Qt sends the release to the pressed widget even when the pointer has left it, so
        // dragging off cancels the click.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
