/*
 * Checks a student's typed minimisation answer against a task function and its exact minimum, and
 * supplies the trainer's helpers: Russian count words, random task functions and the loop pieces
 * that draw a cube on the map. ParseAnswer runs the text through AnswerReader, a recursive-descent
 * reader that builds a flat node vector with "+" binding loosest, then "." and the postfix "~".
 * FormFlattener turns that tree into terms of literals, refusing anything not in the chosen
 * two-level form, and the terms are evaluated as minterm sets and counted. CheckAnswer reports the
 * first fault or the first differing minterm, or compares the answer's cost with the minimum's.
 */
#include "TrainerTask.h"

#include <algorithm>
#include <array>
#include <optional>

namespace karnaugh {

// Russian counting words: 1 произведение, 2 произведения, 5 произведений.
QString Counted(int n, const char16_t* one, const char16_t* few, const char16_t* many) {
    // Counts ending in 11–14 take the many form whatever the last digit; otherwise a last digit of
    // 1 takes one, 2–4 take few, and the rest many: 21 произведение, 3 суммы, 12 литералов.
    const int tens = n % 100, units = n % 10;
    const char16_t* word = many;
    if (tens < 11 || tens > 14) {
        if (units == 1)
            word = one;
        else if (units >= 2 && units <= 4)
            word = few;
    }
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf16(word));
}

QString CountProducts(int n, FormKind kind) {
    return kind == FormKind::SumOfProducts ? Counted(n, u"произведение", u"произведения", u"произведений")
                                           : Counted(n, u"сумма", u"суммы", u"сумм");
}
QString CountLiterals(int n) {
    return Counted(n, u"литерал", u"литерала", u"литералов");
}

namespace {

// v is 0-based: with 2 variables and v = 0 the set is {1, 3}.
MintermSet VariableMinterms(int variables, int v) {
    MintermSet s;
    for (unsigned m = 0; m < (1u << variables); ++m)
        if (m & (1u << v))
            s.set(m);
    return s;
}

// ---- reading the answer ----

struct Node {
    // Nodes live in one vector and point to their children by index, and a parent is always added
    // after its children.
    enum Kind { Variable, Constant, Not, And, Or } kind;
    int value = 0;    // variable index 0..n-1, or the constant
    int position = 0; // 1-based: the name, the digit, the "~", or the first operator of And/Or
    std::vector<int> children;
};

struct Fault {
    int position;
    QString reason;
};

class AnswerReader {
public:
    AnswerReader(const QString& text, int variables, const QStringList& aliases)
        : m_text(text), m_variables(variables), m_aliases(aliases) {}

    // The root node, or the first fault.
    std::optional<int> read() {
        // Positions are 1-based, and a text of spaces only counts as empty. A leftover ')' gets
        // its own message, because unexpected would only say what was expected.
        if (m_text.size() > kMaxAnswerLength)
            return fail(kMaxAnswerLength + 1,
                        QStringLiteral("ответ длиннее %1 знаков").arg(kMaxAnswerLength));
        skipBlanks();
        if (atEnd())
            return fail(1, QStringLiteral("ответ пуст"));
        const std::optional<int> root = sum();
        if (!root)
            return root;
        if (!atEnd()) {
            if (m_text[m_pos] == u')')
                return fail(m_pos + 1, QStringLiteral("лишняя закрывающая скобка"));
            return unexpected(QStringLiteral("ожидается «.», «+» или конец ответа"));
        }
        return root;
    }

