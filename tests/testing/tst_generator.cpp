// Generated questions held to paths of the test's own: a small evaluator of the formula
// language, the calculator's notation read here, prime implicants by enumeration and the
// minimum by exhaustive search over covers. Nothing here calls the engines the generator uses.
#include "PlatformErrors.h"
#include "QuestionGenerator.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>

using quiz::GeneratedKind;
Q_DECLARE_METATYPE(quiz::GeneratedKind)

namespace {

// Truth table as a bit set over set numbers (the first variable the most significant digit).
using Table = quint32;

// Recursive descent over the formula language: '!' binds tightest, then & | / together, then +,
// then -, then ~ and @ together, each level left to right.
class Evaluator {
public:
    // Evaluates the formula at one row of its truth table: m_row holds the variables' values as
    // bits and m_n is how many variables there are.
    Evaluator(const QString& text, int row, int n) : m_text(text), m_row(row), m_n(n) {}
    // Parses and evaluates the whole text in one pass. Text left over after a complete formula,
    // such as an unmatched ')', marks the result failed.
    bool value() {
        const bool v = equivalence();
        if (m_pos != m_text.size())
            m_failed = true;
        return v;
    }
    bool failed() const { return m_failed; }

private:
    // Past the end this yields a null QChar, which matches no operator, so each loop stops there.
    QChar peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }
    // '~' yields true when both sides agree and '@' when they differ. A chain is folded left to
    // right, so a~b@c means (a~b)@c.
    bool equivalence() {
        bool v = implication();
        while (peek() == u'~' || peek() == u'@') {
            const QChar op = m_text[m_pos++];
            const bool r = implication();
            v = op == u'~' ? v == r : v != r;
        }
        return v;
    }
    // Implication is false only for 1-0. Chains fold to the left, so a-b-c is (a-b)-c, not
    // a-(b-c).
    bool implication() {
        bool v = disjunction();
        while (peek() == u'-') {
            ++m_pos;
            const bool r = disjunction();
            v = !v || r;
        }
        return v;
    }
    bool disjunction() {
        bool v = conjunction();
        while (peek() == u'+') {
            ++m_pos;
            const bool r = conjunction();
            v = v || r;
        }
        return v;
    }
    // '&' is AND, '|' is NOT-AND and '/' is NOT-OR, all at one precedence. For example, 1|1 gives
    // 0 and 0/0 gives 1.
    bool conjunction() {
        bool v = unary();
        while (peek() == u'&' || peek() == u'|' || peek() == u'/') {
            const QChar op = m_text[m_pos++];
            const bool r = unary();
            v = op == u'&' ? v && r : op == u'|' ? !(v && r) : !(v || r);
        }
        return v;
    }
    // Only one '!' is taken here and it applies to a primary, so "!!a" fails: the second '!'
    // reaches primary() as a character that is not a variable.
    bool unary() {
        if (peek() == u'!') {
            ++m_pos;
            return !primary();
        }
        return primary();
    }
    // The position always advances, even past the end. At the end c is the null QChar, which falls
    // through to the variable test with a negative index and fails.
    bool primary() {
        const QChar c = peek();
        ++m_pos;
        if (c == u'(') {
            const bool v = equivalence();
            // A missing ')' fails the parse, but the position still advances so that parsing can
            // unwind.
            if (peek() != u')')
                m_failed = true;
            ++m_pos;
            return v;
        }
        if (c == u'0' || c == u'1')
            return c == u'1';
        // Letters a, b, c… name the variables in order. Any other character, including a letter
        // past the m_n-th, fails the parse and yields false.
        const int v = c.unicode() - u'a';
        if (v < 0 || v >= m_n) {
            m_failed = true;
            return false;
        }
        // Variable a is the most significant bit of the row. For n=3 and row 5 (binary 101), a=1,
        // b=0 and c=1.
        return (m_row >> (m_n - 1 - v)) & 1;
    }

    QString m_text;
    qsizetype m_pos = 0;
    int m_row, m_n;
    bool m_failed = false;
};

