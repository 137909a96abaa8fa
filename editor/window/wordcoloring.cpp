/*
 * Turns the word table's colour values into colours and a line's text into coloured runs.
 * WordColors resolves each word's value once and again on refresh(), while WordColoring matches
 * the words in a line and looks up their colours by table index, so both must keep the table's
 * order.
 */
#include "wordcoloring.h"

#include "systemcolors.h"

namespace {

constexpr quint32 kWindowText = 0xFF000008u;

} // namespace

std::optional<QColor> wordTextColor(qint32 value)
{
    // Compared as unsigned because the value is negative as a qint32; it would pass the next test
    // and be resolved like a scheme colour.
    if (quint32(value) == kWindowText)
        return std::nullopt;
    if (value > 0x00FFFFFF) // clNone, clDefault and other values that are no colour
        return std::nullopt;
    return SystemColors::resolve(value);
}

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
        // Only negative values name scheme colours; the others cannot change with the palette.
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

WordColoring::WordColoring(const ReserveWordTable &table) : m_matcher(wordsOf(table)), m_colors(table)
{
    for (int k = 0; k < table.ReserveWordCount; ++k)
        m_context = qMax(m_context, table.ReserveWords[size_t(k)].Word.size());
}

void WordColoring::color(QStringView text, std::vector<ColorRun> *runs) const
{
    // The scratch list is a member shared by all calls, so calls on one object must not overlap,
    // const or not.
    m_matcher.match(text, &m_runs);
    for (const WordMatcher::Run &run : m_runs) {
        const std::optional<QColor> &color = m_colors.of(size_t(run.word));
        if (!color)
            continue;
        // Neighbouring words of one colour make one run.
        if (!runs->empty() && runs->back().color == *color && runs->back().start + runs->back().length == run.start)
            runs->back().length += run.length;
        else
            runs->push_back({run.start, run.length, *color});
    }
}
