#include "findcontroller.h"

#include "textdocument.h"
#include "textview.h"
#include "findbar.h"
#include "memorylimit.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <new>

namespace {

// A slice of the count of matches: long enough to make progress, short
// enough to keep typing smooth.
constexpr int kCountSliceMs = 8;
// A slice of Replace all: the window answers Escape and paints the progress
// between slices, while the time spent between them stays small.
constexpr int kReplaceSliceMs = 50;

} // namespace

FindController::FindController(TextDocument *document, TextView *view, FindBar *bar, QToolBar *host, QObject *parent)
    : QObject(parent), m_document(document), m_view(view), m_bar(bar), m_host(host), m_countTimer(new QTimer(this)),
      m_recountTimer(new QTimer(this)), m_replaceTimer(new QTimer(this))
{
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, &FindController::countSome);
    m_replaceTimer->setInterval(0);
    connect(m_replaceTimer, &QTimer::timeout, this, &FindController::replaceSome);
    // Typing goes on while the count waits for a pause.
    m_recountTimer->setSingleShot(true);
    m_recountTimer->setInterval(250);
    connect(m_recountTimer, &QTimer::timeout, this, &FindController::restartCount);

    connect(m_bar, &FindBar::findNextRequested, this, &FindController::findNext);
    connect(m_bar, &FindBar::findPreviousRequested, this, &FindController::findPrevious);
    connect(m_bar, &FindBar::replaceRequested, this, &FindController::replaceOne);
    connect(m_bar, &FindBar::replaceAllRequested, this, &FindController::replaceAll);
    connect(m_bar, &FindBar::closeRequested, this, &FindController::close);
    connect(m_bar, &FindBar::optionsChanged, this, [this] {
        m_bar->setMessage(QString());
        restartCount();
    });
    connect(m_document, &TextDocument::contentsChange, this,
            [this](qint64 position, qint64 removed, qint64 added) { textChanged(position, removed, added); });
}

FindController::~FindController() = default;

bool FindController::isOpen() const
{
    return m_host->isVisible();
}

template<class Step> bool FindController::withinMemory(Step step)
{
    try {
        return step();
    } catch (const std::bad_alloc &) {
        emit outOfMemory();
        return false;
    }
}

void FindController::textChanged(qint64 position, qint64 removed, qint64 added)
{
    // Called inside the edit, which stands whatever happens here.
    try {
        followEdit(position, removed, added);
    } catch (const std::bad_alloc &) {
        m_view->setMarkedRange(-1, -1);
        dropCopy(); // taken anew at the next search
    }
}

void FindController::followEdit(qint64 position, qint64 removed, qint64 added)
{
    // The run composes from the text as it was: it cannot go on.
    if (cancelReplaceAll())
        m_bar->setMessage(QStringLiteral("Замена отменена: текст изменён"));
    m_countTimer->stop();
    m_countMatches = QRegularExpressionMatchIterator();
    m_shownMatch = {};
    m_view->setMarkedRange(-1, -1);
    if (isOpen())
        m_recountTimer->start();
    if (m_searchText.isNull())
        return;
    if (position < 0 || removed < 0 || added < 0 || position + removed > m_document->length() - added + removed)
        dropCopy(); // taken anew at the next search
    else
        m_changed.add(position, removed, added);
}

void FindController::open(bool withReplace)
{
    withinMemory([&] {
        // The selection, when it lies on one line, is what the user looks for.
        const QString selected = m_document->selectedText();
        const bool oneLine = !selected.isEmpty() && !selected.contains(QLatin1Char('\n'));
        m_host->show();
        m_bar->open(oneLine ? selected : QString(), withReplace);
        restartCount();
        return true;
    });
}

void FindController::close()
{
    // The first Escape stops a running Replace all, the next one closes.
    if (cancelReplaceAll()) {
        m_bar->setMessage(QStringLiteral("Замена отменена"));
        return;
    }
    m_countTimer->stop();
    m_countMatches = QRegularExpressionMatchIterator();
    dropCopy();
    m_host->hide();
    m_view->setMarkedRange(-1, -1);
    if (const TextSearch::Match match = shownMatch(); match.found())
        m_document->setSelection(match.start, match.start + match.length);
    m_shownMatch = {};
    m_view->setFocus();
}