// Bit `row` of the table is set when the formula is true at that row. Five variables give 32 rows,
// exactly the width of Table. On a failed parse it returns false at once and leaves the table
// partly filled.
bool tableOfFormula(const QString& text, int n, Table& table) {
    table = 0;
    for (int row = 0; row < (1 << n); ++row) {
        Evaluator e(text, row, n);
        const bool v = e.value();
        if (e.failed())
            return false;
        table |= Table(v) << row;
    }
    return true;
}

// A product as the set numbers it covers, with its literal count.
struct Product {
    // Bit k is set when set number k makes every literal of the product true.
    Table covers = 0;
    // Counts literals, not variables, though readSumOfProducts rejects a variable repeated in one
    // term.
    int literals = 0;
};

// "!a&b+c" read as products; false when the text is not a sum of products in that notation.
bool readSumOfProducts(const QString& text, int n, QList<Product>& products) {
    // A term or literal left empty by splitting fails the literal length check, so empty text,
    // "a+" and "a&&b" are all rejected.
    products.clear();
    for (const QString& term : text.split(u'+')) {
        int fixedMask = 0, fixedValue = 0;
        Product p;
        for (const QString& lit : term.split(u'&')) {
            const bool negated = lit.startsWith(u'!');
            // A literal is exactly one letter, optionally preceded by a single '!'.
            if (lit.size() != 1 + int(negated))
                return false;
            const int v = lit.back().unicode() - u'a' + 1;
            // The variable must be one of the n, and a variable already fixed in this term is
            // rejected, so "a&!a" and "a&a" are both refused.
            if (v < 1 || v > n || (fixedMask & (1 << (n - v))))
                return false;
            fixedMask |= 1 << (n - v);
            fixedValue |= negated ? 0 : 1 << (n - v);
            ++p.literals;
        }
        // A row is covered when its bits agree with the fixed ones. For n=3 and "!a&b", the mask
        // is 110 and the value is 010, so rows 2 and 3 are covered and covers is 0b1100.
        for (int row = 0; row < (1 << n); ++row)
            if ((row & fixedMask) == fixedValue)
                p.covers |= Table(1) << row;
        products.append(p);
    }
    return true;
}

// The function a sum of products computes: the OR of what its products cover.
Table unionOf(const QList<Product>& products) {
    Table t = 0;
    for (const Product& p : products)
        t |= p.covers;
    return t;
}

// The literal total that minimumCost() compares first.
int literalsOf(const QList<Product>& products) {
    int l = 0;
    for (const Product& p : products)
        l += p.literals;
    return l;
}

// Every product over n variables that covers only ones and loses that when any literal goes.
QList<Product> primes(Table f, int n) {
    // Every product over n variables, as a pair of a mask of fixed variables and their values, is
    // tried: 3^n pairs survive the subset check, 243 for n=5. Only those covering no zero of f are
    // kept.
    QList<Product> all;
    for (int mask = 0; mask < (1 << n); ++mask)
        for (int value = 0; value < (1 << n); ++value) {
            // Skips values that set a bit outside the mask, so each product is built once.
            if ((value & ~mask) != 0)
                continue;
            Product p;
            p.literals = std::popcount(unsigned(mask));
            for (int row = 0; row < (1 << n); ++row)
                if ((row & mask) == value)
                    p.covers |= Table(1) << row;
            if ((p.covers & ~f) == 0)
                all.append(p);
        }
    // A kept implicant is prime unless an implicant with fewer literals covers all its rows. Such
    // an implicant is a strictly larger cube, since cubes with equal cover have equal literal
    // counts.
    QList<Product> out;
    for (const Product& p : all)
        if (std::none_of(all.begin(), all.end(), [&](const Product& q) {
                return q.literals < p.literals && (q.covers & p.covers) == p.covers;
            }))
            out.append(p);
    return out;
}

// A prime counts once if it covers some one of f that no other prime in ps covers. The break stops
// further rows from counting it again.
int essentialCount(const QList<Product>& ps, Table f, int n) {
    int count = 0;
    for (const Product& p : ps)
        for (int row = 0; row < (1 << n); ++row) {
            if (!((p.covers >> row) & 1) || !((f >> row) & 1))
                continue;
            int coveredBy = 0;
            for (const Product& q : ps)
                coveredBy += (q.covers >> row) & 1;
            if (coveredBy == 1) {
                ++count;
                break;
            }
        }
    return count;
}

