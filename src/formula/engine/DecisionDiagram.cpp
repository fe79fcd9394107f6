// A small decision-diagram package with complemented edges: negation, and so the Sheffer stroke,
// the Peirce arrow, disjunction, implication and equivalence, cost nothing on top of conjunction
// and sum modulo two. No garbage collection: one comparison builds and answers, and the next starts
// from empty tables.
#include "DecisionDiagram.h"

#include "FormulaTree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace formula::bdd {
namespace {

// Node index << 1, low bit set when the edge negates the function below it.
using Edge = std::uint32_t;
// Node 0 is the only terminal, so the regular edge to it is constant true and the complemented
// edge is constant false.
constexpr Edge One = 0; // the terminal
constexpr Edge Zero = 1;
// The tag is set in key b for xor entries, so a conjunction and an xor of the same pair never take
// each other's cached results.
constexpr std::uint32_t XorTag = 0x80000000u; // marks sum-modulo-two entries of the shared cache
constexpr std::uint32_t NoEntry = 0xFFFFFFFFu;

// make throws this to unwind the whole recursive build when the budget or the poll stops it;
// compare catches it.
struct GiveUp {};

struct Node {
    std::uint32_t level;
    Edge low, high;
};
struct CacheEntry {
    std::uint32_t a = NoEntry, b = NoEntry;
    Edge result = 0;
};

// The tables outlive a comparison on their thread: fresh pages cost far more than the work done
// in them, and most comparisons need a few thousand nodes. Beyond RetainedNodes they are freed.
struct Tables {
    std::vector<Node> nodes;
    std::vector<std::uint32_t> unique; // node indices, open addressing; 0 = empty slot
    std::vector<CacheEntry> cache;
};
constexpr std::size_t RetainedNodes = 1 << 16;

std::atomic_bool g_levelBlindLookup{false};

class Manager {
public:
    Manager(Tables& tables, int levels, std::size_t budget, const Poll& poll)
        : m_nodes(tables.nodes), m_unique(tables.unique), m_cache(tables.cache),
          m_budget(std::max<std::size_t>(budget, 1)), m_poll(poll),
          m_levelShift(g_levelBlindLookup.load(std::memory_order_relaxed) ? 64 : 58) {
        m_nodes.clear();
        // The terminal sits at level levels, below every variable, so when two nodes meet, the
        // smaller level belongs to a variable whenever one is present.
        m_nodes.push_back(Node{std::uint32_t(levels), One, One});
        resizeTables(1 << 10);
    }

    Edge variable(int level) { return make(std::uint32_t(level), Zero, One); }

    Edge conj(Edge a, Edge b) {
        if (a == b || b == One)
            return a;
        if (a == One)
            return b;
        // a == (b ^ 1) means b is the complement of a, and f & ~f is false.
        if (a == Zero || b == Zero || a == (b ^ 1))
            return Zero;
        if (a > b)
            std::swap(a, b);
        CacheEntry& slot = m_cache[cacheIndex(a, b)];
        if (slot.a == a && slot.b == b)
            return slot.result;
        const Node na = m_nodes[a >> 1], nb = m_nodes[b >> 1];
        const std::uint32_t level = std::min(na.level, nb.level);
        const Edge ca = a & 1, cb = b & 1;
        // At the top level, a node there yields its children with its own complement bit pushed
        // down. An edge whose node lies lower does not depend on that variable and serves as both
        // cofactors.
        const Edge a0 = na.level == level ? na.low ^ ca : a, a1 = na.level == level ? na.high ^ ca : a;
        const Edge b0 = nb.level == level ? nb.low ^ cb : b, b1 = nb.level == level ? nb.high ^ cb : b;
        const Edge low = conj(a0, b0);
        const Edge r = make(level, low, conj(a1, b1));
        m_cache[cacheIndex(a, b)] = CacheEntry{a, b, r}; // the table may have grown meanwhile
        return r;
    }

