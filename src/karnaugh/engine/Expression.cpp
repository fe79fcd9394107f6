/*
 * Turns a typed expression into the value of a map. TokenizeExpression replaces each distinct name
 * by a letter a, b, ... in place, and the letter form is then reduced one rule at a time until one
 * digit remains. ReduceStep and Reduce are written once over a side object that mirrors every
 * change: DigitValues computes a digit for one set of letter values, while DigitNodes records the
 * same steps as a graph that CompiledExpression::evaluate replays on 256-cell sets. ReadExpression
 * chains tokenizing, compiling and evaluating, and FillMapFromExpression copies a successful
 * reading into the calculator's state.
 */
#include "Expression.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "lesvariables.h"

#include <functional>
#include <string>
#include <vector>

namespace karnaugh {
namespace {

bool IsNameChar(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// Only 0 and 1 count as digits, so a lone 2 is a name character and becomes a name of its own.
bool IsDigit(char ch) {
    return ch == '0' || ch == '1';
}
// Only lowercase letters count: every other name character is blanked by the tokenizer, so a
// lowercase letter left in the text is one it wrote.
bool IsLetter(char ch) {
    return ch >= 'a' && ch <= 'z';
}

void RemoveBlanks(QByteArray& text) {
    text.replace(' ', QByteArray());
}

// This order is the precedence among operators that may stand side by side, because ReduceStep
// tries '.' everywhere before '=', '=' before '+', and so on. In 1+0=0 the '=' reduces first,
// giving 1+1 and then 1.
constexpr char kBinaryOps[] = {'.', '=', '+', '*', '^', '/'};

bool TightNeighbour(char ch) {
    return ch == '^' || ch == '/';
}
bool BlocksLooseOperator(char ch) {
    return ch == '.' || ch == '^' || ch == '/';
}

// Whether digit-op-digit starting at i may be reduced, given its neighbours.
bool NeighboursAllow(const std::string& t, size_t i, char op) {
    const char left = i > 0 ? t[i - 1] : '\0';
    const char right = i + 3 < t.size() ? t[i + 3] : '\0';
    // A '.' waits only for a '^' or '/' beside it, while every other operator also waits for a
    // '.'. So 1^0.1 never reduces: the '.' sees '^' on its left and the '^' sees '.' on its right.
    // 1^0^1 is stuck the same way, and both need brackets.
    if (op == '.')
        return !TightNeighbour(left) && !TightNeighbour(right);
    return !BlocksLooseOperator(left) && !BlocksLooseOperator(right);
}

// Works on the values 0 and 1: '=' is equality, '*' exclusive or, '^' the negated or and '/' the
// negated and.
int Apply(char op, int a, int b) {
    switch (op) {
    case '.':
        return a & b;
    case '=':
        return a == b;
    case '+':
        return a | b;
    case '*':
        return a ^ b;
    case '^':
        return !(a | b);
    default: // '/'
        return !(a & b);
    }
}

// One reduction step: the first rule in order that applies anywhere, at its leftmost place.
// `side` mirrors every change of the text so that a digit can carry more than its value.
template <class Side> bool ReduceStep(std::string& t, Side& side) {
    // The size is taken once, which is enough because each rule returns right after its first
    // change and never scans the shortened text.
    const size_t n = t.size();
    // Rule 1 is postfix negation: 1~ becomes 0 at the place of the digit.
    for (size_t i = 0; i + 1 < n; ++i)
        if (IsDigit(t[i]) && t[i + 1] == '~') {
            t[i] = side.negate(i, t[i]);
            t.erase(i + 1, 1);
            side.erase(i + 1, 1);
            return true;
        }
    // Rule 2 drops the brackets around a lone digit. The right bracket goes first, so that
    // position i still names the left one.
    for (size_t i = 0; i + 2 < n; ++i)
        if (t[i] == '(' && IsDigit(t[i + 1]) && t[i + 2] == ')') {
            t.erase(i + 2, 1);
            side.erase(i + 2, 1);
            t.erase(i, 1);
            side.erase(i, 1);
            return true;
        }
    // Rule 3 tries each operator in turn, scanning from the left. A later operator is tried only
    // when no earlier one can be reduced anywhere.
    for (const char op : kBinaryOps)
        for (size_t i = 0; i + 2 < n; ++i)
            if (t[i + 1] == op && IsDigit(t[i]) && IsDigit(t[i + 2]) && NeighboursAllow(t, i, op)) {
                // The result takes the left digit's place, and the operator and right digit go, so
                // the side stays aligned with the text.
                t[i] = side.binary(i, op, t[i], t[i + 2]);
                t.erase(i + 1, 2);
                side.erase(i + 1, 2);
                return true;
            }
    return false;
}

template <class Side> bool Reduce(std::string& t, Side& side) {
    bool changed = true;
    // Stops when a step changes nothing or one character is left. An empty text, or one stuck with
    // several characters, gives false.
    while (changed && t.size() > 1)
        changed = ReduceStep(t, side);
    return t.size() == 1;
}

// Computes real digits and keeps no per-character data, so its erase has nothing to do.
struct DigitValues {
    char negate(size_t, char d) { return d == '1' ? '0' : '1'; }
    char binary(size_t, char op, char a, char b) { return char('0' + Apply(op, a - '0', b - '0')); }
    void erase(size_t, size_t) {}
};

// Digits stand for nodes of an operation graph; every digit is written as '0'.
struct DigitNodes {
    std::vector<int> node; // per character of the text; -1 for non-digits
    // Appends a node and returns its index; CompiledExpression::compile sets it.
    std::function<int(char, int, int)> add;
    char negate(size_t i, char) {
        node[i] = add('~', node[i], -1);
        return '0';
    }
    // Reads the right operand's node at i + 2 before erase drops that position.
    char binary(size_t i, char op, char, char) {
        node[i] = add(op, node[i], node[i + 2]);
        return '0';
    }
    // Erasing the same positions as the text keeps node[i] the node of the digit at i.
    void erase(size_t pos, size_t count) { node.erase(node.begin() + pos, node.begin() + pos + count); }
};

using Cells = CompiledExpression::Cells;

} // namespace

TokenizeResult TokenizeExpression(QByteArray& text, NameTable& names) {
    // Slots from an earlier call are cleared, so a lookup cannot match an old name.
    names.fill(QByteArray());
    RemoveBlanks(text);
    // The added blank goes again at the end, together with the blanks left where name characters
    // stood.
    if (text.size() < ansi::ShortStringMax)
        text.append(' ');
    char next = 'a';
    QByteArray token;
    bool pending = false;
    qsizetype start = 0;
    // One pass more than there are characters: the end of the text ends the last name too.
    for (qsizetype pos = 0; pos <= text.size(); ++pos) {
        if (pos < text.size() && IsNameChar(text[pos])) {
            token.append(text[pos]);
            // A token that is just 0 or 1 is a constant: it is dropped and the digit stays in the
            // text. So 1x becomes 1a, while x1 is a single name.
            if (token == "0" || token == "1") {
                token.clear();
                continue;
            }
            if (!pending)
                start = pos;
            // Every character of a name is blanked; the first is overwritten by the letter once
            // the name ends.
            text[pos] = ' ';
            pending = true;
            continue;
        }
        // After 25 distinct names, next has reached 'z'. The next non-name position, the end
        // included, then ends the reading with ok false.
        if (next == 'z')
            return {};
        if (pending) {
            int slot = -1;
            // A name seen before reuses its letter, so x.y+x becomes a.b+a with two names.
            for (char letter = 'a'; letter <= next && slot < 0; ++letter)
                if (names[letter - 'a'] == token)
                    slot = letter - 'a';
            if (slot < 0) {
                slot = next - 'a';
                names[slot] = token.left(StoredNameLength);
                ++next;
            }
            text[start] = char('a' + slot);
        }
        token.clear();
        pending = false;
    }
    // A text without any name also fails, so constants alone are never read.
    if (next == 'a')
        return {};
    RemoveBlanks(text);
    return {true, next - 'a'};
}

std::optional<char> EvaluateExpression(const QByteArray& letterForm, const LetterValues& values) {
    std::string t = letterForm.toStdString();
    for (char& ch : t)
        if (IsLetter(ch))
            ch = values[ch - 'a'] ? '1' : '0';
    DigitValues side;
    if (!Reduce(t, side))
        return std::nullopt;
    return t[0];
}

std::optional<CompiledExpression> CompiledExpression::compile(const QByteArray& letterForm) {
    CompiledExpression result;
    DigitNodes side;
    // Nodes are appended in the order they are created, so every operand's index is smaller than
    // that of the node using it. evaluate relies on this to compute all nodes in one forward pass.
    side.add = [&result](char op, int a, int b) {
        result.m_nodes.push_back({op, a, b});
        return int(result.m_nodes.size()) - 1;
    };
    std::string t = letterForm.toStdString();
    side.node.assign(t.size(), -1);
    // Letters become 'v' nodes and are written as '0' so that the rules treat them as digits;
    // constants keep their digit and also get a 'k' node.
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsLetter(t[i])) {
            side.node[i] = side.add('v', t[i] - 'a', -1);
            t[i] = '0';
        } else if (IsDigit(t[i])) {
            side.node[i] = side.add('k', t[i] - '0', -1);
        }
    }
    // A lone bracket or operator may be what remains, hence the digit check. The root is then the
    // node of the only digit.
    if (!Reduce(t, side) || !IsDigit(t[0]))
        return std::nullopt;
    result.m_root = side.node[0];
    return result;
}

