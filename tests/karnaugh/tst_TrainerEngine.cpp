// The trainer's engine: exact minimum and every minimal cover (against an exhaustive search over
// all sets of implicants on every small function and on seeded random ones, and against an
// integer-programming solver up to eight variables), stopping a search, the map's cells,
// reading typed answers and the four verdicts.
#include "ExactMinimiser.h"
#include "TrainerTask.h"

#include <glpk.h>

#include <QtTest>
#include <climits>
#include <random>
#include <set>
#include <unordered_map>

using namespace karnaugh;

// Registered so these types can be columns of data-driven rows and be read back with QFETCH.
Q_DECLARE_METATYPE(karnaugh::FormKind)
Q_DECLARE_METATYPE(karnaugh::Verdict)
Q_DECLARE_METATYPE(karnaugh::Cube)
Q_DECLARE_METATYPE(karnaugh::LoopPiece)

namespace {

// Sets bit m of the function's ones for every listed minterm. Variable Xk is bit k - 1 of a
// minterm, so with three variables minterm 3 means X1 = X2 = 1 and X3 = 0.
BooleanFunction FromMinterms(int n, const QList<int>& ones) {
    BooleanFunction f{n, {}};
    for (int m : ones)
        f.ones.set(size_t(m));
    return f;
}

// Ones exactly at the minterms with an odd number of set bits. No two ones are neighbours on the
// map, so each needs its own full product.
BooleanFunction Parity(int n) {
    BooleanFunction f{n, {}};
    for (int m = 0; m < f.minterms(); ++m)
        f.ones.set(size_t(m), std::popcount(unsigned(m)) % 2 == 1);
    return f;
}

// The reference: the least cost of covering a set S of minterms by any implicants is, over the
// implicants c that contain the lowest minterm of S, the cost of c plus the least cost of
// covering S without c's minterms. Memoised on S; then every cover that attains the least cost
// is collected by walking the same recursion along the optimal choices.
class ExhaustiveCovers {
public:
    // Enumerates every cube of n variables as a mask of the variables it fixes plus their values,
    // and keeps those whose minterms are all ones: every implicant, prime or not. Minterm sets are
    // stored as 32-bit masks, so the reference handles at most five variables.
    explicit ExhaustiveCovers(const BooleanFunction& f) : m_f(f) {
        for (int mask = 0; mask < f.minterms(); ++mask)
            for (int value = 0; value < f.minterms(); ++value) {
                const Cube c{uint8_t(mask), uint8_t(value)};
                // Value bits outside the mask would describe the same cube again, so only values
                // inside the mask are kept, one entry per cube.
                if ((value & ~mask) == 0 && (c.minterms(f.variables) & ~f.ones).none()) {
                    m_implicants.push_back(c);
                    m_sets.push_back(uint32_t(c.minterms(f.variables).to_ulong()));
                    // Indexes each implicant under every minterm it contains, for the branching in
                    // best and collect.
                    for (int m = 0; m < f.minterms(); ++m)
                        if (c.contains(unsigned(m)))
                            m_containing[size_t(m)].push_back(int(m_sets.size()) - 1);
                }
            }
    }
    // An empty function costs {0, 0}, the cost the minimum of constant 0 must have.
    FormCost least() { return best(uint32_t(m_f.ones.to_ulong())); }
    // Every least-cost cover, stopping after `cap` of them.
    std::set<std::vector<Cube>> covers(size_t cap) {
        std::vector<Cube> chosen;
        std::set<std::vector<Cube>> out;
        collect(uint32_t(m_f.ones.to_ulong()), chosen, out, cap);
        return out;
    }

private:
    // Every cover must contain an implicant holding the lowest remaining minterm, so trying only
    // those is complete. The list is never empty, since the one-minterm cube of any one is an
    // implicant, and INT_MAX never survives. Example: ones {3} of two variables; the only
    // implicant containing minterm 3 is X1.X2, giving {2, 1}.
    FormCost best(uint32_t s) {
        if (!s)
            return {0, 0};
        if (auto it = m_memo.find(s); it != m_memo.end())
            return it->second;
        FormCost result{INT_MAX, INT_MAX};
        for (int k : m_containing[size_t(std::countr_zero(s))]) {
            FormCost rest = best(s & ~m_sets[k]);
            rest.literals += m_implicants[k].literals();
            rest.products += 1;
            result = std::min(result, rest);
        }
        m_memo.emplace(s, result);
        return result;
    }
    // Follows only choices whose cost equals best(s), so every cover reached is minimal. The same
    // cover can be reached in different orders when two of its products share the lowest minterm,
    // and the sorted copy in a set absorbs that. The cap is checked on entry, so out never holds
    // more than cap covers.
    void collect(uint32_t s, std::vector<Cube>& chosen, std::set<std::vector<Cube>>& out, size_t cap) {
        if (out.size() >= cap)
            return;
        if (!s) {
            std::vector<Cube> sorted = chosen;
            std::sort(sorted.begin(), sorted.end());
            out.insert(sorted);
            return;
        }
        const FormCost target = best(s);
        for (int k : m_containing[size_t(std::countr_zero(s))]) {
            FormCost rest = best(s & ~m_sets[k]);
            if (FormCost{rest.literals + m_implicants[k].literals(), rest.products + 1} != target)
                continue;
            chosen.push_back(m_implicants[k]);
            collect(s & ~m_sets[k], chosen, out, cap);
            chosen.pop_back();
        }
    }
    BooleanFunction m_f;
    std::vector<Cube> m_implicants;
    std::vector<uint32_t> m_sets;
    // One list per minterm; 32 entries fit five variables.
    std::array<std::vector<int>, 32> m_containing;
    // Least cost of covering each remaining set, shared by least and covers.
    std::unordered_map<uint32_t, FormCost> m_memo;
};

// Ones at the minterms whose number of set bits is listed; Symmetric(8, {3, 4}) has 56 + 70 = 126
// ones.
BooleanFunction Symmetric(int n, const QList<int>& weights) {
    BooleanFunction f{n, {}};
    for (int m = 0; m < f.minterms(); ++m)
        f.ones.set(size_t(m), weights.contains(std::popcount(unsigned(m))));
    return f;
}

// The oracle: the primes found by brute force over every cube, then the cover as a 0-1 programme
// solved by GLPK (simplex, then branch and cut) with the cost 512 * literals + products.
FormCost IntegerProgrammingMinimum(const BooleanFunction& f, bool& solved) {
    // 2^n minterms; isImplicant scans all of them for a zero inside the cube.
    const unsigned size = 1u << f.variables;
    auto isImplicant = [&](unsigned mask, unsigned value) {
        for (unsigned m = 0; m < size; ++m)
            if ((m & mask) == value && !f.ones.test(m))
                return false;
        return true;
    };
    std::vector<std::pair<unsigned, unsigned>> primes;
    for (unsigned mask = 0; mask < size; ++mask)
        for (unsigned value = 0; value < size; ++value) {
            if ((value & ~mask) || !isImplicant(mask, value))
                continue;
            bool prime = true;
            // A cube is prime when freeing any one of its fixed variables gives a cube that holds
            // a zero.
            for (unsigned bit = 1; bit < size && prime; bit <<= 1)
                if (mask & bit)
                    prime = !isImplicant(mask & ~bit, value & ~bit);
            if (prime)
                primes.emplace_back(mask, value);
        }
    glp_term_out(GLP_OFF);
    glp_prob* lp = glp_create_prob();
    glp_set_obj_dir(lp, GLP_MIN);
    // Each one gets its constraint row, numbered from 1. Zeros keep 0, which no prime ever refers
    // to.
    std::vector<int> rowOf(size, 0);
    int rows = 0;
    for (unsigned m = 0; m < size; ++m)
        if (f.ones.test(m))
            rowOf[m] = ++rows;
    glp_add_rows(lp, rows);
    // Each row requires its one to be covered by at least one chosen prime.
    for (int r = 1; r <= rows; ++r)
        glp_set_row_bnds(lp, r, GLP_LO, 1, 0);
    glp_add_cols(lp, int(primes.size()));
    // GLPK reads the matrix from index 1, so each array starts with a dummy element.
    std::vector<int> ia{0}, ja{0};
    std::vector<double> ar{0};
    for (int c = 1; c <= int(primes.size()); ++c) {
        const auto [mask, value] = primes[size_t(c - 1)];
        glp_set_col_kind(lp, c, GLP_BV);
        // The weight 512 makes literals decide first and products break ties. It also lets both be
        // read back from one number as long as products stay below 512; eight variables give at
        // most 256 ones, so at most 256 products.
        glp_set_obj_coef(lp, c, 512 * std::popcount(mask) + 1);
        for (unsigned m = 0; m < size; ++m)
            if ((m & mask) == value) {
                ia.push_back(rowOf[m]);
                ja.push_back(c);
                ar.push_back(1);
            }
    }
    glp_load_matrix(lp, int(ia.size()) - 1, ia.data(), ja.data(), ar.data());
    glp_smcp lpParm;
    glp_init_smcp(&lpParm);
    lpParm.msg_lev = GLP_MSG_OFF;
    glp_iocp ipParm;
    glp_init_iocp(&ipParm);
    ipParm.msg_lev = GLP_MSG_OFF;
    // solved reports whether the simplex, branch and cut and an optimal integer status all
    // succeeded. The cost is read regardless, so callers check solved first.
    solved = glp_simplex(lp, &lpParm) == 0 && glp_intopt(lp, &ipParm) == 0 && glp_mip_status(lp) == GLP_OPT;
    const long cost = std::lround(glp_mip_obj_val(lp));
    glp_delete_prob(lp);
    // Example: 490 literals and 70 products cost 490 × 512 + 70 = 250950, read back as 250950 /
    // 512 = 490 and 250950 % 512 = 70.
    return {int(cost / 512), int(cost % 512)};
}

// Takes its list by value and sorts it, for comparisons that ignore order.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class TrainerEngineTest : public QObject {
    Q_OBJECT
private slots:
    void primeImplicants_data();
    void primeImplicants();
    void minimum_data();
    void minimum();
    void productOfSums_data();
    void productOfSums();
    void exhaustiveAgreement();
    void everySmallFunction();
    void againstIntegerProgramming();
    void searchStops();
    void pluralsInVerdicts_data();
    void pluralsInVerdicts();
    void mapCells();
    void mapHeaders();
    void loopPieces_data();
    void loopPieces();
    void randomTasks();
    void parseAnswer_data();
    void parseAnswer();
    void hostileAnswers_data();
    void hostileAnswers();
    void verdicts_data();
    void verdicts();
    void parityAsProductOfSums();
};

