// Spelling on a large Russian page: the keystroke with the check on and off
// in the same window and run, and a screen of 40 rows checked with the
// dictionaries' answers not yet kept (cold) and kept (warm).
// Run from a Release build: build-rel/bench/bench_spelling [megabytes] [pairs]
// (default 20 MB, 200 pairs of keys).

#include "benchtext.h"
#include "benchwindow.h"
#include "textdocument.h"
#include "keystrokes.h"
#include "runonlysettings.h"
#include "spellcheck.h"
#include "speller.h"
#include "spellscan.h"
#include "textview.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 MB = 1024 * 1024;

// Lines of a Russian page, 60 to 80 characters: paragraphs of common words,
// one word in twelve misspelt, with a link now and then.
QString russianPage(qint64 bytes)
{
    const QStringList words = {
        "страница", "текст",     "который",   "можно",    "сделать",  "быстро", "работа", "человек",   "время",
        "вопрос",   "большой",   "хороший",   "первый",   "сегодня",  "потом",  "всегда", "писать",    "читать",
        "редактор", "документ",  "сохранить", "открыть",  "строка",   "слово",  "ошибка", "правильно", "дом",
        "город",    "улица",     "история",   "картинка", "таблица",  "список", "раздел", "глава",     "начало",
        "конец",    "интересно", "русский",   "язык",     "проверка", "знание", "вместе", "каждый",    "новый"};
    const QStringList wrong = {"ашибка", "превед", "карова", "сабака", "жывот", "малако"};
    QString text;
    QString line;
    qint64 size = 0;
    int n = 0;
    while (size < bytes) {
        line = QStringLiteral("<p>");
        while (line.size() < 64) {
            ++n;
            if (n % 12 == 0)
                line += wrong[n / 12 % wrong.size()];
            else if (n % 97 == 0)
                line += QStringLiteral("<a href=\"http://example.com/%1\">ссылка</a>").arg(n);
            else
                line += words[(n * 7) % words.size()];
            line += QLatin1Char(' ');
        }
        line += QStringLiteral("</p>\n");
        text += line;
        size += line.toUtf8().size();
    }
    return text;
}

// A Cyrillic letter typed, then Backspace, each until its events are done:
// the median and the worst, in ms.
std::pair<double, double> keystrokes(TextView *view, int pairs)
{
    std::vector<double> times;
    for (int i = 0; i < pairs; ++i) {
        for (const QString &key : {QStringLiteral("ж"), QStringLiteral("\b")}) {
            QElapsedTimer clock;
            clock.start();
            if (key == QLatin1String("\b"))
                QTest::keyClick(view, Qt::Key_Backspace);
            else
                sendKeystroke(view, key);
            QCoreApplication::processEvents();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    }
    const double worst = *std::max_element(times.begin(), times.end());
    return {BenchText::median(times), worst};
}

// The words of 40 lines scanned and asked of the speller, in ms.
double checkScreen(Speller &speller, const QStringList &lines)
{
    QElapsedTimer clock;
    clock.start();
    SpellScan::State state;
    int wrong = 0; // kept, so that the calls are not left out
    for (const QString &line : lines) {
        std::vector<SpellScan::Word> words;
        SpellScan::scanLine(line, &state, &words);
        for (const SpellScan::Word &word : words)
            wrong += speller.isCorrect(QStringView(line).sliced(word.start, word.length)) ? 0 : 1;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return wrong >= 0 ? ms : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RunOnlySettings::apply();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const qint64 megabytes = args.size() > 1 ? qMax(1LL, args[1].toLongLong()) : 20;
    const int pairs = args.size() > 2 ? qMax(1, args[2].toInt()) : 200;
    QTemporaryDir personal;

    // 1. A screen of 40 rows, cold and warm: of the page's words, and of
    // 360 different words of the Russian dictionary (every word new to it).
    const QString page = russianPage(megabytes * MB);
    const QStringList screen = page.left(page.indexOf(u'\n') * 45).split(u'\n').mid(0, 40);
    QStringList distinct;
    {
        QFile dic(Speller::systemDirectory() + QLatin1String("/ru_RU.dic"));
        if (!dic.open(QIODevice::ReadOnly))
            return 1;
        const QStringList entries = QString::fromUtf8(dic.readAll()).split(u'\n');
        QString line = QStringLiteral("<p>");
        for (qsizetype i = 1; i < entries.size() && distinct.size() < 40; i += entries.size() / 400) {
            line += entries[i].section(u'/', 0, 0) + (distinct.size() % 2 ? QStringLiteral("х ") : QStringLiteral(" "));
            if (line.size() > 64) {
                distinct << line + QStringLiteral("</p>");
                line = QStringLiteral("<p>");
            }
        }
    }
    for (const QStringList *lines : {&screen, const_cast<const QStringList *>(&distinct)}) {
        Speller speller(Speller::systemDirectory(), Speller::defaultNames(), personal.filePath("words.txt"));
        const double cold = checkScreen(speller, *lines);
        const double warm = checkScreen(speller, *lines);
        std::printf("1. 40 rows of %s checked: cold %.2f ms, warm %.3f ms\n",
                    lines == &screen ? "the page" : "different dictionary words", cold, warm);
    }

    // 2. Keystrokes in the middle of the page, the check off and on, twice.
    BenchWindow window;
    TForm1 *form = window.open();
    if (!form)
        return 1;
    TextView *view = form->editor();
    form->document()->setPlainText(page);
    view->setFocus();
    view->document()->setPosition(
        view->document()->buffer().position({view->document()->buffer().lineCount() / 2, 20}));
    view->ensureCaretVisible();
    QCoreApplication::processEvents();
    auto *action = form->findChild<QAction *>(QStringLiteral("NSpelling"));
    for (int round = 0; round < 2; ++round) {
        if (action->isChecked())
            action->trigger();
        QCoreApplication::processEvents();
        const auto off = keystrokes(view, pairs);
        action->trigger();
        auto *check = form->findChild<SpellCheck *>();
        if (!check || !QTest::qWaitFor([check] { return check->speller() && check->isIdle(); }, 30000))
            return 1;
        view->viewport()->repaint();
        if (!QTest::qWaitFor([check] { return check->isIdle(); }, 30000))
            return 1;
        const auto on = keystrokes(view, pairs);
        std::printf("2. keystroke in %lld MB (%lld lines), round %d: off median %.3f ms (worst %.2f), "
                    "on median %.3f ms (worst %.2f)\n",
                    megabytes, qlonglong(view->document()->buffer().lineCount()), round + 1, off.first, off.second,
                    on.first, on.second);
    }
    // 3. The end of the page shown: the states of every line before it
    // scanned in idle slices.
    auto *check = form->findChild<SpellCheck *>();
    QElapsedTimer clock;
    clock.start();
    view->document()->setPosition(view->document()->buffer().size());
    view->ensureCaretVisible();
    view->viewport()->repaint();
    if (!QTest::qWaitFor([check] { return check->isIdle(); }, 60000))
        return 1;
    std::printf("3. jump to the end: underlined after %.0f ms of idle slices\n", double(clock.nsecsElapsed()) / 1e6);
    return 0;
}
