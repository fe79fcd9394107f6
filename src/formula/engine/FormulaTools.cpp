// What the formula tabs compute, on top of the compiled evaluator: the packed truth table,
// the equivalence decision, adding variables and the perfect normal forms.
#include "FormulaEngine.h"

#include "AnsiString.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <thread>

namespace formula {
namespace {

constexpr quint64 ChunkWords = 2048;           // work unit handed to a thread (128 K rows)
constexpr quint64 ParallelFromWords = 1 << 16; // below 2^22 rows a second thread costs more than it saves
constexpr qsizetype FormMax = 255;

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

Equivalence CheckEquivalence(const Formula& first, const Formula& second, unsigned threads) {
    const bool letters1 = hasVariables(first), letters2 = hasVariables(second);
    if (letters1 != letters2)
        return Equivalence::NotEquivalent;
    if (!letters1)
        return literalValue(first) == literalValue(second) ? Equivalence::Equivalent
                                                           : Equivalence::NotEquivalent;
    const QByteArray vars = CollectVariables(first);
    if (vars != CollectVariables(second))
        return Equivalence::DifferentVariables;
    const CompiledFormula c1(first, vars), c2(second, vars);
    const quint64 words = c1.wordCount();
    std::atomic<bool> differ{false};
    forEachChunk(words, threadsFor(threads, words), [&](quint64 w, quint64 count) {
        // Small pieces, so that a difference stops the work early.
        constexpr quint64 Piece = 256;
        quint64 a[Piece], b[Piece];
        for (quint64 done = 0; done < count && !differ.load(std::memory_order_relaxed); done += Piece) {
            const quint64 m = std::min(Piece, count - done);
            c1.evaluateWords(w + done, m, a);
            c2.evaluateWords(w + done, m, b);
            if (!std::equal(a, a + m, b))
                differ = true;
        }
        return !differ.load();
    });
    return differ ? Equivalence::NotEquivalent : Equivalence::Equivalent;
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