// Minterms follow the bit order of FromMinterms: {3, 7} is X1.X2 and {4, 6} is X1~.X3.
void TrainerEngineTest::primeImplicants_data() {
    QTest::addColumn<int>("variables");
    QTest::addColumn<QList<int>>("ones");
    QTest::addColumn<QStringList>("primes");
    // X1.X2 + X1~.X3 has the consensus X2.X3 as a third prime.
    QTest::newRow("consensus") << 3 << QList<int>{3, 7, 4, 6} << QStringList{"X1.X2", "X1~.X3", "X2.X3"};
    // Both minterms of one variable form the cube that fixes nothing, printed as "1".
    QTest::newRow("one variable, both") << 1 << QList<int>{0, 1} << QStringList{"1"};
    QTest::newRow("one variable, negated") << 1 << QList<int>{0} << QStringList{"X1~"};
    QTest::newRow("nothing") << 3 << QList<int>{} << QStringList{};
    QTest::newRow("cyclic") << 3 << QList<int>{1, 2, 3, 4, 5, 6}
                            << QStringList{"X1.X2~", "X1.X3~", "X1~.X2", "X2.X3~", "X1~.X3", "X2~.X3"};
}

// Each prime is printed as a sum of one product. Both lists are sorted before comparing, so the
// order of primes does not matter.
void TrainerEngineTest::primeImplicants() {
    QFETCH(int, variables);
    QFETCH(QList<int>, ones);
    QFETCH(QStringList, primes);
    QStringList got;
    for (const Cube& c : PrimeImplicants(FromMinterms(variables, ones)))
        got << FormatSumOfProducts({c});
    QCOMPARE(Sorted(got), Sorted(primes));
}