// The least (literals, products) of a cover of f, over every subset of its primes.
std::pair<int, int> minimumCost(Table f, int n) {
    // Every nonempty subset of primes is tried, so 22 primes already means about four million
    // subsets. Beyond that the test aborts rather than run for too long.
    const QList<Product> ps = primes(f, n);
    if (ps.size() > 22)
        qFatal("too many primes for an exhaustive search: %d", int(ps.size()));
    // Remains (INT_MAX, INT_MAX) when no subset covers exactly f, as for f = 0, which has no
    // primes.
    std::pair<int, int> best{INT_MAX, INT_MAX};
    for (quint32 subset = 1; subset < (1u << ps.size()); ++subset) {
        Table t = 0;
        int lits = 0;
        for (int i = 0; i < ps.size(); ++i)
            if (subset & (1u << i)) {
                t |= ps[i].covers;
                lits += ps[i].literals;
            }
        // A subset of primes never covers a zero, so comparing the union with f also checks it
        // covers every one.
        if (t == f)
            best = std::min(best, std::pair{lits, std::popcount(subset)});
    }
    return best;
}

// Sets bit k for each set number k in the list. A repeated number changes nothing.
Table tableOfOnes(const QList<int>& ones) {
    Table t = 0;
    for (int k : ones)
        t |= Table(1) << k;
    return t;
}

// Makes `out` from `settings`; the generator's message when it throws, else nothing. An exception
// out of a test function would end the whole test program instead of failing the test at hand.
QString generate(const quiz::GeneratorSettings& settings, QList<quiz::GeneratedQuestion>& out) {
    try {
        out = quiz::generateQuestions(settings);
        return {};
    } catch (const PlatformError& e) {
        return e.message();
    }
}

} // namespace

class GeneratorTest : public QObject {
    Q_OBJECT
private slots:
    void everyQuestionChecksOut_data();
    void everyQuestionChecksOut();
    void rightPositionsAreEven();
    void seedRepeatsTheTest();
    void settingsOutOfRange_data();
    void settingsOutOfRange();
    void cancelStopsTheGeneration();
    void noSimpleRuleGuesses_data();
    void noSimpleRuleGuesses();
    void oneNotationAndALegend();
};

// One row for each kind and each number of variables from 3 to 5.
void GeneratorTest::everyQuestionChecksOut_data() {
    QTest::addColumn<GeneratedKind>("kind");
    QTest::addColumn<int>("variables");
    for (GeneratedKind kind : quiz::AllGeneratedKinds)
        for (int n : {3, 4, 5})
            QTest::addRow("%s, %d variables", qPrintable(quiz::generatedKindName(kind)), n) << kind << n;
}

