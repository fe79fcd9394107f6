// What the formula tabs compute, on top of the compiled evaluator: the packed truth table,
// the equivalence decision, adding variables and the perfect normal forms.
#include "FormulaEngine.h"

#include "AnsiString.h"
#include "DecisionDiagram.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <optional>
#include <thread>

namespace formula {
namespace {

constexpr quint64 ChunkWords = 2048;           // work unit handed to a thread (128 K rows)
constexpr quint64 ParallelFromWords = 1 << 16; // below 2^22 rows a second thread costs more than it saves
constexpr qsizetype FormMax = 255;
constexpr std::size_t RowsAlongsideFromNodes = 4096;

// An explicit request is honoured; 0 means one thread for small work and every core for large.
unsigned threadsFor(unsigned requested, quint64 words) {
    if (requested != 0)
        return std::min(requested, 8u);
    if (words < ParallelFromWords)
        return 1;
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Runs work(firstWord, count) over [0, total) in chunks, on `threads` threads; a chunk that
// returns false stops the others from starting new chunks.
template <typename Work> void forEachChunk(quint64 total, unsigned threads, Work work) {
    std::atomic<quint64> next{0};
    std::atomic<bool> stop{false};
    const auto loop = [&] {
        while (!stop.load(std::memory_order_relaxed)) {
            const quint64 first = next.fetch_add(ChunkWords);
            if (first >= total)
                return;
            if (!work(first, std::min(ChunkWords, total - first)))
                stop = true;
        }
    };
    std::vector<std::jthread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(loop);
    loop();
}

bool literalValue(const Formula& f) {
    return EvaluateFormula(f) == "1";
}

// Single-byte string appends that cut at 255 characters, as the forms are built.
void appendCut(QByteArray& s, const QByteArray& piece) {
    s.append(piece.left(std::max<qsizetype>(0, FormMax - s.size())));
}
void replaceLast(QByteArray& s, char c) {
    if (!s.isEmpty())
        s[s.size() - 1] = c;
}

// One term of a form for row k: a minterm ("!a&b&" style) or a maxterm ("a+!b+" style).
void appendTerm(QByteArray& s, const QByteArray& vars, quint64 k, bool minterm) {
    const int n = int(vars.size());
    for (int j = 0; j < n && s.size() < FormMax; ++j) {
        const bool one = (k >> (n - 1 - j)) & 1;
        QByteArray piece;
        if (one != minterm)
            piece.append('!');
        piece.append(vars[j]);
        piece.append(minterm ? '&' : '+');
        appendCut(s, piece);
    }
}

void addMinterm(QByteArray& d, const QByteArray& vars, quint64 k) {
    appendTerm(d, vars, k, true);
    replaceLast(d, '+');
}
void addMaxterm(QByteArray& c, const QByteArray& vars, quint64 k) {
    appendTerm(c, vars, k, false);
    replaceLast(c, ')');
    appendCut(c, "&(");
}

PerfectForms finishForms(PerfectForms r, bool wantD, bool wantK) {
    r.disjunctive.chop(1);
    r.conjunctive.chop(2);
    if (!wantD)
        r.disjunctive.clear();
    if (!wantK)
        r.conjunctive.clear();
    return r;
}

} // namespace

TruthTable::TruthTable(QByteArray variables, std::vector<quint64> bits)
    : m_variables(std::move(variables)), m_bits(std::move(bits)) {
    m_bits.resize(std::max<size_t>(1, (size_t(rowCount()) + 63) / 64));
}

QString TruthTable::cellText(int column, quint64 gridRow) const {
    if (column < 0 || column >= columnCount() || gridRow >= gridRowCount())
        return {};
    const int n = variableCount();
    if (gridRow == 0)
        return column == n ? QStringLiteral("Значение") : QString(QLatin1Char(m_variables[column]));
    const quint64 row = gridRow - 1;
    const bool bit = column == n ? value(row) : digit(row, column);
    return bit ? QStringLiteral("1") : QStringLiteral("0");
}

TruthTable BuildTruthTable(const Formula& formula, unsigned threads) {
    if (!hasVariables(formula))
        return TruthTable({}, {quint64(literalValue(formula))});
    QByteArray vars = CollectVariables(formula);
    const CompiledFormula compiled(formula, vars);
    const quint64 words = compiled.wordCount();
    std::vector<quint64> bits(words);
    forEachChunk(words, threadsFor(threads, words), [&](quint64 first, quint64 count) {
        compiled.evaluateWords(first, count, bits.data() + first);
        return true;
    });
    return TruthTable(std::move(vars), std::move(bits));
}

namespace {

// What decides a pair before any row is compared: letters in only one formula, no letters at all,
// or different variable lists. Otherwise the shared variable list is left in `vars`.
std::optional<Equivalence> decidedWithoutRows(const Formula& first, const Formula& second, QByteArray& vars) {
    const bool letters1 = hasVariables(first), letters2 = hasVariables(second);
    if (letters1 != letters2)
        return Equivalence::NotEquivalent;
    if (!letters1)
        return literalValue(first) == literalValue(second) ? Equivalence::Equivalent
                                                           : Equivalence::NotEquivalent;
    vars = CollectVariables(first);
    if (vars != CollectVariables(second))
        return Equivalence::DifferentVariables;
    return std::nullopt;
}

// All rows of two compiled formulas, in chunks taken by the calling thread and any helpers; the
// first difference, or stop(), ends the work everywhere.
class RowComparison {
public:
    RowComparison(const Formula& first, const Formula& second, const QByteArray& vars)
        : m_first(first, vars), m_second(second, vars), m_words(m_first.wordCount()) {}
    ~RowComparison() { stop(); } // the helpers are joined after this

