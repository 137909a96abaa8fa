#pragma once

#include "textsearch.h"

#include <QWidget>

class QCheckBox;
class ElidedLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The find bar at the bottom of the editor window: the search text and its
// options, next and previous, and, when asked for, the replace row. It only
// collects what the user wants and shows what came of it; the window finds
// and replaces.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);

    TextSearch::Options options() const;
    QString replacement() const;

    // Shows the bar with the search text (when not null) selected in its
    // field, with or without the replace row, and puts the focus there.
    void open(const QString &text, bool withReplace);

    // The status texts; too long for the bar, they are cut short with "…"
    // and shown whole in their tooltips.
    void setCount(const QString &text);
    void setMessage(const QString &text);

signals:
    void findNextRequested();
    void findPreviousRequested();
    void replaceRequested();
    void replaceAllRequested();
    void optionsChanged();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_find = nullptr;
    QCheckBox *m_case = nullptr;
    QCheckBox *m_words = nullptr;
    QCheckBox *m_regex = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    ElidedLabel *m_count = nullptr;
    ElidedLabel *m_message = nullptr;
    QWidget *m_replaceRow = nullptr;
    QLineEdit *m_replace = nullptr;
    QPushButton *m_replaceOne = nullptr;
    QPushButton *m_replaceAll = nullptr;
};
