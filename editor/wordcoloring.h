#pragma once

#include "reservewords.h"
#include "textview.h"
#include "wordhighlighter.h"
#include "wordmatcher.h"

#include <vector>

// The configured words' colours for a TextView: the runs of a line that
// WordHighlighter gives the same line, in the colours wordTextColor() gives.
class WordColoring
{
public:
    explicit WordColoring(const ReserveWordTable &table);

    // The length of the longest word: the context a part of a long line
    // needs to be coloured as the whole line would be.
    qsizetype context() const { return m_context; }

    // Fills *runs (empty) with the coloured runs of text.
    void color(QStringView text, std::vector<TextView::ColorRun> *runs) const;

    // Takes the scheme colours from the palette again; true when one of
    // them changed.
    bool refreshColors() { return m_colors.refresh(); }

private:
    WordMatcher m_matcher;
    WordColors m_colors;
    qsizetype m_context = 0;
    mutable std::vector<WordMatcher::Run> m_runs;
};