    void startHelpers(unsigned count) {
        for (unsigned t = 0; t < count; ++t)
            m_helpers.emplace_back([this] { work(); });
    }
    bool settled() const { return m_differ.load() || m_doneWords.load() == m_words; }
    // True once the helpers alone have compared more than 1/16 of the rows.
    bool wellUnderway() const { return m_doneWords.load() * 16 > m_words; }
    void stop() { m_stop = true; }

    // Joins the work until every row is compared or a difference is found.
    Equivalence finish() {
        work();
        m_helpers.clear();
        return m_differ ? Equivalence::NotEquivalent : Equivalence::Equivalent;
    }

private:
    void work() {
        while (!m_stop.load(std::memory_order_relaxed)) {
            const quint64 first = m_next.fetch_add(ChunkWords);
            if (first >= m_words)
                return;
            const quint64 count = std::min(ChunkWords, m_words - first);
            // Small pieces, so that a difference stops the work early.
            constexpr quint64 Piece = 256;
            quint64 a[Piece], b[Piece];
            for (quint64 done = 0; done < count && !m_stop.load(std::memory_order_relaxed); done += Piece) {
                const quint64 m = std::min(Piece, count - done);
                m_first.evaluateWords(first + done, m, a);
                m_second.evaluateWords(first + done, m, b);
                if (!std::equal(a, a + m, b)) {
                    m_differ = true;
                    m_stop = true;
                }
                m_doneWords += m;
            }
        }
    }