// covers counts the minimal covers, and form is checked only when the row gives one. Parity(4) has
// 8 ones with no neighbours, so 8 products of 4 literals; Parity(8) has 128 products of 8, 1024
// literals.
void TrainerEngineTest::minimum_data() {
    QTest::addColumn<BooleanFunction>("f");
    QTest::addColumn<int>("literals");
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("covers");
    QTest::addColumn<QString>("form"); // when there is one minimal form
    QTest::newRow("one cell") << FromMinterms(2, {3}) << 2 << 1 << 1 << "X1.X2";
    QTest::newRow("constant 1") << FromMinterms(2, {0, 1, 2, 3}) << 0 << 1 << 1 << "1";
    QTest::newRow("constant 0") << FromMinterms(3, {}) << 0 << 0 << 1 << "0";
    QTest::newRow("consensus left out") << FromMinterms(3, {3, 7, 4, 6}) << 4 << 2 << 1 << "X1~.X3+X1.X2";
    // Six ones in a ring, each prime covering two neighbours: there are two ways to choose three
    // alternating primes.
    QTest::newRow("cyclic: two covers") << FromMinterms(3, {1, 2, 3, 4, 5, 6}) << 6 << 3 << 2 << QString();
    QTest::newRow("four-variable parity") << Parity(4) << 32 << 8 << 1 << QString();
    QTest::newRow("eight-variable parity") << Parity(8) << 1024 << 128 << 1 << QString();
    // The four corners of a four-variable map glue across both edges.
    QTest::newRow("corners") << FromMinterms(4, {0, 4, 8, 12}) << 2 << 1 << 1 << "X1~.X2~";
}

// A list capped at one less than the number of covers must report truncation and hold exactly the
// cap.
void TrainerEngineTest::minimum() {
    QFETCH(BooleanFunction, f);
    QFETCH(int, literals);
    QFETCH(int, products);
    QFETCH(int, covers);
    QFETCH(QString, form);
    const std::vector<Cube> best = MinimumSumOfProducts(f);
    QCOMPARE(CoveredMinterms(best, f.variables), f.ones);
    QCOMPARE(CostOf(best).literals, literals);
    QCOMPARE(CostOf(best).products, products);
    const MinimalForms all = AllMinimumSumsOfProducts(f);
    QCOMPARE(int(all.covers.size()), covers);
    QVERIFY(!all.truncated);
    if (covers > 1) {
        const MinimalForms cut = AllMinimumSumsOfProducts(f, covers - 1);
        QVERIFY(cut.truncated);
        QCOMPARE(int(cut.covers.size()), covers - 1);
    }
    if (!form.isEmpty())
        QCOMPARE(FormatSumOfProducts(best), form);
}

void TrainerEngineTest::productOfSums_data() {
    QTest::addColumn<BooleanFunction>("f");
    QTest::addColumn<QString>("form");
    // X1.(X2+X3): the ones are X1 with X2 or X3.
    QTest::newRow("one factor and one sum") << FromMinterms(3, {3, 5, 7}) << "X1.(X2+X3)";
    QTest::newRow("a single sum") << FromMinterms(2, {1, 2, 3}) << "X1+X2";
    QTest::newRow("negated") << FromMinterms(2, {0, 1, 2}) << "X1~+X2~";
    QTest::newRow("constant 0") << FromMinterms(2, {}) << "0";
    QTest::newRow("constant 1") << FromMinterms(2, {0, 1, 2, 3}) << "1";
}

