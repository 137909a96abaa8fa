#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// A Fenwick tree over a list of blocks: the sums of their counts before any
// block, a change of one block's counts, and the block where a running sum
// passes a target, each in O(log blocks). Counts is a struct of qint64 fields
// with += and -=; node i is kept at i - 1.
template<class Counts> class BlockIndex
{
public:
    size_t size() const { return m_nodes.size(); }
    size_t capacity() const { return m_nodes.capacity(); }
    // Room for n blocks, so that a rebuild of up to n does not allocate.
    void reserve(size_t n)
    {
        if (m_nodes.capacity() < n)
            m_nodes.reserve(std::max(n, 2 * m_nodes.capacity()));
    }

    // The index of `n` blocks whose counts countsOf(i) gives, in O(n).
    template<class F> void rebuild(size_t n, F &&countsOf)
    {
        m_nodes.resize(n);
        for (size_t i = 0; i < n; ++i)
            m_nodes[i] = countsOf(i);
        for (size_t node = 1; node <= n; ++node) {
            const size_t parent = node + lowBit(node);
            if (parent <= n)
                m_nodes[parent - 1] += m_nodes[node - 1];
        }
    }
    // One more block at the end.
    void push(Counts counts)
    {
        // A node covers its own block and the nodes just below it.
        const size_t node = m_nodes.size() + 1;
        for (size_t below = 1; below < lowBit(node); below *= 2)
            counts += m_nodes[node - below - 1];
        m_nodes.push_back(counts);
    }
    void add(size_t block, const Counts &delta)
    {
        for (size_t node = block + 1; node <= m_nodes.size(); node += lowBit(node))
            m_nodes[node - 1] += delta;
    }
    // The sums over the first `blocks` blocks.
    Counts prefix(size_t blocks) const
    {
        Counts sum{};
        for (size_t node = blocks; node > 0; node -= lowBit(node))
            sum += m_nodes[node - 1];
        return sum;
    }
    Counts countsOf(size_t block) const
    {
        Counts counts = prefix(block + 1);
        counts -= prefix(block);
        return counts;
    }
    // The last block whose preceding blocks sum to at most target in field,
    // and those sums; the block count when all of them do.
    size_t find(qint64 Counts::*field, qint64 target, Counts &before) const
    {
        before = Counts{};
        const size_t n = m_nodes.size();
        size_t step = 1;
        while (step * 2 <= n)
            step *= 2;
        size_t found = 0;
        for (; step > 0; step /= 2) {
            const size_t next = found + step;
            if (next <= n && before.*field + m_nodes[next - 1].*field <= target) {
                found = next;
                before += m_nodes[next - 1];
            }
        }
        return found;
    }

private:
    static size_t lowBit(size_t node) { return node & (~node + 1); }

    std::vector<Counts> m_nodes;
};
