#pragma once

#include <QStringList>
#include <QStringView>

#include <vector>

// Finds every occurrence of a list of words in a text in one pass and works
// out which word each character is shown in.
//
// Occurrences are plain substrings, letter case included, also inside longer
// words, and may overlap. They are applied in order of their start and, at
// one start, in list order; a character takes the word of the last
// occurrence applied over it.
//
// An Aho-Corasick automaton over the reversed words, run from the end of the
// text to its start, meets the occurrences by falling start, the reverse of
// the order they are applied in: so the first occurrence that reaches a
// character is the one it keeps, and no character is assigned twice. The
// characters already assigned are kept as a stack of stretches, so an
// occurrence costs its new characters and the stretches it joins, never its
// whole length: the colour runs take time linear in the text plus the number
// of occurrences, however long and overlapping the words are.
// The automaton is a full transition table when that stays small, else a
// trie with failure links. Not reentrant: one matcher serves one caller at a
// time (it keeps scratch space between calls).
class WordMatcher
{
public:
    // A stretch of characters shown in one word: index into the word list.
    struct Run {
        qsizetype start;
        qsizetype length;
        int word;
    };

    // Largest full transition table, in cells of 4 bytes. Lists of ordinary
    // words need a few ten thousand; beyond it the trie is walked instead.
    static constexpr quint64 kMaxTableCells = quint64(1) << 22;

    // Empty words never match.
    explicit WordMatcher(const QStringList &words, quint64 maxTableCells = kMaxTableCells);

    int wordCount() const { return int(m_length.size()); }

    // The runs of text that words cover, by position, not overlapping;
    // adjacent runs have different words. Replaces the contents of *runs.
    void match(QStringView text, std::vector<Run> *runs) const;

    // How many occurrences of all words the text holds.
    qsizetype countOccurrences(QStringView text) const;

private:
    struct Edge {
        quint32 cls;
        qint32 to;
    };

    // The words that start where the automaton stands in a state.
    struct Out {
        quint32 first = 0; // m_shown[first, last): those that can show
        quint32 last = 0;
        quint32 occurrences = 0; // all of them
    };

    qint32 child(qint32 state, quint32 cls) const;
    // Runs the automaton over text backwards, calling found(start, out) at
    // every position where words start, with what starts there.
    template<typename Found> void scan(QStringView text, Found &&found) const;

    std::vector<quint32> m_class; // code unit -> character class, 0 = in no word
    quint32 m_classCount = 1;
    std::vector<int> m_length; // per word

    // Trie of the reversed words.
    std::vector<std::vector<Edge>> m_edges; // sorted by class
    std::vector<qint32> m_fail;
    std::vector<qint32> m_dict; // next state down the failure chain with words, or -1
    std::vector<std::vector<int>> m_words; // words ending here, highest index first

    std::vector<Out> m_out; // per state
    // Lists of the words that can show at one start: by falling index, each
    // longer than those before it. Among the words starting at one place, one
    // that a later word of at least its length covers never shows. States
    // without words of their own share the list of their failure chain.
    std::vector<int> m_shown;

    // Full table: the row of a state holds, per class, the offset of the
    // next state's row (its row number << m_shift). The rows from offset
    // m_firstLoud on are those of states where words start, and m_loudOut
    // holds what starts there, row by row.
    std::vector<quint32> m_table;
    std::vector<quint16> m_table16; // the same, when every offset fits in 16 bits
    int m_shift = 0;
    quint32 m_firstLoud = 0;
    std::vector<Out> m_loudOut;

    // Scratch space of match(): the word shown at each character assigned,
    // and the stretches of characters assigned so far, leftmost on top.
    struct Stretch {
        qsizetype start;
        qsizetype end;
    };
    mutable std::vector<int> m_owner;
    mutable std::vector<Stretch> m_assigned;
};