// Reading the printed form back must give the function and the cost of the zero cubes themselves,
// so the printer and the parser count literals and sums alike.
void TrainerEngineTest::productOfSums() {
    QFETCH(BooleanFunction, f);
    QFETCH(QString, form);
    const std::vector<Cube> zeros = MinimumProductOfSums(f);
    QCOMPARE(FormatProductOfSums(zeros), form);
    // Reading the form back gives the function.
    const ParsedAnswer back = ParseAnswer(form, f.variables, FormKind::ProductOfSums);
    QVERIFY2(back.ok, qPrintable(back.fault));
    QCOMPARE(back.function, f);
    QCOMPARE(back.cost, CostOf(zeros));
}

// 3000 seeded rounds of one to five variables, each round with its own density of ones.
void TrainerEngineTest::exhaustiveAgreement() {
    std::mt19937 rng(20261216);
    int truncatedLists = 0;
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + int(rng() % 5);
        // Dense five-variable functions have so many implicants that the reference takes seconds.
        std::bernoulli_distribution one(
            std::uniform_real_distribution<double>(0.05, n == 5 ? 0.7 : 0.95)(rng));
        BooleanFunction f{n, {}};
        for (int m = 0; m < f.minterms(); ++m)
            f.ones.set(size_t(m), one(rng));
        // The failure tag prints the truth table highest minterm first; the substring drops the
        // unused high bits of the 256-bit set.
        const QByteArray where =
            QByteArray::number(round) + " n=" + QByteArray::number(n) +
            " ones=" + QByteArray::fromStdString(f.ones.to_string().substr(size_t(256 - f.minterms())));

        const std::vector<Cube> best = MinimumSumOfProducts(f);
        QVERIFY2(CoveredMinterms(best, n) == f.ones, where.constData());
        const FormCost cost = CostOf(best);
        ExhaustiveCovers reference(f);
        QVERIFY2(reference.least() == cost, where.constData());

        // The engine lists at most 50 covers while the reference is asked for 51. A truncated list
        // must be full and the reference must find more than 50; otherwise both sets must be
        // equal.
        const MinimalForms all = AllMinimumSumsOfProducts(f, 50);
        QVERIFY2(all.cost == cost, where.constData());
        std::set<std::vector<Cube>> listed;
        for (std::vector<Cube> cover : all.covers) {
            QVERIFY2(CoveredMinterms(cover, n) == f.ones, where.constData());
            QVERIFY2(CostOf(cover) == cost, where.constData());
            std::sort(cover.begin(), cover.end());
            listed.insert(cover);
        }
        // Sorting each cover into a set shrinks the count only when some cover appears twice.
        QVERIFY2(listed.size() == all.covers.size(), where.constData()); // no cover twice
        const std::set<std::vector<Cube>> referenceCovers = reference.covers(51);
        if (all.truncated) {
            ++truncatedLists;
            QVERIFY2(all.covers.size() == 50 && referenceCovers.size() > 50, where.constData());
        } else {
            QVERIFY2(listed == referenceCovers, where.constData());
        }
    }
    // Reports how many rounds were cut, which shows whether any list reached the cap.
    qInfo("lists cut at 50: %d", truncatedLists);
}

// Every function of one to three variables: the minimum and the whole list against the
// exhaustive reference, and each minimum, typed back in either form, judged minimal.
void TrainerEngineTest::everySmallFunction() {
    // There are 2^(2^n) truth tables of n variables, 4 + 16 + 256 = 276 in all. Bit m of table is
    // the value at minterm m.
    for (int n = 1; n <= 3; ++n)
        for (unsigned table = 0; table < (1u << (1u << n)); ++table) {
            BooleanFunction f{n, {}};
            for (int m = 0; m < f.minterms(); ++m)
                f.ones.set(size_t(m), (table >> m) & 1);
            const QByteArray where = QByteArray::number(n) + " variables, table " + QByteArray::number(table);
            ExhaustiveCovers reference(f);
            const std::vector<Cube> best = MinimumSumOfProducts(f);
            QVERIFY2(CoveredMinterms(best, n) == f.ones, where.constData());
            QVERIFY2(CostOf(best) == reference.least(), where.constData());
            const MinimalForms all = AllMinimumSumsOfProducts(f);
            std::set<std::vector<Cube>> listed;
            for (std::vector<Cube> cover : all.covers) {
                std::sort(cover.begin(), cover.end());
                listed.insert(cover);
            }
            QVERIFY2(!all.truncated && !all.stopped && listed == reference.covers(51), where.constData());

            // The printed minimum of either form, typed back as an answer, must be judged minimal.
            const TrainerTask task{f, {}};
            const CheckResult sop = CheckAnswer(task, FormatSumOfProducts(best), FormKind::SumOfProducts);
            QVERIFY2(sop.verdict == Verdict::Minimal, qPrintable(where + ": " + sop.message));
            QVERIFY(sop.message.startsWith(QStringLiteral("Верно и минимально")));
            const CheckResult pos =
                CheckAnswer(task, FormatProductOfSums(MinimumProductOfSums(f)), FormKind::ProductOfSums);
            QVERIFY2(pos.verdict == Verdict::Minimal, qPrintable(where + ": " + pos.message));
        }
}

