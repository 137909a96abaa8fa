// The find bar on a 20 MB document through the real window: Find next
// (F3) from the middle, and Replace all of 100,000 matches as one step;
// then Replace all of 635,000 matches on one line of 10 MB and its undo.
// Targets: find next under 50 ms, replace all under 1 s, on the long line
// replace all and its undo each under 1 s (Replace all works a slice at a
// time; its figure is until the last slice is made and painted).

#include "benchtext.h"
#include "runonlysettings.h"
#include "benchwindow.h"
#include "textdocument.h"
#include "elidedlabel.h"
#include "findcontroller.h"
#include "mainwindow.h"
#include "textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// About 20 MB of HTML lines; every 100th line holds "needle" once, and one
// line of every 2 holds "<b>" (about 150,000 lines: 100,000 taken below).
QString document()
{
    const QString line = QStringLiteral("<p Align = \"justify\">Строка текста со <b>словом</b> и ссылкой "
                                        "<A HREF=\"#Ref\">сюда</A>.</p>");
    const QString plain =
        QStringLiteral("<p>Строка текста без выделения, но со ссылкой <A HREF=\"#Ref\">сюда</A>.</p>");
    QString text;
    const qsizetype target = 20 * 1024 * 1024;
    text.reserve(target + 2 * line.size());
    for (int i = 0; text.size() < target; ++i) {
        if (i % 100 == 50)
            text += QStringLiteral("needle ");
        text += (i % 2 == 0 && i < 200000 ? line : plain) + QLatin1Char('\n');
    }
    return text;
}

using BenchText::median;

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RunOnlySettings::apply();
    BenchWindow window;
    TForm1 *opened = window.open();
    if (!opened)
        return 1;
    TForm1 &form = *opened;
    TextView *editor = form.editor();
    form.document()->setPlainText(document());
    QCoreApplication::processEvents();
    std::printf("document: %.1f MB, %d lines\n", double(editor->document()->buffer().size()) / (1024 * 1024),
                int(editor->document()->buffer().lineCount()));

    // A key (typed, then Backspace) in the middle of the document, CPU of
    // the GUI thread until its events are done: before any search, with the
    // bar open after a search, and once the bar is closed again.
    const auto keyMs = [&] {
        editor->document()->setPosition(editor->document()->buffer().size() / 2);
        QCoreApplication::processEvents();
        std::vector<double> times;
        for (int i = 0; i < 200; ++i) {
            const bool typed = i % 2 == 0;
            const qint64 start = BenchText::cpuNs();
            QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                            typed ? QStringLiteral("a") : QString());
            QApplication::sendEvent(editor, &press);
            QCoreApplication::processEvents();
            times.push_back(double(BenchText::cpuNs() - start) / 1e6);
        }
        return median(times);
    };
    const double keyBefore = keyMs();
    form.showFindBar(true);
    auto *field = form.findChild<QLineEdit *>(QStringLiteral("FindText"));
    auto *replacement = form.findChild<QLineEdit *>(QStringLiteral("ReplaceText"));
    field->setText(QStringLiteral("needle"));
    form.findNext();
    const double keyOpen = keyMs();
    form.findChild<FindController *>()->close();
    form.findNext(); // opens the bar and searches again
    form.findChild<FindController *>()->close();
    const double keyClosed = keyMs();
    std::printf("a key in the middle, CPU: %.3f ms before any search, %.3f ms with the bar open after one, "
                "%.3f ms after the bar closed\n",
                keyBefore, keyOpen, keyClosed);
    form.showFindBar(true);

    // Find next: from the middle, the first search after a change of the
    // text (which takes the text anew) and the ones after it.
    field->setText(QStringLiteral("needle"));
    std::vector<double> first, next;
    for (int run = 0; run < 10; ++run) {
        editor->document()->setPosition(editor->document()->buffer().size() / 2);
        editor->document()->insertText(QStringLiteral("x")); // a change of the text
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        form.findNext();
        first.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        form.findNext();
        next.push_back(double(clock.nsecsElapsed()) / 1e6);
        form.N21Click();
    }
    std::printf("find next after a change: median %.1f ms; find next again: median %.2f ms (target < 50 ms: %s)\n",
                median(first), median(next), median(first) < 50 ? "met" : "missed");

    // Replace all works a slice at a time: until the bar says it is done.
    const auto replaceAll = [&form] {
        const auto *message = form.findChild<ElidedLabel *>(QStringLiteral("FindMessage"));
        form.replaceAll();
        while (!message->text().startsWith(QStringLiteral("Заменено")))
            QCoreApplication::processEvents();
    };

    // Replace all: 100,000 matches.
    field->setText(QStringLiteral("<b>"));
    replacement->setText(QStringLiteral("<strong>"));
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    replaceAll();
    const double replaceMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    QCoreApplication::processEvents();
    const double settleMs = double(clock.nsecsElapsed()) / 1e6;
    const int count = int(editor->document()->toPlainText().count(QStringLiteral("<strong>")));
    std::printf("replace all of %d matches: %.0f ms, then %.0f ms until painted (target < 1 s: %s)\n", count, replaceMs,
                settleMs, replaceMs + settleMs < 1000 ? "met" : "missed");

    // Its undo, one step, after a search has taken the text.
    form.findNext();
    clock.restart();
    form.N21Click();
    QCoreApplication::processEvents();
    const double undoMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("undo of that replace all, until painted: %.0f ms (%s)\n", undoMs,
                editor->document()->toPlainText().contains(QStringLiteral("<strong>")) ? "not undone" : "undone");

    // One line of 10 MB: every match used to move the line's tail.
    const QString unit = QStringLiteral("<div class=\"x\">hello world</div> ");
    form.document()->setPlainText(unit.repeated(int((10 * 1024 * 1024) / unit.size())));
    QCoreApplication::processEvents();
    field->setText(QStringLiteral("div"));
    replacement->setText(QStringLiteral("span"));
    QCoreApplication::processEvents();
    clock.restart();
    replaceAll();
    QCoreApplication::processEvents();
    const double lineMs = double(clock.nsecsElapsed()) / 1e6;
    const qsizetype spans = editor->document()->toPlainText().count(QStringLiteral("span"));
    std::printf("replace all of %lld matches on one 10 MB line, until painted: %.0f ms (target < 1 s: %s)\n",
                static_cast<long long>(spans), lineMs, lineMs < 1000 ? "met" : "missed");
    clock.restart();
    form.N21Click();
    QCoreApplication::processEvents();
    const double lineUndoMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("its undo, until painted: %.0f ms (target < 1 s: %s; %s)\n", lineUndoMs,
                lineUndoMs < 1000 ? "met" : "missed",
                editor->document()->toPlainText().contains(QStringLiteral("span")) ? "not undone" : "undone");
    return 0;
}
