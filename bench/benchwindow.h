#pragma once

// The editor window of a benchmark: in a temporary program directory of its
// own with an empty start document, shown (offscreen), with no opener.

#include "mainwindow.h"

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