// A seeded sample of four to eight variables, random and symmetric (cyclic cores with no
// essential prime among them), against the integer-programming solution.
void TrainerEngineTest::againstIntegerProgramming() {
    // Fixed symmetric functions, whose cyclic cores leave no essential prime to start from. They
    // are followed by seeded symmetric functions of six to eight variables and random ones of four
    // to eight.
    std::vector<std::pair<QByteArray, BooleanFunction>> sample{
        {"ones at weights 3 and 4 of 8", Symmetric(8, {3, 4})},
        {"ones at weights 3 and 5 of 7", Symmetric(7, {3, 5})},
        {"ones at weights 4 and 5 of 7", Symmetric(7, {4, 5})},
        {"ones at weights 2 and 5 of 7", Symmetric(7, {2, 5})},
    };
    std::mt19937 rng(15081);
    for (int k = 0; k < 8; ++k) {
        // n cycles through 6, 7 and 8, and each weight from 0 to n is included with probability
        // one half.
        const int n = 6 + k % 3;
        QList<int> weights;
        for (int w = 0; w <= n; ++w)
            if (rng() % 2)
                weights << w;
        sample.emplace_back("symmetric " + QByteArray::number(k), Symmetric(n, weights));
    }
    for (int k = 0; k < 30; ++k) {
        const int n = 4 + k % 5;
        // Each random function draws its density between 0.1 and 0.9.
        std::bernoulli_distribution one(0.1 + 0.8 * (rng() % 1000) / 999.0);
        BooleanFunction f{n, {}};
        for (int m = 0; m < f.minterms(); ++m)
            f.ones.set(size_t(m), one(rng));
        sample.emplace_back("random " + QByteArray::number(k), f);
    }
    for (const auto& [name, f] : sample) {
        // Constant functions are skipped; constant 0 would give the solver no rows.
        if (f.isConstant())
            continue;
        bool solved = false;
        const FormCost expected = IntegerProgrammingMinimum(f, solved);
        QVERIFY2(solved, name.constData());
        const std::vector<Cube> best = MinimumSumOfProducts(f);
        QVERIFY2(CoveredMinterms(best, f.variables) == f.ones, name.constData());
        QVERIFY2(CostOf(best) == expected, qPrintable(QString("%1: %2/%3 literals/products, expected %4/%5")
                                                          .arg(name.constData())
                                                          .arg(CostOf(best).literals)
                                                          .arg(CostOf(best).products)
                                                          .arg(expected.literals)
                                                          .arg(expected.products)));
    }
    // 70 products of 7 literals, the value searchStops relies on.
    QCOMPARE(CostOf(MinimumSumOfProducts(Symmetric(8, {3, 4}))), (FormCost{490, 70}));
}

// A raised flag ends a search at once, from the first step; a list out of time comes back
// marked, with the proven minimum.
void TrainerEngineTest::searchStops() {
    // The flag is raised before the calls, so each call must throw rather than return a partial
    // answer.
    const BooleanFunction f = Symmetric(8, {3, 4});
    std::atomic<bool> cancel{true};
    SearchControl control;
    control.cancel = &cancel;
    QVERIFY_THROWS_EXCEPTION(SearchStopped, MinimumSumOfProducts(f, control));
    QVERIFY_THROWS_EXCEPTION(SearchStopped, AllMinimumSumsOfProducts(f, 50, control));
    // The answer X1 is right for the task X1: only proving it minimal searches.
    QVERIFY_THROWS_EXCEPTION(
        SearchStopped, CheckAnswer({FromMinterms(2, {1, 3}), {}}, "X1", FormKind::SumOfProducts, control));

    // A deadline already past stops the listing at once. The cost returned is still the minimum,
    // with fewer covers than the cap and stopped set.
    SearchControl late;
    late.listUntil = SearchClock::now();
    const MinimalForms forms = AllMinimumSumsOfProducts(f, 50, late);
    QVERIFY(forms.stopped);
    QCOMPARE(forms.cost, (FormCost{490, 70}));
    QVERIFY(forms.covers.size() < 50);
}

// Russian counts: 1 литерал, 2–4 литерала, 5–20 литералов (11–14 too), 21 литерал, 22 литерала.
// The task is X1; the answer repeats it k times.
void TrainerEngineTest::pluralsInVerdicts_data() {
    // The task is X1 over two variables, minterms {1, 3}. k copies of X1 joined by "+" or "." give
    // k products or sums and k literals.
    QTest::addColumn<int>("count");
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<QString>("counted");
    const FormKind sop = FormKind::SumOfProducts, pos = FormKind::ProductOfSums;
    QTest::newRow("1") << 1 << sop << "1 произведение и 1 литерал";
    QTest::newRow("2") << 2 << sop << "2 произведения и 2 литерала";
    QTest::newRow("5") << 5 << sop << "5 произведений и 5 литералов";
    QTest::newRow("11") << 11 << sop << "11 произведений и 11 литералов";
    QTest::newRow("12") << 12 << sop << "12 произведений и 12 литералов";
    QTest::newRow("13") << 13 << sop << "13 произведений и 13 литералов";
    QTest::newRow("14") << 14 << sop << "14 произведений и 14 литералов";
    QTest::newRow("21") << 21 << sop << "21 произведение и 21 литерал";
    QTest::newRow("22") << 22 << sop << "22 произведения и 22 литерала";
    QTest::newRow("111") << 111 << sop << "111 произведений и 111 литералов";
    QTest::newRow("sums, 1") << 1 << pos << "1 сумма и 1 литерал";
    QTest::newRow("sums, 3") << 3 << pos << "3 суммы и 3 литерала";
    QTest::newRow("sums, 11") << 11 << pos << "11 сумм и 11 литералов";
    QTest::newRow("sums, 12") << 12 << pos << "12 сумм и 12 литералов";
    QTest::newRow("sums, 14") << 14 << pos << "14 сумм и 14 литералов";
    QTest::newRow("sums, 24") << 24 << pos << "24 суммы и 24 литерала";
}

