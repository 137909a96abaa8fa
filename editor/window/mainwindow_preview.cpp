// The page beside the text (Сервис → "Просмотр страницы", Ctrl+F9).

#include "mainwindow.h"

#include "textdocument.h"
#include "livepreview.h"
#include "textview.h"
#include "toolsettings.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTimer>

namespace {

const QString kPreviewTool = QStringLiteral("preview");
// The pane's width when it opens: the window grows by it, so that the
// editor keeps its own width.
constexpr int kPaneWidth = 480;
// The page follows the text once typing pauses this long.
constexpr int kPauseMs = 200;

} // namespace

void TForm1::createPreviewAction(QMenu *tools)
{
    m_previewAction = tools->addAction(QStringLiteral("Просмотр страницы"));
    m_previewAction->setObjectName(QStringLiteral("NPreview"));
    m_previewAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    m_previewAction->setCheckable(true);
    addAction(m_previewAction); // wherever the focus is in the window
    connect(m_previewAction, &QAction::toggled, this, [this](bool on) {
        showPreview(on);
        ToolSettings::setOn(kPreviewTool, on);
    });
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(kPauseMs);
    connect(m_previewTimer, &QTimer::timeout, this, &TForm1::updatePreview);
    onTextChanged([this] {
        if (m_previewOn)
            m_previewTimer->start();
    });
    // On since the last run: made once the window is up.
    if (ToolSettings::isOn(kPreviewTool))
        QTimer::singleShot(0, m_previewAction, [this] { m_previewAction->setChecked(true); });
}

void TForm1::showPreview(bool on)
{
    if (on && !m_preview) {
        auto *splitter = new QSplitter(Qt::Horizontal, this);
        splitter->setObjectName(QStringLiteral("PreviewSplitter"));
        splitter->setChildrenCollapsible(false);
        const int editorWidth = Editor->width();
        takeCentralWidget();
        splitter->addWidget(Editor);
        m_preview = new LivePreview(splitter);
        splitter->addWidget(m_preview);
        splitter->setStretchFactor(0, 1);
        setCentralWidget(splitter);
        connect(m_preview, &LivePreview::linkClicked, this, [this](const QUrl &url) {
            const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString();
            if (const QString why = m_opener(target, documentDirectory()); !why.isEmpty())
                fail(QStringLiteral("Cannot open file \"%1\". %2").arg(target, why));
        });
        splitter->setSizes({editorWidth, kPaneWidth});
    }
    if (!m_preview || on == m_previewOn)
        return;
    m_previewOn = on;
    // The window grows by the pane and the splitter's handle, as far as the
    // screen allows, and gives back what it grew by when the pane goes.
    m_preview->setVisible(on);
    const QScreen *screen = this->screen();
    int width = this->width() - m_previewGrowth;
    if (on) {
        width = this->width() + kPaneWidth + static_cast<QSplitter *>(centralWidget())->handleWidth();
        if (screen)
            width = qMin(width, screen->availableGeometry().width());
        width = qMax(width, this->width());
    }
    m_previewGrowth = on ? width - this->width() : 0;
    resize(qMax(width, minimumSizeHint().width()), height());
    // Grown past the screen's right edge: moved back onto it.
    if (screen && on) {
        const QRect available = screen->availableGeometry();
        const int overflow = frameGeometry().right() - available.right();
        if (overflow > 0)
            move(qMax(available.left(), x() - overflow), y());
    }
    Editor->setFocus();
    if (on)
        updatePreview();
}

void TForm1::updatePreview()
{
    if (!m_previewOn)
        return;
    // A document without a name stands in its folder as index.html.
    const QString name = m_session.name();
    withinMemory([&] {
        m_preview->showPage(documentText(),
                            name.isEmpty() ? QDir(documentDirectory()).filePath(QStringLiteral("index.html")) : name);
        return true;
    });
}