TextSearch::Match FindController::shownMatch() const
{
    if (m_shownMatch.found() && !m_document->hasSelection()
        && m_document->position() == m_shownMatch.start + m_shownMatch.length)
        return m_shownMatch;
    return {};
}

QStringView FindController::searchText()
{
    if (m_searchText.isNull() || !m_changed.isEmpty()) {
        // The count reads the copy: it starts again over the new one.
        m_countTimer->stop();
        m_countMatches = QRegularExpressionMatchIterator();
    }
    if (m_searchText.isNull())
        m_searchText = m_document->textBetween(0, m_document->length());
    else if (!m_changed.isEmpty())
        m_searchText.replace(m_changed.from(), m_changed.copyEnd() - m_changed.from(),
                             m_document->textBetween(m_changed.from(), m_changed.textEnd()));
    m_changed.clear();
    return m_searchText;
}

void FindController::dropCopy()
{
    m_searchText = QString();
    m_changed.clear();
}

QRegularExpression FindController::searchExpression()
{
    QString error;
    QRegularExpression re = TextSearch::compile(m_bar->options(), &error);
    if (!re.isValid())
        m_bar->setMessage(QStringLiteral("Ошибка в выражении: ") + error);
    return re;
}

void FindController::showMatch(const TextSearch::Match &match, bool backward)
{
    if (match.tooComplex) {
        m_bar->setMessage(TextSearch::tooComplexMessage());
        m_view->setMarkedRange(-1, -1);
        return;
    }
    if (!match.found()) {
        m_bar->setMessage(QStringLiteral("Не найдено"));
        m_view->setMarkedRange(-1, -1);
        return;
    }
    const qint64 end = match.start + match.length;
    if (m_view->hasFocus()) {
        m_document->setSelection(match.start, end);
        m_shownMatch = {};
    } else {
        // The editor shows its selection only while it has the focus: the
        // caret waits at the match's end, and the match is marked instead.
        m_document->setPosition(end);
        m_shownMatch = match;
    }
    m_view->ensureCaretVisible();
    m_view->setMarkedRange(match.start, end);
    m_bar->setMessage(match.wrapped ? (backward ? QStringLiteral("Поиск продолжен с конца")
                                                : QStringLiteral("Поиск продолжен с начала"))
                                    : QString());
}

bool FindController::readyToSearch(QRegularExpression *re)
{
    // F3 with nothing to look for opens the bar instead.
    if (!m_host->isVisible() || m_bar->options().text.isEmpty()) {
        open(false);
        if (m_bar->options().text.isEmpty())
            return false;
    }
    *re = searchExpression();
    return re->isValid();
}

void FindController::findNext()
{
    withinMemory([&] {
        QRegularExpression re;
        if (!readyToSearch(&re))
            return true;
        const QStringView text = searchText();
        TextSearch::Match match = TextSearch::findNext(text, re, m_document->selectionEnd());
        // An empty match where the caret already is: look past it.
        if (match.found() && match.length == 0 && match.start == m_document->position() && !match.wrapped)
            match = TextSearch::findNext(text, re, m_document->position() + 1);
        showMatch(match, false);
        return true;
    });
}

void FindController::findPrevious()
{
    withinMemory([&] {
        QRegularExpression re;
        if (!readyToSearch(&re))
            return true;
        const TextSearch::Match shown = shownMatch();
        const qsizetype before = shown.found() ? shown.start : m_document->selectionStart();
        showMatch(TextSearch::findPrevious(searchText(), re, before), true);
        return true;
    });
}

void FindController::replaceOne()
{
    withinMemory([&] {
        const QRegularExpression re = searchExpression();
        if (!re.isValid())
            return true;
        qint64 start = m_document->selectionStart();
        qint64 end = m_document->selectionEnd();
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
                    TextSearch::replacementFor(m, m_bar->replacement(), m_bar->options().regularExpression);
                m_document->editGroup([&] {
                    m_document->setSelection(start, end);
                    m_document->insertText(replacement);
                });
            }
        }
        findNext();
        return true;
    });
}

