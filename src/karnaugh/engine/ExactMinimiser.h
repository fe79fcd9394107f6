#pragma once
// Exact two-level minimisation for 1..8 variables, independent of the calculator's state: every
// prime implicant, then a minimum cover found by branch and bound, pruned by the bound of the
// cover's linear relaxation. The cost of a form is its count of literals, then its count of
// products, as the course counts it.
#include <QString>
#include <QStringList>
#include <atomic>
#include <bit>
#include <bitset>
#include <chrono>
#include <compare>
#include <cstdint>
#include <exception>
#include <vector>

namespace karnaugh {

constexpr int kMaxFunctionVars = 8;

// Minterm m gives variable v (1..n) the value of bit v - 1 of m.
using MintermSet = std::bitset<256>;

// A Boolean function as its truth table: a value, not tied to any window.
struct BooleanFunction {
    int variables = 0; // 1..8
    MintermSet ones;   // bits at or above 2^variables stay clear

    int minterms() const { return 1 << variables; }
    MintermSet domain() const;
    BooleanFunction complement() const;
    bool isConstant() const { return ones.none() || ones == domain(); }
    bool operator==(const BooleanFunction&) const = default;
};

// A product of literals: variable v occurs when bit v - 1 of `mask` is set, plain when the same
// bit of `value` is set and negated otherwise. The empty product (mask 0) is the constant 1.
struct Cube {
    uint8_t mask = 0;
    uint8_t value = 0;

    int literals() const { return std::popcount(unsigned(mask)); }
    bool contains(unsigned minterm) const { return (minterm & mask) == value; }
    MintermSet minterms(int variables) const;
    auto operator<=>(const Cube&) const = default;
};

struct FormCost {
    int literals = 0;
    int products = 0;
    auto operator<=>(const FormCost&) const = default;
};

FormCost CostOf(const std::vector<Cube>& cover);
MintermSet CoveredMinterms(const std::vector<Cube>& cover, int variables);

// All prime implicants of the function's ones, ordered by mask then value.
std::vector<Cube> PrimeImplicants(const BooleanFunction& f);

using SearchClock = std::chrono::steady_clock;

// How a search started on another thread is stopped from outside. Setting `cancel`, or reaching
// `stopAt`, ends the search with SearchStopped. `listUntil` only ends a list of minimal forms,
// which then comes back marked as stopped.
struct SearchControl {
    const std::atomic<bool>* cancel = nullptr;
    SearchClock::time_point stopAt = SearchClock::time_point::max();
    SearchClock::time_point listUntil = SearchClock::time_point::max();
};

class SearchStopped : public std::exception {
public:
    const char* what() const noexcept override { return "search stopped"; }
};

// A minimum sum of products (a cover of the ones by primes of least cost), proven minimum by an
// exhaustive search with safe pruning. The constant 0 gives no products, the constant 1 the
// empty product.
std::vector<Cube> MinimumSumOfProducts(const BooleanFunction& f, const SearchControl& control = {});

// Products of a minimum product of sums, each as the product of the complement that its sum
// negates: the sum of the cube {X1 = 1, X2 = 0} is X1~ + X2.
std::vector<Cube> MinimumProductOfSums(const BooleanFunction& f, const SearchControl& control = {});

struct MinimalForms {
    FormCost cost;
    std::vector<std::vector<Cube>> covers; // every one of least cost, each sorted, at most the limit
    bool truncated = false;                // there are more than the limit
    bool stopped = false;                  // the time ran out first: there may be others
};

// Every minimum sum of products, up to `limit` of them. The minimum itself is always proven and
// listed; the list ends early, marked `stopped`, at `control.listUntil`.
MinimalForms AllMinimumSumsOfProducts(const BooleanFunction& f, int limit = 50,
                                      const SearchControl& control = {});
// Every minimum product of sums (cubes of the complement as above), up to `limit` of them.
MinimalForms AllMinimumProductsOfSums(const BooleanFunction& f, int limit = 50,
                                      const SearchControl& control = {});

// The calculator's notation with the names X1..Xn unless others are given: "X1~.X2+X3" and
// "(X1+X2~).X3". The empty sum is "0", the empty product "1".
QString FormatSumOfProducts(const std::vector<Cube>& cover, const QStringList& names = {});
QString FormatProductOfSums(const std::vector<Cube>& zeroCubes, const QStringList& names = {});

} // namespace karnaugh
