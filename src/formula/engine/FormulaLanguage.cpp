// The formula language itself: intake, checker, variable list, value sets and the literal
// reduction. EvaluateFormula is kept deliberately literal: the fast evaluator is tested against it.
#include "FormulaEngine.h"

#include "AnsiString.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace formula {
namespace {

bool isDigitOrLetter(char c) {
    return c == '0' || c == '1' || (c >= 'a' && c <= 'z');
}
bool isLetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool isBinaryOperator(char c) {
    return c == '&' || c == '+' || c == '-' || c == '/' || c == '@' || c == '|' || c == '~';
}
// Characters after which an operand must follow: an operator, '!' or '('.
bool isOperatorLike(char c) {
    return c == '!' || c == '(' || isBinaryOperator(c);
}

char constant(bool v) {
    return v ? '1' : '0';
}

bool constantValue(char c) {
    if (c != '0' && c != '1')
        throw std::invalid_argument("EvaluateFormula: not a reduced operand");
    return c == '1';
}

// Maps each operator character to its truth function: '|' is not-and, '/' is not-or, '-' is
// implication (false only for 1 then 0), '~' is equality and '@' is inequality; any other
// character throws.
bool applyBinary(char op, bool a, bool b) {
    switch (op) {
    case '&':
        return a && b;
    case '|':
        return !(a && b);
    case '/':
        return !(a || b);
    case '+':
        return a || b;
    case '-':
        return !a || b;
    case '~':
        return a == b;
    case '@':
        return a != b;
    }
    throw std::invalid_argument("EvaluateFormula: unknown operator");
}

// One left-to-right pass: each operator of the pass takes the result so far as its left operand.
std::string reducePass(const std::string& e, const char* ops) {
    // Folds each operator of `ops` into the last output character, so chains group from the left:
    // with ops "+", "1+0+1" first becomes "1+1" in effect, then "1". An operator with nothing
    // before it, or at the very end, is copied unchanged.
    std::string out;
    out.reserve(e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        const char ch = e[i];
        const bool ours = std::char_traits<char>::find(ops, std::char_traits<char>::length(ops), ch);
        if (ours && i + 1 < e.size() && !out.empty()) {
            out.back() = constant(applyBinary(ch, constantValue(out.back()), constantValue(e[i + 1])));
            ++i;
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::string negationPass(const std::string& e) {
    std::string out;
    out.reserve(e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        // One pass suffices because the checker rejects "!!" and bracketed operands are already
        // constants when this runs.
        if (e[i] == '!' && i + 1 < e.size()) {
            out.push_back(constant(!constantValue(e[i + 1])));
            ++i;
        } else {
            out.push_back(e[i]);
        }
    }
    return out;
}

char flatReduce(const std::string& e) {
    // The pass order sets precedence: negation, then &, | and /, then +, then -, then ~ and @. For
    // "1+0&0" the & pass gives "1+0" and the + pass gives "1".
    std::string r = negationPass(e);
    r = reducePass(r, "&|/");
    r = reducePass(r, "+");
    r = reducePass(r, "-");
    r = reducePass(r, "~@");
    if (r.size() != 1)
        throw std::invalid_argument("EvaluateFormula: formula does not reduce to one constant");
    return constant(constantValue(r[0]));
}

} // namespace

Formula takeFormula(const QString& text) {
    // Cutting to 510 UTF-16 units keeps the lowering loop short while still holding 255 characters
    // even if each one needs a surrogate pair.
    QString lowered = text.left(FormulaMax * 2); // at most 255 code points survive the cut anyway
    for (QChar& ch : lowered)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + ('a' - 'A'));
    return ansi::toShortString(lowered);
}

CheckResult CheckFormula(const Formula& f) {
    const int n = int(f.size());
    const auto fault = [](int p) { return CheckResult{CheckOutcome::Fault, p}; };
    if (n == 0)
        return fault(1);
    const char first = f[0];
    // The loop starts at the second character and judges each one against its predecessor, so the
    // first character is checked here and an opening bracket counted.
    int count = first == '(' ? 1 : 0;
    if (first != '(' && first != '!' && !isDigitOrLetter(first))
        return fault(1);
    // A trailing operator, '!' or '(' is reported at n before the scan looks at earlier
    // characters.
    if (isOperatorLike(f[n - 1]))
        return fault(n);
    // Depth dipping below zero is remembered separately: ")a(" ends at depth 0 yet is unbalanced.
    bool wentNegative = false;
    for (int i = 1; i < n; ++i) {
        const char c = f[i];
        const char p = f[i - 1];
        const int pos = i + 1;
        if (c == '(') {
            ++count;
            if (p == ')' || isDigitOrLetter(p))
                return fault(pos);
        } else if (c == ')') {
            --count;
            if (isOperatorLike(p))
                return fault(pos);
            if (count < 0)
                wentNegative = true;
        } else if (isDigitOrLetter(c)) {
            if (p == ')' || isDigitOrLetter(p))
                return fault(pos);
        } else if (isBinaryOperator(c)) {
            if (isOperatorLike(p))
                return fault(pos);
        } else if (c == '!') {
            if (p == '!' || p == ')' || isDigitOrLetter(p))
                return fault(pos);
        } else {
            // Any other character, including the '?' that intake puts for unmapped ones, is a
            // fault at its position.
            return fault(pos);
        }
    }
    if (count != 0 || wentNegative)
        return {CheckOutcome::UnbalancedBrackets, 0};
    return {};
}

bool hasVariables(const Formula& f) {
    return std::any_of(f.begin(), f.end(), isLetter);
}

QByteArray CollectVariables(const Formula& f) {
    // A presence table yields the letters ascending with duplicates dropped: "b&a+b" gives "ab".
    bool seen[26] = {};
    for (char c : f)
        if (isLetter(c))
            seen[c - 'a'] = true;
    QByteArray out;
    for (int i = 0; i < 26; ++i)
        if (seen[i])
            out.append(char('a' + i));
    return out;
}

QByteArray BinaryDigits(quint32 k, quint8 n) {
    QByteArray digits;
    // The do-while makes k = 0 still give "0"; k = 5, n = 4 gives "101", then padding makes
    // "0101". Digits beyond n are never cut.
    do {
        digits.prepend(constant(k & 1));
        k >>= 1;
    } while (k != 0);
    while (digits.size() < n)
        digits.prepend('0');
    return digits;
}

Formula SubstituteValues(const Formula& f, const QByteArray& variables, const QByteArray& valueSet) {
    Formula out = f;
    for (char& c : out) {
        const auto j = variables.indexOf(c);
        // The isLetter test keeps operators from matching the list, and a letter past the end of
        // valueSet stays as it was.
        if (isLetter(c) && j >= 0 && j < valueSet.size())
            c = valueSet[j];
    }
    return out;
}

QByteArray EvaluateFormula(const Formula& formula) {
    std::string f = formula.toStdString();
    // Each round takes the first ')' and the nearest '(' before it, an innermost bracket, and
    // replaces the bracket with its constant: "!(1&0)+0" becomes "!0+0", which reduces to "1".
    for (auto close = f.find(')'); close != std::string::npos; close = f.find(')')) {
        const auto open = f.rfind('(', close);
        if (open == std::string::npos)
            throw std::invalid_argument("EvaluateFormula: unbalanced brackets");
        const char value = flatReduce(f.substr(open + 1, close - open - 1));
        f.replace(open, close - open + 1, 1, value);
    }
    return QByteArray(1, flatReduce(f));
}

} // namespace formula
