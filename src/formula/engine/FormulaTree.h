/*
 * Turns a checked formula into a tree stored in a caller-owned vector of Node, where children and
 * variables are referred to by index and parse() returns the root's index. Precedence climbs
 * through four binary levels, loosest first, matching the pass order of the literal reduction, and
 * each chain groups from the left. Negation is a flag on the operand's node rather than a node of
 * its own, and each binary node records how many temporaries its subtree needs.
 */
#pragma once
// The parse tree of a sound formula, shared by the compiled evaluator and the decision diagram.
#include "FormulaEngine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace formula::tree {

enum class Op : std::uint8_t { And, Nand, Nor, Or, Imp, Eqv, Xor };

struct Node {
    enum Kind : std::uint8_t { Constant, Variable, Binary } kind = Constant;
    bool negated = false;
    Op op = Op::And;
    int value = 0; // constant value, or variable index in the list
    int left = -1, right = -1;
    int need = 0; // temporaries needed (evaluation order: the needier child first)
};

// Parser for a formula that already passed the checker: left-to-right grouping inside each of
// the four binary levels, which is what the five-pass reduction yields.
class Parser {
public:
    Parser(const Formula& f, const QByteArray& vars, std::vector<Node>& nodes)
        : m_f(f), m_vars(vars), m_nodes(nodes) {}

    int parse() {
        const int root = level(0);
        if (m_pos != m_f.size())
            throw std::invalid_argument("CompiledFormula: trailing text");
        return root;
    }

private:
    // Level 0 binds loosest; -1 for anything else, including the '\0' that peek gives at the end,
    // ends each operator loop.
    static int levelOf(char c) {
        switch (c) {
        case '~':
        case '@':
            return 0;
        case '-':
            return 1;
        case '+':
            return 2;
        case '&':
        case '|':
        case '/':
            return 3;
        }
        return -1;
    }
    // Only called after levelOf matched, so the default is reached by '@' alone.
    static Op opOf(char c) {
        switch (c) {
        case '&':
            return Op::And;
        case '|':
            return Op::Nand;
        case '/':
            return Op::Nor;
        case '+':
            return Op::Or;
        case '-':
            return Op::Imp;
        case '~':
            return Op::Eqv;
        default:
            return Op::Xor;
        }
    }
    char peek() const { return m_pos < m_f.size() ? m_f[m_pos] : '\0'; }

    int add(const Node& n) {
        m_nodes.push_back(n);
        return int(m_nodes.size()) - 1;
    }

    // Level 4 is a single operand. The loop makes chains left-grouped: "a-b-c" becomes (a-b)-c.
    int level(int lvl) {
        if (lvl == 4)
            return operand();
        int left = level(lvl + 1);
        while (levelOf(peek()) == lvl) {
            Node n;
            n.kind = Node::Binary;
            n.op = opOf(m_f[m_pos++]);
            n.left = left;
            n.right = level(lvl + 1);
            // Children are read by index after the recursive calls have appended nodes, since
            // growth of the vector would invalidate references. Two leaves (need 0) give 1;
            // children needing 1 and 0 give 1; 1 and 1 give 2.
            const int l = m_nodes[n.left].need, r = m_nodes[n.right].need;
            n.need = l == r ? l + 1 : std::max(l, r);
            left = add(n);
        }
        return left;
    }

    int operand() {
        bool negated = false;
        if (peek() == '!') {
            negated = true;
            ++m_pos;
        }
        int idx;
        const char c = peek();
        if (c == '(') {
            ++m_pos;
            idx = level(0);
            if (peek() != ')')
                throw std::invalid_argument("CompiledFormula: missing bracket");
            ++m_pos;
        } else if (c == '0' || c == '1') {
            ++m_pos;
            Node n;
            n.value = c == '1';
            idx = add(n);
        } else if (c >= 'a' && c <= 'z') {
            ++m_pos;
            Node n;
            n.kind = Node::Variable;
            n.value = int(m_vars.indexOf(c));
            if (n.value < 0)
                throw std::invalid_argument("CompiledFormula: letter missing from the variable list");
            idx = add(n);
        } else {
            throw std::invalid_argument("CompiledFormula: operand expected");
        }
        // For a bracket the flag lands on the inner root; XOR makes "!(!a)" leave the variable
        // unnegated.
        m_nodes[idx].negated ^= negated;
        return idx;
    }

    const Formula& m_f;
    const QByteArray& m_vars;
    std::vector<Node>& m_nodes;
    qsizetype m_pos = 0;
};

} // namespace formula::tree
