// The engine's view (editor/view/textview.h), shown offscreen at about 80 columns
// and 40 rows, its lines coloured by a WordMatcher over the benchmarks'
// hundred words: one keystroke with its repaint in long lines and in 20 MB
// of ordinary lines, the caret's moves through long lines, and opening
// 20 MB until painted. Times are CPU time of the GUI thread, medians.
// Run from a Release build: build-rel/bench/bench_textview

#include "benchfont.h"
#include "benchtext.h"
#include "benchwords.h"
#include "textview.h"
#include "wordmatcher.h"

#include <QApplication>
#include <QKeyEvent>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

// For the QString sizes here this counts UTF-16 units, so 1 MB of text takes two bytes for each in
// memory.
constexpr qsizetype MB = 1024 * 1024;

// The colouring of the editor's window: a run per word, in ten colours.
class Coloring
{
public:
    Coloring() : m_matcher(benchWords())
    {
        for (const QString &word : benchWords())
            m_longest = qMax(m_longest, word.size());
        const char *names[] = {"navy", "teal", "maroon", "green", "blue", "purple", "red", "orange", "olive", "gray"};
        for (const char *name : names)
            m_colors.push_back(QColor::fromString(QLatin1String(name)));
    }
    qsizetype longestWord() const { return m_longest; }
    // The function holds a pointer to this object and writes its m_runs, so the Coloring must stay
    // alive and in place as long as the view may call it, and two calls must not overlap.
    TextView::LineColoring function()
    {
        return [this](QStringView text, std::vector<TextView::ColorRun> *runs) {
            m_matcher.match(text, &m_runs);
            runs->reserve(m_runs.size());
            // Words share the ten colours by remainder: words 3 and 23 are both green. The runs
            // are appended; nothing here clears what the caller passes in.
            for (const WordMatcher::Run &run : m_runs)
                runs->push_back({run.start, run.length, m_colors[size_t(run.word) % m_colors.size()]});
        };
    }

private:
    WordMatcher m_matcher;
    // Scratch space for the matches, kept between calls so that its memory is reused.
    std::vector<WordMatcher::Run> m_runs;
    std::vector<QColor> m_colors;
    qsizetype m_longest = 0;
};

// sendEvent() delivers directly and returns after the widget has handled the event, so the key's
// work falls inside the caller's timing and the events can live on the stack.
void type(QWidget *widget, int key, const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// How the view paints after a key: all of it (QWidget::repaint), or what
// the key made dirty, as the event loop does.
enum class Paint { Full, Dirty };

// The median in ms of `runs` rounds of prepare (not timed), then act and
// the paint (timed); pending events are handled between rounds.
double timeWithRepaint(TextView *view, int runs, const std::function<void()> &prepare, const std::function<void()> &act,
                       Paint paint = Paint::Full)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        prepare();
        // Paints and handles whatever prepare() left pending, so that the clock sees only what
        // act() causes.
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        const qint64 start = BenchText::cpuNs();
        act();
        // Full repaints the whole viewport at once, whatever changed. Dirty lets the event loop
        // deliver the updates that act() asked for.
        if (paint == Paint::Full)
            view->viewport()->repaint();
        else
            QCoreApplication::processEvents();
        times.push_back(double(BenchText::cpuNs() - start) / 1e6);
        // After a Full paint, updates requested by act() may still be queued; they are handled
        // here, outside the time.
        QCoreApplication::processEvents();
    }
    return BenchText::median(times);
}

// One character typed and one Backspace, each a keystroke with its repaint.
double keystrokeMs(TextView *view, qint64 position, int runs, Paint paint = Paint::Full)
{
    // The caret is set once, not in each round: the typed character moves it on by one and
    // Backspace brings it back.
    view->document()->setPosition(position);
    // Turns over each round, so the median is taken over both kinds of key. An even number of runs
    // restores the text; 25 runs type 13 times and delete 12, leaving one character.
    bool typed = false;
    return timeWithRepaint(
        view, runs, [] {},
        [&] {
            if (typed)
                type(view, Qt::Key_Backspace, QString());
            else
                type(view, Qt::Key_A, QStringLiteral("a"));
            typed = !typed;
        },
        paint);
}