Cells CompiledExpression::evaluate() const {
    // Each node's set is its value on all 256 cells of the full table, with bits as CellBit
    // numbers them.
    std::vector<Cells> value(m_nodes.size());
    for (size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        switch (n.op) {
        case 'v':
            // Letter index a stands for variable a + 1; a letter past the eighth gives the empty
            // set.
            value[i] = n.a < MaxVars ? VariableCells(n.a + 1) : Cells();
            break;
        case 'k':
            value[i] = n.a ? Cells().set() : Cells();
            break;
        case '~':
            value[i] = ~value[n.a];
            break;
        case '.':
            value[i] = value[n.a] & value[n.b];
            break;
        case '=':
            // '=' is 1 wherever both sides agree.
            value[i] = ~(value[n.a] ^ value[n.b]);
            break;
        case '+':
            value[i] = value[n.a] | value[n.b];
            break;
        case '*':
            value[i] = value[n.a] ^ value[n.b];
            break;
        case '^':
            value[i] = ~(value[n.a] | value[n.b]);
            break;
        default: // '/'
            value[i] = ~(value[n.a] & value[n.b]);
            break;
        }
    }
    return value[m_root];
}

ExpressionReading ReadExpression(const QString& text) {
    ExpressionReading reading;
    reading.letterForm = ansi::toShortString(text);
    const TokenizeResult tokens = TokenizeExpression(reading.letterForm, reading.names);
    // A failed tokenizing leaves the outcome NoNames, which also covers 25 or more names.
    if (!tokens.ok)
        return reading;
    reading.nameCount = tokens.nameCount;
    if (tokens.nameCount > MaxVars) {
        reading.outcome = ExpressionReading::Outcome::TooManyNames;
        return reading;
    }
    // Every cell reduces the same way, so either all cells evaluate or none does.
    const auto compiled = CompiledExpression::compile(reading.letterForm);
    if (!compiled) {
        reading.outcome = ExpressionReading::Outcome::Malformed;
        return reading;
    }
    reading.outcome = ExpressionReading::Outcome::Read;
    reading.map.setVariables(tokens.nameCount);
    const Cells cells = compiled->evaluate();
    const MapShape shape = reading.map.shape();
    // Only cells within the shape of the name count are copied; the rest of the table stays 0.
    for (int r = 1; r <= shape.rows; ++r)
        for (int c = 1; c <= shape.cols; ++c)
            reading.map.setOne(c, r, cells.test(size_t(CellBit(c, r))));
    return reading;
}

