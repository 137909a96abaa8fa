// The markup check (Сервис → "Проверить разметку", Shift+F9) and its panel
// under the editor.

#include "mainwindow.h"

#include "textdocument.h"
#include "markupchecker.h"
#include "markuppanel.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

const QString kMarkupTool = QStringLiteral("markup");
// While the panel is open the list follows the text once typing pauses
// this long, up to this length: a longer text is checked on Shift+F9 only
// (Tidy takes some seconds and hundreds of megabytes on 20 MB).
constexpr int kPauseMs = 500;
constexpr qint64 kFollowLength = 4 * 1024 * 1024;

} // namespace

void TForm1::createMarkupCheckAction(QMenu *tools)
{
    QAction *action = tools->addAction(QStringLiteral("Проверить разметку"));
    action->setObjectName(QStringLiteral("NCheckMarkup"));
    action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F9));
    addAction(action); // wherever the focus is in the window
    connect(action, &QAction::triggered, this, &TForm1::checkMarkup);
    m_markupTimer = new QTimer(this);
    m_markupTimer->setSingleShot(true);
    m_markupTimer->setInterval(kPauseMs);
    connect(m_markupTimer, &QTimer::timeout, this, [this] {
        if (m_markupPanel && m_markupPanel->isVisible())
            checkMarkupNow();
    });
    onTextChanged([this] {
        if (!m_markupPanel || !m_markupPanel->isVisible())
            return;
        const bool follows = m_document->length() <= kFollowLength;
        m_markupPanel->setFollowing(follows);
        if (follows)
            m_markupTimer->start();
    });
    // Open since the last run: shown, with the start document's findings,
    // once the window is up.
    if (ToolSettings::isOn(kMarkupTool))
        QTimer::singleShot(0, this, &TForm1::checkMarkup);
}

void TForm1::checkMarkup()
{
    if (!m_markupPanel) {
        m_markupChecker = new MarkupChecker(this);
        m_markupPanel = new MarkupPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, m_markupPanel);
        connect(m_markupChecker, &MarkupChecker::checked, m_markupPanel, &MarkupPanel::showMessages);
        connect(m_markupPanel, &MarkupPanel::positionChosen, this, [this](qint64 position) {
            // The list may be older than the text by a pause in typing.
            m_document->setPosition(qBound<qint64>(0, position, m_document->length()));
            Editor->ensureCaretVisible();
            Editor->setFocus();
        });
        connect(m_markupPanel, &MarkupPanel::closedByUser, this, [this] {
            m_markupTimer->stop();
            ToolSettings::setOn(kMarkupTool, false);
        });
    }
    if (!m_markupPanel->isVisible()) {
        m_markupPanel->show();
        ToolSettings::setOn(kMarkupTool, true);
    }
    m_markupTimer->stop();
    m_markupPanel->setFollowing(true);
    checkMarkupNow();
}

void TForm1::checkMarkupNow()
{
    withinMemory([this] {
        m_markupChecker->check(documentText());
        return true;
    });
}
