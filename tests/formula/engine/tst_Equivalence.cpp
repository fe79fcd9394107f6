// The equivalence decision by decision diagrams, held to the row-by-row comparison of the compiled
// evaluator on seeded random pairs of 20 to 24 variables: rewritings that keep the function, and
// near misses that differ from it in exactly one row.
#include "DecisionDiagram.h"
#include "FormulaEngine.h"
#include "FormulaTree.h"
#include "RandomFormula.h"

#include <QTest>

#include <array>
#include <string>

using namespace formula;

Q_DECLARE_METATYPE(formula::Equivalence)

namespace {

constexpr char OpSymbol[] = {'&', '|', '/', '+', '-', '~', '@'}; // in the order of tree::Op

bool apply(int op, bool a, bool b) {
    switch (tree::Op(op)) {
    case tree::Op::And:
        return a && b;
    case tree::Op::Nand:
        return !(a && b);
    case tree::Op::Nor:
        return !(a || b);
    case tree::Op::Or:
        return a || b;
    case tree::Op::Imp:
        return !a || b;
    case tree::Op::Eqv:
        return a == b;
    case tree::Op::Xor:
        return a != b;
    }
    return false;
}

// A random formula written again with every operation replaced by a random equivalent form:
// another operator with negated operands and result (De Morgan, implication as disjunction, sum
// modulo two as equivalence), operands swapped where that is allowed, and every group bracketed.
class Rewriter {
public:
    Rewriter(const Formula& f, RandomFormula& rng) : m_rng(rng) {
        m_root = tree::Parser(f, CollectVariables(f), m_nodes).parse();
        m_vars = CollectVariables(f);
    }

    std::string rewrite() { return operand(m_root, false); }

private:
    struct Form {
        int op;
        bool negateLeft, negateRight, negateResult, swapped;
    };

    // Text of an operand with the value of node idx, negated when `negate`.
    std::string operand(int idx, bool negate) {
        const tree::Node& nd = m_nodes[size_t(idx)];
        const bool neg = nd.negated != negate;
        if (nd.kind == tree::Node::Constant)
            return std::string(1, char('0' + (nd.value != neg)));
        if (nd.kind == tree::Node::Variable)
            return (neg ? "!" : "") + std::string(1, m_vars[nd.value]);
        const Form form = pickForm(int(nd.op));
        std::string left = operand(nd.left, form.negateLeft), right = operand(nd.right, form.negateRight);
        if (form.swapped)
            std::swap(left, right);
        const std::string group = "(" + left + OpSymbol[form.op] + right + ")";
        return (neg != form.negateResult ? "!" : "") + group;
    }