void GeneratorTest::everyQuestionChecksOut() {
    QFETCH(GeneratedKind, kind);
    QFETCH(int, variables);
    const int n = variables;
    QList<quiz::GeneratedQuestion> qs;
    // The settings hold kinds, number of questions, variables and seed. An empty string means the
    // generator did not throw.
    QCOMPARE(generate({{kind}, 40, n, 20261216}, qs), QString());
    QCOMPARE(qs.size(), 40);
    for (const quiz::GeneratedQuestion& g : qs) {
        const quiz::Question& q = g.question;
        // Context printed with every failed check: the question text and its three variants.
        const QString where =
            q.text + QStringLiteral(" | ") + QStringList(q.variants.begin(), q.variants.end()).join(" | ");
        QVERIFY2(q.right >= 1 && q.right <= 3, qPrintable(where));
        QVERIFY2(q.variants[0] != q.variants[1] && q.variants[1] != q.variants[2] &&
                     q.variants[0] != q.variants[2],
                 qPrintable(where));
        QCOMPARE(g.kind, kind);
        // The question shows what it was made from, and the function is the formula's.
        Table f = tableOfOnes(g.ones);
        // A question without a formula must list its set numbers, separated by ", " and followed
        // by " (". One with a formula must show it followed by '?', and the formula's table must
        // equal the listed ones.
        if (g.formula.isEmpty()) {
            QStringList numbers;
            for (int k : g.ones)
                numbers << QString::number(k);
            QVERIFY2(q.text.contains(numbers.join(", ") + " ("), qPrintable(where));
        } else {
            QVERIFY2(q.text.contains(g.formula + u'?'), qPrintable(where));
            Table t;
            QVERIFY2(tableOfFormula(g.formula, n, t), qPrintable(where));
            QCOMPARE(t, f);
        }
        // For five variables the shift would be by 32, past the width of Table, so all ones is
        // written out. For n=3 the expression gives (1<<8)-1 = 0xFF.
        const Table all = (n == 5) ? 0xFFFFFFFFu : (Table(1) << (1 << n)) - 1;
        // No question may be about a constant function.
        QVERIFY2(f != 0 && f != all, qPrintable(where));

        for (int v = 0; v < 3; ++v) {
            const bool marked = v + 1 == q.right;
            const QString& variant = q.variants[v];
            bool right = false;
            switch (kind) {
            case GeneratedKind::MinimalSumOfProducts: {
                QList<Product> ps;
                QVERIFY2(readSumOfProducts(variant, n, ps), qPrintable(where));
                const bool equivalent = unionOf(ps) == f;
                // Up to four variables the true minimum is found by exhaustive search. A variant
                // is right only if it is equivalent to f and has both the least literal count and
                // the least product count.
                if (n <= 4) {
                    const auto [lits, products] = minimumCost(f, n);
                    right = equivalent && literalsOf(ps) == lits && ps.size() == products;
                } else {
                    // Five variables: the right one's cost is the least of the three equivalent ones.
                    right = equivalent;
                    // An unmarked equivalent variant that costs no more than the marked one counts
                    // as right. That fails the check below, so the marked variant must be strictly
                    // cheapest among the equivalent ones.
                    if (!marked && equivalent) {
                        QList<Product> best;
                        readSumOfProducts(q.variants[q.right - 1], n, best);
                        right =
                            std::pair(literalsOf(ps), ps.size()) <= std::pair(literalsOf(best), best.size());
                    }
                }
                break;
            }
            case GeneratedKind::PrimeImplicantCount:
                right = variant == QString::number(primes(f, n).size());
                break;
            case GeneratedKind::EssentialPrimeImplicantCount:
                right = variant == QString::number(essentialCount(primes(f, n), f, n));
                break;
            case GeneratedKind::EquivalentFormula: {
                Table t;
                QVERIFY2(tableOfFormula(variant, n, t), qPrintable(where));
                right = t == f;
                break;
            }
            case GeneratedKind::PerfectFormTerms: {
                const int ones = std::popcount(f);
                // A perfect conjunctive form has one term for each zero of f, a disjunctive form
                // one for each one. For n=4 with 6 ones, that is 10 and 6 terms.
                right = variant == QString::number(g.conjunctive ? (1 << n) - ones : ones);
                QVERIFY(q.text.contains(g.conjunctive ? QStringLiteral("СКНФ") : QStringLiteral("СДНФ")));
                break;
            }
            }
            // Each variant must be right exactly when it is the marked one, so the marked answer
            // is the only correct one.
            QVERIFY2(right == marked, qPrintable(QStringLiteral("variant %1 of: %2").arg(v + 1).arg(where)));
        }
    }
}

// Over a long run of every kind, each position holds the right variant about a third of the time.
void GeneratorTest::rightPositionsAreEven() {
    // 600 questions over every kind with four variables. The expected count at each position is
    // 200, and the bounds allow 40 either way.
    const QList<GeneratedKind> kinds(quiz::AllGeneratedKinds.begin(), quiz::AllGeneratedKinds.end());
    QList<quiz::GeneratedQuestion> qs;
    QCOMPARE(generate({kinds, 600, 4, 7}, qs), QString());
    int at[3] = {};
    for (const quiz::GeneratedQuestion& g : qs)
        ++at[g.question.right - 1];
    for (int count : at)
        QVERIFY2(count > 160 && count < 240,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(at[0]).arg(at[1]).arg(at[2])));
}

