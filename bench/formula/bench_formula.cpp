// Speed of the formula engine over the fixed benchmark inputs: truth tables, equivalence and
// perfect forms with the compiled evaluator, beside the literal row-by-row reduction where that
// finishes. Each truth table is checked against the digest in the inputs' manifest.
#include "FormulaEngine.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#ifdef BROVINTA_BENCH_BUDDY
#include "FormulaTree.h"
#include <bdd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>

using namespace formula;

namespace {

// The directory named by BROVINTA_BENCH_INPUTS wins when that variable is set and not empty;
// otherwise the directory compiled in as BROVINTA_BENCH_INPUTS_DIR is used, so a run can point at
// other inputs without a rebuild.
QString inputsDir() {
    const char* env = std::getenv("BROVINTA_BENCH_INPUTS");
    return QString::fromLocal8Bit(env && *env ? env : BROVINTA_BENCH_INPUTS_DIR);
}

// The whole file is read, its surrounding whitespace trimmed and its bytes taken as Latin-1. A
// file that cannot be opened gives an empty Formula, which loaded() then reports as a skip.
Formula readFormula(const QString& name) {
    QFile file(inputsDir() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return takeFormula(QString::fromLatin1(file.readAll().trimmed()));
}

// Looks up truth_table, then the key, then digest in manifest.json. A missing file or any missing
// level yields an empty QByteArray, which never equals a computed 16-character digest, so the
// caller's check fails and the benchmark is skipped with an error.
QByteArray expectedDigest(const QString& key) {
    QFile file(inputsDir() + QStringLiteral("/manifest.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    return root.value(QStringLiteral("truth_table"))
        .toObject()
        .value(key)
        .toObject()
        .value(QStringLiteral("digest"))
        .toString()
        .toLatin1();
}

// Hashes exactly 2^n bits: for n = 20 that is 2^17 = 131072 bytes, the first 16384 words. Below
// three variables one whole byte is hashed.
QByteArray digestOf(const std::vector<quint64>& bits, int n) {
    // Row k is bit k % 8 of byte k / 8: the words' little-endian bytes.
    const qsizetype bytes = n >= 3 ? qsizetype(1) << (n - 3) : 1;
    const QByteArray data(reinterpret_cast<const char*>(bits.data()), bytes);
    // Keeps the first 16 lowercase hex characters of the SHA-256, which is 8 of its 32 bytes. The
    // manifest digests must be stored in this same form to compare equal.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16);
}

// A formula counts as loaded only when it is not empty and CheckFormula finds it sound. Otherwise
// the error names the input and the directory searched, and the caller must return at once.
bool loaded(benchmark::State& state, const Formula& f, const QString& name) {
    if (!f.isEmpty() && CheckFormula(f).sound())
        return true;
    state.SkipWithError(qPrintable(QStringLiteral("cannot read %1 in %2").arg(name, inputsDir())));
    return false;
}

// Takes two arguments: n picks the input tt_n<n>.txt, and the second value is passed to
// BuildTruthTable as its thread argument.
void TruthTableCompiled(benchmark::State& state) {
    const int n = int(state.range(0));
    const unsigned threads = unsigned(state.range(1));
    const QString key = QStringLiteral("tt_n%1").arg(n);
    const Formula f = readFormula(key + QStringLiteral(".txt"));
    if (!loaded(state, f, key))
        return;
    TruthTable t;
    // Only the table build is timed. The last iteration's table is kept in t for the digest check
    // after the loop.
    for (auto _ : state) {
        t = BuildTruthTable(f, threads);
        benchmark::DoNotOptimize(t.bits().data());
    }
    // The digest is taken over the table's own variable count, not over n, so it checks the width
    // BuildTruthTable actually produced.
    if (digestOf(t.bits(), t.variableCount()) != expectedDigest(key))
        state.SkipWithError("truth table digest differs from the manifest");
    state.counters["rows"] = double(t.rowCount());
}

// The literal way: substitute each value set and reduce the text, row by row.
void TruthTableLiteral(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString key = QStringLiteral("tt_n%1").arg(n);
    const Formula f = readFormula(key + QStringLiteral(".txt"));
    if (!loaded(state, f, key))
        return;
    // The variables are collected once, outside the timing. Their order decides which digit of
    // BinaryDigits is given to which letter.
    const QByteArray vars = CollectVariables(f);
    std::vector<quint64> bits;
    for (auto _ : state) {
        // The words are cleared on every pass so that no bit from an earlier pass survives. For n
        // = 16 there are 65536 / 64 = 1024 words.
        bits.assign((size_t(1) << n) / 64, 0);
        // Row k gets the n-digit binary string of k. A result of "1" sets bit k % 64 of word k /
        // 64, so k = 70 sets bit 6 of word 1. This is the same layout the compiled table uses, so
        // the same digest applies.
        for (quint32 k = 0; k < (quint32(1) << n); ++k)
            if (EvaluateFormula(SubstituteValues(f, vars, BinaryDigits(k, quint8(n)))) == "1")
                bits[k / 64] |= quint64(1) << (k % 64);
    }
    if (digestOf(bits, n) != expectedDigest(key))
        state.SkipWithError("literal truth table digest differs from the manifest");
}

// Reads <stem>_1.txt and <stem>_2.txt into the caller's formulas. The && stops at the first
// failure, so at most one skip error is recorded.
bool readPair(benchmark::State& state, const char* stem, Formula& a, Formula& b) {
    a = readFormula(QStringLiteral("%1_1.txt").arg(QLatin1String(stem)));
    b = readFormula(QStringLiteral("%1_2.txt").arg(QLatin1String(stem)));
    return loaded(state, a, QLatin1String(stem)) && loaded(state, b, QLatin1String(stem));
}

// The equivalence tab's decision (decision diagrams, rows past their budget) and the earlier one
// (every row with the compiled evaluator), run on the same pairs.
void EquivalenceOf(benchmark::State& state, const char* stem, bool byRows) {
    Formula a, b;
    if (!readPair(state, stem, a, b))
        return;
    // The result starts as the zero enumerator. Only the value from the last iteration is checked
    // after the loop.
    Equivalence e{};
    // The assignment sits inside DoNotOptimize so that the result of each check is used and the
    // call cannot be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(e = byRows ? CheckEquivalenceByRows(a, b) : CheckEquivalence(a, b));
    if (e != Equivalence::Equivalent)
        state.SkipWithError("the pair should be equivalent");
}

// The pair with its second formula changed in exactly one row (the last row of its table flipped):
// the rows must all be compared before the difference shows. Only the short parity pairs leave
// room in 255 characters for the change.
void NearMissOf(benchmark::State& state, const char* stem, bool byRows) {
    Formula a, b;
    if (!readPair(state, stem, a, b))
        return;
    // The variables are taken from the second formula, because that is the one being changed.
    const QByteArray vars = CollectVariables(b);
    QByteArray lastRow;
    // Builds the conjunction of every variable, e.g. "a&b&c" for "abc". It is 1 only in the row
    // where all of them are 1. chop then removes the trailing '&'.
    for (const char v : vars)
        lastRow += QByteArray(1, v) + '&';
    lastRow.chop(1);
    b = "(" + b + ")@" + lastRow;
    // The change adds the variables, their joining '&' signs and "()@". With 26 variables that is
    // 54 characters, so only short second formulas stay within FormulaMax.
    if (b.size() > FormulaMax) {
        state.SkipWithError("the changed formula is too long");
        return;
    }
    Equivalence e{};
    for (auto _ : state)
        benchmark::DoNotOptimize(e = byRows ? CheckEquivalenceByRows(a, b) : CheckEquivalence(a, b));
    // Both ways of checking must report the difference; a result of Equivalent means the one
    // flipped row was missed.
    if (e != Equivalence::NotEquivalent)
        state.SkipWithError("the pair should differ");
}

// A pair the diagrams cannot hold: inner products of 18 letters with independent functions of
// the other 8, compared with itself behind a disjunct that puts the letters in alphabetical order
// (more than 2^18 nodes). Measures what a pair costs when the diagram gives up.
void WidePair(benchmark::State& state, bool byRows) {
    // The text is written into the source, so no input file or loaded() check is involved.
    const Formula wide = "(a&s)@(b&t)@(c&u)@(d&v)@(e&w)@(f&x)@(g&y)@(h&z)@(i&s&t)@(j&t&u)@(k&u&v)@(l&v&w)@"
                         "(m&w&x)@(n&x&y)@(o&y&z)@(p&s&u)@(q&t&v)@(r&u&w)";
    // The prefix begins with a constant 0 conjunct and names all 26 letters from a to z. This
    // fixes the first-appearance order while the check after the loop expects it to leave the
    // function equal to wide.
    const Formula inOrder = "0&(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z)@" + wide;
    Equivalence e{};
    for (auto _ : state)
        benchmark::DoNotOptimize(e = byRows ? CheckEquivalenceByRows(inOrder, wide)
                                            : CheckEquivalence(inOrder, wide));
    if (e != Equivalence::Equivalent)
        state.SkipWithError("the pair should be equivalent");
}

#ifdef BROVINTA_BENCH_BUDDY
// The peer: BuDDy with the same variable order (first appearance) as ours.
class BuddyPair {
public:
    // Both formulas are parsed into one shared node vector using the letters of the first formula.
    // The two roots are therefore indices into the same m_nodes.
    BuddyPair(const Formula& first, const Formula& second) : m_vars(CollectVariables(first)) {
        m_root1 = tree::Parser(first, m_vars, m_nodes).parse();
        m_root2 = tree::Parser(second, m_vars, m_nodes).parse();
        // BuDDy levels are handed out in the order letters first appear, scanning the first
        // formula and then the second. For "b&a" this gives b level 0 and a level 1; unseen
        // letters keep -1.
        m_level.fill(-1);
        int next = 0;
        for (const Formula* f : {&first, &second})
            for (const char c : *f)
                if (c >= 'a' && c <= 'z' && m_level[size_t(m_vars.indexOf(c))] < 0)
                    m_level[size_t(m_vars.indexOf(c))] = next++;
    }
    // BuDDy keeps one node per distinct function, so comparing the two handles compares the
    // functions themselves.
    bool same() { return build(m_root1) == build(m_root2); }

private:
    // Recurses from a node index down to its leaves. A variable node's value is a position in
    // m_vars, which m_level maps to a BuDDy variable.
    bdd build(int idx) {
        const tree::Node& nd = m_nodes[size_t(idx)];
        bdd r;
        if (nd.kind == tree::Node::Constant)
            r = nd.value ? bddtrue : bddfalse;
        else if (nd.kind == tree::Node::Variable)
            r = bdd_ithvar(m_level[size_t(nd.value)]);
        else {
            const bdd a = build(nd.left), b = build(nd.right);
            switch (nd.op) {
            case tree::Op::And:
                r = a & b;
                break;
            case tree::Op::Nand:
                r = !(a & b);
                break;
            case tree::Op::Nor:
                r = !(a | b);
                break;
            case tree::Op::Or:
                r = a | b;
                break;
            case tree::Op::Imp:
                r = bdd_imp(a, b);
                break;
            case tree::Op::Eqv:
                r = bdd_biimp(a, b);
                break;
            case tree::Op::Xor:
                r = a ^ b;
                break;
            }
        }
        // A node's own negation flag applies on top of its operator, so a negated And yields the
        // same diagram as Nand.
        return nd.negated ? !r : r;
    }

    // Letters of the first formula in first-appearance order; positions in this array index
    // m_level.
    QByteArray m_vars;
    // Node storage shared by both parsed trees.
    std::vector<tree::Node> m_nodes;
    // Indices of the two trees' roots in m_nodes.
    int m_root1 = -1, m_root2 = -1;
    // BuDDy variable number for each position in m_vars, or -1 for a position no formula used.
    std::array<int, 26> m_level{};
};

// BuDDy from nothing (fresh tables per check, as ours), or with its tables made once outside the
// timing and garbage-collected between checks, which is its best case.
void EquivalenceBuddy(benchmark::State& state, const char* stem, bool fresh) {
    Formula a, b;
    if (!readPair(state, stem, a, b))
        return;
    // Parsing happens once, outside the timing. Only the building of the diagrams in same() is
    // measured.
    BuddyPair pair(a, b);
    bool same = false;
    // In kept mode the tables (2^16 nodes, 2^14 cache) are made once. bdd_setvarnum must come
    // before any bdd_ithvar call in build().
    if (!fresh) {
        bdd_init(1 << 16, 1 << 14);
        bdd_setvarnum(MaxVariables);
        bdd_gbc_hook(nullptr); // quiet
    }
    for (auto _ : state) {
        // In fresh mode each iteration pays for smaller tables (2^14 nodes, 2^12 cache) and for
        // freeing them again.
        if (fresh) {
            bdd_init(1 << 14, 1 << 12);
            bdd_setvarnum(MaxVariables);
            bdd_gbc_hook(nullptr); // quiet
        }
        // Every bdd value lives only inside same(), so all are released before bdd_done or bdd_gbc
        // runs.
        benchmark::DoNotOptimize(same = pair.same());
        if (fresh) {
            bdd_done();
        } else {
            // Garbage collection clears the previous check's nodes but is kept out of the measured
            // time.
            state.PauseTiming();
            bdd_gbc();
            state.ResumeTiming();
        }
    }
    if (!fresh)
        bdd_done();
    if (!same)
        state.SkipWithError("the pair should be equivalent");
}
#endif

// Reads the pair directly rather than through readPair, with the same skip rules.
void EquivalenceLiteral(benchmark::State& state, const char* stem) {
    const Formula a = readFormula(QStringLiteral("%1_1.txt").arg(QLatin1String(stem)));
    const Formula b = readFormula(QStringLiteral("%1_2.txt").arg(QLatin1String(stem)));
    if (!loaded(state, a, QLatin1String(stem)) || !loaded(state, b, QLatin1String(stem)))
        return;
    // Only the first formula's variables are substituted. For n = 20 that means 1,048,576 rows,
    // each with two substitutions and two evaluations.
    const QByteArray vars = CollectVariables(a);
    const int n = int(vars.size());
    bool same = true;
    for (auto _ : state) {
        same = true;
        // The `same &&` condition ends the scan at the first row whose results differ.
        for (quint32 k = 0; same && k < (quint32(1) << n); ++k) {
            const QByteArray s = BinaryDigits(k, quint8(n));
            same = EvaluateFormula(SubstituteValues(a, vars, s)) ==
                   EvaluateFormula(SubstituteValues(b, vars, s));
        }
    }
    if (!same)
        state.SkipWithError("the pair should be equivalent");
}

// The literal flag chooses BuildPerfectFormsLiteral over BuildPerfectForms; both receive the same
// two true arguments.
void PerfectFormsOf(benchmark::State& state, const char* file, bool literal) {
    const Formula f = readFormula(QLatin1String(file));
    if (!loaded(state, f, QLatin1String(file)))
        return;
    PerfectForms r;
    for (auto _ : state) {
        r = literal ? BuildPerfectFormsLiteral(f, true, true) : BuildPerfectForms(f, true, true);
        benchmark::DoNotOptimize(r.disjunctive.data());
    }
    // The counter adds the lengths of both forms from the last iteration.
    state.counters["chars"] = double(r.disjunctive.size() + r.conjunctive.size());
}

// One gluing pass over `lines` codes of 16 digits: seeded random codes (shape 0, duplicates
// included), or every code in counting order (shape 1, 16 partners per line).
void GlueLines(benchmark::State& state) {
    const qsizetype lines = state.range(0);
    const bool everyCode = state.range(1) == 1;
    // The fixed seed 16 makes the random codes identical on every run.
    QRandomGenerator rng(16);
    QStringList input;
    input.reserve(lines);
    for (qsizetype i = 0; i < lines; ++i) {
        // In counting order, 65536 lines give every 16-bit code exactly once. 16384 lines give
        // codes 0 to 16383, whose two leading digits are 0.
        const quint32 code = everyCode ? quint32(i) : rng.bounded(1u << 16);
        // Code 5 becomes "0000000000000101": zero-padded on the left to 16 digits, with right(16)
        // keeping the last 16.
        input << QString::number(code, 2).rightJustified(16, QLatin1Char('0')).right(16);
    }
    QStringList output;
    for (auto _ : state) {
        output = GlueOnce(input);
        benchmark::DoNotOptimize(output.data());
    }
    // Counts the output lines that contain at least one '-'.
    state.counters["glued"] = double(std::count_if(
        output.cbegin(), output.cend(), [](const QString& l) { return l.contains(QLatin1Char('-')); }));
}

} // namespace

// The product gives four cases: 16384 and 65536 lines, each random and in counting order.
BENCHMARK(GlueLines)
    ->ArgsProduct({{16384, 65536}, {0, 1}})
    ->ArgNames({"lines", "every_code"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Five sizes run with thread argument 0, and the sizes 26 and 20 also run with 1, for seven cases
// in all.
BENCHMARK(TruthTableCompiled)
    ->ArgsProduct({{12, 16, 20, 24, 26}, {0}})
    ->Args({26, 1})
    ->Args({20, 1})
    ->ArgNames({"n", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// A single iteration each, because every row is substituted and reduced as text.
BENCHMARK(TruthTableLiteral)->Arg(16)->Arg(20)->ArgName("n")->Unit(benchmark::kMillisecond)->Iterations(1);

// Each stem runs twice: with the diagram decision (byRows false) and with every row.
BENCHMARK_CAPTURE(EquivalenceOf, eq_n16_diagram, "eq_n16", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eq_n16_rows, "eq_n16", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eq_n20_diagram, "eq_n20", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eq_n20_rows, "eq_n20", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eq_n26_diagram, "eq_n26", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eq_n26_rows, "eq_n26", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n16_diagram, "eqx_n16", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n16_rows, "eqx_n16", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n20_diagram, "eqx_n20", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n20_rows, "eqx_n20", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n26_diagram, "eqx_n26", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceOf, eqx_n26_rows, "eqx_n26", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WidePair, diagram, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(WidePair, rows, true)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef BROVINTA_BENCH_BUDDY
// Each stem runs with fresh tables per check and with tables kept across checks.
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n16_fresh, "eq_n16", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n16_kept, "eq_n16", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n20_fresh, "eq_n20", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n20_kept, "eq_n20", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n26_fresh, "eq_n26", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eq_n26_kept, "eq_n26", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n16_fresh, "eqx_n16", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n16_kept, "eqx_n16", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n20_fresh, "eqx_n20", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n20_kept, "eqx_n20", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n26_fresh, "eqx_n26", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(EquivalenceBuddy, eqx_n26_kept, "eqx_n26", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
// Only the eqx stems are used, since only those pairs leave room for the change.
BENCHMARK_CAPTURE(NearMissOf, eqx_n16_diagram, "eqx_n16", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NearMissOf, eqx_n16_rows, "eqx_n16", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NearMissOf, eqx_n20_diagram, "eqx_n20", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NearMissOf, eqx_n20_rows, "eqx_n20", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(NearMissOf, eqx_n26_diagram, "eqx_n26", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(NearMissOf, eqx_n26_rows, "eqx_n26", true)->Unit(benchmark::kMillisecond)->UseRealTime();
// Only n = 16 and n = 20, with one iteration each.
BENCHMARK_CAPTURE(EquivalenceLiteral, eq_n16, "eq_n16")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(EquivalenceLiteral, eq_n20, "eq_n20")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_CAPTURE(PerfectFormsOf, tt_n26, "tt_n26.txt", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PerfectFormsOf, eq_n26_1, "eq_n26_1.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(PerfectFormsOf, eqx_n26_1, "eqx_n26_1.txt", false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The literal perfect forms run only at 16 variables, once.
BENCHMARK_CAPTURE(PerfectFormsOf, tt_n16_literal, "tt_n16.txt", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Supplies main(), which parses the benchmark flags and runs every registration above.
BENCHMARK_MAIN();
