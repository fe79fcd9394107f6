// Truth tables, equivalence, adding variables, perfect forms and gluing, as the tabs use them.
#include "FormulaEngine.h"
#include "RandomFormula.h"

#include <QRandomGenerator>
#include <QTest>

using namespace formula;

// Registers both enums so they can serve as QTest data columns.
Q_DECLARE_METATYPE(formula::Equivalence)
Q_DECLARE_METATYPE(formula::AddVariablesOutcome)

namespace {

// Flattens the whole grid, header row included, into one space-joined string per row so that a
// table can be compared with a QStringList literal.
QStringList gridRows(const TruthTable& t) {
    QStringList rows;
    for (quint64 r = 0; r < t.gridRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.columnCount(); ++c)
            cells << t.cellText(c, r);
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

// The gluing pass as it was first written: every distinct line against every other. Kept as the
// reference for the grouped one.
QStringList QuadraticGlueOnce(const QStringList& lines) {
    // Counting stops at 2, since only "exactly one difference" matters. It indexes b by a's
    // positions, so callers compare only lines of equal size.
    auto differencesUpToTwo = [](const QString& a, const QString& b) {
        int d = 0;
        for (qsizetype i = 0; i < a.size() && d < 2; ++i)
            d += a[i] != b[i];
        return d;
    };
    // Replaces only the first differing position with '-'; for partners that differ exactly once,
    // that is the only one.
    auto glued = [](const QString& line, const QString& partner) {
        QString g = line;
        for (qsizetype i = 0; i < g.size(); ++i)
            if (g[i] != partner[i]) {
                g[i] = QLatin1Char('-');
                break;
            }
        return g;
    };
    // Maps each distinct line to the index of its last occurrence, so duplicates collapse into one
    // entry.
    QHash<QString, qsizetype> lastIndex;
    for (qsizetype i = 0; i < lines.size(); ++i)
        lastIndex[lines[i]] = i;
    std::vector<std::pair<qsizetype, QString>> distinct;
    for (auto it = lastIndex.cbegin(); it != lastIndex.cend(); ++it)
        distinct.emplace_back(it.value(), it.key());
    // Sorting by index, highest first, makes the inner search meet later lines first. A line with
    // several partners therefore glues with the latest one: "0000", partnered by "0001" and
    // "0010", becomes "00-0".
    std::sort(distinct.begin(), distinct.end(),
              [](const auto& x, const auto& y) { return x.first > y.first; });
    QHash<QString, QString> result;
    for (const auto& [index, text] : distinct) {
        QString out = text;
        for (const auto& [otherIndex, other] : distinct)
            if (other.size() == text.size() && otherIndex != index && differencesUpToTwo(text, other) == 1) {
                out = glued(text, other);
                break;
            }
        // Results are keyed by text, so every copy of a line receives the same output.
        result.insert(text, out);
    }
    QStringList output;
    // The output keeps the input's order and length.
    for (const QString& line : lines)
        output.append(result.value(line));
    return output;
}

} // namespace

class FormulaToolsTest : public QObject {
    Q_OBJECT

private slots:
    void truthTable_data();
    void truthTable();
    void tenVariables();
    void threadedTableMatchesSingle();
    void equivalence_data();
    void equivalence();
    void addVariables_data();
    void addVariables();
    void addedVariablesMakeFormulasEquivalent();
    void perfectForms_data();
    void perfectForms();
    void perfectFormsCut();
    void perfectFormsMatchLiteral();
    void perfectFormsLarge();
    void glue_data();
    void glue();
    void glueAgreesWithQuadratic();
    void countDifferences();
};

// Variable columns come in alphabetical order, followed by the value column. Rows count up in
// binary with the first letter as the most significant digit.
void FormulaToolsTest::truthTable_data() {
    QTest::addColumn<QByteArray>("formula");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("a") << QByteArray("a") << QStringList{"a Значение", "0 0", "1 1"};
    QTest::newRow("a+b") << QByteArray("a+b")
                         << QStringList{"a b Значение", "0 0 0", "0 1 1", "1 0 1", "1 1 1"};
    QTest::newRow("b&a letter order")
        << QByteArray("b&a") << QStringList{"a b Значение", "0 0 0", "0 1 0", "1 0 0", "1 1 1"};
    // A constant formula has no variable columns and a single data row.
    QTest::newRow("constant") << QByteArray("1") << QStringList{"Значение", "1"};
    QTest::newRow("negated constant group") << QByteArray("!(1&0)") << QStringList{"Значение", "1"};
    // Grouped as (a-b)-c: for 000 it gives (0-0)-0 = 1-0 = 0, and for 010 it gives (0-1)-0 = 1-0 =
    // 0.
    QTest::newRow("a-b-c") << QByteArray("a-b-c")
                           << QStringList{"a b c Значение", "0 0 0 0", "0 0 1 1", "0 1 0 0", "0 1 1 1",
                                          "1 0 0 1",        "1 0 1 1", "1 1 0 0", "1 1 1 1"};
}

void FormulaToolsTest::truthTable() {
    QFETCH(QByteArray, formula);
    QFETCH(QStringList, rows);
    const TruthTable t = BuildTruthTable(formula);
    QCOMPARE(gridRows(t), rows);
    QCOMPARE(t.cellText(t.columnCount(), 0), QString()); // outside the grid
    QCOMPARE(t.cellText(0, t.gridRowCount()), QString());
}

void FormulaToolsTest::tenVariables() {
    const TruthTable t = BuildTruthTable("a&b&c&d&e&f&g&h&i&j");
    // 1025 = 1024 rows for ten letters plus the header, and 11 = ten letter columns plus the value
    // column.
    QCOMPARE(t.gridRowCount(), quint64(1025));
    QCOMPARE(t.columnCount(), 11);
    QCOMPARE(t.cellText(9, 1), QStringLiteral("0"));
    QCOMPARE(t.cellText(9, 2), QStringLiteral("1")); // the last variable alternates on every row
    // Grid row r shows table row r-1, so a first becomes 1 at grid row 513, which is table row 512
    // = 2^9, the weight of the first of ten letters.
    QCOMPARE(t.cellText(0, 512), QStringLiteral("0"));
    QCOMPARE(t.cellText(0, 513), QStringLiteral("1"));
    QCOMPARE(t.cellText(10, 1023), QStringLiteral("0"));
    QCOMPARE(t.cellText(10, 1024), QStringLiteral("1")); // only the last row has every variable 1
    const TruthTable all = BuildTruthTable("a+b+c+d+e+f+g+h+i+j");
    // An or of ten letters is 0 only in the first data row.
    QCOMPARE(all.cellText(10, 1), QStringLiteral("0"));
    QCOMPARE(all.cellText(10, 2), QStringLiteral("1"));
}

void FormulaToolsTest::threadedTableMatchesSingle() {
    // Contains 21 distinct letters, as the variableCount check asserts.
    const Formula f = "(a@u)&!(b|c-t)+d~(e/!f)@g&h+i-j&k|l@(n+m)/o&p-q~r+s";
    // The same formula is built with 1 and with 2 as the second argument, and the two bit stores
    // must match exactly.
    const TruthTable one = BuildTruthTable(f, 1);
    const TruthTable two = BuildTruthTable(f, 2);
    QCOMPARE(one.variableCount(), 21);
    QVERIFY(one.bits() == two.bits());
    // CompiledFormula evaluates single rows over the same variable order; 50 rows picked by a
    // seeded generator must agree with the table.
    const CompiledFormula c(f, one.variables());
    RandomFormula gen(3);
    for (int i = 0; i < 50; ++i) {
        const quint64 row = gen.pick64(one.rowCount());
        QCOMPARE(one.value(row), c.valueAt(row));
    }
}

void FormulaToolsTest::equivalence_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<Equivalence>("result");
    const auto eq = Equivalence::Equivalent, ne = Equivalence::NotEquivalent,
               dv = Equivalence::DifferentVariables;
    QTest::newRow("commuted") << QByteArray("a+b") << QByteArray("b+a") << eq;
    QTest::newRow("implication") << QByteArray("a-b") << QByteArray("!a+b") << eq;
    QTest::newRow("distributed") << QByteArray("(a+b)&c") << QByteArray("a&c+b&c") << eq;
    // Different letter sets give DifferentVariables, even when both formulas have the same number
    // of letters.
    QTest::newRow("different letters") << QByteArray("a") << QByteArray("a+b") << dv;
    QTest::newRow("same count, other letters") << QByteArray("a+c") << QByteArray("a+b") << dv;
    // A formula without letters against one with letters is NotEquivalent rather than
    // DifferentVariables. Likewise "a&!a" against "0" is NotEquivalent, even though both are
    // always 0.
    QTest::newRow("letters in one only") << QByteArray("a") << QByteArray("1") << ne;
    QTest::newRow("constant formula with letters") << QByteArray("a&!a") << QByteArray("0") << ne;
    QTest::newRow("constants") << QByteArray("1") << QByteArray("0+1") << eq;
    QTest::newRow("constants differ") << QByteArray("1") << QByteArray("0") << ne;
    // The first is 1 only when all 21 letters are 1. The second is always 0 but names the same
    // letters, so they differ only in the final row, which the comparison must reach.
    QTest::newRow("differ in the last row only")
        << QByteArray("a&b&c&d&e&f&g&h&i&j&k&l&m&n&o&p&q&r&s&t&u")
        << QByteArray("0&(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u)") << ne;
    // t~!s has the same value as t@s, so the reordered and rewritten chain keeps the same parity.
    QTest::newRow("parity reshuffled") << QByteArray("a@b@c@d@e@f@g@h@i@j@k@l@m@n@o@p@q@r@s@t@u")
                                       << QByteArray("u@(t~!s)@r@q@p@o@n@m@l@k@j@i@h@g@f@e@d@c@b@a") << eq;
}