    Edge exor(Edge a, Edge b) {
        // (a ^ c1) xor (b ^ c2) = a xor b ^ c1 ^ c2, so only regular pairs are computed and
        // cached, and c is applied afterwards. Example: edges 5 and 4, a node and its complement,
        // give c = 1 and equal regular parts, and the result is One.
        const Edge c = (a ^ b) & 1;
        a &= ~Edge(1);
        b &= ~Edge(1);
        if (a == b)
            return Zero ^ c;
        if (a == One)
            return b ^ 1 ^ c;
        if (b == One)
            return a ^ 1 ^ c;
        if (a > b)
            std::swap(a, b);
        CacheEntry& slot = m_cache[cacheIndex(a, b | XorTag)];
        if (slot.a == a && slot.b == (b | XorTag))
            return slot.result ^ c;
        const Node na = m_nodes[a >> 1], nb = m_nodes[b >> 1];
        const std::uint32_t level = std::min(na.level, nb.level);
        const Edge a0 = na.level == level ? na.low : a, a1 = na.level == level ? na.high : a;
        const Edge b0 = nb.level == level ? nb.low : b, b1 = nb.level == level ? nb.high : b;
        const Edge low = exor(a0, b0);
        const Edge r = make(level, low, exor(a1, b1));
        m_cache[cacheIndex(a, b | XorTag)] = CacheEntry{a, b | XorTag, r};
        return r ^ c;
    }

private:
    static std::uint64_t mix(std::uint64_t x) {
        x ^= x >> 29;
        x *= 0xBF58476D1CE4E5B9ull;
        return x ^ (x >> 32);
    }
    // Both table sizes stay powers of two, so the mask keeps the low bits of the mixed key.
    std::size_t cacheIndex(std::uint32_t a, std::uint32_t b) const {
        return mix((std::uint64_t(a) << 32) | b) & (m_cache.size() - 1);
    }
    std::size_t uniqueIndex(std::uint32_t level, Edge low, Edge high) const {
        // The level is added at bit 58, so nodes with equal children at different levels usually
        // probe different slots; a shift of 64 leaves the level out.
        const std::uint64_t levelBits = m_levelShift < 64 ? std::uint64_t(level) << m_levelShift : 0;
        return mix(((std::uint64_t(low) << 32) | high) + levelBits) & m_mask;
    }

    // The high edge is kept regular, so every function has exactly one node.
    Edge make(std::uint32_t level, Edge low, Edge high) {
        // A node with equal children does not depend on its variable, so the child stands in for
        // it.
        if (low == high)
            return low;
        // If the high edge is complemented, both children and the returned edge are complemented,
        // which keeps the function: f = ~node(~low, ~high).
        const Edge c = high & 1;
        low ^= c;
        high ^= c;
        std::size_t i = uniqueIndex(level, low, high);
        // Linear probing ends at a stored 0; the terminal, node 0, is never entered in the table,
        // so 0 never names a real entry.
        for (;; i = (i + 1) & m_mask) {
            const std::uint32_t index = m_unique[i];
            if (index == 0)
                break;
            const Node& n = m_nodes[index];
            if (n.level == level && n.low == low && n.high == high)
                return (index << 1) | c;
        }
        if (m_nodes.size() > m_budget)
            throw GiveUp{};
        // The poll runs only when a new node is needed and the count is a multiple of PollNodes,
        // for example at 1024 and 2048 nodes.
        if (m_nodes.size() % PollNodes == 0 && m_poll && !m_poll(m_nodes.size()))
            throw GiveUp{};
        const auto index = std::uint32_t(m_nodes.size());
        m_nodes.push_back(Node{level, low, high});
        m_unique[i] = index;
        if (m_nodes.size() * 2 > m_unique.size())
            resizeTables(m_unique.size() * 2);
        return (index << 1) | c;
    }

    // The unique table stays at most half full; the operation cache grows with it (and forgets).
    void resizeTables(std::size_t size) {
        m_unique.assign(size, 0);
        m_mask = size - 1;
        for (std::uint32_t index = 1; index < m_nodes.size(); ++index) {
            const Node& n = m_nodes[index];
            std::size_t i = uniqueIndex(n.level, n.low, n.high);
            while (m_unique[i] != 0)
                i = (i + 1) & m_mask;
            m_unique[i] = index;
        }
        m_cache.assign(size / 2, CacheEntry{});
    }

