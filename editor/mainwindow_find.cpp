// The find bar at the bottom of the window, and Go to line.

#include "mainwindow.h"

#include "editorsurface.h"
#include "findbar.h"
#include "memorylimit.h"
#include "textview.h"

#include <QElapsedTimer>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QTimer>
#include <QToolBar>

namespace {

// A slice of the count of matches: long enough to make progress, short
// enough to keep typing smooth.
constexpr int kCountSliceMs = 8;
// A slice of Replace all: the window answers Escape and paints the progress
// between slices, while the time spent between them stays small.
constexpr int kReplaceSliceMs = 50;

} // namespace

void TForm1::createFindBar()
{
    m_findToolBar = new QToolBar(this);
    m_findToolBar->setObjectName(QStringLiteral("FindToolBar"));
    m_findToolBar->setMovable(false);
    m_findToolBar->setFloatable(false);
    m_findToolBar->setAllowedAreas(Qt::BottomToolBarArea);
    m_findToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_findToolBar->toggleViewAction()->setVisible(false);
    m_findBar = new FindBar(m_findToolBar);
    m_findBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_findToolBar->addWidget(m_findBar);
    addToolBar(Qt::BottomToolBarArea, m_findToolBar);
    m_findToolBar->hide();

    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &TForm1::countSome);
    m_replaceTimer = new QTimer(this);
    m_replaceTimer->setInterval(0);
    connect(m_replaceTimer, &QTimer::timeout, this, &TForm1::replaceSome);

    connect(m_findBar, &FindBar::findNextRequested, this, &TForm1::findNext);
    connect(m_findBar, &FindBar::findPreviousRequested, this, &TForm1::findPrevious);
    connect(m_findBar, &FindBar::replaceRequested, this, &TForm1::replaceOne);
    connect(m_findBar, &FindBar::replaceAllRequested, this, &TForm1::replaceAll);
    connect(m_findBar, &FindBar::closeRequested, this, &TForm1::closeFindBar);
    connect(m_findBar, &FindBar::optionsChanged, this, [this] {
        m_findBar->setMessage(QString());
        restartCount();
    });
    // Typing goes on while the count waits for a pause.
    auto *recount = new QTimer(this);
    recount->setSingleShot(true);
    recount->setInterval(250);
    connect(recount, &QTimer::timeout, this, &TForm1::restartCount);
    // The text as last searched follows each change, so a search after
    // typing does not take the whole document again.
    m_surface->onContentsChange(this, [this, recount](qint64 position, qint64 removed, qint64 added) {
        // The run composes from the text as it was: it cannot go on.
        if (cancelReplaceAll())
            m_findBar->setMessage(QStringLiteral("Замена отменена: текст изменён"));
        m_countTimer->stop();
        m_countMatches = QRegularExpressionMatchIterator();
        m_shownMatch = {};
        m_surface->markMatch(-1, -1);
        if (m_findToolBar->isVisible())
            recount->start();
        followChange(position, removed, added);
    });
}

void TForm1::followChange(qint64 position, qint64 removed, qint64 added)
{
    if (m_searchText.isNull())
        return;
    if (position < 0 || removed < 0 || added < 0 || position + removed > m_searchText.size()) {
        m_searchText = QString(); // taken anew at the next search
        return;
    }
    m_searchText.replace(position, removed, m_surface->textBetween(position, position + added));
}

void TForm1::showFindBar(bool withReplace)
{
    // The selection, when it lies on one line, is what the user looks for.
    const QString selected = m_surface->selectedText();
    const bool oneLine = !selected.isEmpty() && !selected.contains(QLatin1Char('\n'));
    m_findToolBar->show();
    m_findBar->open(oneLine ? selected : QString(), withReplace);
    restartCount();
}

void TForm1::closeFindBar()
{
    // The first Escape stops a running Replace all, the next one closes.
    if (cancelReplaceAll()) {
        m_findBar->setMessage(QStringLiteral("Замена отменена"));
        return;
    }
    m_countTimer->stop();
    m_findToolBar->hide();
    m_surface->markMatch(-1, -1);
    if (const TextSearch::Match match = shownMatch(); match.found())
        m_surface->setSelection(match.start, match.start + match.length);
    m_shownMatch = {};
    Editor->setFocus();
}

