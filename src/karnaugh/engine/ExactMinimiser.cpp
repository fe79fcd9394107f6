#include "ExactMinimiser.h"

#include <glpk.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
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

// The cover's linear relaxation (every column between 0 and 1) at one node of the search: the
// columns taken on the way fixed at 1, the excluded ones at 0. Every row stays in, so a node
// differs from the one before only in bounds and GLPK's dual simplex starts from the basis it
// left. The bound is not GLPK's objective value but one rebuilt from the row duals y, valid for
// any y >= 0: weight(x) >= y.A.x + (w - A'y).x >= sum y + sum over the columns of (w - A'y).x,
// taking x = 1 for a column taken and the worse of 0 and 1 for a free one. So rounding in the
// solver, or a solve that stops short, never cuts off a cover.
// GLPK keeps an environment per thread and frees it only when asked: a pool thread that ran a
// search would leave it behind when it ends (about 5 KB each, reported as a leak). Touching this
// guard before the first GLPK call of a thread frees it as that thread ends.
struct GlpkEnvironmentOfThread {
    ~GlpkEnvironmentOfThread() { glp_free_env(); }
};

void freeGlpkWhenThreadEnds() {
    thread_local GlpkEnvironmentOfThread guard;
    (void)guard;
}

class LpRelaxation {
public:
    struct Solution {
        double bound = 0;
        std::vector<double> reduced; // w - A'y of each column
        std::vector<double> x;       // the relaxation's value of each column
    };

    LpRelaxation(const std::vector<MintermSet>& colRows, const std::vector<int>& weight,
                 const MintermSet& ones)
        : m_lp((freeGlpkWhenThreadEnds(), glp_create_prob())), m_colRows(colRows), m_weight(weight) {
        glp_term_out(GLP_OFF);
        glp_set_obj_dir(m_lp.get(), GLP_MIN);
        ForEachMinterm(ones, [&](int m) { m_rowOf[size_t(m)] = ++m_rows; });
        const int columns = int(colRows.size());
        glp_add_rows(m_lp.get(), m_rows);
        for (int r = 1; r <= m_rows; ++r)
            glp_set_row_bnds(m_lp.get(), r, GLP_LO, 1, 0);
        glp_add_cols(m_lp.get(), columns);
        std::vector<int> ia{0}, ja{0};
        std::vector<double> ar{0};
        for (int c = 0; c < columns; ++c) {
            glp_set_col_bnds(m_lp.get(), c + 1, GLP_DB, 0, 1);
            glp_set_obj_coef(m_lp.get(), c + 1, weight[size_t(c)]);
            ForEachMinterm(colRows[size_t(c)], [&](int m) {
                ia.push_back(m_rowOf[size_t(m)]);
                ja.push_back(c + 1);
                ar.push_back(1);
            });
        }
        glp_load_matrix(m_lp.get(), int(ia.size()) - 1, ia.data(), ja.data(), ar.data());
        m_state.assign(size_t(columns), Free);
        glp_init_smcp(&m_parm);
        m_parm.msg_lev = GLP_MSG_OFF;
        m_parm.meth = GLP_DUALP;
        m_parm.r_test = GLP_RT_FLIP;
        m_parm.it_lim = 50000;
    }

    // `cols` are the columns still free, `chosen` the ones taken; the rest are excluded.
    template <class ColumnSetT> Solution solve(const ColumnSetT& cols, const std::vector<int>& chosen) {
        const int columns = int(m_state.size());
        std::vector<uint8_t> want(size_t(columns), Excluded);
        for (int c : chosen)
            want[size_t(c)] = Taken;
        for (int c = 0; c < columns; ++c) {
            if (cols.test(c))
                want[size_t(c)] = Free;
            if (want[size_t(c)] == m_state[size_t(c)])
                continue;
            m_state[size_t(c)] = want[size_t(c)];
            if (want[size_t(c)] == Free)
                glp_set_col_bnds(m_lp.get(), c + 1, GLP_DB, 0, 1);
            else
                glp_set_col_bnds(m_lp.get(), c + 1, GLP_FX, want[size_t(c)] == Taken, 0);
        }
        if (glp_simplex(m_lp.get(), &m_parm) != 0) {
            // A lost basis: start again from the standard one; the bound below holds either way.
            glp_std_basis(m_lp.get());
            glp_simplex(m_lp.get(), &m_parm);
        }
        Solution s;
        std::array<double, 256> y{};
        for (int m = 0; m < 256; ++m)
            if (const int r = m_rowOf[size_t(m)]) {
                y[size_t(m)] = std::max(0.0, glp_get_row_dual(m_lp.get(), r));
                s.bound += y[size_t(m)];
            }
        s.reduced.assign(size_t(columns), 0);
        s.x.assign(size_t(columns), 0);
        for (int c = 0; c < columns; ++c) {
            if (m_state[size_t(c)] == Excluded)
                continue;
            double covered = 0;
            ForEachMinterm(m_colRows[size_t(c)], [&](int m) { covered += y[size_t(m)]; });
            const double d = m_weight[size_t(c)] - covered;
            s.reduced[size_t(c)] = d;
            s.bound += m_state[size_t(c)] == Taken ? d : std::min(0.0, d);
            s.x[size_t(c)] = glp_get_col_prim(m_lp.get(), c + 1);
        }
        return s;
    }