    std::vector<Node>& m_nodes;
    std::vector<std::uint32_t>& m_unique;
    std::vector<CacheEntry>& m_cache;
    std::size_t m_mask = 0;
    std::size_t m_budget;
    const Poll& m_poll;
    const int m_levelShift;
};

class Builder {
public:
    Builder(Manager& m, const std::vector<tree::Node>& nodes, const std::array<int, 26>& levelOf)
        : m_m(m), m_nodes(nodes), m_levelOf(levelOf) {}

    // The left operand is built before the right one in the shared manager; a negated node only
    // flips the complement bit of its edge.
    Edge build(int idx) {
        const tree::Node& nd = m_nodes[std::size_t(idx)];
        Edge e = 0;
        if (nd.kind == tree::Node::Constant) {
            e = nd.value ? One : Zero;
        } else if (nd.kind == tree::Node::Variable) {
            e = m_m.variable(m_levelOf[std::size_t(nd.value)]);
        } else {
            const Edge a = build(nd.left);
            const Edge b = build(nd.right);
            e = combine(nd.op, a, b);
        }
        return nd.negated ? e ^ 1 : e;
    }

private:
    // Each operator reduces to conj or exor on complemented edges: a | b = ~(~a & ~b), a -> b =
    // ~(a & ~b), a eqv b = ~(a xor b).
    Edge combine(tree::Op op, Edge a, Edge b) {
        switch (op) {
        case tree::Op::And:
            return m_m.conj(a, b);
        case tree::Op::Nand:
            return m_m.conj(a, b) ^ 1;
        case tree::Op::Nor:
            return m_m.conj(a ^ 1, b ^ 1);
        case tree::Op::Or:
            return m_m.conj(a ^ 1, b ^ 1) ^ 1;
        case tree::Op::Imp:
            return m_m.conj(a, b ^ 1) ^ 1;
        case tree::Op::Eqv:
            return m_m.exor(a, b) ^ 1;
        case tree::Op::Xor:
            return m_m.exor(a, b);
        }
        return Zero;
    }

    Manager& m_m;
    const std::vector<tree::Node>& m_nodes;
    const std::array<int, 26>& m_levelOf;
};

} // namespace

Verdict compare(const Formula& first, const Formula& second, const QByteArray& variables,
                std::size_t nodeBudget, const Poll& poll) {
    std::vector<tree::Node> nodes;
    nodes.reserve(std::size_t(first.size() + second.size()));
    const int root1 = tree::Parser(first, variables, nodes).parse();
    const int root2 = tree::Parser(second, variables, nodes).parse();

    std::array<int, 26> levelOf{};
    levelOf.fill(-1);
    int levels = 0;
    // Letters get levels in order of first appearance, first formula then second; for x&y against
    // y&z, x gets 0, y gets 1 and z gets 2.
    for (const Formula* f : {&first, &second})
        for (const char c : *f)
            if (c >= 'a' && c <= 'z') {
                const auto v = std::size_t(variables.indexOf(c));
                if (levelOf[v] < 0)
                    levelOf[v] = levels++;
            }

    // Tables are kept per thread, so comparisons on different threads use separate tables; the
    // manager clears the node list but keeps its capacity.
    thread_local Tables tables;
    Verdict verdict = Verdict::GaveUp;
    try {
        Manager manager(tables, levels, nodeBudget, poll);
        Builder builder(manager, nodes, levelOf);
        const Edge a = builder.build(root1);
        const Edge b = builder.build(root2);
        // Each function has exactly one edge, so equal edges mean equivalent formulas.
        verdict = a == b ? Verdict::Same : Verdict::Differ;
    } catch (const GiveUp&) {
    }
    // Tables whose node capacity grew past RetainedNodes are released instead of being kept for
    // the next call.
    if (tables.nodes.capacity() > RetainedNodes)
        tables = Tables{};
    return verdict;
}

void setLevelBlindLookup(bool on) {
    g_levelBlindLookup = on;
}

std::size_t nodeBudgetFor(int variableCount) {
    // Example: 10 variables give 2^12 = 4096 nodes (the floor), 21 give 2^13 = 8192, and 22 or
    // more give the cap of 2^14 = 16384.
    return std::size_t(1) << std::clamp(variableCount - 8, 12, 14);
}

} // namespace formula::bdd
