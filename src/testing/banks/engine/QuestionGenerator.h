#pragma once
// Generated test questions whose answers our engines compute: each has three variants, exactly
// one right, the right one at a position drawn evenly. Every question is checked by a second
// path before it is handed out (the minimum by the exact minimiser with the cover evaluated, the
// formulas by the evaluator), and so are its wrong variants; the same seed gives the same test.
#include "TestFile.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace quiz {

enum class GeneratedKind {
    MinimalSumOfProducts, // which form is the minimal sum of products of a function given by its ones
    PrimeImplicantCount,
    EssentialPrimeImplicantCount,
    EquivalentFormula, // which of three formulas is equivalent to a given one
    PerfectFormTerms,  // how many terms the perfect disjunctive or conjunctive form of a formula has
};

inline constexpr std::array<GeneratedKind, 5> AllGeneratedKinds = {
    GeneratedKind::MinimalSumOfProducts, GeneratedKind::PrimeImplicantCount,
    GeneratedKind::EssentialPrimeImplicantCount, GeneratedKind::EquivalentFormula,
    GeneratedKind::PerfectFormTerms};

// The kind as the teacher sees it in the generator window.
QString generatedKindName(GeneratedKind kind);

inline constexpr int MinGeneratedVariables = 3;
inline constexpr int MaxGeneratedVariables = 5;

struct GeneratorSettings {
    QList<GeneratedKind> kinds; // taken in turn, question by question
    int questions = 10;         // 1..MaxQuestions
    int variables = 4;          // MinGeneratedVariables..MaxGeneratedVariables
    quint32 seed = 1;
    // Asked between questions; when it answers true the generation stops with an error.
    std::function<bool()> cancelled = {};
};

// A generated question with what it was made from, so that it can be checked independently.
struct GeneratedQuestion {
    GeneratedKind kind = GeneratedKind::MinimalSumOfProducts;
    Question question;
    int variables = 0;
    // The function's ones as set numbers, X1 (or a) the most significant digit; for the formula
    // kinds those of the given formula.
    QList<int> ones;
    QString formula;          // the given formula (formula kinds), in the formula window's language
    bool conjunctive = false; // PerfectFormTerms: the conjunctive form is asked for
};

// Generates the questions. Throws PlatformError with the reason for settings out of range, and
// when cancelled.
QList<GeneratedQuestion> generateQuestions(const GeneratorSettings& settings);

// The calculator's notation "X1~.X2+X3" in the formula window's language "!a&b+c".
QString calculatorToFormula(const QString& sumOfProducts);

} // namespace quiz
