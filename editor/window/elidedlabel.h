#pragma once

#include <QWidget>

// One line of plain text that takes the room its layout gives it and no
// more: a text too long for that room ends in "…" and shows whole in the
// tooltip. A window never grows to fit it.
class ElidedLabel : public QWidget
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // The text as drawn: whole, or cut short with "…".
    QString shownText() const;
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
    bool isCut() const;

    QString m_text;
};