// Escape that the editor leaves alone closes the find bar, as it does in
// the bar itself.
void TForm1::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && m_findToolBar->isVisible()) {
        closeFindBar();
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

TextSearch::Match TForm1::shownMatch() const
{
    if (m_shownMatch.found() && !m_surface->hasSelection()
        && m_surface->position() == m_shownMatch.start + m_shownMatch.length)
        return m_shownMatch;
    return {};
}

QStringView TForm1::searchText()
{
    if (m_searchText.isNull()) {
        m_countTimer->stop();
        m_countMatches = QRegularExpressionMatchIterator();
        m_searchText = documentText();
    }
    return m_searchText;
}

QRegularExpression TForm1::searchExpression()
{
    QString error;
    QRegularExpression re = TextSearch::compile(m_findBar->options(), &error);
    if (!re.isValid())
        m_findBar->setMessage(QStringLiteral("Ошибка в выражении: ") + error);
    return re;
}

void TForm1::showMatch(const TextSearch::Match &match, bool backward)
{
    if (match.tooComplex) {
        m_findBar->setMessage(TextSearch::tooComplexMessage());
        m_surface->markMatch(-1, -1);
        return;
    }
    if (!match.found()) {
        m_findBar->setMessage(QStringLiteral("Не найдено"));
        m_surface->markMatch(-1, -1);
        return;
    }
    const qint64 end = match.start + match.length;
    if (Editor->hasFocus()) {
        m_surface->setSelection(match.start, end);
        m_shownMatch = {};
    } else {
        // The editor shows its selection only while it has the focus: the
        // caret waits at the match's end, and the match is marked instead.
        m_surface->setPosition(end);
        m_shownMatch = match;
    }
    m_surface->ensureCaretVisible();
    m_surface->markMatch(match.start, end);
    m_findBar->setMessage(match.wrapped ? (backward ? QStringLiteral("Поиск продолжен с конца")
                                                    : QStringLiteral("Поиск продолжен с начала"))
                                        : QString());
}

bool TForm1::readyToSearch(QRegularExpression *re)
{
    // F3 with nothing to look for opens the bar instead.
    if (!m_findToolBar->isVisible() || m_findBar->options().text.isEmpty()) {
        showFindBar(false);
        if (m_findBar->options().text.isEmpty())
            return false;
    }
    *re = searchExpression();
    return re->isValid();
}

void TForm1::findNext()
{
    QRegularExpression re;
    if (!readyToSearch(&re))
        return;
    const QStringView text = searchText();
    TextSearch::Match match = TextSearch::findNext(text, re, m_surface->selectionEnd());
    // An empty match where the caret already is: look past it.
    if (match.found() && match.length == 0 && match.start == m_surface->position() && !match.wrapped)
        match = TextSearch::findNext(text, re, m_surface->position() + 1);
    showMatch(match, false);
}

void TForm1::findPrevious()
{
    QRegularExpression re;
    if (!readyToSearch(&re))
        return;
    const TextSearch::Match shown = shownMatch();
    const qsizetype before = shown.found() ? shown.start : m_surface->selectionStart();
    showMatch(TextSearch::findPrevious(searchText(), re, before), true);
}

void TForm1::replaceOne()
{
    const QRegularExpression re = searchExpression();
    if (!re.isValid())
        return;
    qint64 start = m_surface->selectionStart();
    qint64 end = m_surface->selectionEnd();
    if (const TextSearch::Match shown = shownMatch(); shown.found()) {
        start = shown.start;
        end = shown.start + shown.length;
    }
    // Replaces the selection or the shown match when it is a match, then
    // goes on to the next.
    if (start != end) {
        const QStringView text = searchText();
        const QRegularExpressionMatch m =
            re.match(text, start, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedEnd() == end) {
            const QString replacement =
                TextSearch::replacementFor(m, m_findBar->replacement(), m_findBar->options().regularExpression);
            m_surface->beginEditGroup();
            m_surface->setSelection(start, end);
            m_surface->insertText(replacement);
            m_surface->endEditGroup();
        }
    }
    findNext();
}

void TForm1::replaceAll()
{
    cancelReplaceAll();
    const QRegularExpression re = searchExpression();
    if (!re.isValid())
        return;
    // The new text is composed whole before the document changes: should
    // memory run out on the way, or the user cancel, the document is as it
    // was.
    const bool started = withinMemory([&] {
        m_replaceRun = std::make_unique<TextSearch::ReplaceAllRun>(searchText(), re, m_findBar->replacement(),
                                                                   m_findBar->options().regularExpression);
        return true;
    });
    if (started)
        replaceSome();
}

void TForm1::replaceSome()
{
    if (!m_replaceRun)
        return;
    bool finished = false;
    if (!withinMemory([&] { return finished = m_replaceRun->step(kReplaceSliceMs), true; })) {
        cancelReplaceAll();
        return;
    }
    if (!finished) {
        m_findBar->setMessage(
            QStringLiteral("Заменяется: %1 %… (Escape — отменить)").arg(int(m_replaceRun->progress() * 100)));
        m_replaceTimer->start();
        return;
    }
    m_replaceTimer->stop();
    const std::unique_ptr<TextSearch::ReplaceAllRun> run = std::move(m_replaceRun);
    if (run->tooComplex()) {
        m_findBar->setMessage(TextSearch::tooComplexMessage());
        return;
    }
    if (run->count() == 0) {
        m_findBar->setMessage(QStringLiteral("Не найдено"));
        return;
    }
    applyReplacement(run->take());
}

void TForm1::applyReplacement(TextSearch::Replacement r)
{
    // The change needs the old and the new text once more for its undo
    // step, and the new one again in the editor's lines.
    const qint64 needed = 4 * (r.end - r.start) + 6 * qint64(r.text.size()) + 32 * qint64(r.text.count(u'\n'));
    if (needed > MemoryLimit::available()) {
        fail(QStringLiteral("Out of memory"));
        return;
    }
    withinMemory([&] {
        // One edit, one undo step; the caret after the first replacement.
        m_surface->beginEditGroup();
        m_surface->setSelection(r.start, r.end);
        m_surface->insertText(r.text);
        m_surface->endEditGroup();
        m_surface->setPosition(r.start + r.firstEnd);
        m_surface->ensureCaretVisible();
        m_findBar->setMessage(QStringLiteral("Заменено: %1").arg(r.count));
        return true;
    });
}

bool TForm1::cancelReplaceAll()
{
    if (!m_replaceRun)
        return false;
    m_replaceTimer->stop();
    m_replaceRun.reset();
    return true;
}

void TForm1::restartCount()
{
    m_countTimer->stop();
    m_counted = 0;
    m_countedEnd = 0;
    m_countMatches = QRegularExpressionMatchIterator();
    if (!m_findToolBar->isVisible() || m_findBar->options().text.isEmpty()) {
        m_findBar->setCount(QString());
        return;
    }
    const QRegularExpression re = TextSearch::compile(m_findBar->options());
    if (!re.isValid()) {
        m_findBar->setCount(QString());
        return;
    }
    m_countMatches = re.globalMatch(searchText());
    m_findBar->setCount(QStringLiteral("Совпадений: …"));
    m_countTimer->start();
}

void TForm1::countSome()
{
    QElapsedTimer clock;
    clock.start();
    while (m_countMatches.hasNext()) {
        m_countedEnd = m_countMatches.next().capturedEnd();
        ++m_counted;
        if ((m_counted & 255) == 0 && clock.elapsed() >= kCountSliceMs) {
            m_findBar->setCount(QStringLiteral("Совпадений: %1…").arg(m_counted));
            return;
        }
    }
    m_countTimer->stop();
    if (TextSearch::gaveUp(m_countMatches, m_countedEnd, m_searchText.size())) {
        m_findBar->setCount(QString());
        m_findBar->setMessage(TextSearch::tooComplexMessage());
        return;
    }
    m_findBar->setCount(QStringLiteral("Совпадений: %1").arg(m_counted));
}

void TForm1::goToLine()
{
    const int lines = m_surface->lineCount();
    const int current = m_surface->lineOf(m_surface->position()) + 1;
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("GoToLine"));
    dialog.setWindowTitle(QStringLiteral("Перейти к строке"));
    dialog.setLabelText(QStringLiteral("Номер строки (1–%1):").arg(lines));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(1, lines);
    dialog.setIntValue(current);
    // Room for the whole title: the dialog sizes itself to its field otherwise.
    if (QLayout *layout = dialog.layout())
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
    dialog.resize(320, dialog.sizeHint().height());
    const bool accepted = dialog.exec() == QDialog::Accepted;
    Editor->setFocus();
    if (!accepted)
        return;
    m_surface->setPosition(m_surface->lineStart(dialog.intValue() - 1));
    m_surface->ensureCaretVisible();
}
