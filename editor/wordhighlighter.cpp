#include "wordhighlighter.h"

#include "systemcolors.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>
#include <utility>

namespace {

// The lines of a change that adds up to this many characters are coloured at
// once, inside the change itself; those of a larger one (a loaded document, a
// big paste) wait until they are painted.
constexpr int kEagerChars = 64 * 1024;

constexpr int kUncolored = -1; // the user state of a new line

constexpr quint32 kWindowText = 0xFF000008u;

} // namespace

QStringList wordsOf(const ReserveWordTable &table)
{
    QStringList words;
    for (int k = 0; k < table.ReserveWordCount; ++k)
        words.append(table.ReserveWords[size_t(k)].Word);
    return words;
}

WordColors::WordColors(const ReserveWordTable &table)
{
    for (int k = 0; k < table.ReserveWordCount; ++k)
        m_values.push_back(table.ReserveWords[size_t(k)].Color);
    for (const qint32 value : m_values)
        m_colors.push_back(wordTextColor(value));
}

bool WordColors::refresh()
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
    return changed;
}

// The editor's layout, told which part of a change is a change of the text.
//
// Setting a line's formats reports the whole line as changed, and the plain
// text layout takes a report that ends in the next line for a change of many
// lines: it then drops the layout of the lines that follow and repaints the
// whole view, on every keystroke. The formats need none of that: setting them
// drops the line's own layout, so the line is laid out again, with them, when
// it is next painted. So a change is passed on as the text changed, and the
// report that only flushes new formats is not passed on at all.
class WordHighlighter::Layout : public QPlainTextDocumentLayout
{
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    void passNextAs(int from, int removed, int added)
    {
        m_next = Next::Narrow;
        m_from = from;
        m_removed = removed;
        m_added = added;
    }
    void dropNext() { m_next = Next::Drop; }
    // Forgets an instruction that no report took up.
    void forgetNext() { m_next = Next::AsIs; }

protected:
    void documentChanged(int from, int removed, int added) override
    {
        const Next next = std::exchange(m_next, Next::AsIs);
        if (next == Next::Drop)
            return;
        // Only ever narrowed: a report that does not hold the text's change is
        // passed on as it stands.
        if (next == Next::Narrow && m_from >= from && m_from + m_removed <= from + removed
            && m_from + m_added <= from + added) {
            from = m_from;
            removed = m_removed;
            added = m_added;
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    enum class Next { AsIs, Narrow, Drop };
    Next m_next = Next::AsIs;
    int m_from = 0;
    int m_removed = 0;
    int m_added = 0;
};

std::optional<QColor> wordTextColor(qint32 value)
{
    if (quint32(value) == kWindowText)
        return std::nullopt;
    if (value > 0x00FFFFFF) // clNone, clDefault and other values that are no colour
        return std::nullopt;
    return SystemColors::resolve(value);
}

WordHighlighter::WordHighlighter(QPlainTextEdit *editor, const ReserveWordTable &table)
    : QObject(editor), m_editor(editor), m_matcher(wordsOf(table)), m_colors(table)
{
    setObjectName(QStringLiteral("WordHighlighter"));
    buildFormats();

    QTextDocument *doc = editor->document();
    m_layout = new Layout(doc);
    doc->setDocumentLayout(m_layout);
    editor->setDocument(doc); // the editor takes up the new layout
    connect(doc, &QTextDocument::contentsChange, this, &WordHighlighter::contentsChange);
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
        const std::optional<QColor> &color = m_colors.of(k);
        if (!color)
            continue;
        // Words of one colour share a format, so neighbouring words of one
        // colour make one range.
        for (size_t f = 0; f < m_formats.size(); ++f) {
            if (m_formats[f].foreground().color() == *color) {
                m_formatOf[k] = int(f);
                break;
            }
        }
        if (m_formatOf[k] < 0) {
            QTextCharFormat format;
            format.setForeground(*color);
            m_formatOf[k] = int(m_formats.size());
            m_formats.push_back(format);
        }
    }
}

void WordHighlighter::refreshColors()
{
    if (!m_colors.refresh())
        return;
    buildFormats();
    m_generation = m_generation == INT_MAX ? 0 : m_generation + 1;
    m_editor->viewport()->update();
}

bool WordHighlighter::isColored(const QTextBlock &block) const
{
    return block.userState() == m_generation;
}

bool WordHighlighter::colorBlock(const QTextBlock &block)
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
        return false;
    layout->setFormats(ranges);
    if (m_dirtyFrom < 0 || block.position() < m_dirtyFrom)
        m_dirtyFrom = block.position();
    return true;
}

// Outside a change of the text, setting formats leaves a report of changed
// contents pending, which would widen the next change; it goes to the layout
// now, which drops it. True when there was one.
bool WordHighlighter::flushDirty()
{
    if (m_dirtyFrom < 0)
        return false;
    m_layout->dropNext();
    m_editor->document()->markContentsDirty(m_dirtyFrom, 0);
    // Inside another's change there is no report now: the change's own report
    // takes the formats along, and must not be dropped.
    m_layout->forgetNext();
    m_dirtyFrom = -1;
    return true;
}

void WordHighlighter::contentsChange(int position, int removed, int added)
{
    QTextDocument *doc = m_editor->document();
    const QTextBlock first = doc->findBlock(position);
    const QTextBlock last = doc->findBlock(qMin(position + added, doc->characterCount() - 1));
    const int lines = last.blockNumber() - first.blockNumber() + 1;
    const bool now = added <= kEagerChars;
    bool changed = false;
    QTextBlock block = first;
    for (int n = 0; n < lines && block.isValid(); ++n, block = block.next()) {
        if (now)
            changed |= colorBlock(block);
        else if (block.userState() != kUncolored)
            block.setUserState(kUncolored); // it may have kept its state through the change
    }
    // Within a change the new formats join the change's report, which the
    // layout gets once this returns.
    if (changed)
        m_layout->passNextAs(position, removed, added);
    m_dirtyFrom = -1;
}

void WordHighlighter::colorVisible(const QRect &painted)
{
    const QWidget *viewport = m_editor->viewport();
    // Each line is coloured before it is laid out, so it is laid out once.
    // The first line may be partly scrolled away: the lines after it fill
    // the view on their own.
    const qreal height = viewport->height();
    qreal below = 0;
    QTextBlock block = m_editor->cursorForPosition(QPoint(0, 0)).block();
    for (bool first = true; block.isValid() && below < height; block = block.next(), first = false) {
        if (!isColored(block))
            colorBlock(block);
        if (!first && block.isVisible())
            below += m_layout->blockBoundingRect(block).height();
    }
    // The lines being painted are laid out and painted with their new formats;
    // others on screen are painted again.
    if (flushDirty() && !painted.contains(viewport->rect()))
        m_editor->viewport()->update();
}

void WordHighlighter::colorAll()
{
    for (QTextBlock block = m_editor->document()->begin(); block.isValid(); block = block.next()) {
        if (!isColored(block))
            colorBlock(block);
    }
    if (flushDirty())
        m_editor->viewport()->update();
}

bool WordHighlighter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_editor->viewport())
        colorVisible(static_cast<QPaintEvent *>(event)->rect());
    return QObject::eventFilter(watched, event);
}
