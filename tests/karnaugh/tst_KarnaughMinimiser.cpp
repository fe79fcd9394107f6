// The minimiser: worked examples, the group search and removal of the start expression, edge
// maps, and agreement with a plain reference and with the map itself on random maps.
#include "AnsiString.h"
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "KarnaughTestSupport.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "ReferenceMinimiser.h"
#include "lesvariables.h"

#include <QRandomGenerator>
#include <QtTest>
#include <bit>

using namespace karnaugh;
using namespace karnaugh_test;

namespace {

// The products of the implicant table, in table order, with the current names.
QStringList TableProducts(const lesvariables& lv) {
    // Each implicant row is read as Implicants[k][v], with rows 1..ImplicantCount and variables
    // 1..VarCount. An entry of 0 leaves the variable out, a negative entry writes the name with
    // "~", and a positive one writes the bare name. A row with no nonzero entry becomes an empty
    // string.
    QStringList terms;
    for (int k = 1; k <= lv.ImplicantCount; ++k) {
        QStringList literals;
        for (int v = 1; v <= lv.VarCount; ++v)
            if (lv.Implicants[k][v] != 0)
                literals << ansi::toUnicode(lv.VarNames[v]) + (lv.Implicants[k][v] < 0 ? "~" : "");
        terms << literals.join('.');
    }
    return terms;
}

// ResultText goes through ansi::toUnicode so that it can be compared with QString literals and
// passed to EvaluateResult.
QString Result(const lesvariables& lv) {
    return ansi::toUnicode(lv.ResultText);
}

} // namespace

class KarnaughMinimiserTest : public QObject {
    Q_OBJECT
private slots:
    // Every test function shares one calculator state, so it is reset before each one; otherwise
    // names, maps and tables would carry over between tests.
    void init() { FreshCalculator(lv); }

    void expressions_data();
    void expressions();
    void startExpressionSteps();
    void cornersWrapAround();
    void constantMaps();
    void parityIsCutAt255();
    void renamingChangesOnlyNames();
    void showImplicantMarksCells();
    void agreesWithReference();
    void resultGivesBackTheMap();
    void everySmallFunction();

private:
    lesvariables lv;
};

void KarnaughMinimiserTest::expressions_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    QTest::newRow("start expression") << QString::fromUtf16(StartExpression) << "X2.X3~+X1.X2~.X4+X1~.X3.X4";
    QTest::newRow("window example") << "X1~.X2.X3.X4+X1.X2.X3.X4"
                                    << "X2.X3.X4";
    QTest::newRow("checkerboard") << "A*B"
                                  << "A.B~+A~.B";
    QTest::newRow("one-literal term first") << "A=B+D"
                                            << "D+A~.B~+A.B";
    QTest::newRow("inverted start map") << "(" + QString::fromUtf16(StartExpression) + ")~"
                                        << "X3.X4~+X2~.X4~+X1.X2.X3+X1~.X2~.X3~";
    QTest::newRow("single variable") << "Q+Q"
                                     << "Q";
    QTest::newRow("contradiction") << "A.A~"
                                   << "0";
}

void KarnaughMinimiserTest::expressions() {
    QFETCH(QString, expression);
    QFETCH(QString, result);
    // Compute returns the result text, and the memo must hold exactly that one line and nothing
    // else.
    QCOMPARE(Compute(lv, expression), result);
    QCOMPARE(lv.Controls.Memo1, QStringList{result});
}

void KarnaughMinimiserTest::startExpressionSteps() {
    QMap<QString, QStringList> stages;
    // The observer may be called more than once with the same stage name, and only the first call
    // for each stage takes a snapshot of the table. The lambda holds stages by reference, so it is
    // only valid during the Compute call below.
    SetMinimiserObserver(lv, [this, &stages](const char* stage) {
        if (!stages.contains(stage))
            stages[stage] = TableProducts(lv);
    });
    Compute(lv, QString::fromUtf16(StartExpression));
    // The group search lists its products in the order it found them, before any removal.
    QCOMPARE(stages["groups"], (QStringList{"X2.X3~", "X1.X3~.X4", "X1~.X3.X4", "X1.X2~.X4"}));
    // X1.X3~.X4 is covered by the others; the last record takes its place.
    QCOMPARE(stages["redundancy"], (QStringList{"X2.X3~", "X1.X2~.X4", "X1~.X3.X4"}));
}