void TrainerEngineTest::pluralsInVerdicts() {
    QFETCH(int, count);
    QFETCH(FormKind, kind);
    QFETCH(QString, counted);
    QStringList copies;
    for (int k = 0; k < count; ++k)
        copies << "X1";
    const QString answer = copies.join(kind == FormKind::SumOfProducts ? u'+' : u'.');
    const CheckResult r = CheckAnswer({FromMinterms(2, {1, 3}), {}}, answer, kind);
    QVERIFY2(r.message.contains(counted), qPrintable(r.message));
}

// For every map size the cells must match the minterms one to one, and each cell's minterm must
// map back to it. Cells next to each other, wrapping at the edges, must differ in one variable; c
// % cols + 1 is the right neighbour, 1 after the last column.
void TrainerEngineTest::mapCells() {
    for (int n = 1; n <= 8; ++n) {
        const MapShape shape = ShapeOf(n);
        QCOMPARE(shape.rows * shape.cols, 1 << n);
        MintermSet seen;
        for (int r = 1; r <= shape.rows; ++r)
            for (int c = 1; c <= shape.cols; ++c) {
                const unsigned m = MintermAtCell(n, c, r);
                QVERIFY(m < (1u << n));
                seen.set(m);
                QCOMPARE(CellOfMinterm(n, m).column, c);
                QCOMPARE(CellOfMinterm(n, m).row, r);
                // Neighbours, also across the edges, differ in exactly one variable.
                const unsigned right = MintermAtCell(n, c % shape.cols + 1, r);
                const unsigned down = MintermAtCell(n, c, r % shape.rows + 1);
                // A map with one column or one row has no other neighbour in that direction.
                if (shape.cols > 1)
                    QCOMPARE(std::popcount(m ^ right), 1);
                if (shape.rows > 1)
                    QCOMPARE(std::popcount(m ^ down), 1);
            }
        QCOMPARE(int(seen.count()), 1 << n);
    }
    // Four variables, column "11" and row "10": X3 and X1 from the column, X4 and X2 from the row.
    QCOMPARE(MintermAtCell(4, 3, 4), 0b1101u);
    KarnaughMap map(BooleanFunction{4, {}});
    map.toggle(3, 4);
    QCOMPARE(map.function(), FromMinterms(4, {13}));
}

// Five variables split into eight columns and four rows. Each header is a reflected binary code,
// so neighbours differ in one digit, as with "010" followed by "110".
void TrainerEngineTest::mapHeaders() {
    QStringList columns, rows;
    for (int p = 1; p <= 8; ++p)
        columns << ColumnHeader(5, p);
    for (int p = 1; p <= 4; ++p)
        rows << RowHeader(5, p);
    QCOMPARE(columns, (QStringList{"000", "001", "011", "010", "110", "111", "101", "100"}));
    QCOMPARE(rows, (QStringList{"00", "01", "11", "10"}));
    // A one-variable map has a single row with an empty header.
    QCOMPARE(RowHeader(1, 1), QString());
}

// Each piece lists its first and last column and its first and last row, then flags for the sides
// left open because the loop goes on across an edge. Cube{mask, value} fixes the variables in
// mask: {1, 1} is X1 = 1, {3, 0} is X1 = X2 = 0, and {0, 0} is the whole map.
void TrainerEngineTest::loopPieces_data() {
    QTest::addColumn<int>("variables");
    QTest::addColumn<Cube>("cube");
    QTest::addColumn<QList<LoopPiece>>("pieces");
    // Columns "01" and "11" hold X1 = 1: one closed loop over all rows.
    QTest::newRow("inside") << 4 << Cube{1, 1} << QList<LoopPiece>{{2, 3, 1, 4}};
    // X1 = 0 in the first and last column: two halves open towards the side edges.
    QTest::newRow("over the side edges")
        << 3 << Cube{1, 0} << QList<LoopPiece>{{1, 1, 1, 2, true, false}, {4, 4, 1, 2, false, true}};
    // The four corners.
    QTest::newRow("corners") << 4 << Cube{3, 0}
                             << QList<LoopPiece>{{1, 1, 1, 1, true, false, true, false},
                                                 {4, 4, 1, 1, false, true, true, false},
                                                 {1, 1, 4, 4, true, false, false, true},
                                                 {4, 4, 4, 4, false, true, false, true}};
    // Five variables, X1 = 0: columns 000, 010, 110, 100 make a mirrored pair in the middle and
    // a pair across the edges.
    QTest::newRow("mirrored") << 5 << Cube{1, 0}
                              << QList<LoopPiece>{
                                     {1, 1, 1, 4, true, false}, {4, 5, 1, 4}, {8, 8, 1, 4, false, true}};
    QTest::newRow("whole map") << 2 << Cube{0, 0} << QList<LoopPiece>{{1, 2, 1, 2}};
}

void TrainerEngineTest::loopPieces() {
    QFETCH(int, variables);
    QFETCH(Cube, cube);
    QFETCH(QList<LoopPiece>, pieces);
    const std::vector<LoopPiece> got = LoopPieces(variables, cube);
    // Pieces are compared in order, so the engine's order is part of what is checked.
    QCOMPARE(QList<LoopPiece>(got.begin(), got.end()), pieces);
}

