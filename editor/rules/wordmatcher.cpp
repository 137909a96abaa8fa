#include "wordmatcher.h"

#include <algorithm>

WordMatcher::WordMatcher(const QStringList &words, quint64 maxTableCells) : m_class(0x10000, 0)
{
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
                std::vector<Edge> &edges = m_edges[size_t(state)];
                const auto at = std::lower_bound(edges.begin(), edges.end(), cls,
                                                 [](const Edge &e, quint32 c) { return e.cls < c; });
                edges.insert(at, Edge{cls, next});
            }
            state = next;
        }
        m_words[size_t(state)].push_back(k);
    }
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
            m_dict[size_t(edge.to)] = !m_words[size_t(fail)].empty() ? fail : m_dict[size_t(fail)];
            order.push_back(edge.to);
        }
    }

    // What starts where the automaton stands in a state: its own words, all
    // of one length, and those down its failure chain, all shorter. The
    // chain's list comes first in order (breadth-first), so of it only the
    // words of a higher index than the own ones can still show.
    m_out.assign(states, Out{});
    for (const qint32 state : order) {
        const std::vector<int> &own = m_words[size_t(state)];
        const qint32 down = m_dict[size_t(state)];
        const Out chain = down >= 0 ? m_out[size_t(down)] : Out{};
        if (own.empty()) {
            m_out[size_t(state)] = chain;
            continue;
        }
        Out &out = m_out[size_t(state)];
        out.occurrences = chain.occurrences + quint32(own.size());
        out.first = quint32(m_shown.size());
        for (quint32 i = chain.first; i < chain.last && m_shown[i] > own.front(); ++i)
            m_shown.push_back(m_shown[i]);
        m_shown.push_back(own.front());
        out.last = quint32(m_shown.size());
    }

    // A row per state, its length a power of two. States where words start
    // get the last rows, so the scan tells them by their offset alone.
    if (quint64(states) * m_classCount > maxTableCells)
        return;
    while ((quint32(1) << m_shift) < m_classCount)
        ++m_shift;
    std::vector<quint32> row(states);
    std::vector<qint32> quiet, loud;
    for (size_t state = 0; state < states; ++state)
        (m_out[state].occurrences == 0 ? quiet : loud).push_back(qint32(state));
    std::vector<qint32> stateAt = quiet; // the root is quiet and keeps row 0: an empty word never matches
    stateAt.insert(stateAt.end(), loud.begin(), loud.end());
    for (size_t r = 0; r < stateAt.size(); ++r)
        row[size_t(stateAt[r])] = quint32(r);
    for (const qint32 state : loud)
        m_loudOut.push_back(m_out[size_t(state)]);
    m_firstLoud = quint32(quiet.size()) << m_shift;

    m_table.assign(size_t(states) << m_shift, 0);
    for (const qint32 state : order) {
        quint32 *cells = m_table.data() + (size_t(row[size_t(state)]) << m_shift);
        if (state != 0) {
            const quint32 *failCells = m_table.data() + (size_t(row[size_t(m_fail[size_t(state)])]) << m_shift);
            std::copy(failCells, failCells + m_classCount, cells);
        }
        for (const Edge &edge : m_edges[size_t(state)])
            cells[edge.cls] = row[size_t(edge.to)] << m_shift;
    }
    // Half the size keeps more of the table in the nearest cache.
    if (m_table.size() <= 0x10000) {
        m_table16.assign(m_table.begin(), m_table.end());
        m_table.clear();
        m_table.shrink_to_fit();
    }
}

qint32 WordMatcher::child(qint32 state, quint32 cls) const
{
    const std::vector<Edge> &edges = m_edges[size_t(state)];
    const auto at =
        std::lower_bound(edges.begin(), edges.end(), cls, [](const Edge &e, quint32 c) { return e.cls < c; });
    return (at != edges.end() && at->cls == cls) ? at->to : -1;
}

