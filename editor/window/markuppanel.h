#pragma once

#include "markupcheck.h"

#include <QDockWidget>

class QTreeView;
class MarkupListModel;

// The markup check's findings under the editor: line, column and message,
// errors marked apart from warnings, or one line saying there are none. A
// click or Enter on a finding asks for the caret there (positionChosen).
class MarkupPanel : public QDockWidget
{
    Q_OBJECT

public:
    explicit MarkupPanel(QWidget *parent = nullptr);

    void showMessages(const QList<MarkupMessage> &messages);
    // Whether the list follows typing; when not, the title says how to
    // bring it up to date.
    void setFollowing(bool following);
    QTreeView *list() const { return m_list; }

signals:
    void positionChosen(qint64 position);
    // The user closed the panel (not the window going away).
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void choose(const QModelIndex &index);

    QTreeView *m_list = nullptr;
    MarkupListModel *m_model = nullptr;
};
