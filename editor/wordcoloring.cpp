/*
 * Matches the configured words in a line and gives the view their coloured runs, joining those
 * that touch.
 */
#include "wordcoloring.h"

WordColoring::WordColoring(const ReserveWordTable &table) : m_matcher(wordsOf(table)), m_colors(table)
{
    for (int k = 0; k < table.ReserveWordCount; ++k)
        m_context = qMax(m_context, table.ReserveWords[size_t(k)].Word.size());
}

void WordColoring::color(QStringView text, std::vector<TextView::ColorRun> *runs) const
{
    m_matcher.match(text, &m_runs);
    // In one colour, a run of 3 at 0 and one of 2 at 3 become a run of 5 at 0.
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
