#pragma once

#include <QLabel>

class QEnterEvent;

// A label that looks and acts like a link on a web page: blue text and a
// hand pointer from construction, underlined while the pointer is over it and
// plain after it leaves. A click is handled by whoever owns the label.
class TReference : public QLabel
{
    Q_OBJECT

public:
    explicit TReference(QWidget *parent = nullptr);

signals:
    // The left button went down and came up again over the label.
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Replaces the whole style set: underline alone, or nothing at all.
    void setUnderlinedOnly(bool underlined);

    bool m_pressed = false;
};