// Seeded tasks of two to six variables must be non-constant, stay inside the domain and need at
// least two products.
void TrainerEngineTest::randomTasks() {
    std::mt19937 rng(7);
    for (int n = 2; n <= 6; ++n)
        for (int k = 0; k < 100; ++k) {
            const BooleanFunction f = RandomTaskFunction(n, rng);
            QCOMPARE(f.variables, n);
            QVERIFY(!f.isConstant());
            QVERIFY((f.ones & ~f.domain()).none());
            QVERIFY(MinimumSumOfProducts(f).size() >= 2);
        }
}

// Fault positions count characters from 1, or point one past the end when a final operand is
// missing. In "X1.(X2+X3)" the "+" at 7 is the fault; in "X1+" position 4 follows the text.
void TrainerEngineTest::parseAnswer_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<int>("fault"); // 0: read; otherwise the 1-based position of the fault
    QTest::addColumn<int>("literals");
    QTest::addColumn<int>("products");
    const FormKind sop = FormKind::SumOfProducts, pos = FormKind::ProductOfSums;
    QTest::newRow("sum of products") << "X1~.X2+X3" << sop << 0 << 3 << 2;
    QTest::newRow("blanks between tokens") << " X1 . X2 + X3 " << sop << 0 << 3 << 2;
    QTest::newRow("bracketed product") << "(X1.X2)+X3" << sop << 0 << 3 << 2;
    QTest::newRow("double negation") << "X1~~" << sop << 0 << 1 << 1;
    QTest::newRow("repeated literal counts twice") << "X1.X1" << sop << 0 << 2 << 1;
    QTest::newRow("constant 0 is no product") << "0" << sop << 0 << 0 << 0;
    QTest::newRow("constant 1 is one product") << "1" << sop << 0 << 0 << 1;
    QTest::newRow("product of sums") << "(X1+X2~).X3" << pos << 0 << 3 << 2;
    QTest::newRow("sum as product of sums") << "X1+X2" << pos << 0 << 2 << 1;
    QTest::newRow("sum inside a product") << "X1.(X2+X3)" << sop << 7 << 0 << 0;
    QTest::newRow("product inside a sum") << "(X1.X2)+X3" << pos << 4 << 0 << 0;
    QTest::newRow("negated bracket") << "(X1.X2)~" << sop << 8 << 0 << 0;
    QTest::newRow("empty") << "" << sop << 1 << 0 << 0;
    QTest::newRow("only blanks") << "   " << sop << 1 << 0 << 0;
    QTest::newRow("operand missing at the end") << "X1+" << sop << 4 << 0 << 0;
    QTest::newRow("operand missing") << "X1+.X2" << sop << 4 << 0 << 0;
    QTest::newRow("bracket not closed") << "X3+(X1+X2" << sop << 4 << 0 << 0;
    QTest::newRow("bracket not opened") << "X1)" << sop << 3 << 0 << 0;
    QTest::newRow("empty brackets") << "()" << sop << 2 << 0 << 0;
    QTest::newRow("two names without operator") << "X1 X2" << sop << 4 << 0 << 0;
    QTest::newRow("name beyond the task") << "X1+X4" << sop << 4 << 0 << 0;
    QTest::newRow("lower-case name") << "x1" << sop << 1 << 0 << 0;
    QTest::newRow("exclusive or") << "X1*X2" << sop << 3 << 0 << 0;
    QTest::newRow("Cyrillic") << QString::fromUtf8("X1.Х2") << sop << 4 << 0 << 0; // Cyrillic Х
    QTest::newRow("control character") << QStringLiteral("X1\tX2") << sop << 3 << 0 << 0;
    QTest::newRow("NUL") << QString(QChar(0)) << sop << 1 << 0 << 0;
}

// Every row is read as a three-variable answer, which puts X4 beyond the task.
void TrainerEngineTest::parseAnswer() {
    QFETCH(QString, text);
    QFETCH(FormKind, kind);
    QFETCH(int, fault);
    QFETCH(int, literals);
    QFETCH(int, products);
    const ParsedAnswer a = ParseAnswer(text, 3, kind);
    QCOMPARE(a.ok, fault == 0);
    if (fault) {
        QCOMPARE(a.faultPosition, fault);
        QVERIFY(!a.fault.isEmpty());
        return;
    }
    QCOMPARE(a.cost.literals, literals);
    QCOMPARE(a.cost.products, products);
}

// The sum grows by three characters from "X1" until it reaches 10,000, ending at 10,001. Both
// limits are reported at the first character past them, and the deep brackets at the first bracket
// past the nesting limit.
void TrainerEngineTest::hostileAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fault");
    QString longSum = QStringLiteral("X1");
    while (longSum.size() < 10000)
        longSum += QStringLiteral("+X1");
    QTest::newRow("10,000 characters") << longSum << kMaxAnswerLength + 1;
    QTest::newRow("deep brackets") << QString(150, u'(') + "X1" + QString(150, u')') << kMaxBracketDepth + 1;
    QTest::newRow("Cyrillic text") << QString::fromUtf8("икс один") << 1;
    // The emoji takes two UTF-16 units in a QString; the fault is at the first of them, position
    // 4.
    QTest::newRow("emoji") << QString::fromUtf8("X1+\xF0\x9F\x98\x80") << 4;
    // The outer bracket at position 1 never closes.
    QTest::newRow("unbalanced") << "((X1+X2).X3" << 1;
}