void GeneratorTest::seedRepeatsTheTest() {
    const QList<GeneratedKind> kinds(quiz::AllGeneratedKinds.begin(), quiz::AllGeneratedKinds.end());
    // Reduces a run to one string for each question: text, variants and right position. A run that
    // throws yields just the message, which then fails the size check.
    const auto texts = [&](quint32 seed) {
        QList<quiz::GeneratedQuestion> qs;
        const QString error = generate({kinds, 15, 4, seed}, qs);
        QStringList out;
        for (const quiz::GeneratedQuestion& g : qs)
            out << g.question.text +
                       QStringList(g.question.variants.begin(), g.question.variants.end()).join("|") +
                       QString::number(g.question.right);
        return error.isEmpty() ? out : QStringList{error};
    };
    const QStringList first = texts(99);
    QCOMPARE(first.size(), 15);
    QCOMPARE(texts(99), first);
    const QStringList other = texts(100);
    QCOMPARE(other.size(), 15);
    // A different seed must give a different set of questions.
    QVERIFY(other != first);
    QCOMPARE(QSet<QString>(first.begin(), first.end()).size(), first.size()); // no question twice
}

// Each row probes one bound: zero kinds, 0 and 1002 questions around the 1 to 1001 range, and 2
// and 6 variables around the 3 to 5 range.
void GeneratorTest::settingsOutOfRange_data() {
    QTest::addColumn<int>("kinds");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("variables");
    QTest::addColumn<QString>("message");
    QTest::newRow("no kind") << 0 << 5 << 4 << "Не выбран ни один вид вопросов.";
    QTest::newRow("no questions") << 1 << 0 << 4 << "Число вопросов должно быть от 1 до 1001.";
    QTest::newRow("more than a test holds") << 1 << 1002 << 4 << "Число вопросов должно быть от 1 до 1001.";
    QTest::newRow("two variables") << 1 << 5 << 2 << "Число переменных должно быть от 3 до 5.";
    QTest::newRow("six variables") << 1 << 5 << 6 << "Число переменных должно быть от 3 до 5.";
}

void GeneratorTest::settingsOutOfRange() {
    QFETCH(int, kinds);
    QFETCH(int, questions);
    QFETCH(int, variables);
    QFETCH(QString, message);
    quiz::GeneratorSettings s;
    // With zero kinds, s.kinds is left as the default settings hold it. Any other value selects a
    // single kind.
    if (kinds)
        s.kinds = {GeneratedKind::PrimeImplicantCount};
    s.questions = questions;
    s.variables = variables;
    // generateQuestions is called directly, so the exception has to be caught here. Returning
    // normally fails the row.
    try {
        quiz::generateQuestions(s);
        QFAIL("no error");
    } catch (const PlatformError& e) {
        QCOMPARE(e.message(), message);
    }
}

// The flag is looked at between questions; the third look says stop, and no further question is made.
void GeneratorTest::cancelStopsTheGeneration() {
    int looks = 0;
    quiz::GeneratorSettings s{{GeneratedKind::PrimeImplicantCount}, 50, 4, 3};
    // Counts every time the flag is consulted, and says stop on the third.
    s.cancelled = [&looks] { return ++looks == 3; };
    QList<quiz::GeneratedQuestion> qs;
    QCOMPARE(generate(s, qs), QStringLiteral("Генерация прервана."));
    // Exactly three looks shows the generator stops asking once it is told to stop.
    QCOMPARE(looks, 3);
    QVERIFY(qs.isEmpty());
}

// A student who answers by the shape of the variants alone: the longest, the shortest, the one of
// middle length, the largest, smallest or middle number, or always the same position. Over a
// thousand questions of each kind no such rule may win more than 40% (chance is a third).
void GeneratorTest::noSimpleRuleGuesses_data() {
    QTest::addColumn<GeneratedKind>("kind");
    for (GeneratedKind kind : quiz::AllGeneratedKinds)
        QTest::newRow(qPrintable(quiz::generatedKindName(kind))) << kind;
}