double moveMs(TextView *view, int key, Qt::KeyboardModifiers modifiers, int runs)
{
    // The caret returns to the start before each run, untimed, so every run measures the same
    // move.
    return timeWithRepaint(
        view, runs, [view] { view->document()->setPosition(0); }, [&] { type(view, key, QString(), modifiers); });
}

void longLines(TextView *view, Coloring &coloring)
{
    std::printf("\n1. Long lines: one keystroke with its repaint (a, then Backspace), ms\n");
    std::printf("%-22s %8s %8s %13s %13s %11s %13s\n", "", "end", "middle", "end, dirty", "middle, dirty", "end, whole",
                "middle, whole");
    const std::pair<const char *, std::function<QString(qsizetype)>> kinds[] = {
        {"minified markup", BenchText::minifiedMarkup},
        {"data URI", BenchText::dataUri},
    };
    // Built once, outside the timing, and used by both tables: two kinds in two sizes, then the
    // two texts added below, six lines in all.
    std::vector<std::pair<QString, QString>> lines;
    for (const auto &[name, make] : kinds) {
        for (qsizetype size : {1 * MB, 10 * MB})
            lines.emplace_back(QStringLiteral("%1 MB %2").arg(size / MB).arg(QLatin1String(name)), make(size));
    }
    // Rows laid out by Qt's text engine (shaped, right to left).
    lines.emplace_back(QStringLiteral("1 MB Arabic+Latin"), BenchText::arabicLatin(MB));
    // This text is cut after a blank and can be shorter than 1 MB, so the positions below come
    // from line.size().
    lines.emplace_back(QStringLiteral("1 MB emoji"), BenchText::emojiText(MB));
    for (const auto &[name, line] : lines) {
        // Set again for each line, because the previous round ended with the colouring that gives
        // no longest word.
        view->setLineColoring(coloring.function(), coloring.longestWord());
        view->document()->setPlainText(line);
        // A line of 10 MB gets 40 runs and one of 1 MB gets 100; the two "whole" columns take a
        // quarter, 10 and 25. The first four measurements have even counts, so each starts from
        // the unchanged line.
        const int runs = line.size() > 2 * MB ? 40 : 100;
        const double end = keystrokeMs(view, line.size(), runs);
        const double middle = keystrokeMs(view, line.size() / 2, runs);
        const double dirtyEnd = keystrokeMs(view, line.size(), runs, Paint::Dirty);
        const double dirtyMiddle = keystrokeMs(view, line.size() / 2, runs, Paint::Dirty);
        // The "whole" columns: the same colouring without the longest word, to compare with the
        // columns before.
        view->setLineColoring(coloring.function());
        const double wholeEnd = keystrokeMs(view, line.size(), runs / 4);
        const double wholeMiddle = keystrokeMs(view, line.size() / 2, runs / 4);
        std::printf("%-22s %8.3f %8.3f %13.3f %13.3f %11.3f %13.3f\n", qPrintable(name), end, middle, dirtyEnd,
                    dirtyMiddle, wholeEnd, wholeMiddle);
    }

    std::printf("\n2. Caret moves from the start of the line, with the repaint, ms\n");
    std::printf("%-22s %10s %10s %10s %10s %16s\n", "", "End", "Ctrl+End", "Page Down", "Down", "Shift+Ctrl+End");
    // The loop above left the colouring without the longest word.
    view->setLineColoring(coloring.function(), coloring.longestWord());
    for (const auto &[name, line] : lines) {
        view->document()->setPlainText(line);
        const int runs = 30;
        // C++ leaves the order of these calls open; it does not matter, since each moveMs() starts
        // its runs from position 0.
        std::printf(
            "%-26s %10.3f %10.3f %10.3f %10.3f %16.3f\n", qPrintable(name),
            moveMs(view, Qt::Key_End, Qt::NoModifier, runs), moveMs(view, Qt::Key_End, Qt::ControlModifier, runs),
            moveMs(view, Qt::Key_PageDown, Qt::NoModifier, runs), moveMs(view, Qt::Key_Down, Qt::NoModifier, runs),
            moveMs(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, runs));
    }
}