    // The least whole weight at or above a bound, allowing for the rounding of the sums above.
    static int Whole(double bound) { return int(std::ceil(bound - 1e-6)); }

private:
    enum : uint8_t { Excluded, Taken, Free };
    struct Deleter {
        void operator()(glp_prob* p) const { glp_delete_prob(p); }
    };

    std::unique_ptr<glp_prob, Deleter> m_lp;
    const std::vector<MintermSet>& m_colRows;
    const std::vector<int>& m_weight;
    std::array<int, 256> m_rowOf{};
    int m_rows = 0;
    std::vector<uint8_t> m_state;
    glp_smcp m_parm{};
};

// Minimum-weight cover of the ones by the primes. Rows are minterms, columns are primes. The
// search branches on the row with fewest columns, taking each of its columns in turn and
// excluding the ones taken before, so every cover is reached once. At each node it applies the
// reductions that keep an optimum (essential columns, dominated rows and columns) and prunes by
// lower bounds: first the cheap one (minterms no two of which share a prime each need a prime of
// their own), then, where that is not enough, the linear relaxation, which alone closes the
// cyclic cores of symmetric functions.
class CoverSolver {
public:
    CoverSolver(const std::vector<Cube>& primes, const BooleanFunction& f, const SearchControl& control)
        : m_columns(int(primes.size())), m_rowCols(256, ColumnSet(m_columns)), m_control(control) {
        m_ones = f.ones;
        for (int c = 0; c < m_columns; ++c) {
            m_colRows.push_back(primes[size_t(c)].minterms(f.variables) & f.ones);
            m_weight.push_back(WeightOf(primes[size_t(c)]));
            ForEachMinterm(m_colRows.back(), [&](int m) { m_rowCols[size_t(m)].set(c); });
        }
    }

    // Whether the list of covers ended at the time limit.
    bool listStopped() const { return m_listStopped; }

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
    bool done() const { return m_enumerate && (m_listStopped || int(m_found.size()) >= m_limit); }

    // Called at every node: a stop from outside ends the whole search, the list's time limit
    // only the list.
    void checkStop() {
        if (m_control.cancel != nullptr && m_control.cancel->load(std::memory_order_relaxed))
            throw SearchStopped();
        if (m_control.stopAt != SearchClock::time_point::max() || m_enumerate) {
            const SearchClock::time_point now = SearchClock::now();
            if (now >= m_control.stopAt)
                throw SearchStopped();
            if (m_enumerate && now >= m_control.listUntil)
                m_listStopped = true;
        }
    }

    LpRelaxation& relaxation() {
        if (!m_lp)
            m_lp = std::make_unique<LpRelaxation>(m_colRows, m_weight, m_ones);
        return *m_lp;
    }