void KarnaughMinimiserTest::cornersWrapAround() {
    // The predicate keeps the minterms whose two lowest bits are zero, which are 0, 4, 8 and 12
    // for four variables. Those four land in the corner cells, and the minimiser joins them into
    // one group because opposite edges of the map are adjacent.
    SetMap(lv, 4, [](unsigned m) { return (m & 0b11) == 0; });
    int ones = 0;
    for (int r : {1, 4})
        for (int c : {1, 4})
            ones += lv.Map.text(c, r) == "1";
    QCOMPARE(ones, 4);
    QCOMPARE(Result(lv), "X1~.X2~");
    QCOMPARE(lv.ImplicantCount, 1);
}

void KarnaughMinimiserTest::constantMaps() {
    SetMap(lv, 3, [](unsigned) { return false; });
    QCOMPARE(Result(lv), "0");
    QCOMPARE(lv.ImplicantCount, 0);
    // An all-ones map gives one implicant with no literals: every entry from 1 to 9 is 0. Showing
    // it leaves the label empty but marks every cell.
    SetMap(lv, 3, [](unsigned) { return true; });
    QCOMPARE(Result(lv), "1");
    QCOMPARE(lv.ImplicantCount, 1);
    for (int v = 1; v <= 9; ++v)
        QCOMPARE(lv.Implicants[1][v], 0);
    ShowImplicant(lv, 1);
    QCOMPARE(lv.Controls.Label1, QString());
    for (int r = 1; r <= lv.MapRows; ++r)
        for (int c = 1; c <= lv.MapCols; ++c)
            QCOMPARE(lv.Map.text(c, r), "UN");
}

void KarnaughMinimiserTest::parityIsCutAt255() {
    // Odd parity has no two adjacent ones, so each of the 128 ones is its own eight-literal
    // implicant. The joined text is far longer than the limit, and only its first 255 characters
    // are kept.
    SetMap(lv, 8, [](unsigned m) { return std::popcount(m) % 2 == 1; });
    QCOMPARE(lv.ImplicantCount, 128);
    QCOMPARE(lv.ResultText.size(), 255);
    // Cells are found row by row: the first two odd cells of row 1 are X1 alone and X3 alone.
    QVERIFY2(Result(lv).startsWith("X1.X2~.X3~.X4~.X5~.X6~.X7~.X8~+X1~.X2~.X3.X4~.X5~.X6~.X7~.X8~+"),
             qPrintable(Result(lv)));
}

void KarnaughMinimiserTest::renamingChangesOnlyNames() {
    Compute(lv, QString::fromUtf16(StartExpression));
    // Renaming rewrites only the names in the result, not the implicant table. An empty name
    // leaves just its "~" or an empty slot before the dot, as the second expected string shows.
    lv.Controls.Boxes[1] = "Abc";
    RenameVariable(lv, 1);
    QCOMPARE(Result(lv), "X2.X3~+Abc.X2~.X4+Abc~.X3.X4");
    lv.Controls.Boxes[1] = "";
    RenameVariable(lv, 1);
    QCOMPARE(Result(lv), "X2.X3~+.X2~.X4+~.X3.X4");
}

void KarnaughMinimiserTest::showImplicantMarksCells() {
    Compute(lv, QString::fromUtf16(StartExpression));
    // The coordinates are collected as "column,row", scanning the rows from the top.
    ShowImplicant(lv, 1);
    QCOMPARE(lv.Controls.Label1, "X2.X3~");
    QStringList marked;
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c)
            if (lv.Map.text(c, r) == "UN")
                marked << QStringLiteral("%1,%2").arg(c).arg(r);
    QCOMPARE(marked, (QStringList{"1,2", "2,2", "1,3", "2,3"}));
    RecomputeFromGrid(lv);
    QCOMPARE(Result(lv), "X2.X3~+X1.X2~.X4+X1~.X3.X4"); // marked cells still count as ones
}

