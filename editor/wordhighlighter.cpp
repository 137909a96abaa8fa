#include "wordhighlighter.h"

#include "systemcolors.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>

namespace {

// A change up to about this many characters is coloured at once, inside the
// change itself; the lines of a larger one (a loaded document, a big paste)
// wait until they are painted.
constexpr int kEagerChars = 64 * 1024;

constexpr int kUncolored = -1; // the user state of a new line

constexpr quint32 kWindowText = 0xFF000008u;

QStringList wordsOf(const ReserveWordTable &table)
{
    QStringList words;
    for (int k = 0; k < table.ReserveWordCount; ++k)
        words.append(table.ReserveWords[size_t(k)].Word);
    return words;
}

} // namespace

std::optional<QColor> wordTextColor(qint32 value)
{
    if (quint32(value) == kWindowText)
        return std::nullopt;
    if (value > 0x00FFFFFF) // clNone, clDefault and other values that are no colour
        return std::nullopt;
    return SystemColors::resolve(value);
}

WordHighlighter::WordHighlighter(QPlainTextEdit *editor, const ReserveWordTable &table)
    : QObject(editor), m_editor(editor), m_matcher(wordsOf(table))
{
    setObjectName(QStringLiteral("WordHighlighter"));
    for (int k = 0; k < table.ReserveWordCount; ++k)
        m_values.push_back(table.ReserveWords[size_t(k)].Color);
    for (const qint32 value : m_values)
        m_colors.push_back(wordTextColor(value));
    buildFormats();

    connect(editor->document(), &QTextDocument::contentsChange, this, &WordHighlighter::contentsChange);
    editor->viewport()->installEventFilter(this);
    editor->viewport()->update();
}

// A deleted event filter is dropped by the object it watched.
WordHighlighter::~WordHighlighter() = default;

void WordHighlighter::buildFormats()
{
    m_formats.clear();
    m_formatOf.assign(m_colors.size(), -1);
    for (size_t k = 0; k < m_colors.size(); ++k) {
        if (!m_colors[k])
            continue;
        // Words of one colour share a format, so neighbouring words of one
        // colour make one range.
        for (size_t f = 0; f < m_formats.size(); ++f) {
            if (m_formats[f].foreground().color() == *m_colors[k]) {
                m_formatOf[k] = int(f);
                break;
            }
        }
        if (m_formatOf[k] < 0) {
            QTextCharFormat format;
            format.setForeground(*m_colors[k]);
            m_formatOf[k] = int(m_formats.size());
            m_formats.push_back(format);
        }
    }
}

void WordHighlighter::refreshColors()
{
    bool changed = false;
    for (size_t k = 0; k < m_values.size(); ++k) {
        if (m_values[k] >= 0)
            continue;
        const std::optional<QColor> color = wordTextColor(m_values[k]);
        if (color != m_colors[k]) {
            m_colors[k] = color;
            changed = true;
        }
    }
    if (!changed)
        return;
    buildFormats();
    m_generation = m_generation == INT_MAX ? 0 : m_generation + 1;
    m_editor->viewport()->update();
}

bool WordHighlighter::isColored(const QTextBlock &block) const
{
    return block.userState() == m_generation;
}

void WordHighlighter::colorBlock(const QTextBlock &block)
{
    m_matcher.match(block.text(), &m_runs);
    QList<QTextLayout::FormatRange> ranges;
    int lastFormat = -1;
    for (const WordMatcher::Run &run : m_runs) {
        const int f = m_formatOf[size_t(run.word)];
        if (f < 0)
            continue;
        if (f == lastFormat && ranges.last().start + ranges.last().length == int(run.start))
            ranges.last().length += int(run.length);
        else
            ranges.append(QTextLayout::FormatRange{int(run.start), int(run.length), m_formats[size_t(f)]});
        lastFormat = f;
    }

    QTextBlock line = block;
    line.setUserState(m_generation);
    QTextLayout *layout = line.layout();
    if (layout->formats() == ranges)
        return;
    layout->setFormats(ranges);
    const int from = block.position();
    const int to = from + block.length();
    m_dirtyFrom = m_dirtyFrom < 0 ? from : qMin(m_dirtyFrom, from);
    m_dirtyTo = qMax(m_dirtyTo, to);
}

// New formats take effect, and the view learns of them, when their range is
// reported as changed contents; that is no change of the text.
void WordHighlighter::flushDirty()
{
    if (m_dirtyFrom < 0)
        return;
    QTextDocument *doc = m_editor->document();
    const int end = qMin(m_dirtyTo, doc->characterCount());
    doc->markContentsDirty(m_dirtyFrom, end - m_dirtyFrom);
    m_dirtyFrom = -1;
    m_dirtyTo = -1;
}

void WordHighlighter::contentsChange(int position, int removed, int added)
{
    Q_UNUSED(removed);
    QTextDocument *doc = m_editor->document();
    QTextBlock block = doc->findBlock(position);
    const int lastNumber = doc->findBlock(qMin(position + added, doc->characterCount() - 1)).blockNumber();
    int budget = kEagerChars;
    for (; block.isValid() && block.blockNumber() <= lastNumber; block = block.next()) {
        if (budget > 0) {
            colorBlock(block);
            budget -= block.length();
        } else if (block.userState() != kUncolored) {
            // A line that kept its state through the change may have new text.
            block.setUserState(kUncolored);
        }
    }
    flushDirty();
}

void WordHighlighter::colorVisible()
{
    const QWidget *viewport = m_editor->viewport();
    QTextBlock block = m_editor->cursorForPosition(QPoint(0, 0)).block();
    const int lastNumber = m_editor->cursorForPosition(QPoint(0, viewport->height() - 1)).block().blockNumber();
    for (; block.isValid() && block.blockNumber() <= lastNumber; block = block.next()) {
        if (!isColored(block))
            colorBlock(block);
    }
    flushDirty();
}

void WordHighlighter::colorAll()
{
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        if (!isColored(block))
            colorBlock(block);
    }
    flushDirty();
}

bool WordHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_editor->viewport())
        colorVisible();
    return QObject::eventFilter(watched, event);
}