void GeneratorTest::noSimpleRuleGuesses() {
    QFETCH(GeneratedKind, kind);
    // Called without generate(), so an exception here would end the test program, as generate()
    // describes.
    const QList<quiz::GeneratedQuestion> qs = quiz::generateQuestions({{kind}, 1000, 4, 20261217});
    const bool numeric = kind == GeneratedKind::PrimeImplicantCount ||
                         kind == GeneratedKind::EssentialPrimeImplicantCount ||
                         kind == GeneratedKind::PerfectFormTerms;
    // Each rule names the position it picks; ties go to the first position.
    using Rule = std::function<int(const quiz::Question&)>;
    // Builds a rule that orders the three positions by key and returns the one at the given rank:
    // 0 is the least and 2 the greatest. The stable sort keeps equal keys in position order.
    const auto byKey = [](const std::function<double(const QString&)>& key, int rank) {
        return [key, rank](const quiz::Question& q) {
            std::array<int, 3> order{0, 1, 2};
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return key(q.variants[a]) < key(q.variants[b]); });
            return order[size_t(rank)];
        };
    };
    const auto length = [](const QString& v) { return double(v.size()); };
    // Applied only to numeric kinds, whose variants are numbers.
    const auto value = [](const QString& v) { return v.toDouble(); };
    QList<std::pair<QString, Rule>> rules = {
        {"shortest", byKey(length, 0)},
        {"middle length", byKey(length, 1)},
        {"longest", byKey(length, 2)},
        {"first", [](const quiz::Question&) { return 0; }},
        {"second", [](const quiz::Question&) { return 1; }},
        {"third", [](const quiz::Question&) { return 2; }},
    };
    // Value rules apply only where variants are numbers.
    if (numeric)
        rules +=
            {{"smallest", byKey(value, 0)}, {"middle value", byKey(value, 1)}, {"largest", byKey(value, 2)}};
    for (const auto& [name, rule] : rules) {
        int wins = 0;
        for (const quiz::GeneratedQuestion& g : qs)
            wins += rule(g.question) + 1 == g.question.right;
        // 400 of 1000 is the 40% bound, where chance alone gives about 333.
        QVERIFY2(wins <= 400, qPrintable(QStringLiteral("%1 wins %2 of 1000").arg(name).arg(wins)));
    }
}

// NOT is "!" everywhere ("~" is equivalence in the formula language); a question whose formulas
// use @ - | / explains them on its line; no variant is longer than 60 characters.
void GeneratorTest::oneNotationAndALegend() {
    const QList<GeneratedKind> kinds(quiz::AllGeneratedKinds.begin(), quiz::AllGeneratedKinds.end());
    int legends = 0;
    // Five variables and 300 questions over every kind, so formulas are long enough for the length
    // bound and rare operators turn up.
    for (const quiz::GeneratedQuestion& g : quiz::generateQuestions({kinds, 300, 5, 31})) {
        const quiz::Question& q = g.question;
        const QString all = q.text + QStringList(q.variants.begin(), q.variants.end()).join(u' ');
        QVERIFY2(!all.contains(QStringLiteral("X1")) && !all.contains(QStringLiteral("~.")) &&
                     !all.contains(QStringLiteral("~+")),
                 qPrintable(all));
        for (const QString& v : q.variants)
            QVERIFY2(v.size() <= 60, qPrintable(v));
        const QString formulas = g.formula + QStringList(q.variants.begin(), q.variants.end()).join(u' ');
        // A question must carry the legend exactly when its formula or variants use @, -, | or /.
        const bool rare = formulas.contains(u'@') || formulas.contains(u'-') || formulas.contains(u'|') ||
                          formulas.contains(u'/');
        QCOMPARE(q.text.contains(QStringLiteral("(Обозначения: ")), rare);
        if (formulas.contains(u'|'))
            QVERIFY2(q.text.contains(QStringLiteral("| — штрих Шеффера")), qPrintable(q.text));
        legends += rare;
    }
    // More than 20 questions with a legend, so the legend check above cannot pass without ever
    // being tested.
    QVERIFY(legends > 20);
}

// Runs with a console application and no windows; the generator needs none.
QTEST_GUILESS_MAIN(GeneratorTest)
#include "tst_generator.moc"