void FormulaToolsTest::equivalence() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(Equivalence, result);
    // Each expected result is checked three ways: with the default, with 1 as the third argument,
    // and row by row.
    QCOMPARE(CheckEquivalence(first, second), result);
    QCOMPARE(CheckEquivalence(first, second, 1), result);
    QCOMPARE(CheckEquivalenceByRows(first, second, 1), result);
}

void FormulaToolsTest::addVariables_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<AddVariablesOutcome>("outcome");
    QTest::addColumn<QString>("text");
    const auto added = AddVariablesOutcome::Added;
    // Appends "+0&(" to formula 2, followed by formula 1's letters joined by '+' and a closing
    // ")". With & applied before +, x+0&(...) keeps the value of x.
    QTest::newRow("example") << "(a+b)+i&0"
                             << "(a+b)" << added << "(a+b)+0&(a+b+i)";
    QTest::newRow("twice") << "(a+b)+i&0"
                           << "(a+b)+0&(a+b+i)" << added << "(a+b)+0&(a+b+i)+0&(a+b+i)";
    QTest::newRow("empty formula 2") << "a+b"
                                     << "" << added << "+0&(a+b)";
    // Formula 1's letters are lowered and sorted, while formula 2 is kept exactly as typed.
    QTest::newRow("capitals in formula 1") << "B+A"
                                           << "A" << added << "A+0&(a+b)";
    // Formula 1 is not checked; only its letters are taken.
    QTest::newRow("formula 1 not checked") << "a b (("
                                           << "x" << added << "x+0&(a+b)";
    // 234 characters plus the 10-character addition is accepted. At 235 the outcome is TooLong,
    // and formula 2 comes back unchanged.
    QTest::newRow("234 + 10") << "abc" << QString(234, QLatin1Char('x')) << added
                              << QString(234, QLatin1Char('x')) + "+0&(a+b+c)";
    QTest::newRow("235 + 10") << "abc" << QString(235, QLatin1Char('x')) << AddVariablesOutcome::TooLong
                              << QString(235, QLatin1Char('x'));
    // When formula 1 has no Latin letters, the outcome is NoVariables and formula 2 comes back
    // unchanged.
    QTest::newRow("empty formula 1") << ""
                                     << "a" << AddVariablesOutcome::NoVariables << "a";
    QTest::newRow("no letters") << "1+0"
                                << "a" << AddVariablesOutcome::NoVariables << "a";
    QTest::newRow("cyrillic only") << "АБВ"
                                   << "a" << AddVariablesOutcome::NoVariables << "a";
}

