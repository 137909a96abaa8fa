#pragma once

// The editor window of a benchmark: in a temporary program directory of its
// own with an empty start document, shown (offscreen), with no opener.

#include "benchtext.h"
#include "mainwindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class BenchWindow
{
public:
    // Nullptr when the window could not be shown.
    TForm1 *open()
    {
        QFile start(m_dir.filePath(QStringLiteral("NoName.html")));
        if (!start.open(QIODevice::WriteOnly))
            return nullptr;
        start.close();
        m_form = std::make_unique<TForm1>(m_dir.path() + QLatin1Char('/'));
        m_form->setOpener({});
        m_form->show();
        return QTest::qWaitForWindowExposed(m_form.get()) ? m_form.get() : nullptr;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> m_form;
};

// One character typed, then Backspace, each timed until its events are done
// (what it made dirty painted): the median of all.
inline double keyPairsMs(QWidget *view, int pairs)
{
    std::vector<double> times;
    for (int i = 0; i < pairs; ++i) {
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Backspace}) {
            QElapsedTimer clock;
            clock.start();
            QTest::keyClick(view, key);
            QCoreApplication::processEvents();
            times.push_back(BenchText::msSince(clock));
        }
    }
    return BenchText::median(times);
}
