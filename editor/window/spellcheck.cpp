/*
 * Marks misspelt words as the view paints and offers corrections for them in the context menu.
 * Painting calls resultOf(), which needs the scan state at the start of the line from stateAt()
 * and an answer for each word from the speller. What is not known yet is queued, and the idle
 * timer runs runSlice(), which fills the gaps and repaints, so that the same path then finds more.
 * An edit only lowers m_known, the count of line states that still hold; cached lines are compared
 * with the current text when they are used.
 */
#include "spellcheck.h"

#include "speller.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>

namespace {

// Lines scanned on the spot to learn the state a line starts in; more wait
// for idle time.
constexpr qsizetype kInlineLines = 2000;
// Lines scanned between two looks at the clock.
constexpr qsizetype kScanStep = 500;
// Idle work goes in slices this long, so that a key waits no longer.
constexpr qint64 kSliceNs = 3'000'000;
// Results kept for lines; past this many (a long scroll) they are dropped
// and come again from the speller's kept answers.
constexpr size_t kMaxLines = 4000;

} // namespace

SpellCheck::SpellCheck(TextView *view, QObject *parent) : QObject(parent), m_view(view)
{
    m_states.push_back({});
    // With a zero interval the timer fires whenever the event loop has no events left to handle,
    // again and again until runSlice() stops it.
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &SpellCheck::runSlice);
    connect(view->document(), &TextDocument::contentsChange, this,
            [this](qint64 position) { onContentsChange(position); });
    view->setLineUnderlines(
        [this](qsizetype line, std::vector<TextView::Underline> *underlines) { underlinesOf(line, underlines); });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
}

SpellCheck::~SpellCheck()
{
    // The callback given to the view captures this, so it has to be taken back while the view
    // still lives; m_view is null when the view went first.
    if (m_view) {
        m_view->setLineUnderlines({});
        m_view->removeEventFilter(this);
        m_view->viewport()->removeEventFilter(this);
    }
}

void SpellCheck::setSpeller(std::shared_ptr<Speller> speller)
{
    m_speller = std::move(speller);
    // The results hold the old speller's answers. The line states do not depend on a speller and
    // stay, as do the queued words, which go to the new one.
    m_lines.clear();
    if (m_view)
        m_view->viewport()->update();
}

std::vector<SpellScan::Word> SpellCheck::misspelt(qsizetype line)
{
    const LineResult *result = resultOf(line);
    return result ? result->misspelt : std::vector<SpellScan::Word>();
}

void SpellCheck::underlinesOf(qsizetype line, std::vector<TextView::Underline> *underlines)
{
    if (const LineResult *result = resultOf(line)) {
        for (const SpellScan::Word &word : result->misspelt)
            underlines->push_back({word.start, word.length});
    }
}

const SpellCheck::LineResult *SpellCheck::resultOf(qsizetype line)
{
    if (!m_speller || !m_view || line < 0 || line >= m_view->document()->buffer().lineCount())
        return nullptr;
    const QString &text = m_view->document()->buffer().line(line);
    SpellScan::State state;
    if (text.size() >= LongLine || !stateAt(line, &state))
        return nullptr;
    // The line number is only a key: an edit above may bring another text or state under it, so
    // both are compared. An incomplete result is worked out again each time, as answers may have
    // come since.
    const auto found = m_lines.find(line);
    if (found != m_lines.end() && found->second.complete && found->second.state == state && found->second.text == text)
        return &found->second;
    // This invalidates pointers returned earlier, so a caller must be done with one result before
    // it asks for another.
    if (m_lines.size() >= kMaxLines)
        m_lines.clear();
    LineResult &result = m_lines[line];
    // Stored before the scan, since scanLine() moves state on to the end of the line.
    result.state = state;
    result.text = text;
    result.misspelt.clear();
    result.complete = true;
    std::vector<SpellScan::Word> words;
    SpellScan::scanLine(text, &state, &words);
    for (const SpellScan::Word &word : words) {
        const QStringView spelling = QStringView(text).sliced(word.start, word.length);
        // No answer is different from a wrong word: the word is queued, once however often it
        // occurs, and stays without an underline until a later pass.
        const std::optional<bool> answer = m_speller->knownAnswer(spelling);
        if (!answer) {
            result.complete = false;
            const QString pending = spelling.toString();
            if (!m_pendingSet.contains(pending)) {
                m_pendingSet.insert(pending);
                m_pendingWords << pending;
            }
        } else if (!*answer) {
            result.misspelt.push_back(word);
        }
    }
    if (!result.complete && !m_idle.isActive())
        m_idle.start();
    return &result;
}

bool SpellCheck::stateAt(qsizetype line, SpellScan::State *state)
{
    if (line >= m_known) {
        if (line - m_known > kInlineLines) {
            m_scanTarget = qMax(m_scanTarget, line);
            if (!m_idle.isActive())
                m_idle.start();
            return false;
        }
        scanStates(line);
    }
    *state = m_states[size_t(line)];
    return true;
}

void SpellCheck::scanStates(qsizetype upTo)
{
    // The state at the start of line n comes from scanning line n - 1, so the states are filled
    // strictly in order and none can be skipped.
    const TextBuffer &buffer = m_view->document()->buffer();
    upTo = qMin(upTo, buffer.lineCount() - 1);
    while (m_known <= upTo) {
        SpellScan::State state = m_states[size_t(m_known - 1)];
        const QString &text = buffer.line(m_known - 1);
        // A line too long to check leaves the state as it found it.
        if (text.size() < LongLine)
            SpellScan::scanLine(text, &state, nullptr);
        // After an edit m_states may be longer than m_known; the stale entries are overwritten in
        // place.
        if (m_states.size() <= size_t(m_known))
            m_states.push_back(state);
        else
            m_states[size_t(m_known)] = state;
        ++m_known;
    }
}

