// The snippet toolbar: MenuInsert holds the catalogue's tree, ToolBar1 shows
// its top level as a row of buttons with drop-downs.

#include "mainwindow.h"

#include "snippetcatalogue.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolBar>

namespace {

// Menus read "&" as the mark of an access key; catalogue captions are shown
// as they stand.
QString literalCaption(const QString &caption)
{
    QString text = caption;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

// The toolbar's row of buttons never enters the keyboard mode of a menu bar
// (on Alt, or on Escape in a drop-down), which would take the focus from the
// editor.
class NoKeyboardModeStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void TForm1::createToolBar()
{
    // MenuInsert holds the catalogue's tree; menus[d] is the menu that takes
    // the next entry of depth d.
    MenuInsert = new QMenu(this);
    MenuInsert->setObjectName(QStringLiteral("MenuInsert"));
    QList<QMenu *> menus{MenuInsert};
    for (const CatalogueEntry &entry : snippetCatalogue()) {
        QMenu *parent = menus.at(entry.depth);
        if (entry.isGroup) {
            auto *group = new QMenu(literalCaption(entry.caption), parent);
            parent->addMenu(group);
            menus.resize(entry.depth + 1);
            menus.append(group);
        } else {
            QAction *leaf = parent->addAction(literalCaption(entry.caption));
            leaf->setData(entry.snippet);
            connect(leaf, &QAction::triggered, this, [this, leaf] { InsertCaption(leaf); });
        }
    }

    // A menu bar as the toolbar's one widget: it drops a group down below its
    // button and, while one is down, switches groups as the pointer moves.
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setAllowedAreas(Qt::TopToolBarArea);
    ToolBar1->setFixedHeight(29);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->toggleViewAction()->setVisible(false);

    auto *buttons = new QMenuBar(ToolBar1);
    buttons->setObjectName(QStringLiteral("ToolBar1Buttons"));
    buttons->setNativeMenuBar(false);
    buttons->setFocusPolicy(Qt::NoFocus);
    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *style = new NoKeyboardModeStyle(QApplication::style()->name());
    style->setParent(buttons);
    buttons->setStyle(style);
    buttons->addActions(MenuInsert->actions());
    ToolBar1->addWidget(buttons);
    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

void TForm1::InsertCaption(QAction *sender)
{
    // A group's button or entry has nothing to type.
    if (!sender || sender->menu())
        return;
    withinMemory([&] {
        TypeSnippet(sender->data().toString());
        return true;
    });
}

