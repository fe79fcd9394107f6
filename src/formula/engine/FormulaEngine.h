#pragma once
// The formula language of the formula window: intake, checker, the literal evaluator that
// defines every result, and the fast paths (a compiled bit-parallel evaluator and what is
// built on it: truth tables, equivalence, perfect forms). Plain values in, plain values out;
// nothing here knows about widgets.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace formula {

// Formulas are single-byte (Windows-1251) strings of at most 255 characters.
using Formula = QByteArray;

constexpr int FormulaMax = 255;
constexpr int MaxVariables = 26;

// ---------------------------------------------------------------------------------------------
// Intake and checking

// What a formula edit box yields: A..Z lowered (nothing else changed), converted to the single-byte
// code page (a character it lacks becomes '?', still a fault) and cut to 255 characters.
Formula takeFormula(const QString& text);

enum class CheckOutcome { Sound, UnbalancedBrackets, Fault };

struct CheckResult {
    CheckOutcome outcome = CheckOutcome::Sound;
    int position = 0; // 1-based position of the first faulty character when outcome == Fault
    bool sound() const { return outcome == CheckOutcome::Sound; }
};

// The first fault of a formula. Position faults win over unbalanced brackets. An empty formula
// (callers never pass one) is reported as a fault at 1 so that nothing downstream sees it.
CheckResult CheckFormula(const Formula& formula);

// True when the formula contains a variable letter a..z.
bool hasVariables(const Formula& formula);

// The distinct letters a..z of the formula, ascending: the variable list (empty when none).
QByteArray CollectVariables(const Formula& formula);

// Binary digits of k, most significant first, padded with '0' in front to at least n digits.
QByteArray BinaryDigits(quint32 k, quint8 n);

// Copy of the formula with variable j of `variables` replaced by digit j of `valueSet`.
Formula SubstituteValues(const Formula& formula, const QByteArray& variables, const QByteArray& valueSet);

// Literal evaluation of a sound, letter-free formula by the bracket and five-pass reduction:
// returns "0" or "1". Slow by design; it is the reference the fast evaluator is held to.
QByteArray EvaluateFormula(const Formula& formula);

// ---------------------------------------------------------------------------------------------
// Compiled evaluator

// A sound formula turned into a program over 64-bit words: one instruction computes 64 value
// sets. Row k's value set follows BinaryDigits(k, n) over `variables` (first letter = most
// significant). Evaluation runs in blocks that stay in the first-level cache.
class CompiledFormula {
public:
    // `formula` must be sound; `variables` an ascending letter list holding every letter of it
    // (at most 26). Throws std::invalid_argument otherwise.
    CompiledFormula(const Formula& formula, const QByteArray& variables);
    ~CompiledFormula();
    CompiledFormula(CompiledFormula&&) noexcept;
    CompiledFormula& operator=(CompiledFormula&&) noexcept;

    int variableCount() const;
    quint64 rowCount() const;  // 2^n
    quint64 wordCount() const; // ceil(2^n / 64)

    // Words [firstWord, firstWord + count) of the result column: bit b of word w is the value
    // of row 64*w + b. Bits past the last row are 0. Safe to call from several threads at once.
    void evaluateWords(quint64 firstWord, quint64 count, quint64* out) const;

    // Value of one row (a convenience for tests and small callers).
    bool valueAt(quint64 row) const;

    struct Program; // opaque: the parsed tree and the block patterns

private:
    std::unique_ptr<Program> m_program;
};

// ---------------------------------------------------------------------------------------------
// Truth table

// The whole table as one packed bit column plus the variable letters; cell texts are derived on
// demand, so a 26-variable table costs 8 MB and nothing per row.
class TruthTable {
public:
    TruthTable() = default;
    TruthTable(QByteArray variables, std::vector<quint64> bits);

    const QByteArray& variables() const { return m_variables; }
    int variableCount() const { return int(m_variables.size()); }
    quint64 rowCount() const { return quint64(1) << m_variables.size(); } // data rows, header excluded
    int columnCount() const { return variableCount() + 1; }               // variables + "Значение"
    bool value(quint64 row) const { return (m_bits[row >> 6] >> (row & 63)) & 1; }
    bool digit(quint64 row, int column) const { return (row >> (variableCount() - 1 - column)) & 1; }
    const std::vector<quint64>& bits() const { return m_bits; }

    // Grid text of cell (column, gridRow): gridRow 0 is the header (letters, then "Значение"),
    // grid row r >= 1 shows data row r - 1. For a letter-free formula the grid is one column:
    // "Значение" over the value. Out-of-range cells give an empty string.
    QString cellText(int column, quint64 gridRow) const;
    quint64 gridRowCount() const { return rowCount() + 1; }

private:
    QByteArray m_variables;
    std::vector<quint64> m_bits{0};
};

// Truth table of a sound formula (with or without letters). threads = 0 picks the core count
// for large tables.
TruthTable BuildTruthTable(const Formula& formula, unsigned threads = 0);

// ---------------------------------------------------------------------------------------------
// Equivalence

enum class Equivalence { Equivalent, NotEquivalent, DifferentVariables };

// Decision of the equivalence tab for two sound formulas: letters in only one of them means
// NotEquivalent, different variable lists DifferentVariables, otherwise the two functions are
// compared as decision diagrams, and row by row when the diagrams outgrow their budget.
Equivalence CheckEquivalence(const Formula& first, const Formula& second, unsigned threads = 0);

// The same decision comparing every row with the compiled evaluator (the reference for the
// diagrams, and what a pair costs when they give up).
Equivalence CheckEquivalenceByRows(const Formula& first, const Formula& second, unsigned threads = 0);

enum class AddVariablesOutcome { Added, NoVariables, TooLong };

struct AddVariablesResult {
    AddVariablesOutcome outcome = AddVariablesOutcome::NoVariables;
    QString text; // the new text of formula 2 when Added, else formula 2 unchanged
};

// "Добавить переменные": appends "+0&(x+y+...)" with the letters of formula 1 to formula 2's
// text as typed, refused when the result would exceed 244 characters. Formula 1 is not checked.
AddVariablesResult AddVariables(const QString& formula1Text, const QString& formula2Text);

// ---------------------------------------------------------------------------------------------
// Perfect normal forms

struct PerfectForms {
    bool hasVariables = false;
    bool constantValue = false; // the value when the formula has no variables
    QByteArray disjunctive;     // at most 254 characters; empty when never 1 or not wanted
    QByteArray conjunctive;     // at most 253 characters; empty when never 0 or not wanted
};

// Both forms of a sound formula, cut as the perfect-forms tab shows them. Stops evaluating once
// the wanted forms are full, so large formulas cost only the rows the forms can show.
PerfectForms BuildPerfectForms(const Formula& formula, bool wantDisjunctive, bool wantConjunctive);

// The same forms by the literal row-by-row procedure with EvaluateFormula (reference for tests).
PerfectForms BuildPerfectFormsLiteral(const Formula& formula, bool wantDisjunctive, bool wantConjunctive);

// ---------------------------------------------------------------------------------------------
// Gluing (prime-implicant finder)

// 2 when the lengths differ, else the number of positions where the strings differ.
int CountDifferences(const QString& first, const QString& second);

// One gluing pass over the lines: each line that has a partner (same length, exactly one
// differing position) becomes its glued form with its partner of the highest index, '-' at the
// differing position; other lines are copied. Output line x belongs to input line x.
QStringList GlueOnce(const QStringList& lines);

} // namespace formula
