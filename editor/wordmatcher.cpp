/*
 * Finds the occurrences of a list of words in a text in one right-to-left pass and settles which
 * word each character belongs to. The constructor builds an Aho-Corasick automaton over the
 * reversed words, so the state reached at a character tells which words start there, and flattens
 * it into a table if that stays small enough. scan() drives either form and reports matching
 * states; match() turns them into runs, where the occurrence starting furthest right wins a
 * character and, among equal starts, the highest word index. match() keeps its working lists in
 * members, so calls on one object must not overlap.
 */
#include "wordmatcher.h"

#include <algorithm>
#include <functional>

namespace {

// Largest full transition table, in cells of 4 bytes. Lists of ordinary
// words need a few ten thousand; beyond this the trie is walked instead.
constexpr quint64 kMaxTableCells = quint64(1) << 22;

// Pieces never overlap and are never empty, so no two share a start and this order leaves no ties.
bool byStart(const WordMatcher::Run &a, const WordMatcher::Run &b)
{
    return a.start < b.start;
}

} // namespace

WordMatcher::WordMatcher(const QStringList &words) : m_class(0x10000, 0)
{
    // Gives each distinct character of the words its own class; class 0 is left to characters
    // found in no word, which keeps the rows short.
    for (const QString &word : words) {
        for (const QChar c : word) {
            if (m_class[c.unicode()] == 0)
                m_class[c.unicode()] = m_classCount++;
        }
    }

    m_edges.emplace_back();
    m_words.emplace_back();
    m_length.reserve(size_t(words.size()));
    for (int k = 0; k < int(words.size()); ++k) {
        const QString &word = words.at(k);
        m_length.push_back(int(word.size()));
        // An empty word still takes its place in m_length, so indexes stay aligned, but it never
        // reaches the root's word list and so never matches.
        if (word.isEmpty())
            continue;
        qint32 state = 0;
        for (qsizetype i = word.size() - 1; i >= 0; --i) {
            const quint32 cls = m_class[word.at(i).unicode()];
            qint32 next = child(state, cls);
            if (next < 0) {
                next = qint32(m_edges.size());
                m_edges.emplace_back();
                m_words.emplace_back();
                // Taken only after m_edges has grown, since growing it may move the lists and
                // leave an earlier reference dangling.
                std::vector<Edge> &edges = m_edges[size_t(state)];
                const auto at = std::lower_bound(edges.begin(), edges.end(), cls,
                                                 [](const Edge &e, quint32 c) { return e.cls < c; });
                edges.insert(at, Edge{cls, next});
            }
            state = next;
        }
        m_words[size_t(state)].push_back(k);
    }
    // Indexes were added in rising order; turned round, the last of several equal words comes
    // first and gets the characters.
    for (std::vector<int> &list : m_words)
        std::reverse(list.begin(), list.end());

    // Failure links in breadth-first order, so a state's link is set before
    // the states below it need it.
    const size_t states = m_edges.size();
    m_fail.assign(states, 0);
    m_dict.assign(states, -1);
    std::vector<qint32> order;
    order.reserve(states);
    order.push_back(0);
    for (size_t q = 0; q < order.size(); ++q) {
        const qint32 parent = order[q];
        for (const Edge &edge : m_edges[size_t(parent)]) {
            qint32 fail = 0;
            // A child of the root must fall back to the root: looking its character up there would
            // find the child itself.
            if (parent != 0) {
                fail = m_fail[size_t(parent)];
                for (;;) {
                    const qint32 next = child(fail, edge.cls);
                    if (next >= 0) {
                        fail = next;
                        break;
                    }
                    if (fail == 0)
                        break;
                    fail = m_fail[size_t(fail)];
                }
            }
            m_fail[size_t(edge.to)] = fail;
            // Links to the nearest state down the failure chain that ends a word. With "cab" and
            // "a", the state for "ab" fails to the one for "a", so "a" is found there too.
            m_dict[size_t(edge.to)] = !m_words[size_t(fail)].empty() ? fail : m_dict[size_t(fail)];
            order.push_back(edge.to);
        }
    }

    const quint64 cells = quint64(states) * m_classCount;
    if (cells > kMaxTableCells)
        return;
    m_table.assign(size_t(cells), 0);
    // Breadth-first order again: a failure state is shallower, so its row is complete when copied,
    // and the state's own edges then override it.
    for (const qint32 state : order) {
        quint32 *row = m_table.data() + size_t(state) * m_classCount;
        if (state != 0) {
            const quint32 *failRow = m_table.data() + size_t(m_fail[size_t(state)]) * m_classCount;
            std::copy(failRow, failRow + m_classCount, row);
        }
        for (const Edge &edge : m_edges[size_t(state)])
            row[edge.cls] = quint32(edge.to);
    }
    // Turns state numbers into row offsets, sparing the scan a multiplication. With 4 classes,
    // state 2 becomes 8, and class 3 is then read from cell 11.
    for (quint32 &cell : m_table) {
        const size_t target = cell;
        const bool output = !m_words[target].empty() || m_dict[target] >= 0;
        cell = quint32(target * m_classCount) | (output ? kOutput : 0);
    }
}