void FindController::replaceAll()
{
    cancelReplaceAll();
    const QRegularExpression re = searchExpression();
    if (!re.isValid())
        return;
    // The new text is composed whole before the document changes: should
    // memory run out on the way, or the user cancel, the document is as it
    // was.
    const bool started = withinMemory([&] {
        m_replaceRun = std::make_unique<TextSearch::ReplaceAllRun>(searchText(), re, m_bar->replacement(),
                                                                   m_bar->options().regularExpression);
        return true;
    });
    if (started)
        replaceSome();
}

void FindController::replaceSome()
{
    if (!m_replaceRun)
        return;
    bool finished = false;
    if (!withinMemory([&] { return finished = m_replaceRun->step(kReplaceSliceMs), true; })) {
        cancelReplaceAll();
        return;
    }
    if (!finished) {
        m_bar->setMessage(
            QStringLiteral("Заменяется: %1 %… (Escape — отменить)").arg(int(m_replaceRun->progress() * 100)));
        m_replaceTimer->start();
        return;
    }
    m_replaceTimer->stop();
    const std::unique_ptr<TextSearch::ReplaceAllRun> run = std::move(m_replaceRun);
    if (run->tooComplex()) {
        m_bar->setMessage(TextSearch::tooComplexMessage());
        return;
    }
    if (run->count() == 0) {
        m_bar->setMessage(QStringLiteral("Не найдено"));
        return;
    }
    applyReplacement(run->take());
}

void FindController::applyReplacement(TextSearch::Replacement r)
{
    // The change needs the old and the new text once more for its undo
    // step, and the new one again in the editor's lines.
    const qint64 needed = 4 * (r.end - r.start) + 6 * qint64(r.text.size()) + 32 * qint64(r.text.count(u'\n'));
    if (needed > MemoryLimit::available()) {
        emit outOfMemory();
        return;
    }
    withinMemory([&] {
        // One edit, one undo step; the caret after the first replacement.
        m_document->editGroup([&] {
            m_document->setSelection(r.start, r.end);
            m_document->insertText(r.text);
        });
        m_document->setPosition(r.start + r.firstEnd);
        m_view->ensureCaretVisible();
        m_bar->setMessage(QStringLiteral("Заменено: %1").arg(r.count));
        return true;
    });
}

bool FindController::cancelReplaceAll()
{
    if (!m_replaceRun)
        return false;
    m_replaceTimer->stop();
    m_replaceRun.reset();
    return true;
}

void FindController::restartCount()
{
    withinMemory([&] {
        m_countTimer->stop();
        m_counted = 0;
        m_countedEnd = 0;
        m_countMatches = QRegularExpressionMatchIterator();
        if (!m_host->isVisible() || m_bar->options().text.isEmpty()) {
            m_bar->setCount(QString());
            return true;
        }
        const QRegularExpression re = TextSearch::compile(m_bar->options());
        if (!re.isValid()) {
            m_bar->setCount(QString());
            return true;
        }
        m_countMatches = re.globalMatch(searchText());
        m_bar->setCount(QStringLiteral("Совпадений: …"));
        m_countTimer->start();
        return true;
    });
}

void FindController::countSome()
{
    QElapsedTimer clock;
    clock.start();
    while (m_countMatches.hasNext()) {
        m_countedEnd = m_countMatches.next().capturedEnd();
        ++m_counted;
        if ((m_counted & 255) == 0 && clock.elapsed() >= kCountSliceMs) {
            m_bar->setCount(QStringLiteral("Совпадений: %1…").arg(m_counted));
            return;
        }
    }
    m_countTimer->stop();
    if (TextSearch::gaveUp(m_countMatches, m_countedEnd, m_searchText.size())) {
        m_bar->setCount(QString());
        m_bar->setMessage(TextSearch::tooComplexMessage());
        return;
    }
    m_bar->setCount(QStringLiteral("Совпадений: %1").arg(m_counted));
}