    const CompiledFormula m_first, m_second;
    const quint64 m_words;
    std::atomic<quint64> m_next{0}, m_doneWords{0};
    std::atomic<bool> m_stop{false}, m_differ{false};
    std::vector<std::jthread> m_helpers;
};

} // namespace

Equivalence CheckEquivalence(const Formula& first, const Formula& second, unsigned threads) {
    QByteArray vars;
    if (const auto decided = decidedWithoutRows(first, second, vars))
        return *decided;
    // Most pairs are decided by small diagrams in well under a millisecond (random formulas of 255
    // characters need a few thousand nodes). When the rows are many and the diagram grows beyond
    // that, helpers start on the rows; the diagram gives up once they have done a sixteenth of
    // them, and this thread joins them. So a pair that defeats the diagram costs little more than
    // the rows alone.
    const int n = int(vars.size());
    const unsigned helpers = threadsFor(threads, (quint64(1) << n) / 64) - 1;
    std::optional<RowComparison> rows;
    const auto poll = [&](std::size_t nodes) {
        if (helpers == 0 || nodes < RowsAlongsideFromNodes)
            return true;
        if (!rows) {
            rows.emplace(first, second, vars);
            rows->startHelpers(helpers);
        }
        return !rows->wellUnderway();
    };
    const std::size_t budget = helpers > 0 ? bdd::MaxNodes : bdd::nodeBudgetFor(n);
    const bdd::Verdict verdict = bdd::compare(first, second, vars, budget, poll);
    if (verdict != bdd::Verdict::GaveUp) {
        if (rows)
            rows->stop();
        return verdict == bdd::Verdict::Same ? Equivalence::Equivalent : Equivalence::NotEquivalent;
    }
    if (!rows)
        rows.emplace(first, second, vars);
    return rows->finish();
}

Equivalence CheckEquivalenceByRows(const Formula& first, const Formula& second, unsigned threads) {
    QByteArray vars;
    if (const auto decided = decidedWithoutRows(first, second, vars))
        return *decided;
    RowComparison rows(first, second, vars);
    rows.startHelpers(threadsFor(threads, (quint64(1) << vars.size()) / 64) - 1);
    return rows.finish();
}

AddVariablesResult AddVariables(const QString& formula1Text, const QString& formula2Text) {
    AddVariablesResult result{AddVariablesOutcome::NoVariables, formula2Text};
    if (formula1Text.isEmpty())
        return result;
    const QByteArray vars = CollectVariables(takeFormula(formula1Text));
    if (vars.isEmpty())
        return result;
    QString addition = QStringLiteral("+0&(");
    for (qsizetype i = 0; i < vars.size(); ++i) {
        if (i > 0)
            addition += QLatin1Char('+');
        addition += QLatin1Char(vars[i]);
    }
    addition += QLatin1Char(')');
    if (formula2Text.size() + addition.size() > 244) {
        result.outcome = AddVariablesOutcome::TooLong;
        return result;
    }
    result.outcome = AddVariablesOutcome::Added;
    result.text = formula2Text + addition;
    return result;
}

PerfectForms BuildPerfectFormsLiteral(const Formula& formula, bool wantD, bool wantK) {
    PerfectForms r;
    if (!hasVariables(formula)) {
        r.constantValue = literalValue(formula);
        return r;
    }
    r.hasVariables = true;
    const QByteArray vars = CollectVariables(formula);
    const int n = int(vars.size());
    r.conjunctive = "(";
    for (quint64 k = 0; k < (quint64(1) << n); ++k) {
        const QByteArray s = BinaryDigits(quint32(k), quint8(n));
        const bool value = literalValue(SubstituteValues(formula, vars, s));
        if (value && wantD)
            addMinterm(r.disjunctive, vars, k);
        if (!value && wantK)
            addMaxterm(r.conjunctive, vars, k);
    }
    return finishForms(r, wantD, wantK);
}

PerfectForms BuildPerfectForms(const Formula& formula, bool wantD, bool wantK) {
    PerfectForms r;
    if (!hasVariables(formula)) {
        r.constantValue = literalValue(formula);
        return r;
    }
    r.hasVariables = true;
    const QByteArray vars = CollectVariables(formula);
    const CompiledFormula compiled(formula, vars);
    r.conjunctive = "(";
    // Once a form holds 255 characters, further rows only touch its last character, which the
    // final trim removes: the scan stops there.
    const auto full = [&] {
        return (!wantD || r.disjunctive.size() >= FormMax) && (!wantK || r.conjunctive.size() >= FormMax);
    };
    const quint64 words = compiled.wordCount();
    const quint64 rows = compiled.rowCount();
    const quint64 validLast = rows >= 64 ? ~quint64(0) : (quint64(1) << rows) - 1;
    std::vector<quint64> window;
    quint64 size = 64; // grows so that sparse formulas are scanned in large, parallel windows
    for (quint64 w = 0; w < words && !full(); w += size, size = std::min<quint64>(size * 4, 1 << 16)) {
        const quint64 count = std::min(size, words - w);
        window.resize(count);
        forEachChunk(count, threadsFor(0, count), [&](quint64 first, quint64 c) {
            compiled.evaluateWords(w + first, c, window.data() + first);
            return true;
        });
        for (quint64 i = 0; i < count && !full(); ++i) {
            const quint64 base = (w + i) * 64;
            for (quint64 ones = window[i]; wantD && ones && r.disjunctive.size() < FormMax; ones &= ones - 1)
                addMinterm(r.disjunctive, vars, base + quint64(std::countr_zero(ones)));
            for (quint64 zeros = ~window[i] & validLast; wantK && zeros && r.conjunctive.size() < FormMax;
                 zeros &= zeros - 1)
                addMaxterm(r.conjunctive, vars, base + quint64(std::countr_zero(zeros)));
        }
    }
    return finishForms(r, wantD, wantK);
}

} // namespace formula