    // Solves the relaxation at the node (whose taken columns weigh `weight` in all) and applies
    // what it proves: false when no cover within the bound is left below; columns that would exceed the bound
    // go, columns whose absence would exceed it are taken. `changed` tells whether the node shrank.
    bool applyRelaxation(MintermSet& rows, ColumnSet& cols, int& weight, std::vector<int>& chosen,
                         bool& changed, std::vector<double>& x) {
        const LpRelaxation::Solution s = relaxation().solve(cols, chosen);
        changed = false;
        if (beyondBound(LpRelaxation::Whole(s.bound)))
            return false;
        std::vector<int> forced;
        for (int c = 0; c < m_columns; ++c) {
            if (!cols.test(c))
                continue;
            const double d = s.reduced[size_t(c)];
            const double without = s.bound - std::min(0.0, d);
            if (beyondBound(LpRelaxation::Whole(without + d))) {
                cols.reset(c);
                changed = true;
            } else if (d < 0 && beyondBound(LpRelaxation::Whole(without))) {
                forced.push_back(c);
            }
        }
        for (int c : forced)
            if (cols.test(c)) {
                take(c, rows, cols, weight, chosen);
                changed = true;
            }
        x = s.x;
        return true;
    }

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
        checkStop();
        if (done())
            return;
        const size_t mark = chosen.size();
        std::vector<double> x;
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
            if (dropColumnsOverLimit(ind, rows, cols, weight))
                continue;
            // What the relaxation and the reductions take out leaves its optimum where it was,
            // so one solve serves the node however much it shrinks after.
            bool changed = false;
            if (x.empty() && !applyRelaxation(rows, cols, weight, chosen, changed, x))
                break;
            if (!changed) {
                if (!m_enumerate) {
                    if (takeIntegralSolution(rows, cols, weight, chosen, x))
                        break;
                    if (!m_dived)
                        dive(rows, cols, weight, chosen, x);
                    if (branchOnFraction(rows, cols, weight, chosen, x))
                        break;
                }
                branch(rows, cols, weight, chosen, x);
                break;
            }
        }
        chosen.resize(mark);
    }

    // A relaxation that is already a cover is the least cover of its node.
    bool takeIntegralSolution(const MintermSet& rows, const ColumnSet& cols, int weight,
                              std::vector<int> chosen, const std::vector<double>& x) {
        MintermSet left = rows;
        for (int c = 0; c < m_columns; ++c) {
            if (!cols.test(c) || x[size_t(c)] < 1e-6)
                continue;
            if (x[size_t(c)] < 1 - 1e-6)
                return false;
            chosen.push_back(c);
            weight += m_weight[size_t(c)];
            left &= ~m_colRows[size_t(c)];
        }
        if (left.any())
            return false;
        record(weight, chosen);
        return true;
    }

    // Splits on the column the relaxation leaves most undecided: taken, then left out. Each
    // side moves the relaxation, which a split over a row's columns does only on one.
    bool branchOnFraction(const MintermSet& rows, const ColumnSet& cols, int weight, std::vector<int>& chosen,
                          const std::vector<double>& x) {
        int pick = -1;
        double nearest = 1;
        for (int c = 0; c < m_columns; ++c)
            if (cols.test(c) && x[size_t(c)] > 1e-6 && x[size_t(c)] < 1 - 1e-6 &&
                std::abs(x[size_t(c)] - 0.5) < nearest) {
                nearest = std::abs(x[size_t(c)] - 0.5);
                pick = c;
            }
        if (pick < 0)
            return false;
        ColumnSet next = cols;
        next.reset(pick);
        chosen.push_back(pick);
        search(rows & ~m_colRows[size_t(pick)], next, weight + m_weight[size_t(pick)], chosen);
        chosen.pop_back();
        search(rows, next, weight, chosen);
        return true;
    }

    // Rounds the relaxation towards a cover, once per search: takes every column it sets at 1 (or
    // else its largest) and solves again until the rows are covered. The greedy cover is often
    // far from the minimum on dense maps; a near-minimum found first prunes most of the search.
    void dive(MintermSet rows, ColumnSet cols, int weight, std::vector<int> chosen, std::vector<double> x) {
        m_dived = true;
        for (;;) {
            checkStop();
            int largest = -1;
            bool tookOne = false;
            for (int c = 0; c < m_columns; ++c) {
                if (!cols.test(c))
                    continue;
                if (x[size_t(c)] > 1 - 1e-6) {
                    take(c, rows, cols, weight, chosen);
                    tookOne = true;
                } else if (largest < 0 || x[size_t(c)] > x[size_t(largest)]) {
                    largest = c;
                }
            }
            if (!tookOne) {
                if (largest < 0)
                    return;
                take(largest, rows, cols, weight, chosen);
            }
            if (!reduce(rows, cols, weight, chosen))
                return;
            if (rows.none()) {
                record(weight, chosen);
                return;
            }
            bool changed = false;
            if (!applyRelaxation(rows, cols, weight, chosen, changed, x))
                return;
            if (rows.none()) {
                record(weight, chosen);
                return;
            }
        }
    }

    void branch(const MintermSet& rows, const ColumnSet& cols, int weight, std::vector<int>& chosen,
                const std::vector<double>& x) {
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
        // The columns the relaxation leans on first, then most rows per weight, so that good
        // covers tighten the bound early.
        std::vector<double> merit(static_cast<size_t>(m_columns));
        for (int c : options)
            merit[size_t(c)] = (x.empty() ? 0.0 : 2.0 * x[size_t(c)]) +
                               double((m_colRows[size_t(c)] & rows).count()) / m_weight[size_t(c)];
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
    SearchControl m_control;
    std::unique_ptr<LpRelaxation> m_lp;
    bool m_listStopped = false;
    bool m_dived = false;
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

std::vector<Cube> MinimumSumOfProducts(const BooleanFunction& f, const SearchControl& control) {
    if (f.ones.none())
        return {};
    const std::vector<Cube> primes = PrimeImplicants(f);
    CoverSolver solver(primes, f, control);
    std::vector<Cube> cover = CubesOf(primes, solver.minimum());
    std::sort(cover.begin(), cover.end(), ReadingOrder);
    return cover;
}

std::vector<Cube> MinimumProductOfSums(const BooleanFunction& f, const SearchControl& control) {
    return MinimumSumOfProducts(f.complement(), control);
}

MinimalForms AllMinimumSumsOfProducts(const BooleanFunction& f, int limit, const SearchControl& control) {
    MinimalForms result;
    if (f.ones.none()) {
        result.covers.push_back({});
        return result;
    }
    const std::vector<Cube> primes = PrimeImplicants(f);
    CoverSolver solver(primes, f, control);
    const std::vector<int> best = solver.minimum();
    int bound = 0;
    for (int c : best)
        bound += WeightOf(primes[size_t(c)]);
    result.cost = CostOf(CubesOf(primes, best));
    std::vector<std::vector<int>> every = solver.every(bound, limit);
    result.stopped = solver.listStopped();
    if (every.empty()) // out of time before the first: the proven minimum is one of them
        every.push_back(best);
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

MinimalForms AllMinimumProductsOfSums(const BooleanFunction& f, int limit, const SearchControl& control) {
    return AllMinimumSumsOfProducts(f.complement(), limit, control);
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
