#pragma once

#include "colorrun.h"
#include "reservewords.h"
#include "wordmatcher.h"

#include <QColor>
#include <QStringList>

#include <optional>
#include <vector>

// The colour a word of colour value `value` is shown in, or nothing for the
// editor's automatic text colour (the colour of plain text). Scheme colours
// are taken from the application palette now.
std::optional<QColor> wordTextColor(qint32 value);

// The words of a table, in table order.
QStringList wordsOf(const ReserveWordTable &table);

// The colours of a table's words as wordTextColor() gives them, the scheme
// colours as they were when last taken from the palette.
class WordColors
{
public:
    explicit WordColors(const ReserveWordTable &table);

    size_t size() const { return m_colors.size(); }
    const std::optional<QColor> &of(size_t word) const { return m_colors[word]; }

    // Takes the scheme colours from the palette again; true when one of
    // them changed.
    bool refresh();

private:
    std::vector<qint32> m_values; // per word
    std::vector<std::optional<QColor>> m_colors; // per word, as last resolved
};

// The configured words' colours for a TextView: the runs of a line that
// the matcher finds in a line, in the colours wordTextColor() gives.
class WordColoring
{
public:
    explicit WordColoring(const ReserveWordTable &table);

    // The length of the longest word: the context a part of a long line
    // needs to be coloured as the whole line would be.
    qsizetype context() const { return m_context; }

    // Fills *runs (empty) with the coloured runs of text.
    void color(QStringView text, std::vector<ColorRun> *runs) const;

    // Takes the scheme colours from the palette again; true when one of
    // them changed.
    bool refreshColors() { return m_colors.refresh(); }

private:
    WordMatcher m_matcher;
    WordColors m_colors;
    qsizetype m_context = 0;
    mutable std::vector<WordMatcher::Run> m_runs;
};