void FormulaToolsTest::addVariables() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(AddVariablesOutcome, outcome);
    QFETCH(QString, text);
    const AddVariablesResult r = AddVariables(first, second);
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.text, text);
}

void FormulaToolsTest::addedVariablesMakeFormulasEquivalent() {
    // Adding i gives formula 2 the letters a, b and i too, so the pair compares Equivalent instead
    // of DifferentVariables.
    const AddVariablesResult r = AddVariables("(a+b)+i&0", "(a+b)");
    QCOMPARE(CheckEquivalence("(a+b)+i&0", takeFormula(r.text)), Equivalence::Equivalent);
    // With formula 2 empty the addition alone is faulty at its first character.
    const CheckResult c = CheckFormula(takeFormula(AddVariables("a", "").text));
    QCOMPARE(c.outcome, CheckOutcome::Fault);
    QCOMPARE(c.position, 1);
}

void FormulaToolsTest::perfectForms_data() {
    QTest::addColumn<QByteArray>("formula");
    QTest::addColumn<QByteArray>("disjunctive");
    QTest::addColumn<QByteArray>("conjunctive");
    // The disjunctive form has one minterm per row with value 1, negating each letter that is 0
    // there, with minterms joined by '+'. The conjunctive form has one bracketed maxterm per row
    // with value 0, negating each letter that is 1 there, with maxterms joined by '&'. a+b is 0
    // only at 00, which gives "(a+b)".
    QTest::newRow("a+b") << QByteArray("a+b") << QByteArray("!a&b+a&!b+a&b") << QByteArray("(a+b)");
    QTest::newRow("a") << QByteArray("a") << QByteArray("a") << QByteArray("(a)");
    // b&a is 0 at rows 00, 01 and 10, which give (a+b), (a+!b) and (!a+b).
    QTest::newRow("b&a") << QByteArray("b&a") << QByteArray("a&b") << QByteArray("(a+b)&(a+!b)&(!a+b)");
    QTest::newRow("a-b-c") << QByteArray("a-b-c") << QByteArray("!a&!b&c+!a&b&c+a&!b&!c+a&!b&c+a&b&c")
                           << QByteArray("(a+b+c)&(a+!b+c)&(!a+!b+c)");
    // i does not affect the value but is still a letter, so both forms list it and the number of
    // terms doubles.
    QTest::newRow("lost variable") << QByteArray("(a+b)+i&0")
                                   << QByteArray("!a&b&!i+!a&b&i+a&!b&!i+a&!b&i+a&b&!i+a&b&i")
                                   << QByteArray("(a+b+i)&(a+b+!i)");
    // A formula that is never 1 has an empty disjunctive form, and one that is never 0 has an
    // empty conjunctive form.
    QTest::newRow("never 1") << QByteArray("a&!a") << QByteArray() << QByteArray("(a)&(!a)");
    QTest::newRow("never 0") << QByteArray("a+!a") << QByteArray("!a+a") << QByteArray();
}

