#include "ExactMinimiser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace karnaugh {
namespace {

// One weight orders covers by literals first and products second: a cover has at most 256
// products, so no count of products outweighs one literal.
constexpr int kLiteralWeight = 512;

int WeightOf(const Cube& c) {
    return c.literals() * kLiteralWeight + 1;
}

// A set of columns (primes), one bit each; sized once per problem.
class ColumnSet {
public:
    ColumnSet() = default;
    explicit ColumnSet(int size) : m_words(size_t(size + 63) / 64) {}

    void set(int i) { m_words[size_t(i) >> 6] |= uint64_t(1) << (i & 63); }
    void reset(int i) { m_words[size_t(i) >> 6] &= ~(uint64_t(1) << (i & 63)); }
    bool test(int i) const { return (m_words[size_t(i) >> 6] >> (i & 63)) & 1; }

    // Counts the members of this & other, stopping early at `cap`.
    int countWith(const ColumnSet& other, int cap = INT_MAX) const {
        int n = 0;
        for (size_t k = 0; k < m_words.size() && n < cap; ++k)
            n += std::popcount(m_words[k] & other.m_words[k]);
        return n;
    }
    int firstWith(const ColumnSet& other) const {
        for (size_t k = 0; k < m_words.size(); ++k)
            if (const uint64_t w = m_words[k] & other.m_words[k])
                return int(k * 64) + std::countr_zero(w);
        return -1;
    }
    // Whether this & within is a subset of other & within.
    bool subsetWithin(const ColumnSet& other, const ColumnSet& within) const {
        for (size_t k = 0; k < m_words.size(); ++k)
            if (m_words[k] & within.m_words[k] & ~other.m_words[k])
                return false;
        return true;
    }
    template <class F> void forEachWith(const ColumnSet& other, F f) const {
        for (size_t k = 0; k < m_words.size(); ++k)
            for (uint64_t w = m_words[k] & other.m_words[k]; w; w &= w - 1)
                f(int(k * 64) + std::countr_zero(w));
    }

private:
    std::vector<uint64_t> m_words;
};

template <class F> void ForEachMinterm(const MintermSet& s, F f) {
    for (int m = int(s._Find_first()); m < 256; m = int(s._Find_next(size_t(m))))
        f(m);
}

// Minimum-weight cover of the ones by the primes. Rows are minterms, columns are primes. The
// search branches on the row with fewest columns, taking each of its columns in turn and
// excluding the ones taken before, so every cover is reached once. At each node it applies the
// reductions that keep an optimum (essential columns, dominated rows and columns) and prunes by
// a lower bound: minterms no two of which share a prime each need a prime of their own.
class CoverSolver {
public:
    CoverSolver(const std::vector<Cube>& primes, const BooleanFunction& f)
        : m_columns(int(primes.size())), m_rowCols(256, ColumnSet(m_columns)) {
        m_ones = f.ones;
        for (int c = 0; c < m_columns; ++c) {
            m_colRows.push_back(primes[size_t(c)].minterms(f.variables) & f.ones);
            m_weight.push_back(WeightOf(primes[size_t(c)]));
            ForEachMinterm(m_colRows.back(), [&](int m) { m_rowCols[size_t(m)].set(c); });
        }
    }

    std::vector<int> minimum() {
        m_enumerate = false;
        m_bestChosen = greedy();
        m_best = 0;
        for (int c : m_bestChosen)
            m_best += m_weight[size_t(c)];
        std::vector<int> chosen;
        search(m_ones, all(), 0, chosen);
        return m_bestChosen;
    }

    // Every cover of weight `bound` (the minimum), up to limit + 1 of them.
    std::vector<std::vector<int>> every(int bound, int limit) {
        m_enumerate = true;
        m_best = bound;
        m_limit = limit + 1;
        m_found.clear();
        std::vector<int> chosen;
        search(m_ones, all(), 0, chosen);
        return m_found;
    }

private:
    ColumnSet all() const {
        ColumnSet s(m_columns);
        for (int c = 0; c < m_columns; ++c)
            s.set(c);
        return s;
    }

