// The compiled evaluator against the literal reduction: on random sound formulas of every size,
// on whole small tables and on word ranges that cut blocks anywhere.
#include "FormulaEngine.h"
#include "RandomFormula.h"

#include <QTest>

using namespace formula;

namespace {

bool literalAt(const Formula& f, const QByteArray& vars, quint64 row) {
    const QByteArray set = BinaryDigits(quint32(row), quint8(vars.size()));
    return EvaluateFormula(SubstituteValues(f, vars, set)) == "1";
}

} // namespace

class CompiledFormulaTest : public QObject {
    Q_OBJECT

private slots:
    void agreesWithLiteralOnRandomFormulas();
    void agreesOnWholeSmallTables();
    void wordRangesMatchTheWholeColumn();
    void rejectsUnsoundInput();
};

void CompiledFormulaTest::agreesWithLiteralOnRandomFormulas() {
    // Up to 26 letters, so that the high (folded), middle (vector) and low (in-word) variables
    // all occur; a few random value sets per formula.
    RandomFormula gen(20240517);
    // Formulas seen per tier: in-word (up to 6 letters), vector (7 to 13), folded (14 and more);
    // this seed gives about 11000, 900 and 30.
    int tiers[3] = {0, 0, 0};
    for (int formulas = 0; formulas < 12000; ++formulas) {
        const Formula f = gen.next(1 + int(gen.pick(26)));
        QVERIFY2(CheckFormula(f).sound(), f.constData());
        const QByteArray vars = CollectVariables(f);
        ++tiers[vars.size() <= 6 ? 0 : vars.size() <= 13 ? 1 : 2];
        const CompiledFormula compiled(f, vars);
        for (int s = 0; s < 4; ++s) {
            const quint64 row = gen.pick64(compiled.rowCount());
            if (compiled.valueAt(row) != literalAt(f, vars, row))
                QFAIL(qPrintable(QStringLiteral("%1 at row %2").arg(QString::fromLatin1(f)).arg(row)));
        }
    }
    for (int tier : tiers)
        QVERIFY2(tier >= 20, "the random formulas no longer reach every evaluation tier");
}

void CompiledFormulaTest::agreesOnWholeSmallTables() {
    RandomFormula gen(7);
    for (int i = 0; i < 400; ++i) {
        const Formula f = gen.next(1 + int(gen.pick(9)));
        const QByteArray vars = CollectVariables(f);
        const CompiledFormula compiled(f, vars);
        std::vector<quint64> words(compiled.wordCount());
        compiled.evaluateWords(0, words.size(), words.data());
        for (quint64 row = 0; row < compiled.rowCount(); ++row)
            QCOMPARE(bool((words[row / 64] >> (row % 64)) & 1), literalAt(f, vars, row));
        if (compiled.rowCount() < 64) // nothing past the last row
            QCOMPARE(words[0] >> compiled.rowCount(), quint64(0));
    }
}

void CompiledFormulaTest::wordRangesMatchTheWholeColumn() {
    const Formula f = "(a@n)&!(b|c-m)+d~(e/!f)@g&h+i-j&k|l@(n+1)";
    const CompiledFormula compiled(f, CollectVariables(f));
    QCOMPARE(compiled.variableCount(), 14);
    std::vector<quint64> whole(compiled.wordCount());
    compiled.evaluateWords(0, whole.size(), whole.data());
    for (const auto& [first, count] :
         std::vector<std::pair<quint64, quint64>>{{0, 1}, {5, 3}, {127, 2}, {100, 150}}) {
        std::vector<quint64> part(count);
        compiled.evaluateWords(first, count, part.data());
        QVERIFY(std::equal(part.begin(), part.end(), whole.begin() + qsizetype(first)));
    }
    std::vector<quint64> tail(10, 42); // a range running past the end stops at the last word
    compiled.evaluateWords(250, 10, tail.data());
    QVERIFY(std::equal(tail.begin(), tail.begin() + 6, whole.begin() + 250));
    QCOMPARE(tail[6], quint64(42));
    quint64 untouched = 42; // past the end: nothing written
    compiled.evaluateWords(whole.size(), 1, &untouched);
    QCOMPARE(untouched, quint64(42));
}

void CompiledFormulaTest::rejectsUnsoundInput() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompiledFormula("a+", "a"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompiledFormula("a+b", "a"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CompiledFormula("a+b", "ba"));
}

QTEST_GUILESS_MAIN(CompiledFormulaTest)
#include "tst_CompiledFormula.moc"
