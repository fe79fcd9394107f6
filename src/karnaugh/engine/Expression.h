#pragma once
// The calculator's expression notation: names become letters, then the letter form is reduced one
// rule at a time to a single digit.
#include "KarnaughMap.h"
#include "lesvariables.h"

#include <QByteArray>
#include <array>
#include <bitset>
#include <optional>
#include <vector>

namespace karnaugh {

constexpr int NameSlots = 26; // letters "a".."z"
constexpr int StoredNameLength = 10;

using NameTable = std::array<QByteArray, NameSlots>;
using LetterValues = std::array<bool, NameSlots>;

struct TokenizeResult {
    bool ok = false;
    int nameCount = 0;
};

// Works in place on a single-byte string of at most 255 characters; fills `names`.
TokenizeResult TokenizeExpression(QByteArray& text, NameTable& names);

// Reduces a copy of the letter form for one set of letter values; nullopt when more than one
// character is left.
std::optional<char> EvaluateExpression(const QByteArray& letterForm, const LetterValues& values);

// The same reduction done once for all cells of the map. Which rule applies where depends only on
// where digits and operators stand, never on the digits' values, so the order of reductions is
// recorded once and replayed on 256-cell bit sets.
class CompiledExpression {
public:
    using Cells = std::bitset<256>; // bit (row - 1) * 16 + (column - 1)

    static std::optional<CompiledExpression> compile(const QByteArray& letterForm);
    Cells evaluate() const;

private:
    struct Node {
        char op;    // 'v' letter, 'k' constant, '~', or a two-operand operator
        int a = -1; // operand node, letter index or constant value
        int b = -1;
    };
    std::vector<Node> m_nodes;
    int m_root = -1;
};

// What the calculator reads from a typed expression.
struct ExpressionReading {
    enum class Outcome { Read, NoNames, TooManyNames, Malformed };
    Outcome outcome = Outcome::NoNames;
    QByteArray letterForm; // the text as the tokenizer left it, also when reading stopped there
    int nameCount = 0;
    NameTable names; // the names of letters "a".."z", at most ten characters each
    KarnaughMap map; // when read: the expression's value on the map of its names
};

// Reads a text as "Вычислить" does: single-byte and cut to 255 characters, names turned into
// letters, then evaluated on every cell of the map of its 1..8 names.
ExpressionReading ReadExpression(const QString& text);

// Reads the expression box, sets the count, names and cells of the map (see the window's
// "Вычислить"). More than eight names, or an expression that cannot be evaluated, change nothing
// but Label1, which says why; an expression without names, or with 25 or more, changes nothing.
void FillMapFromExpression(lesvariables& lv);

} // namespace karnaugh