// 20 MB of HTML lines loaded a megabyte at a time.
void load20MB(TextView *view)
{
    BenchText::HtmlPieces pieces(MB);
    view->document()->clear();
    // The last piece is cut to what is left, so left ends at exactly 0. Each piece is a view that
    // the following next() overwrites.
    for (qint64 left = 20 * MB; left > 0;) {
        const QStringView piece = pieces.next(left);
        view->document()->appendPiece(piece);
        left -= piece.size();
    }
    view->document()->finishLoad();
}

void ordinaryLines(TextView *view, Coloring &coloring)
{
    view->setLineColoring(coloring.function(), coloring.longestWord());
    std::printf("\n3. 20 MB of ordinary lines\n");
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int run = 0; run < 7; ++run) {
        // The old text is dropped and its repaint handled before the clock starts, so each run
        // opens into an empty view.
        view->document()->setPlainText(QString());
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const qint64 start = BenchText::cpuNs();
        // The time includes generating the HTML pieces, which load20MB() makes as it goes.
        load20MB(view);
        view->viewport()->repaint();
        cpu.push_back(double(BenchText::cpuNs() - start) / 1e6);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("open in pieces of 1 MB until painted: %.1f ms CPU, %.1f ms wall\n", BenchText::median(cpu),
                BenchText::median(wall));
    // The same text as loaded in pieces, now handed over in one call; the last run leaves it in
    // the view for the measurements below.
    const QString whole = view->document()->toPlainText();
    cpu.clear();
    for (int run = 0; run < 7; ++run) {
        view->document()->setPlainText(QString());
        QCoreApplication::processEvents();
        const qint64 start = BenchText::cpuNs();
        view->document()->setPlainText(whole);
        view->viewport()->repaint();
        cpu.push_back(double(BenchText::cpuNs() - start) / 1e6);
    }
    std::printf("setPlainText of the whole text until painted: %.1f ms\n", BenchText::median(cpu));

    // Column 10 of the middle line; the generated lines are all much longer, so the position lies
    // inside the line.
    const qint64 middle = view->document()->buffer().position({view->document()->buffer().lineCount() / 2, 10});
    // Either call may run first; 200 runs are even, so both find the same text.
    std::printf("keystroke in the middle: %.3f ms with a full repaint, %.3f ms painting what it made dirty\n",
                keystrokeMs(view, middle, 200), keystrokeMs(view, middle, 200, Paint::Dirty));
    // With nothing to do in act(), the time is that of the repaint alone.
    std::printf("a full repaint of the view: %.3f ms\n",
                timeWithRepaint(
                    view, 50, [] {}, [] {}));
    std::printf("caret moves from the start: Ctrl+End %.3f ms, Page Down %.3f ms, Shift+Ctrl+End %.3f ms\n",
                moveMs(view, Qt::Key_End, Qt::ControlModifier, 30), moveMs(view, Qt::Key_PageDown, Qt::NoModifier, 30),
                moveMs(view, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 30));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TextView view;
    view.setFont(BenchFont::editorFont());
    const QFontMetricsF metrics(view.font());
    // Sized from the metrics of the view's font: an advance of 8 px and a line spacing of 16 px
    // give 686 x 644 px. The rows and the wrap width that result are printed below.
    view.resize(int(82 * metrics.horizontalAdvance(QLatin1Char('M'))) + 30, int(40 * metrics.lineSpacing()) + 4);
    view.show();
    // Paint times mean nothing until the window is on screen, so the run ends here if it never is.
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QApplication::setActiveWindow(&view);
    view.setFocus();
    std::printf("view %d x %d px, %d rows, wrap width %.1f px\n", view.viewport()->width(), view.viewport()->height(),
                view.visibleRows(), view.wrapWidth());
    Coloring coloring;
    longLines(&view, coloring);
    ordinaryLines(&view, coloring);
    return 0;
}