    bool beyondBound(int weight) const { return m_enumerate ? weight > m_best : weight >= m_best; }
    bool done() const { return m_enumerate && int(m_found.size()) >= m_limit; }

    // Highest coverage per weight first, then every column left out that is not needed.
    std::vector<int> greedy() const {
        std::vector<int> chosen;
        MintermSet left = m_ones;
        while (left.any()) {
            int pick = -1;
            double bestRatio = -1;
            for (int c = 0; c < m_columns; ++c) {
                const double ratio = double((m_colRows[size_t(c)] & left).count()) / m_weight[size_t(c)];
                if (ratio > bestRatio) {
                    bestRatio = ratio;
                    pick = c;
                }
            }
            chosen.push_back(pick);
            left &= ~m_colRows[size_t(pick)];
        }
        std::sort(chosen.begin(), chosen.end(),
                  [this](int a, int b) { return m_weight[size_t(a)] > m_weight[size_t(b)]; });
        for (size_t k = 0; k < chosen.size();) {
            MintermSet rest;
            for (size_t j = 0; j < chosen.size(); ++j)
                if (j != k)
                    rest |= m_colRows[size_t(chosen[j])];
            if ((m_ones & ~rest).none())
                chosen.erase(chosen.begin() + std::ptrdiff_t(k));
            else
                ++k;
        }
        return chosen;
    }

    void take(int c, MintermSet& rows, ColumnSet& cols, int& weight, std::vector<int>& chosen) const {
        weight += m_weight[size_t(c)];
        chosen.push_back(c);
        rows &= ~m_colRows[size_t(c)];
        cols.reset(c);
    }

    // Applies the reductions until none applies; false when the node cannot lead to a cover
    // within the bound.
    bool reduce(MintermSet& rows, ColumnSet& cols, int& weight, std::vector<int>& chosen) const {
        for (bool changed = true; changed;) {
            changed = false;
            if (beyondBound(weight))
                return false;
            bool infeasible = false;
            ForEachMinterm(rows, [&](int r) {
                if (infeasible || !rows.test(size_t(r)))
                    return;
                const int count = m_rowCols[size_t(r)].countWith(cols, 2);
                if (count == 0)
                    infeasible = true;
                else if (count == 1) {
                    take(m_rowCols[size_t(r)].firstWith(cols), rows, cols, weight, chosen);
                    changed = true;
                }
            });
            if (infeasible || beyondBound(weight))
                return false;
            if (changed)
                continue;
            const bool rowsGone = dropDominatedRows(rows, cols);
            const bool columnsGone = dropDominatedColumns(rows, cols);
            changed = rowsGone || columnsGone;
        }
        return true;
    }

    // A row whose every column also covers another row makes that other row redundant.
    bool dropDominatedRows(MintermSet& rows, const ColumnSet& cols) const {
        bool changed = false;
        std::vector<int> active;
        ForEachMinterm(rows, [&](int r) { active.push_back(r); });
        for (const int i : active) {
            if (!rows.test(size_t(i)))
                continue;
            for (const int j : active) {
                if (j == i || !rows.test(size_t(j)))
                    continue;
                const ColumnSet& ci = m_rowCols[size_t(i)];
                const ColumnSet& cj = m_rowCols[size_t(j)];
                if (!ci.subsetWithin(cj, cols))
                    continue;
                if (j < i && cj.subsetWithin(ci, cols))
                    continue; // equal rows: the later one goes, when it is visited
                rows.reset(size_t(j));
                changed = true;
            }
        }
        return changed;
    }

