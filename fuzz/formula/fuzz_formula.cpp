// Any bytes, read as typed text and as a raw single-byte formula: the intake and the checker must
// hold, and every formula the checker passes must evaluate alike by the literal reduction and the
// compiled evaluator, and be compared alike by the decision diagrams and row by row.
#include "FormulaEngine.h"

#include <cstdint>
#include <cstdlib>

using namespace formula;

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

bool literalAt(const Formula& f, const QByteArray& vars, quint64 row) {
    return EvaluateFormula(SubstituteValues(f, vars, BinaryDigits(quint32(row), quint8(vars.size())))) == "1";
}

void exercise(const Formula& f, quint64 seed) {
    require(f.size() <= FormulaMax);
    const CheckResult r = CheckFormula(f);
    if (r.outcome == CheckOutcome::Fault)
        require(r.position >= 1 && r.position <= std::max<qsizetype>(1, f.size()));
    if (!r.sound())
        return;
    const QByteArray vars = CollectVariables(f);
    const CompiledFormula compiled(f, vars);
    const quint64 rows = compiled.rowCount();
    if (rows <= 64) {
        for (quint64 row = 0; row < rows; ++row)
            require(compiled.valueAt(row) == literalAt(f, vars, row));
        const PerfectForms fast = BuildPerfectForms(f, true, true);
        const PerfectForms literal = BuildPerfectFormsLiteral(f, true, true);
        require(fast.disjunctive == literal.disjunctive && fast.conjunctive == literal.conjunctive &&
                fast.constantValue == literal.constantValue);
    } else {
        for (int i = 0; i < 8; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const quint64 row = (seed >> 11) % rows;
            require(compiled.valueAt(row) == literalAt(f, vars, row));
        }
    }
    require(rows > (quint64(1) << 16) || CheckEquivalence(f, f) == Equivalence::Equivalent);
    // The decision diagrams against every row, on the formula and its mirror (the variable list
    // read backwards), which has the same variables and is equivalent only by its structure.
    if (rows <= (quint64(1) << 16)) {
        Formula mirror = f;
        for (char& c : mirror)
            if (c >= 'a' && c <= 'z')
                c = vars[vars.size() - 1 - vars.indexOf(c)];
        require(CheckEquivalence(f, mirror) == CheckEquivalenceByRows(f, mirror, 1));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const char*>(data);
    quint64 seed = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ull;
    const QString text = QString::fromUtf8(bytes, qsizetype(size));
    exercise(takeFormula(text), seed);
    exercise(Formula(bytes, qsizetype(std::min<std::size_t>(size, FormulaMax))), seed);
    const AddVariablesResult added = AddVariables(text, text);
    require(added.outcome != AddVariablesOutcome::Added || added.text.size() <= 244);
    if (size < 2048)
        GlueOnce(text.split(QLatin1Char('\n')));
    return 0;
}
