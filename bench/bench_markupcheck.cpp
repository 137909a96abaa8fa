// The markup check on a page of 1 MB: the check alone (MarkupCheck::run,
// on a page with a few findings and on one with a finding in every line),
// and through the real window from Shift+F9 until the panel lists the
// findings. Goal: checked and listed within 1 s. While the panel is open
// the check runs again on a copy on its own thread: the figure for the GUI
// thread is what one such run costs it (the copy of the text and the
// list's reset).

#include "benchtext.h"
#include "benchwindow.h"
#include "textdocument.h"
#include "markupcheck.h"
#include "markuppanel.h"
#include "textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <vector>

namespace {

constexpr qsizetype PageChars = 1024 * 1024;

// About 1 MB of an ordinary page: paragraphs, links, a table, PHP; `bad`
// puts a finding in every line (an unknown element, an image without alt).
QString page(bool bad)
{
    QString text = QStringLiteral("<!DOCTYPE html>\n<html><head><title>Страница</title></head><body>\n<table>\n");
    for (int i = 0; text.size() < PageChars; ++i) {
        text += QStringLiteral("<tr><td><p class=\"text\">Строка %1 <b>текста</b> со <a href=\"page.html#p%1\">ссылкой"
                               "</a> и <?php echo $row['name']; ?></p></td><td>%1</td></tr>\n")
                    .arg(i);
        if (bad)
            text += QStringLiteral("<tr><td><foo>x</foo><img src=\"a%1.png\"></td></tr>\n").arg(i);
    }
    return text + QStringLiteral("</table>\n</body></html>\n");
}

void checkAlone(const char *name, const QString &text)
{
    std::vector<double> ms;
    qsizetype findings = 0;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        findings = MarkupCheck::run(text).size();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("check alone, %s (%lld characters, %lld findings): median %.0f ms (min %.0f, max %.0f)\n", name,
                qlonglong(text.size()), qlonglong(findings), BenchText::median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}

void throughTheWindow(const char *name, const QString &text)
{
    BenchWindow window;
    TForm1 *form = window.open();
    if (!form) {
        std::printf("the window did not show\n");
        return;
    }
    form->document()->setPlainText(text);
    std::vector<double> ms;
    std::vector<double> guiMs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        qint64 cpu = BenchText::cpuNs();
        QTest::keyClick(form->editor(), Qt::Key_F9, Qt::ShiftModifier);
        qint64 gui = BenchText::cpuNs() - cpu; // the command: the copy of the text, the run started
        auto *panel = form->findChild<MarkupPanel *>();
        QAbstractItemModel *model = panel->list()->model();
        bool listed = false;
        const QMetaObject::Connection before = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, panel,
                                                                [&cpu] { cpu = BenchText::cpuNs(); });
        const QMetaObject::Connection after =
            QObject::connect(model, &QAbstractItemModel::modelReset, panel, [&listed] { listed = true; });
        if (!QTest::qWaitFor([&listed] { return listed; }, 60000)) {
            std::printf("no list within a minute\n");
            return;
        }
        panel->list()->viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        gui += BenchText::cpuNs() - cpu; // the list
        guiMs.push_back(gui / 1e6);
        QObject::disconnect(before);
        QObject::disconnect(after);
    }
    std::printf("Shift+F9 until listed, %s: median %.0f ms (max %.0f); the GUI thread's CPU in it: median %.1f ms\n",
                name, BenchText::median(ms), *std::max_element(ms.begin(), ms.end()), BenchText::median(guiMs));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString good = page(false);
    const QString bad = page(true);
    checkAlone("few findings", good);
    checkAlone("a finding in every line", bad);
    throughTheWindow("few findings", good);
    throughTheWindow("a finding in every line", bad);
    return 0;
}
