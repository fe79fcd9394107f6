// The map value the calculator and the trainer share, and the calculator's notation read by both
// of their readers: the calculator's "Вычислить" and the trainer's answer reader.
#include "CalculatorCommands.h"
#include "Expression.h"
#include "KarnaughMap.h"
#include "KarnaughTestSupport.h"
#include "MapLayout.h"
#include "TrainerTask.h"
#include "lesvariables.h"

#include <QtTest>
#include <bit>
#include <random>

using namespace karnaugh;

Q_DECLARE_METATYPE(karnaugh::FormKind)

namespace {

// How the two readers are meant to treat a text.
enum class Agreement {
    Same,           // both read it, as the same function of the same variables
    CalculatorOnly, // the calculator reads it; the trainer stops at the fault position
    TrainerOnly,    // the trainer reads it; the calculator refuses it
    Neither,        // both refuse; the trainer names the fault position
    CutAt255,       // both read, but the calculator only the first 255 characters
};

// The eight-variable parity as a product of sums: one sum for each zero of the function.
QString ParityProductOfSums() {
    QStringList sums;
    for (unsigned m = 0; m < 256; ++m) {
        if (std::popcount(m) % 2)
            continue;
        QStringList literals;
        for (int v = 1; v <= 8; ++v)
            literals << QStringLiteral("X%1").arg(v) + ((m >> (v - 1)) & 1 ? QStringLiteral("~") : QString());
        sums << u'(' + literals.join(u'+') + u')';
    }
    return sums.join(u'.');
}

BooleanFunction Random(int n, std::mt19937& rng) {
    BooleanFunction f{n, {}};
    for (int m = 0; m < f.minterms(); ++m)
        f.ones.set(size_t(m), rng() & 1);
    return f;
}

} // namespace

Q_DECLARE_METATYPE(Agreement)

class KarnaughMapTest : public QObject {
    Q_OBJECT
private slots:
    void functionLaidOut();
    void cellsBeyondTheShapeAndMarks();
    void calculatorCommandsOnTheMap();
    void notation_data();
    void notation();
};

void KarnaughMapTest::functionLaidOut() {
    // A function laid out on its map and read back is itself, for every size; each cell shows the
    // value of its minterm, the headers the Gray code of their line.
    std::mt19937 rng(19);
    for (int n = 1; n <= 8; ++n)
        for (int round = 0; round < 20; ++round) {
            const BooleanFunction f = Random(n, rng);
            const KarnaughMap map(f);
            QCOMPARE(map.variables(), n);
            QCOMPARE(map.function(), f);
            const MapShape shape = map.shape();
            for (int r = 1; r <= shape.rows; ++r)
                for (int c = 1; c <= shape.cols; ++c)
                    QCOMPARE(map.text(c, r), f.ones.test(MintermAtCell(n, c, r)) ? "1" : "0");
            QCOMPARE(map.text(0, 0), QString());
            QCOMPARE(map.text(shape.cols, 0),
                     QString::fromLatin1(GrayCodeOf(shape.cols).right(shape.colDigits)));
            QCOMPARE(map.text(0, shape.rows),
                     QString::fromLatin1(GrayCodeOf(shape.rows).right(shape.rowDigits)));
        }
    QCOMPARE(KarnaughMap(BooleanFunction{9, {}}).variables(), 0);
}

void KarnaughMapTest::cellsBeyondTheShapeAndMarks() {
    KarnaughMap map(BooleanFunction{4, MintermSet().set()});
    map.setVariables(2);
    // Shrinking keeps the cells it leaves out, but the function is that of the cells shown.
    QCOMPARE(map.function(), (BooleanFunction{2, MintermSet().set(0).set(1).set(2).set(3)}));
    map.setOne(1, 1, false);
    map.setVariables(4);
    QCOMPARE(int(map.function().ones.count()), 15);
    QVERIFY(map.isOne(4, 4));

    // Only a one is marked; a marked cell is still a one to the function; setting a value or
    // clearing the marks ends the mark, except beyond the shape.
    map.mark(1, 1);
    map.mark(2, 2);
    QVERIFY(!map.isMarked(1, 1));
    QCOMPARE(map.text(2, 2), "UN");
    QCOMPARE(int(map.function().ones.count()), 15);
    map.setOne(2, 2, true);
    QCOMPARE(map.text(2, 2), "1");
    map.mark(2, 2);
    map.mark(4, 4);
    map.setVariables(2);
    map.clearMarks();
    QVERIFY(!map.isMarked(2, 2));
    QVERIFY(map.isMarked(4, 4));
    // Outside the 16 x 16 table there is nothing to read or to change.
    map.setOne(17, 1, true);
    QVERIFY(!map.isOne(17, 1));
    QCOMPARE(map.text(17, 1), QString());
}

void KarnaughMapTest::calculatorCommandsOnTheMap() {
    // The calculator's map after "Вычислить", a shown implicant and an inversion: the marks are
    // a view of the ones, never a value of their own.
    lesvariables lv;
    karnaugh_test::FreshCalculator(lv);
    karnaugh_test::Compute(lv, QStringLiteral("A.B+C"));
    const BooleanFunction f = lv.Map.function();
    QCOMPARE(f.variables, 3);
    NextImplicant(lv);
    QVERIFY(lv.Map.isMarked(3, 2)); // in C and in A.B alike
    QCOMPARE(lv.Map.function(), f);
    InvertMap(lv);
    QCOMPARE(lv.Map.function(), f.complement());
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 4; ++c)
            QVERIFY(!lv.Map.isMarked(c, r));
}