    // A column is dropped when another covers every row it covers at a lower weight (or at the
    // same weight, when one minimum is enough); columns that cover no row go too.
    bool dropDominatedColumns(const MintermSet& rows, ColumnSet& cols) const {
        bool changed = false;
        for (int c = 0; c < m_columns; ++c) {
            if (!cols.test(c))
                continue;
            const MintermSet own = m_colRows[size_t(c)] & rows;
            if (own.none()) {
                cols.reset(c);
                changed = true;
                continue;
            }
            const int firstRow = int(own._Find_first());
            bool dominated = false;
            m_rowCols[size_t(firstRow)].forEachWith(cols, [&](int d) {
                if (dominated || d == c || (own & ~m_colRows[size_t(d)]).any())
                    return;
                const int wc = m_weight[size_t(c)], wd = m_weight[size_t(d)];
                if (wd < wc)
                    dominated = true;
                else if (!m_enumerate && wd == wc)
                    dominated = (own != (m_colRows[size_t(d)] & rows)) || d < c;
            });
            if (dominated) {
                cols.reset(c);
                changed = true;
            }
        }
        return changed;
    }

    // Rows no two of which share a column, each with the weight of its cheapest column: their
    // sum bounds from below what any cover of the rows costs.
    struct Independent {
        MintermSet rows;
        std::array<int, 256> cheapest{};
        int bound = 0;
    };
    Independent independentRows(const MintermSet& rows, const ColumnSet& cols) const {
        std::vector<std::pair<int, int>> order; // (columns, row)
        ForEachMinterm(rows, [&](int r) { order.emplace_back(m_rowCols[size_t(r)].countWith(cols), r); });
        std::sort(order.begin(), order.end());
        Independent result;
        MintermSet blocked;
        for (const auto& [count, r] : order) {
            if (blocked.test(size_t(r)))
                continue;
            int cheapest = INT_MAX;
            m_rowCols[size_t(r)].forEachWith(cols, [&](int c) {
                cheapest = std::min(cheapest, m_weight[size_t(c)]);
                blocked |= m_colRows[size_t(c)];
            });
            result.rows.set(size_t(r));
            result.cheapest[size_t(r)] = cheapest;
            result.bound += cheapest;
        }
        return result;
    }

    // A column whose own weight, added to the bound of the independent rows it does not cover,
    // exceeds what is allowed cannot be in any cover worth finding.
    bool dropColumnsOverLimit(const Independent& ind, const MintermSet& rows, ColumnSet& cols,
                              int weight) const {
        bool changed = false;
        for (int c = 0; c < m_columns; ++c) {
            if (!cols.test(c))
                continue;
            int relieved = 0;
            ForEachMinterm(m_colRows[size_t(c)] & ind.rows,
                           [&](int r) { relieved += ind.cheapest[size_t(r)]; });
            if (beyondBound(weight + ind.bound - relieved + m_weight[size_t(c)])) {
                cols.reset(c);
                changed = true;
            }
        }
        return changed;
    }

    void search(MintermSet rows, ColumnSet cols, int weight, std::vector<int>& chosen) {
        const size_t mark = chosen.size();
        for (;;) {
            if (!reduce(rows, cols, weight, chosen))
                break;
            if (rows.none()) {
                record(weight, chosen);
                break;
            }
            const Independent ind = independentRows(rows, cols);
            if (beyondBound(weight + ind.bound))
                break;
            if (!dropColumnsOverLimit(ind, rows, cols, weight)) {
                branch(rows, cols, weight, chosen);
                break;
            }
        }
        chosen.resize(mark);
    }

    void branch(const MintermSet& rows, const ColumnSet& cols, int weight, std::vector<int>& chosen) {
        int pivot = -1, fewest = INT_MAX;
        ForEachMinterm(rows, [&](int r) {
            const int count = m_rowCols[size_t(r)].countWith(cols, fewest);
            if (count < fewest) {
                fewest = count;
                pivot = r;
            }
        });
        std::vector<int> options;
        m_rowCols[size_t(pivot)].forEachWith(cols, [&](int c) { options.push_back(c); });
        // Most rows per weight first, so that good covers tighten the bound early.
        std::vector<double> merit(static_cast<size_t>(m_columns));
        for (int c : options)
            merit[size_t(c)] = double((m_colRows[size_t(c)] & rows).count()) / m_weight[size_t(c)];
        std::stable_sort(options.begin(), options.end(),
                         [&](int a, int b) { return merit[size_t(a)] > merit[size_t(b)]; });
        ColumnSet remaining = cols;
        for (int c : options) {
            chosen.push_back(c);
            ColumnSet next = remaining;
            next.reset(c);
            search(rows & ~m_colRows[size_t(c)], next, weight + m_weight[size_t(c)], chosen);
            chosen.pop_back();
            remaining.reset(c);
            if (done())
                return;
        }
    }