void KarnaughMinimiserTest::agreesWithReference() {
    QRandomGenerator rng(4242);
    // Index 0 is left unused so that the names line up with the 1-based variable numbering.
    std::array<QByteArray, 9> names;
    for (int v = 1; v <= 8; ++v)
        names[v] = "V" + QByteArray::number(v);
    for (int round = 0; round < 240; ++round) {
        const int vars = 1 + round % 8;
        // Densities from sparse to nearly full, so that merges, absorption and removal all occur.
        const int density = 10 + rng.bounded(85);
        // The whole 16 x 16 table is filled whatever vars is, but only the cells inside MapRows x
        // MapCols are copied into the map. isOne turns a 1-based cell into a row-major index, for
        // example c=3, r=2 gives (2-1)*16 + 2 = 18.
        std::array<bool, 256> cells{};
        for (bool& c : cells)
            c = int(rng.bounded(100)) < density;
        const auto isOne = [&](int c, int r) { return cells[(r - 1) * 16 + (c - 1)]; };
        QStringList boxNames;
        for (int v = 1; v <= 8; ++v)
            boxNames << QString::fromLatin1(names[v]);
        // VarCount and the box names must be set before LayoutMap, which lays out the map's rows
        // and columns from them.
        lv.VarCount = int16_t(vars);
        for (int i = 1; i <= 8; ++i)
            lv.Controls.Boxes[i] = boxNames[i - 1];
        LayoutMap(lv);
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c)
                lv.Map.setOne(c, r, isOne(c, r));
        RecomputeFromGrid(lv);
        const reference::Outcome expected = reference::Minimise(vars, isOne, names);
        // The reference's records are 0-based and the calculator's are 1-based. They are compared
        // entry by entry, so both the order of the implicants and the sign of each literal must
        // match.
        QCOMPARE(lv.ImplicantCount, expected.records.size());
        for (int k = 1; k <= lv.ImplicantCount; ++k)
            for (int v = 1; v <= 8; ++v)
                QCOMPARE(lv.Implicants[k][v], expected.records[k - 1][v]);
        QCOMPARE(lv.ResultText, expected.result);
    }
}

void KarnaughMinimiserTest::resultGivesBackTheMap() {
    QRandomGenerator rng(777);
    const QStringList names{"A", "B", "C", "D", "E", "F", "G", "H"};
    int checked = 0;
    for (int round = 0; round < 400; ++round) {
        const int vars = 1 + round % 8;
        // The density runs from 0 to 100 so that constant maps also occur.
        const int density = rng.bounded(101);
        QList<bool> truth(1 << vars);
        for (bool& t : truth)
            t = int(rng.bounded(100)) < density;
        SetMap(
            lv, vars, [&truth](unsigned m) { return truth[m]; }, names);
        // A result that has been cut to 255 characters no longer describes the whole map, so it is
        // skipped. The final check requires that over half of the 400 rounds were evaluated.
        if (lv.ResultText.size() >= 255)
            continue;
        ++checked;
        const QString result = Result(lv);
        for (unsigned m = 0; m < (1u << vars); ++m) {
            // The constant results "1" and "0" are decided here and are never passed to
            // EvaluateResult.
            const bool value = result == "1" || (result != "0" && EvaluateResult(result, names, m));
            QVERIFY2(value == truth[m],
                     qPrintable(QString("%1 vars, minterm %2: %3").arg(vars).arg(m).arg(result)));
        }
    }
    QVERIFY(checked > 200);
}

// Every function of one to three variables: the same table and text as the reference, and a
// result that gives back the map.
void KarnaughMinimiserTest::everySmallFunction() {
    const QStringList names{"A", "B", "C"};
    std::array<QByteArray, 9> referenceNames;
    for (int v = 1; v <= 3; ++v)
        referenceNames[size_t(v)] = names[v - 1].toLatin1();
    for (int vars = 1; vars <= 3; ++vars)
        for (unsigned table = 0; table < (1u << (1u << vars)); ++table) {
            const auto truth = [table](unsigned m) { return bool((table >> m) & 1); };
            // init runs only once per test function, but this loop lays out hundreds of maps, so
            // the state is reset for each one.
            FreshCalculator(lv);
            SetMap(lv, vars, truth, names);
            const QString where = QString("%1 variables, table %2: %3").arg(vars).arg(table).arg(Result(lv));
            const reference::Outcome expected = reference::Minimise(
                vars, [&](int c, int r) { return truth(MintermOf(c, r) & ((1u << vars) - 1)); },
                referenceNames);
            QVERIFY2(lv.ResultText == expected.result, qPrintable(where));
            QVERIFY2(lv.ImplicantCount == expected.records.size(), qPrintable(where));
            for (unsigned m = 0; m < (1u << vars); ++m) {
                const QString result = Result(lv);
                const bool value = result == "1" || (result != "0" && EvaluateResult(result, names, m));
                QVERIFY2(value == truth(m), qPrintable(where + QString(", minterm %1").arg(m)));
            }
        }
}

QTEST_GUILESS_MAIN(KarnaughMinimiserTest)
#include "tst_KarnaughMinimiser.moc"