void KarnaughMapTest::notation_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<FormKind>("kind");
    QTest::addColumn<int>("variables"); // of the trainer's task
    QTest::addColumn<Agreement>("agreement");
    QTest::addColumn<int>("fault"); // the trainer's 1-based fault position, or 0
    const FormKind sop = FormKind::SumOfProducts, pos = FormKind::ProductOfSums;
    const auto same = Agreement::Same;

    QTest::newRow("the window's example") << "X1~.X2.X3.X4+X1.X2.X3.X4" << sop << 4 << same << 0;
    QTest::newRow("conjunction binds tighter") << "X1+X2.X3" << sop << 3 << same << 0;
    QTest::newRow("double negation") << "X1~~.X2" << sop << 2 << same << 0;
    QTest::newRow("blanks around operators") << " X1 . X2 + X3 " << sop << 3 << same << 0;
    QTest::newRow("bracketed product") << "(X1.X2)+X3~" << sop << 3 << same << 0;
    QTest::newRow("constant one") << "X1+1" << sop << 1 << same << 0;
    QTest::newRow("constant zero") << "X1.0" << sop << 1 << same << 0;
    QTest::newRow("product of sums") << "(X1+X2~).(X1~+X3)" << pos << 3 << same << 0;
    QTest::newRow("product with a sum") << "X1.(X2+X3)" << pos << 3 << same << 0;

    // The calculator reads more notation than a minimal form needs.
    const auto calculator = Agreement::CalculatorOnly;
    QTest::newRow("sum inside a product") << "X1.(X2+X3)" << sop << 3 << calculator << 7;
    QTest::newRow("negated bracket") << "(X1+X2)~" << sop << 2 << calculator << 8;
    QTest::newRow("exclusive or") << "X1*X2" << sop << 2 << calculator << 3;
    QTest::newRow("equivalence") << "X1=X2" << sop << 2 << calculator << 3;
    QTest::newRow("Peirce arrow") << "X1^X2" << sop << 2 << calculator << 3;
    QTest::newRow("Sheffer stroke") << "X1/X2" << sop << 2 << calculator << 3;
    // A blank joins two names into one for the calculator; between tokens only for the trainer.
    QTest::newRow("blank inside a name") << "X1 X2" << sop << 2 << calculator << 4;
    QTest::newRow("a name of the calculator's own") << "x1+X2" << sop << 2 << calculator << 1;

    QTest::newRow("constants only") << "1+0" << sop << 2 << Agreement::TrainerOnly << 0;
    // Far longer than 255 characters: the calculator's cut ends inside a sum.
    QTest::newRow("eight-variable parity as a product of sums")
        << ParityProductOfSums() << pos << 8 << Agreement::TrainerOnly << 0;

    const auto neither = Agreement::Neither;
    QTest::newRow("operand missing") << "X1+" << sop << 2 << neither << 4;
    QTest::newRow("operands without operator") << "X1(X2)" << sop << 2 << neither << 3;
    QTest::newRow("bracket not closed") << "(X1+X2" << pos << 2 << neither << 1;
    QTest::newRow("empty") << "" << sop << 2 << neither << 1;
    QTest::newRow("Cyrillic letter") << QString::fromUtf8("X1.Х2") << sop << 2 << neither << 4;

    // 251 characters of X1.X2 terms, blanks to make 255, then one more term.
    QString longSum = QStringLiteral("X1.X2");
    while (longSum.size() < 251)
        longSum += QStringLiteral("+X1.X2");
    QTest::newRow("a term beyond 255 characters")
        << longSum.leftJustified(255) + "+X3" << sop << 3 << Agreement::CutAt255 << 0;
}

void KarnaughMapTest::notation() {
    QFETCH(QString, text);
    QFETCH(FormKind, kind);
    QFETCH(int, variables);
    QFETCH(Agreement, agreement);
    QFETCH(int, fault);
    const ExpressionReading calculator = ReadExpression(text);
    const ParsedAnswer trainer = ParseAnswer(text, variables, kind);
    const bool calculatorReads = calculator.outcome == ExpressionReading::Outcome::Read;
    QCOMPARE(calculatorReads, agreement != Agreement::TrainerOnly && agreement != Agreement::Neither);
    QCOMPARE(trainer.ok, agreement != Agreement::CalculatorOnly && agreement != Agreement::Neither);
    QCOMPARE(trainer.faultPosition, fault);
    switch (agreement) {
    case Agreement::Same:
        QCOMPARE(calculator.map.function(), trainer.function);
        break;
    case Agreement::CutAt255: {
        // The calculator's function is the trainer's reading of the first 255 characters.
        const ParsedAnswer head = ParseAnswer(text.left(255), calculator.map.variables(), kind);
        QVERIFY(head.ok);
        QCOMPARE(calculator.map.function(), head.function);
        QVERIFY(calculator.map.variables() < variables);
        break;
    }
    default:
        break;
    }
}

QTEST_GUILESS_MAIN(KarnaughMapTest)
#include "tst_KarnaughMap.moc"