    void record(int weight, const std::vector<int>& chosen) {
        if (m_enumerate) {
            if (weight == m_best && !done())
                m_found.push_back(chosen);
        } else if (weight < m_best) {
            m_best = weight;
            m_bestChosen = chosen;
        }
    }

    int m_columns;
    MintermSet m_ones;
    std::vector<MintermSet> m_colRows;
    std::vector<ColumnSet> m_rowCols;
    std::vector<int> m_weight;
    bool m_enumerate = false;
    int m_best = 0;
    int m_limit = 0;
    std::vector<int> m_bestChosen;
    std::vector<std::vector<int>> m_found;
};

std::vector<Cube> CubesOf(const std::vector<Cube>& primes, const std::vector<int>& columns) {
    std::vector<Cube> cover;
    for (int c : columns)
        cover.push_back(primes[size_t(c)]);
    std::sort(cover.begin(), cover.end());
    return cover;
}

// Variable 1's literal first; orders the products of a form as a reader scans a map.
bool ReadingOrder(const Cube& a, const Cube& b) {
    for (int v = 0; v < kMaxFunctionVars; ++v) {
        const unsigned bit = 1u << v;
        const int ka = (a.mask & bit) ? ((a.value & bit) ? 2 : 1) : 3;
        const int kb = (b.mask & bit) ? ((b.value & bit) ? 2 : 1) : 3;
        if (ka != kb)
            return ka < kb;
    }
    return false;
}

QString NameOf(int variable, const QStringList& names) {
    return variable < names.size() ? names[variable] : QStringLiteral("X%1").arg(variable + 1);
}

} // namespace

MintermSet BooleanFunction::domain() const {
    MintermSet d;
    for (int m = 0; m < minterms(); ++m)
        d.set(size_t(m));
    return d;
}

BooleanFunction BooleanFunction::complement() const {
    return {variables, ~ones & domain()};
}

MintermSet Cube::minterms(int variables) const {
    MintermSet s;
    for (unsigned m = 0; m < (1u << variables); ++m)
        if (contains(m))
            s.set(m);
    return s;
}

FormCost CostOf(const std::vector<Cube>& cover) {
    FormCost cost{0, int(cover.size())};
    for (const Cube& c : cover)
        cost.literals += c.literals();
    return cost;
}

MintermSet CoveredMinterms(const std::vector<Cube>& cover, int variables) {
    MintermSet s;
    for (const Cube& c : cover)
        s |= c.minterms(variables);
    return s;
}

std::vector<Cube> PrimeImplicants(const BooleanFunction& f) {
    // Every cube over n variables is a word of n trits (0, 1, free); a cube is an implicant when
    // both halves along any one of its free variables are. Index: trit v at 3^v.
    const int n = f.variables;
    int count = 1;
    for (int v = 0; v < n; ++v)
        count *= 3;
    std::vector<uint8_t> implicant(size_t(count), 0);
    std::vector<Cube> cubes(static_cast<size_t>(count));
    std::array<int, kMaxFunctionVars> power{};
    for (int v = 0, p = 1; v < kMaxFunctionVars; ++v, p *= 3)
        power[size_t(v)] = p;
    for (int i = 0; i < count; ++i) {
        Cube c{uint8_t((1u << n) - 1), 0};
        int freeVar = -1;
        for (int v = 0, rest = i; v < n; ++v, rest /= 3) {
            const int trit = rest % 3;
            if (trit == 1)
                c.value |= uint8_t(1u << v);
            else if (trit == 2) {
                c.mask &= uint8_t(~(1u << v));
                freeVar = v;
            }
        }
        cubes[size_t(i)] = c;
        // Lower indices hold both halves (the free trit 2 becomes 0 or 1).
        implicant[size_t(i)] = freeVar < 0 ? uint8_t(f.ones.test(c.value))
                                           : uint8_t(implicant[size_t(i - 2 * power[size_t(freeVar)])] &&
                                                     implicant[size_t(i - power[size_t(freeVar)])]);
    }
    std::vector<Cube> primes;
    for (int i = 0; i < count; ++i) {
        if (!implicant[size_t(i)])
            continue;
        bool prime = true;
        for (int v = 0, rest = i; v < n && prime; ++v, rest /= 3) {
            const int trit = rest % 3;
            if (trit != 2 && implicant[size_t(i + (2 - trit) * power[size_t(v)])])
                prime = false;
        }
        if (prime)
            primes.push_back(cubes[size_t(i)]);
    }
    std::sort(primes.begin(), primes.end());
    return primes;
}

