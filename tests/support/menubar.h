#pragma once

// Runs a command of a window's menu bar as a user does with the mouse.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace MenuBar {

// Opens the menu of `path` ("Файл/Сохранить") from the bar and clicks the
// item; a command of the bar itself ("Проверить") is clicked on the bar.
// False when the bar shows no such item.
inline bool click(QMenuBar *bar, const QString &path)
{
    const QString title = path.section(QLatin1Char('/'), 0, 0);
    const QString caption = path.section(QLatin1Char('/'), 1);
    const auto find = [](const QList<QAction *> &actions, const QString &text) -> QAction * {
        for (QAction *a : actions) {
            if (a->isVisible() && a->text() == text)
                return a;
        }
        return nullptr;
    };
    QAction *top = find(bar->actions(), title);
    if (!top || caption.isEmpty() != !top->menu())
        return false;
    QMenu *menu = top->menu();
    QAction *item = menu ? find(menu->actions(), caption) : top;
    if (!item)
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!menu)
        return true;
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

} // namespace MenuBar