void FillMapFromExpression(lesvariables& lv) {
    const ExpressionReading reading = ReadExpression(lv.Controls.Edit9);
    // The tokenizer's letter form is stored whatever the outcome.
    lv.ExpressionText = reading.letterForm;
    switch (reading.outcome) {
    case ExpressionReading::Outcome::NoNames:
        return;
    case ExpressionReading::Outcome::TooManyNames:
        lv.Controls.Label1 = QStringLiteral("Переменные от 1 до 8");
        return;
    case ExpressionReading::Outcome::Malformed:
        // Refused before the count, the names or the layout change, so the map on screen and its
        // result keep belonging together.
        lv.Controls.Label1 = QStringLiteral("Ошибка в выражении");
        return;
    case ExpressionReading::Outcome::Read:
        break;
    }
    lv.VarCount = int16_t(reading.nameCount);
    SetMapGeometry(lv);
    // reading.names is 0-based and VarNames 1-based; each name is cut to three characters.
    for (int i = 1; i <= lv.VarCount; ++i)
        lv.VarNames[i] = reading.names[size_t(i - 1)].left(3);
    const MapShape shape = reading.map.shape();
    // Only cells of the new shape are written; cells outside it keep their old values in lv.Map.
    for (int r = 1; r <= shape.rows; ++r)
        for (int c = 1; c <= shape.cols; ++c)
            lv.Map.setOne(c, r, reading.map.isOne(c, r));
    // All boxes are filled before LayoutMap, because it clears those above VarCount and rebuilds
    // VarNames from them.
    for (int i = 1; i <= MaxVars; ++i)
        lv.Controls.Boxes[i] = ansi::toUnicode(lv.VarNames[i]);
    LayoutMap(lv);
}

} // namespace karnaugh