std::vector<Cube> MinimumSumOfProducts(const BooleanFunction& f) {
    if (f.ones.none())
        return {};
    const std::vector<Cube> primes = PrimeImplicants(f);
    CoverSolver solver(primes, f);
    std::vector<Cube> cover = CubesOf(primes, solver.minimum());
    std::sort(cover.begin(), cover.end(), ReadingOrder);
    return cover;
}

std::vector<Cube> MinimumProductOfSums(const BooleanFunction& f) {
    return MinimumSumOfProducts(f.complement());
}

MinimalForms AllMinimumSumsOfProducts(const BooleanFunction& f, int limit) {
    MinimalForms result;
    if (f.ones.none()) {
        result.covers.push_back({});
        return result;
    }
    const std::vector<Cube> primes = PrimeImplicants(f);
    CoverSolver solver(primes, f);
    const std::vector<int> best = solver.minimum();
    int bound = 0;
    for (int c : best)
        bound += WeightOf(primes[size_t(c)]);
    result.cost = CostOf(CubesOf(primes, best));
    std::vector<std::vector<int>> every = solver.every(bound, limit);
    if (int(every.size()) > limit) {
        result.truncated = true;
        every.resize(size_t(limit));
    }
    for (const auto& columns : every) {
        std::vector<Cube> cover = CubesOf(primes, columns);
        std::sort(cover.begin(), cover.end(), ReadingOrder);
        result.covers.push_back(std::move(cover));
    }
    return result;
}

MinimalForms AllMinimumProductsOfSums(const BooleanFunction& f, int limit) {
    return AllMinimumSumsOfProducts(f.complement(), limit);
}

QString FormatSumOfProducts(const std::vector<Cube>& cover, const QStringList& names) {
    if (cover.empty())
        return QStringLiteral("0");
    QStringList products;
    for (const Cube& c : cover) {
        QStringList literals;
        for (int v = 0; v < kMaxFunctionVars; ++v)
            if (c.mask & (1u << v))
                literals << NameOf(v, names) + ((c.value & (1u << v)) ? QString() : QStringLiteral("~"));
        products << (literals.isEmpty() ? QStringLiteral("1") : literals.join(u'.'));
    }
    return products.join(u'+');
}

QString FormatProductOfSums(const std::vector<Cube>& zeroCubes, const QStringList& names) {
    if (zeroCubes.empty())
        return QStringLiteral("1");
    QStringList sums;
    for (const Cube& c : zeroCubes) {
        QStringList literals;
        for (int v = 0; v < kMaxFunctionVars; ++v)
            if (c.mask & (1u << v))
                literals << NameOf(v, names) + ((c.value & (1u << v)) ? QStringLiteral("~") : QString());
        if (literals.isEmpty())
            sums << QStringLiteral("0");
        else if (literals.size() == 1 || zeroCubes.size() == 1)
            sums << literals.join(u'+');
        else
            sums << u'(' + literals.join(u'+') + u')';
    }
    return sums.join(u'.');
}

} // namespace karnaugh