    const Fault& fault() const { return m_fault; }
    const std::vector<Node>& nodes() const { return m_nodes; }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    void skipBlanks() {
        while (!atEnd() && m_text[m_pos] == u' ')
            ++m_pos;
    }
    // Only the first fault is kept; position 0 means none yet, which no real fault uses.
    std::nullopt_t fail(int position, const QString& reason) {
        if (m_fault.position == 0)
            m_fault = {position, reason};
        return std::nullopt;
    }
    // A fault at the current character: a foreign character is named as such wherever it is.
    std::nullopt_t unexpected(const QString& expected) {
        // At the end, the fault points one past the last character. A foreign character is named
        // before the expected token: controls and DEL with their code, anything above printable
        // ASCII, other operator signs with a hint, then anything neither a name character nor one
        // of ".+~()". A surrogate half is shown as "?".
        if (atEnd())
            return fail(int(m_text.size()) + 1, expected);
        const QChar ch = m_text[m_pos];
        const int at = m_pos + 1;
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || (ch.unicode() >= 0x80 && ch.unicode() < 0xA0))
            return fail(at, QStringLiteral("недопустимый управляющий символ (код %1)").arg(ch.unicode()));
        if (ch.unicode() > 0x7E || ch.isSurrogate())
            return fail(at, QStringLiteral("недопустимый символ «%1»")
                                .arg(ch.isSurrogate() ? QStringLiteral("?") : QString(ch)));
        if (QStringLiteral("=*^/").contains(ch))
            return fail(
                at, QStringLiteral("знак «%1» в ответе не используется: запишите ответ через «.», «+» и «~»")
                        .arg(ch));
        if (!IsNameChar(ch) && !QStringLiteral(".+~()").contains(ch))
            return fail(at, QStringLiteral("недопустимый символ «%1»").arg(ch));
        return fail(at, expected);
    }
    static bool IsNameChar(QChar ch) {
        return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
               ch == u'_';
    }

    int add(Node n) {
        m_nodes.push_back(std::move(n));
        return int(m_nodes.size()) - 1;
    }

    // While the next non-blank character is op, further operands join one n-ary node placed at the
    // first operator: "X1.X2.X3" gives one And with three children. A lone operand comes back
    // unchanged, with no one-child node.
    template <class Operand> std::optional<int> chain(char16_t op, Node::Kind kind, Operand operand) {
        std::optional<int> first = (this->*operand)();
        if (!first)
            return first;
        skipBlanks();
        if (atEnd() || m_text[m_pos] != op)
            return first;
        Node joined{kind, 0, m_pos + 1, {*first}};
        while (!atEnd() && m_text[m_pos] == op) {
            ++m_pos;
            skipBlanks();
            const std::optional<int> next = (this->*operand)();
            if (!next)
                return next;
            joined.children.push_back(*next);
            skipBlanks();
        }
        return add(std::move(joined));
    }

    std::optional<int> sum() { return chain(u'+', Node::Or, &AnswerReader::product); }
    std::optional<int> product() { return chain(u'.', Node::And, &AnswerReader::negated); }

    // "X1~~" gives Not(Not(X1)), and each Not is placed at its own '~'.
    std::optional<int> negated() {
        std::optional<int> operand = primary();
        if (!operand)
            return operand;
        for (skipBlanks(); !atEnd() && m_text[m_pos] == u'~'; skipBlanks()) {
            operand = add({Node::Not, 0, m_pos + 1, {*operand}});
            ++m_pos;
        }
        return operand;
    }

    std::optional<int> primary() {
        skipBlanks();
        if (atEnd())
            return unexpected(QStringLiteral("ожидается переменная, 0, 1 или «(»"));
        const QChar ch = m_text[m_pos];
        const int at = m_pos + 1;
        // Depth rises on '(' and falls on its ')'; an unclosed bracket is reported at the '('
        // itself.
        if (ch == u'(') {
            if (++m_depth > kMaxBracketDepth)
                return fail(at, QStringLiteral("скобки вложены глубже %1 раз").arg(kMaxBracketDepth));
            ++m_pos;
            const std::optional<int> inner = sum();
            if (!inner)
                return inner;
            skipBlanks();
            if (atEnd())
                return fail(at, QStringLiteral("скобка не закрыта"));
            if (m_text[m_pos] != u')')
                return unexpected(QStringLiteral("ожидается «.», «+» или «)»"));
            ++m_pos;
            --m_depth;
            return inner;
        }
        // A 0 or 1 is always a one-character constant, so "10" stops at its second character.
        if (ch == u'0' || ch == u'1') {
            ++m_pos;
            return add({Node::Constant, ch == u'1', at, {}});
        }
        if (!IsNameChar(ch))
            return unexpected(QStringLiteral("ожидается переменная, 0, 1 или «(»"));
        // A name is the longest run of name characters; an unknown one is quoted cut to 20
        // characters.
        int end = m_pos;
        while (end < m_text.size() && IsNameChar(m_text[end]))
            ++end;
        const QString name = m_text.mid(m_pos, end - m_pos);
        const int variable = lookUp(name);
        if (variable < 0)
            return fail(at, QStringLiteral("неизвестная переменная «%1»; в задаче переменные X1–X%2")
                                .arg(name.left(20))
                                .arg(m_variables));
        m_pos = end;
        return add({Node::Variable, variable, at, {}});
    }