// Binary search, so edges must stay sorted by class. Gives -1 when there is no edge, at the root
// too; callers handle staying there.
qint32 WordMatcher::child(qint32 state, quint32 cls) const
{
    const std::vector<Edge> &edges = m_edges[size_t(state)];
    const auto at = std::lower_bound(edges.begin(), edges.end(), cls,
                                     [](const Edge &e, quint32 c) { return e.cls < c; });
    return (at != edges.end() && at->cls == cls) ? at->to : -1;
}

template<typename Found>
void WordMatcher::scan(QStringView text, Found found) const
{
    if (m_edges.front().empty())
        return;
    const char16_t *chars = text.utf16();
    const quint32 *cls = m_class.data();
    if (!m_table.empty()) {
        const quint32 *table = m_table.data();
        quint32 cell = 0;
        for (qsizetype j = text.size() - 1; j >= 0; --j) {
            cell = table[(cell & kOffset) + cls[chars[j]]];
            if (cell & kOutput)
                found(j, qint32((cell & kOffset) / m_classCount));
        }
        return;
    }
    qint32 state = 0;
    for (qsizetype j = text.size() - 1; j >= 0; --j) {
        const quint32 c = cls[chars[j]];
        if (c == 0) {
            // No word holds this character, so no match can span it.
            state = 0;
            continue;
        }
        for (;;) {
            const qint32 next = child(state, c);
            if (next >= 0) {
                state = next;
                break;
            }
            if (state == 0)
                break;
            state = m_fail[size_t(state)];
        }
        if (!m_words[size_t(state)].empty() || m_dict[size_t(state)] >= 0)
            found(j, state);
    }
}

// The words that start where the automaton stands in state, highest index
// first.
void WordMatcher::collect(qint32 state) const
{
    m_found.clear();
    int lists = 0;
    for (qint32 s = m_words[size_t(state)].empty() ? m_dict[size_t(state)] : state; s >= 0;
         s = m_dict[size_t(s)]) {
        const std::vector<int> &words = m_words[size_t(s)];
        m_found.insert(m_found.end(), words.begin(), words.end());
        ++lists;
    }
    // Each list is already in falling order; only joined lists need sorting.
    if (lists > 1)
        std::sort(m_found.begin(), m_found.end(), std::greater<int>());
}

// Gives the characters of [start, end) that no later occurrence took to
// word. m_painted holds the characters taken so far as disjoint intervals,
// the leftmost on top; all of them start at or after start.
void WordMatcher::paint(qsizetype start, qsizetype end, int word) const
{
    qsizetype from = start;
    qsizetype reach = end;
    while (!m_painted.empty() && m_painted.back().first <= end) {
        const auto [takenStart, takenEnd] = m_painted.back();
        m_painted.pop_back();
        if (takenStart > from)
            m_pieces.push_back(Run{from, takenStart - from, word});
        from = qMax(from, takenEnd);
        reach = qMax(reach, takenEnd);
    }
    if (from < end)
        m_pieces.push_back(Run{from, end - from, word});
    m_painted.emplace_back(start, reach);
}

void WordMatcher::match(QStringView text, std::vector<Run> *runs) const
{
    runs->clear();
    m_painted.clear();
    m_pieces.clear();
    scan(text, [this](qsizetype start, qint32 state) {
        collect(state);
        for (const int word : m_found)
            paint(start, start + m_length[size_t(word)], word);
    });

    // Pieces mostly come right to left; long occurrences over shorter ones
    // can mix them.
    if (std::is_sorted(m_pieces.rbegin(), m_pieces.rend(), byStart))
        std::reverse(m_pieces.begin(), m_pieces.end());
    else
        std::sort(m_pieces.begin(), m_pieces.end(), byStart);

    // Joins neighbouring pieces of one word: "aa" in "aaa" gives pieces of 1 and 2 characters,
    // reported as one run of 3.
    for (const Run &piece : m_pieces) {
        if (!runs->empty() && runs->back().word == piece.word
            && runs->back().start + runs->back().length == piece.start)
            runs->back().length += piece.length;
        else
            runs->push_back(piece);
    }
}

// Counts overlapping occurrences and repeated list entries separately, whatever match() would
// show: "aa" occurs twice in "aaa".
qsizetype WordMatcher::countOccurrences(QStringView text) const
{
    qsizetype count = 0;
    scan(text, [this, &count](qsizetype, qint32 state) {
        for (qint32 s = state; s >= 0; s = m_dict[size_t(s)])
            count += qsizetype(m_words[size_t(s)].size());
    });
    return count;
}
