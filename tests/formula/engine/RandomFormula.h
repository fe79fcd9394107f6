/*
 * Builds random formula text from one seeded Mersenne Twister, so a seed always replays the same
 * sequence. next() draws a nesting depth of 0 to 4 and retries until the text fits. expression()
 * joins operands with operators, and operand() chooses among a bracketed subexpression, a constant
 * and a letter.
 */
#pragma once
// Seeded random sound formulas over all eight operators, constants, negated and nested groups.
#include <QByteArray>

#include <random>
#include <string>

class RandomFormula {
public:
    explicit RandomFormula(unsigned seed) : m_rng(seed) {}

    // A formula of at most 255 characters over the first `letters` letters.
    QByteArray next(int letters) {
        for (;;) {
            m_letters = letters;
            const std::string f = expression(int(pick(5)));
            if (f.size() <= 255)
                return QByteArray::fromStdString(f);
        }
    }

    // Returns a value in [0, bound).
    unsigned pick(unsigned bound) { return std::uniform_int_distribution<unsigned>(0, bound - 1)(m_rng); }
    quint64 pick64(quint64 bound) { return std::uniform_int_distribution<quint64>(0, bound - 1)(m_rng); }

private:
    std::string expression(int depth) {
        static const char ops[] = "&|/+-~@";
        std::string s = operand(depth);
        // Adds zero to three more operands, so each expression has one to four.
        for (unsigned k = pick(4); k > 0; --k) {
            s += ops[pick(7)];
            s += operand(depth);
        }
        return s;
    }

    std::string operand(int depth) {
        std::string s = pick(4) == 0 ? "!" : "";
        // Brackets only while depth remains, which bounds nesting.
        if (depth > 0 && pick(3) == 0)
            return s + "(" + expression(depth - 1) + ")";
        if (pick(7) == 0)
            return s + char('0' + pick(2));
        return s + char('a' + pick(unsigned(m_letters)));
    }

    std::mt19937 m_rng;
    int m_letters = 1;
};