template<typename Found> void WordMatcher::scan(QStringView text, Found &&found) const
{
    if (m_edges.front().empty())
        return;
    const char16_t *chars = text.utf16();
    const quint32 *cls = m_class.data();
    // Chunk by chunk: the walk notes where words start without a branch,
    // then the notes are handed on, still by falling start.
    const auto walk = [&](const auto *table) {
        constexpr qsizetype kChunk = 1024;
        quint32 hitAt[kChunk];
        quint32 hitCell[kChunk];
        const quint32 firstLoud = m_firstLoud;
        quint32 cell = 0;
        for (qsizetype j = text.size() - 1; j >= 0;) {
            const qsizetype stop = qMax<qsizetype>(j - kChunk, -1);
            int hits = 0;
            for (; j > stop; --j) {
                cell = table[cell + cls[chars[j]]];
                hitAt[hits] = quint32(j - stop);
                hitCell[hits] = cell;
                hits += cell >= firstLoud;
            }
            for (int k = 0; k < hits; ++k)
                found(stop + qsizetype(hitAt[k]), m_loudOut[(hitCell[k] - firstLoud) >> m_shift]);
        }
    };
    if (!m_table16.empty())
        return walk(m_table16.data());
    if (!m_table.empty())
        return walk(m_table.data());

    qint32 state = 0;
    for (qsizetype j = text.size() - 1; j >= 0; --j) {
        const quint32 c = cls[chars[j]];
        if (c == 0) {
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
        if (m_out[size_t(state)].occurrences != 0)
            found(j, m_out[size_t(state)]);
    }
}

void WordMatcher::match(QStringView text, std::vector<Run> *runs) const
{
    runs->clear();
    const qsizetype size = text.size();
    // Only characters inside the stretches are ever read, and those are all
    // assigned: the scratch space needs no clearing.
    if (m_owner.size() < size_t(size))
        m_owner.resize(size_t(size));
    // Stretches are disjoint and not empty, so there are no more of them than
    // characters; below them lies one that no occurrence reaches.
    if (m_assigned.size() < size_t(size) + 1)
        m_assigned.resize(size_t(size) + 1);

    // Occurrences come by falling start and, at one start, falling index: the
    // first to reach a character is the last one applied over it. Every
    // stretch on the stack starts at or after the occurrence at hand, so the
    // stretches it meets are on top; it takes the gaps between them and
    // joins them into one.
    struct Painter {
        const int *shown;
        const int *length;
        int *owner;
        Stretch *below; // the stack under top
        Stretch top;

        void operator()(qsizetype start, const Out &o)
        {
            for (quint32 i = o.first; i < o.last; ++i) {
                const int word = shown[i];
                const qsizetype end = start + length[word];
                qsizetype from = start;
                qsizetype joined = end;
                for (; top.start <= end; top = *below--) {
                    for (; from < top.start; ++from)
                        owner[from] = word;
                    from = qMax(from, top.end);
                    joined = qMax(joined, top.end);
                }
                for (; from < end; ++from)
                    owner[from] = word;
                *++below = top;
                top = Stretch{start, joined};
            }
        }
    };
    Stretch *bottom = m_assigned.data();
    *bottom = Stretch{size + 1, size + 1};
    Painter paint{m_shown.data(), m_length.data(), m_owner.data(), bottom, *bottom};
    scan(text, paint);

    // The stretches left, from the top of the stack, are the coloured
    // characters from left to right, with uncoloured ones between them.
    const int *owner = m_owner.data();
    for (const Stretch *stretch = &paint.top; stretch->start < size; stretch = paint.below--) {
        for (qsizetype i = stretch->start; i < stretch->end;) {
            const int word = owner[i];
            qsizetype j = i + 1;
            while (j < stretch->end && owner[j] == word)
                ++j;
            runs->push_back(Run{i, j - i, word});
            i = j;
        }
    }
}

qsizetype WordMatcher::countOccurrences(QStringView text) const
{
    qsizetype count = 0;
    scan(text, [&count](qsizetype, const Out &out) { count += qsizetype(out.occurrences); });
    return count;
}