void FormulaToolsTest::perfectForms() {
    QFETCH(QByteArray, formula);
    QFETCH(QByteArray, disjunctive);
    QFETCH(QByteArray, conjunctive);
    // Both builders must give identical results. Each flag selects one form, and a form that was
    // not requested comes back empty.
    for (const auto& build : {BuildPerfectForms, BuildPerfectFormsLiteral}) {
        const PerfectForms both = build(formula, true, true);
        QVERIFY(both.hasVariables);
        QCOMPARE(both.disjunctive, disjunctive);
        QCOMPARE(both.conjunctive, conjunctive);
        QCOMPARE(build(formula, true, false).conjunctive, QByteArray());
        QCOMPARE(build(formula, false, true).disjunctive, QByteArray());
        QCOMPARE(build(formula, false, true).conjunctive, conjunctive);
    }
    // For a formula without letters, hasVariables is false and the value is reported in
    // constantValue.
    const PerfectForms constant = BuildPerfectForms("0&1", true, true);
    QVERIFY(!constant.hasVariables);
    QVERIFY(!constant.constantValue);
    QVERIFY(BuildPerfectForms("1", true, true).constantValue);
}

void FormulaToolsTest::perfectFormsCut() {
    // 31 minterms of five letters: cut at 254 characters, inside a minterm.
    const PerfectForms r = BuildPerfectForms("a+b+c+d+e", true, true);
    QCOMPARE(r.disjunctive.size(), 254);
    QVERIFY(r.disjunctive.startsWith("!a&!b&!c&!d&e+!a&!b&!c&d&!e+"));
    // Only row 00000 is 0, so the conjunctive form is a single maxterm.
    QCOMPARE(r.conjunctive, QByteArray("(a+b+c+d+e)"));
    const PerfectForms k = BuildPerfectForms("a&b&c&d&e", true, true);
    // a&b&c&d&e has 31 zero rows; its maxterms are cut at 253 characters, and the literal builder
    // must cut at the same place.
    QCOMPARE(k.conjunctive.size(), 253);
    QCOMPARE(k.disjunctive, QByteArray("a&b&c&d&e"));
    QCOMPARE(BuildPerfectFormsLiteral("a+b+c+d+e", true, true).disjunctive, r.disjunctive);
    QCOMPARE(BuildPerfectFormsLiteral("a&b&c&d&e", true, true).conjunctive, k.conjunctive);
}

void FormulaToolsTest::perfectFormsMatchLiteral() {
    RandomFormula gen(11);
    for (int i = 0; i < 300; ++i) {
        // The seed 11 makes every run test the same 300 formulas.
        const Formula f = gen.next(1 + int(gen.pick(8)));
        const PerfectForms fast = BuildPerfectForms(f, true, true);
        const PerfectForms literal = BuildPerfectFormsLiteral(f, true, true);
        QCOMPARE(fast.hasVariables, literal.hasVariables);
        QCOMPARE(fast.constantValue, literal.constantValue);
        QCOMPARE(fast.disjunctive, literal.disjunctive);
        QCOMPARE(fast.conjunctive, literal.conjunctive);
    }
}