// CheckAnswer reports Malformed and passes the parser's fault position through.
void TrainerEngineTest::hostileAnswers() {
    QFETCH(QString, text);
    QFETCH(int, fault);
    const CheckResult r = CheckAnswer({FromMinterms(3, {1}), {}}, text, FormKind::SumOfProducts);
    QCOMPARE(r.verdict, Verdict::Malformed);
    QCOMPARE(r.faultPosition, fault);
    QVERIFY(r.message.startsWith(QStringLiteral("Ошибка в выражении")));
}

// The task is minterms 3 and 7 (X1.X2) together with 4 to 7 (X3). The task's names A, B and C are
// accepted in the place of X1, X2 and X3, as the last row shows.
void TrainerEngineTest::verdicts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("message");
    const FormKind sop = FormKind::SumOfProducts, pos = FormKind::ProductOfSums;
    // The task is X1.X2 + X3.
    QTest::newRow("minimal") << "X3+X2.X1" << sop << Verdict::Minimal
                             << "Верно и минимально: 2 произведения и 3 литерала.";
    QTest::newRow("one product too many")
        << "X1.X2+X1~.X3+X1.X3" << sop << Verdict::NotMinimal
        << "Верно, но не минимально: в вашем ответе 3 произведения и 6 литералов, а в минимальной форме 2 "
           "произведения и 3 литерала.";
    QTest::newRow("a product twice")
        << "X1.X2+X3+X3" << sop << Verdict::NotMinimal
        << "Верно, но не минимально: в вашем ответе 3 произведения и 4 литерала, а в "
           "минимальной форме 2 произведения и 3 литерала.";
    // A useless "+ 0" changes nothing of the function, but it is one product more.
    QTest::newRow("an extra product 0")
        << "X1.X2+X3+0" << sop << Verdict::NotMinimal
        << "Верно, но не минимально: в вашем ответе 3 произведения и 3 литерала, а в "
           "минимальной форме 2 произведения и 3 литерала.";
    QTest::newRow("an extra sum 1")
        << "(X1+X3).(X2+X3).1" << pos << Verdict::NotMinimal
        << "Верно, но не минимально: в вашем ответе 3 суммы и 4 литерала, а в минимальной форме 2 "
           "суммы и 4 литерала.";
    // Minterm 4 is X3 alone, a one that X1.X2 leaves out; verdicts checks it as the differing
    // minterm.
    QTest::newRow("not equivalent") << "X1.X2" << sop << Verdict::NotEquivalent
                                    << "Не равносильно: при X1 = 0, X2 = 0, X3 = 1 функция равна 1, а ваше "
                                       "выражение равно 0 (клетка отмечена на карте).";
    QTest::newRow("malformed") << "X1.+X3" << sop << Verdict::Malformed
                               << "Ошибка в выражении (позиция 4): ожидается переменная, 0, 1 или «(».";
    QTest::newRow("product of sums, minimal")
        << "(X1+X3).(X2+X3)" << pos << Verdict::Minimal << "Верно и минимально: 2 суммы и 4 литерала.";
    QTest::newRow("product of sums, as a sum") << "X1.X2+X3" << pos << Verdict::Malformed
                                               << "Ошибка в выражении (позиция 3): это не произведение сумм: "
                                                  "«.» внутри суммы.";
    QTest::newRow("the calculator's names")
        << "B.A+C" << sop << Verdict::Minimal << "Верно и минимально: 2 произведения и 3 литерала.";
}

// Messages are compared in full, wording and numbers included.
void TrainerEngineTest::verdicts() {
    QFETCH(QString, text);
    QFETCH(FormKind, kind);
    QFETCH(Verdict, verdict);
    QFETCH(QString, message);
    const TrainerTask task{FromMinterms(3, {3, 4, 5, 6, 7}), {"A", "B", "C"}};
    const CheckResult r = CheckAnswer(task, text, kind);
    QCOMPARE(r.message, message);
    QCOMPARE(r.verdict, verdict);
    if (verdict == Verdict::NotEquivalent)
        QCOMPARE(r.differingMinterm, 4);
}

void TrainerEngineTest::parityAsProductOfSums() {
    // 128 bracketed sums side by side, each one bracket deep: far more brackets than the nesting
    // limit, none of them nested.
    std::vector<Cube> zeros;
    // The zeros of Parity(8) are the 128 even-weight minterms. Each becomes a full sum of 8
    // literals, 1024 in all, and none can merge with another.
    for (unsigned m = 0; m < 256; ++m)
        if (std::popcount(m) % 2 == 0)
            zeros.push_back({0xFF, uint8_t(m)});
    const QString answer = FormatProductOfSums(zeros);
    QCOMPARE(answer.count(u'('), 128);
    const CheckResult r = CheckAnswer({Parity(8), {}}, answer, FormKind::ProductOfSums);
    QCOMPARE(r.message, "Верно и минимально: 128 сумм и 1024 литерала.");
    QCOMPARE(r.verdict, Verdict::Minimal);
}

// No widgets are needed, so no GUI application is created.
QTEST_GUILESS_MAIN(TrainerEngineTest)
#include "tst_TrainerEngine.moc"