    Form pickForm(int op) {
        std::vector<Form> forms;
        for (int target = 0; target < 7; ++target)
            for (int bits = 0; bits < 16; ++bits) {
                const Form f{target, bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
                bool same = true;
                for (int row = 0; row < 4 && same; ++row) {
                    const bool a = row & 1, b = row & 2;
                    const bool x = a != f.negateLeft, y = b != f.negateRight;
                    same = apply(op, a, b) ==
                           ((f.swapped ? apply(target, y, x) : apply(target, x, y)) != f.negateResult);
                }
                if (same)
                    forms.push_back(f);
            }
        return forms[m_rng.pick(unsigned(forms.size()))];
    }

    RandomFormula& m_rng;
    std::vector<tree::Node> m_nodes;
    int m_root = -1;
    QByteArray m_vars;
};

// A sound formula of at most `maxLength` characters with 20 to 24 distinct letters.
Formula wideFormula(RandomFormula& rng, int maxLength) {
    static const char joins[] = "&|/+-~@";
    for (;;) {
        const int letters = 20 + int(rng.pick(5));
        Formula f = "(" + rng.next(letters) + ")";
        while (CollectVariables(f).size() < 20 && f.size() < maxLength)
            f += joins[rng.pick(7)] + ("(" + rng.next(letters) + ")");
        if (f.size() <= maxLength && CollectVariables(f).size() >= 20)
            return f;
    }
}

// The formula with the value of row k flipped: its minterm is added modulo two.
Formula flipRow(const Formula& f, quint64 k) {
    const QByteArray vars = CollectVariables(f);
    const int n = int(vars.size());
    Formula minterm;
    for (int j = 0; j < n; ++j) {
        if (j > 0)
            minterm += '&';
        if (!((k >> (n - 1 - j)) & 1))
            minterm += '!';
        minterm += vars[j];
    }
    return "(" + f + ")@" + minterm;
}

// Inner products of 18 variables with independent functions of the other 8: every assignment
// of the first 18 leaves a different function of the last 8, so with the letters in alphabetical
// order the diagram needs more than 2^18 nodes. Putting the letter list first forces that order.
const Formula Wide = "(a&s)@(b&t)@(c&u)@(d&v)@(e&w)@(f&x)@(g&y)@(h&z)@(i&s&t)@(j&t&u)@(k&u&v)@(l&v&w)@"
                     "(m&w&x)@(n&x&y)@(o&y&z)@(p&s&u)@(q&t&v)@(r&u&w)";
const Formula WideInOrder = "0&(a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s+t+u+v+w+x+y+z)@" + Wide;

} // namespace

class EquivalenceTest : public QObject {
    Q_OBJECT

private slots:
    void agreesWithRows_data();
    void agreesWithRows();
    void diagramGivesUpPastItsBudget();
    void largeDiagramsFallBackToRows_data();
    void largeDiagramsFallBackToRows();
};

void EquivalenceTest::agreesWithRows_data() {
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<Equivalence>("result");
    // Small pairs where the diagram's own tables could mix things up: nodes of one pair of children
    // at two levels, operands in either order, conjunction and sum modulo two of one pair.
    QTest::newRow("a and b") << QByteArray("a&(b+!b)") << QByteArray("b&(a+!a)")
                             << Equivalence::NotEquivalent;
    QTest::newRow("a&b and b&a") << QByteArray("a&b") << QByteArray("b&a") << Equivalence::Equivalent;
    QTest::newRow("a&b+(a@b) and a+b")
        << QByteArray("a&b+(a@b)") << QByteArray("a+b") << Equivalence::Equivalent;
    QTest::newRow("a@b and a&b") << QByteArray("(a@b)+0") << QByteArray("a&b") << Equivalence::NotEquivalent;
    RandomFormula rng(20261216);
    int rewritings = 0, nearMisses = 0;
    while (rewritings < 30 || nearMisses < 30) {
        const Formula f = wideFormula(rng, 120);
        const Formula g = takeFormula(QString::fromStdString(Rewriter(f, rng).rewrite()));
        if (g.size() > 190 || !CheckFormula(g).sound())
            continue;
        const QByteArray vars = CollectVariables(f);
        const quint64 row = rng.pick64(quint64(1) << vars.size());
        const Formula near = flipRow(g, row);
        if (near.size() > FormulaMax)
            continue;
        QTest::addRow("rewriting %d, %d variables", rewritings++, int(vars.size()))
            << f << g << Equivalence::Equivalent;
        QTest::addRow("row %llu flipped, %d variables", row, int(vars.size()))
            << f << near << Equivalence::NotEquivalent;
        ++nearMisses;
    }
}

void EquivalenceTest::agreesWithRows() {
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(Equivalence, result);
    QCOMPARE(CheckEquivalenceByRows(first, second), result); // the pair is what it claims to be
    QCOMPARE(CheckEquivalence(first, second), result);
    QCOMPARE(CheckEquivalence(second, first, 1), result);
    // Nodes with the same children at different levels meet in the table: still told apart.
    bdd::setLevelBlindLookup(true);
    const bdd::Verdict crowded = bdd::compare(first, second, CollectVariables(first), bdd::MaxNodes);
    bdd::setLevelBlindLookup(false);
    QCOMPARE(crowded, result == Equivalence::Equivalent ? bdd::Verdict::Same : bdd::Verdict::Differ);
}

void EquivalenceTest::diagramGivesUpPastItsBudget() {
    const QByteArray vars = CollectVariables(Wide);
    QCOMPARE(bdd::compare(WideInOrder, Wide, vars, 1 << 12), bdd::Verdict::GaveUp);
    QCOMPARE(bdd::compare(Wide, flipRow(Wide, 5), vars, 1 << 16), bdd::Verdict::Differ); // good order
    int polls = 0;
    const auto stopAtSecondPoll = [&](std::size_t) { return ++polls < 2; };
    QCOMPARE(bdd::compare(WideInOrder, Wide, vars, 1 << 20, stopAtSecondPoll), bdd::Verdict::GaveUp);
    QCOMPARE(polls, 2);
}

void EquivalenceTest::largeDiagramsFallBackToRows_data() {
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<Equivalence>("result");
    QTest::newRow("equivalent") << Wide << Equivalence::Equivalent;
    QTest::newRow("last row flipped") << flipRow(Wide, (quint64(1) << 26) - 1) << Equivalence::NotEquivalent;
}

void EquivalenceTest::largeDiagramsFallBackToRows() {
    QFETCH(QByteArray, second);
    QFETCH(Equivalence, result);
    QCOMPARE(CheckEquivalence(WideInOrder, second, 1), result); // rows after the diagram gives up
    QCOMPARE(CheckEquivalence(WideInOrder, second, 2), result); // rows alongside the diagram
}

QTEST_APPLESS_MAIN(EquivalenceTest)
#include "tst_Equivalence.moc"