void FormulaToolsTest::perfectFormsLarge() {
    // 26 letters, true only in the very last row: the whole table is scanned for one minterm.
    const QByteArray all = "a&b&c&d&e&f&g&h&i&j&k&l&m&n&o&p&q&r&s&t&u&v&w&x&y&z";
    const PerfectForms r = BuildPerfectForms(all, true, true);
    QCOMPARE(r.disjunctive, all);
    QCOMPARE(r.conjunctive.size(), 253);
    // The first maxterm comes from the all-zero row, and the second begins with a+b as well.
    QVERIFY(r.conjunctive.startsWith("(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z)&(a+b+"));
}

void FormulaToolsTest::glue_data() {
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("output");
    // "0001" and "0010" differ in two places, so each partners only "0000". "0000" glues with the
    // later "0010", which gives "00-0".
    QTest::newRow("highest partner") << QStringList{"0000", "0001", "0010"}
                                     << QStringList{"00-0", "000-", "00-0"};
    QTest::newRow("pair") << QStringList{"0011", "0111"} << QStringList{"0-11", "0-11"};
    QTest::newRow("dashes glue") << QStringList{"01-1", "11-1"} << QStringList{"-1-1", "-1-1"};
    // '-' is compared like any other character, so "0101" differs from "01-1" once and glues to
    // "01-1".
    QTest::newRow("dash is a character") << QStringList{"01-1", "0101"} << QStringList{"01-1", "01-1"};
    QTest::newRow("equal lines") << QStringList{"0101", "0101"} << QStringList{"0101", "0101"};
    // Both copies of "0101" share one output, glued with "0100".
    QTest::newRow("equal lines with a partner")
        << QStringList{"0101", "0100", "0101"} << QStringList{"010-", "010-", "010-"};
    // Lines of different lengths never partner.
    QTest::newRow("lengths differ") << QStringList{"010", "0100"} << QStringList{"010", "0100"};
    QTest::newRow("single") << QStringList{"0110"} << QStringList{"0110"};
    // "ab c" partners both "ab d" and "Ab c"; the later "Ab c" wins, which gives "-b c".
    QTest::newRow("any characters") << QStringList{"ab c", "ab d", "Ab c"}
                                    << QStringList{"-b c", "ab -", "-b c"};
    // The two empty lines are equal and have no partner. "1" and "0" differ in their only position
    // and both become "-".
    QTest::newRow("empty lines") << QStringList{"", "", "1", "0"} << QStringList{"", "", "-", "-"};
}

void FormulaToolsTest::glue() {
    QFETCH(QStringList, input);
    QFETCH(QStringList, output);
    QCOMPARE(GlueOnce(input), output);
}

void FormulaToolsTest::glueAgreesWithQuadratic() {
    // Short lines over a small alphabet, so that partners, equal lines, several partners per line
    // and lines of other lengths all occur often; a character outside Latin-1 and a surrogate pair
    // count as code units like any other.
    QRandomGenerator rng(20261216);
    // The alphabet holds 7 UTF-16 code units, five single ones plus the emoji's two. symbols runs
    // from 2 to 7, so some rounds draw only from a prefix, and a line may contain half of the pair
    // alone.
    const QString alphabet = QStringLiteral("01-a\u0436") + QString::fromUtf16(u"\U0001F600");
    for (int round = 0; round < 2000; ++round) {
        QStringList lines;
        // Each round has 0 to 39 lines, each 0 to 5 code units long.
        const int count = int(rng.bounded(40));
        const int symbols = 2 + int(rng.bounded(int(alphabet.size()) - 1));
        for (int i = 0; i < count; ++i) {
            QString line;
            const int length = int(rng.bounded(6));
            for (int k = 0; k < length; ++k)
                line += alphabet[rng.bounded(symbols)];
            lines << line;
        }
        QCOMPARE(GlueOnce(lines), QuadraticGlueOnce(lines));
    }
}

void FormulaToolsTest::countDifferences() {
    // Counts positions that differ; "0000" against "1111" gives 4, and the unequal pair "010" and
    // "0100" gives 2.
    QCOMPARE(CountDifferences("0101", "0101"), 0);
    QCOMPARE(CountDifferences("0101", "0111"), 1);
    QCOMPARE(CountDifferences("0000", "1111"), 4);
    QCOMPARE(CountDifferences("010", "0100"), 2);
}

QTEST_GUILESS_MAIN(FormulaToolsTest)
#include "tst_FormulaTools.moc"