    // X names win. An alias counts only when it is not empty and within the first m_variables
    // entries, and among equal aliases the lowest index wins.
    int lookUp(const QString& name) const {
        const QStringList x = DefaultNames(m_variables);
        if (const int v = int(x.indexOf(name)); v >= 0)
            return v;
        for (int v = 0; v < m_variables && v < m_aliases.size(); ++v)
            if (!m_aliases[v].isEmpty() && m_aliases[v] == name && !x.contains(name))
                return v;
        return -1;
    }

    QString m_text;
    int m_variables;
    QStringList m_aliases;
    int m_pos = 0;
    int m_depth = 0;
    Fault m_fault{0, {}};
    std::vector<Node> m_nodes;
};

// One literal, or a constant when variable is -1.
struct Literal {
    int variable = -1;
    bool positive = true; // for a constant: its value
};

// Turns the tree into terms of literals: products joined by "+" (or sums joined by ".").
class FormFlattener {
public:
    FormFlattener(const std::vector<Node>& nodes, FormKind kind) : m_nodes(nodes), m_kind(kind) {}

    std::optional<std::vector<std::vector<Literal>>> terms(int root) {
        std::vector<std::vector<Literal>> result;
        if (!outer(root, result))
            return std::nullopt;
        return result;
    }
    const Fault& fault() const { return m_fault; }

private:
    Node::Kind outerJoin() const { return m_kind == FormKind::SumOfProducts ? Node::Or : Node::And; }
    Node::Kind innerJoin() const { return m_kind == FormKind::SumOfProducts ? Node::And : Node::Or; }

    // Outer joins are walked through and any other node starts a new term, so "X1+(X2+X3)" gives
    // three terms.
    bool outer(int id, std::vector<std::vector<Literal>>& result) {
        const Node& n = m_nodes[size_t(id)];
        if (n.kind == outerJoin()) {
            for (int child : n.children)
                if (!outer(child, result))
                    return false;
            return true;
        }
        result.emplace_back();
        return inner(id, result.back());
    }

    // An outer join inside a term is refused and brackets are not distributed, so "(X1+X2).X3" is
    // no sum of products. Nots flip the sign once per '~' and must end at a variable or constant,
    // else the fault points at the outermost '~'. "1~" is stored as the constant false.
    bool inner(int id, std::vector<Literal>& term) {
        const Node& n = m_nodes[size_t(id)];
        if (n.kind == innerJoin()) {
            for (int child : n.children)
                if (!inner(child, term))
                    return false;
            return true;
        }
        if (n.kind == outerJoin())
            return fail(n.position, m_kind == FormKind::SumOfProducts
                                        ? QStringLiteral("это не сумма произведений: «+» внутри произведения")
                                        : QStringLiteral("это не произведение сумм: «.» внутри суммы"));
        bool positive = true;
        int at = id;
        while (m_nodes[size_t(at)].kind == Node::Not) {
            positive = !positive;
            at = m_nodes[size_t(at)].children.front();
        }
        const Node& operand = m_nodes[size_t(at)];
        if (operand.kind == Node::Variable)
            term.push_back({operand.value, positive});
        else if (operand.kind == Node::Constant)
            term.push_back({-1, (operand.value == 1) == positive});
        else
            return fail(n.position, QStringLiteral("«~» ставится только после переменной или константы"));
        return true;
    }

