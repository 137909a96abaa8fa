#include "outersize.h"

#include <QEvent>
#include <QWidget>

namespace {

// Watches the window until its frame is known, then sizes it and goes.
class OuterSize : public QObject
{
public:
    OuterSize(QWidget *window, const QSize &outer) : QObject(window), m_window(window), m_outer(outer)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
            break;
        default:
            return false;
        }
        // The frame's size is known once the window manager has framed the
        // window; a window that is maximised or full screen keeps its size.
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        if (!m_window->isVisible() || (frame.width() <= 0 && frame.height() <= 0))
            return false;
        if (!(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            m_window->resize(m_outer - frame);
        m_window->removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget *m_window;
    QSize m_outer;
};

} // namespace

void keepOuterSize(QWidget *window, const QSize &outer)
{
    new OuterSize(window, outer);
}
