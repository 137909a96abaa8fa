#pragma once

#include "reservewords.h"
#include "wordmatcher.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QTextCharFormat>
#include <QTextLayout>

#include <optional>
#include <vector>

class QPlainTextEdit;
class QTextBlock;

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

// Colours the configured words in an editor's document through the formats of
// its lines, so colouring never changes the text, never raises its change
// signals and is never an undo step.
//
// No word spans a line break, so every line is coloured on its own: a change
// recolours the lines it touched, and lines that have not been coloured yet
// (a freshly loaded document) are coloured when they are first painted. A
// line's user state holds the colouring generation it was coloured for; a
// change of the scheme colours starts a new generation.
class WordHighlighter : public QObject
{
    Q_OBJECT

public:
    WordHighlighter(QPlainTextEdit *editor, const ReserveWordTable &table);
    ~WordHighlighter() override;

    // Takes the scheme colours from the palette again; when one of them has
    // changed, every line is coloured anew (those on screen at the next paint).
    void refreshColors();

    // Colours every line that is not coloured yet.
    void colorAll();

    bool isColored(const QTextBlock &block) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contentsChange(int position, int removed, int added);
    void colorVisible(const QRect &painted);
    // Sets the block's formats; true when they changed.
    bool colorBlock(const QTextBlock &block);
    bool flushDirty();
    void buildFormats();

    class Layout;

    QPlainTextEdit *m_editor;
    Layout *m_layout = nullptr; // owned by the document
    WordMatcher m_matcher;
    WordColors m_colors;
    std::vector<int> m_formatOf; // per word: index into m_formats, -1 for plain text
    std::vector<QTextCharFormat> m_formats;
    int m_generation = 0;

    std::vector<WordMatcher::Run> m_runs;
    int m_dirtyFrom = -1; // first character whose formats changed, not yet reported
};