    bool fail(int position, const QString& reason) {
        m_fault = {position, reason};
        return false;
    }

    const std::vector<Node>& m_nodes;
    FormKind m_kind;
    Fault m_fault{0, {}};
};

} // namespace

namespace {

struct Run {
    int first, last;
    bool openLow = false, openHigh = false;
};

// The runs of consecutive positions 1..count where `inside` holds; runs touching both ends of a
// line that is not wholly inside meet across the edge.
std::vector<Run> RunsOf(int count, const std::function<bool(int)>& inside) {
    // A run touching both ends is marked open only when there are at least two runs: count 4 with
    // 1 and 4 inside gives [1,1] open low and [4,4] open high.
    std::vector<Run> runs;
    for (int p = 1; p <= count; ++p) {
        if (!inside(p))
            continue;
        if (!runs.empty() && runs.back().last == p - 1)
            runs.back().last = p;
        else
            runs.push_back({p, p});
    }
    if (runs.size() >= 2 && runs.front().first == 1 && runs.back().last == count) {
        runs.front().openLow = true;
        runs.back().openHigh = true;
    }
    return runs;
}

// Bit v - 1 of cube.mask marks v as fixed and the same bit of cube.value gives its value. Starting
// at 1 or 2 and stepping 2 tests the column or the row variables.
bool MatchesAxis(const Cube& cube, int variables, int firstVariable, int position) {
    for (int v = firstVariable; v <= variables; v += 2)
        if ((cube.mask >> (v - 1)) & 1)
            if (VariableIsOne(v, position) != bool((cube.value >> (v - 1)) & 1))
                return false;
    return true;
}

} // namespace

std::vector<LoopPiece> LoopPieces(int variables, const Cube& cube) {
    const MapShape shape = ShapeOf(variables);
    const auto columns = RunsOf(shape.cols, [&](int c) { return MatchesAxis(cube, variables, 1, c); });
    const auto rows = RunsOf(shape.rows, [&](int r) { return MatchesAxis(cube, variables, 2, r); });
    std::vector<LoopPiece> pieces;
    // Each row run is paired with each column run, so a cube wrapping both edges comes out as four
    // corner pieces.
    for (const Run& r : rows)
        for (const Run& c : columns)
            pieces.push_back(
                {c.first, c.last, r.first, r.last, c.openLow, c.openHigh, r.openLow, r.openHigh});
    return pieces;
}

BooleanFunction RandomTaskFunction(int variables, std::mt19937& rng) {
    variables = std::clamp(variables, 2, 6);
    // Each attempt draws its own density, then every minterm independently, repeating without
    // limit until the function is not constant and its minimum has at least two products.
    std::uniform_real_distribution<double> density(0.25, 0.6);
    for (;;) {
        std::bernoulli_distribution one(density(rng));
        BooleanFunction f{variables, {}};
        for (int m = 0; m < f.minterms(); ++m)
            f.ones.set(size_t(m), one(rng));
        if (!f.isConstant() && MinimumSumOfProducts(f).size() >= 2)
            return f;
    }
}

QStringList DefaultNames(int variables) {
    QStringList names;
    for (int v = 1; v <= variables; ++v)
        names << QStringLiteral("X%1").arg(v);
    return names;
}