void SpellCheck::onContentsChange(qint64 position)
{
    // The lines up to the one changed start as they did.
    const qsizetype line = m_view->document()->buffer().cursor(position).line;
    m_known = qMin(m_known, line + 1);
}

void SpellCheck::runSlice()
{
    if (!m_view || !m_speller) {
        m_idle.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool learnt = false;
    while (m_scanTarget >= m_known && clock.nsecsElapsed() < kSliceNs) {
        scanStates(qMin(m_scanTarget, m_known + kScanStep));
        // The text may have shrunk since the target was set. scanStates() stops at the last line,
        // so without this check the loop would spin until the slice ran out.
        if (m_known >= m_view->document()->buffer().lineCount())
            break;
    }
    if (m_scanTarget >= 0 && (m_scanTarget < m_known || m_known >= m_view->document()->buffer().lineCount())) {
        m_scanTarget = -1;
        learnt = true;
    }
    while (!m_pendingWords.isEmpty() && clock.nsecsElapsed() < kSliceNs) {
        const QString word = m_pendingWords.takeFirst();
        // The list keeps the order and the set keeps out duplicates; a word must leave both, or it
        // could not be queued again.
        m_pendingSet.remove(word);
        // The result is not used here: the repaint goes through resultOf(), which asks
        // knownAnswer() again.
        m_speller->isCorrect(word);
        learnt = true;
    }
    if (learnt)
        m_view->viewport()->update();
    // Both kinds of work must be done before the timer stops; the repaint may queue new words and
    // start it again.
    if (m_pendingWords.isEmpty() && m_scanTarget < 0)
        m_idle.stop();
}

QString SpellCheck::misspeltAt(qint64 position, qint64 *start)
{
    const TextBuffer &buffer = m_view->document()->buffer();
    const TextBuffer::Cursor at = buffer.cursor(position);
    const LineResult *result = resultOf(at.line);
    if (!result)
        return QString();
    for (const SpellScan::Word &word : result->misspelt) {
        // Both ends count, so a caret just behind the word still finds it. For a word at column 4
        // of length 5, columns 4 to 9 match; position 106 at column 6 then gives a start of 106 -
        // 6 + 4 = 104.
        if (at.column >= word.start && at.column <= word.start + word.length) {
            *start = position - at.column + word.start;
            return result->text.mid(word.start, word.length);
        }
    }
    return QString();
}

QMenu *SpellCheck::createContextMenu(QPoint viewportPoint, QWidget *parent)
{
    QMenu *menu = m_view->createContextMenu(parent);
    qint64 start = 0;
    const QString word = m_speller ? misspeltAt(m_view->positionAt(viewportPoint), &start) : QString();
    if (word.isEmpty())
        return menu;
    // The new items all go before the view's first one, which keeps the suggestions in the
    // speller's order. For an empty menu this is null, and insertAction() then appends.
    QAction *first = menu->actions().value(0);
    const QStringList suggestions = m_speller->suggestions(word);
    for (const QString &suggestion : suggestions) {
        auto *action = new QAction(suggestion, menu);
        action->setObjectName(QStringLiteral("spell-suggestion"));
        menu->insertAction(first, action);
        connect(action, &QAction::triggered, this, [this, start, word, suggestion] {
            // The text may have changed while the menu was open.
            if (!m_view || m_view->document()->buffer().text(start, word.size()) != word)
                return;
            m_view->withinMemory([&] {
                TextDocument *document = m_view->document();
                document->editGroup([&] {
                    document->setSelection(start, start + word.size());
                    document->insertText(suggestion);
                });
                return true;
            });
        });
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("Нет вариантов"), menu);
        none->setObjectName(QStringLiteral("spell-none"));
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    auto *add = new QAction(QStringLiteral("Добавить в словарь"), menu);
    add->setObjectName(QStringLiteral("spell-add"));
    menu->insertAction(first, add);
    connect(add, &QAction::triggered, this, [this, word] { addToDictionary(word); });
    menu->insertSeparator(first);
    return menu;
}

void SpellCheck::addToDictionary(const QString &word)
{
    // The error is empty on success. The cached lines are dropped in either case, before the
    // failure is reported.
    const QString error = m_speller->addWord(word);
    // Every line's words are looked at again, this one's wherever it is.
    m_lines.clear();
    if (m_view)
        m_view->viewport()->update();
    if (!error.isEmpty())
        emit failed(error);
}

bool SpellCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ContextMenu || !m_view || !m_speller
        || (watched != m_view && watched != m_view->viewport()))
        return QObject::eventFilter(watched, event);
    auto *menuEvent = static_cast<QContextMenuEvent *>(event);
    QPoint point = menuEvent->pos();
    QPoint global = menuEvent->globalPos();
    // A menu opened by key belongs to the caret, not to the place the event carries.
    if (menuEvent->reason() == QContextMenuEvent::Keyboard) {
        point = m_view->caretRect().center();
        global = m_view->viewport()->mapToGlobal(point);
    } else if (watched == m_view) {
        point = m_view->viewport()->mapFrom(m_view, point);
    }
    QMenu *menu = createContextMenu(point, m_view);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
    // Taking the event keeps the view from opening its own menu as well.
    return true;
}