ParsedAnswer ParseAnswer(const QString& text, int variables, FormKind kind, const QStringList& aliases) {
    ParsedAnswer result;
    AnswerReader reader(text, variables, aliases);
    const std::optional<int> root = reader.read();
    if (!root) {
        result.faultPosition = reader.fault().position;
        result.fault = reader.fault().reason;
        return result;
    }
    FormFlattener flattener(reader.nodes(), kind);
    const auto terms = flattener.terms(*root);
    if (!terms) {
        result.faultPosition = flattener.fault().position;
        result.fault = flattener.fault().reason;
        return result;
    }
    // For a sum of products, each product starts as every minterm and is narrowed by its literals,
    // and the sum gathers the products; a product of sums swaps the roles. Constants add no
    // literal.
    const bool sop = kind == FormKind::SumOfProducts;
    BooleanFunction f{variables, {}};
    const MintermSet all = f.domain();
    MintermSet value = sop ? MintermSet() : all;
    for (const auto& term : *terms) {
        MintermSet t = sop ? all : MintermSet();
        for (const Literal& lit : term) {
            MintermSet s;
            if (lit.variable < 0)
                s = lit.positive ? all : MintermSet();
            else
                s = lit.positive ? VariableMinterms(variables, lit.variable)
                                 : all & ~VariableMinterms(variables, lit.variable);
            t = sop ? (t & s) : (t | s);
            if (lit.variable >= 0)
                ++result.cost.literals;
        }
        value = sop ? (value | t) : (value & t);
    }
    // "0" as a sum of products has one term, no literal and an empty value, so it costs 0
    // products, while "1" keeps 1.
    result.cost.products = int(terms->size());
    // A lone "0" (or a lone "1" for a product of sums) is the form with no terms at all.
    if (terms->size() == 1 && result.cost.literals == 0 && value == (sop ? MintermSet() : all))
        result.cost.products = 0;
    f.ones = value;
    result.function = f;
    result.ok = true;
    return result;
}

CheckResult CheckAnswer(const TrainerTask& task, const QString& text, FormKind kind,
                        const SearchControl& control) {
    CheckResult result;
    const BooleanFunction f = task.map.function();
    // The task's names are passed as aliases, so the calculator's own variable names are accepted
    // beside X1..Xn.
    const ParsedAnswer answer = ParseAnswer(text, f.variables, kind, task.names);
    if (!answer.ok) {
        result.faultPosition = answer.faultPosition;
        result.message = QStringLiteral("Ошибка в выражении (позиция %1): %2.")
                             .arg(answer.faultPosition)
                             .arg(answer.fault);
        return result;
    }
    result.answerCost = answer.cost;
    // The comparison stays within the domain. The lowest differing minterm is reported, and X_v
    // takes bit v - 1 of it.
    const MintermSet differ = (answer.function.ones ^ f.ones) & f.domain();
    if (differ.any()) {
        const unsigned m = unsigned(differ._Find_first());
        result.verdict = Verdict::NotEquivalent;
        result.differingMinterm = int(m);
        QStringList values;
        for (int v = 1; v <= f.variables; ++v)
            values << QStringLiteral("X%1 = %2").arg(v).arg((m >> (v - 1)) & 1);
        result.message = QStringLiteral("Не равносильно: при %1 функция равна %2, а ваше выражение равно %3 "
                                        "(клетка отмечена на карте).")
                             .arg(values.join(QStringLiteral(", ")))
                             .arg(int(f.ones.test(m)))
                             .arg(int(answer.function.ones.test(m)));
        return result;
    }
    // The exact minimum is computed only for an equivalent answer, because that search may take
    // long on a large map.
    const std::vector<Cube> minimum =
        kind == FormKind::SumOfProducts ? MinimumSumOfProducts(f, control) : MinimumProductOfSums(f, control);
    result.minimumCost = CostOf(minimum);
    const FormCost& mine = answer.cost;
    const FormCost& best = result.minimumCost;
    // Any cost other than the minimum's, in products or literals, gives NotMinimal.
    if (mine == best) {
        result.verdict = Verdict::Minimal;
        result.message = QStringLiteral("Верно и минимально: %1 и %2.")
                             .arg(CountProducts(mine.products, kind), CountLiterals(mine.literals));
        return result;
    }
    result.verdict = Verdict::NotMinimal;
    result.message =
        QStringLiteral("Верно, но не минимально: в вашем ответе %1 и %2, а в минимальной форме %3 и %4.")
            .arg(CountProducts(mine.products, kind), CountLiterals(mine.literals),
                 CountProducts(best.products, kind), CountLiterals(best.literals));
    return result;
}

} // namespace karnaugh
