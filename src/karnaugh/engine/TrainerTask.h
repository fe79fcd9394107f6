#pragma once
// The minimisation trainer: a task is a function on the calculator's map; the student's typed
// sum of products (or product of sums) is read, compared with the function and with its
// minimum, and answered with one verdict.
#include "ExactMinimiser.h"
#include "KarnaughMap.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <random>

namespace karnaugh {

// One rectangle of a product's loop, columns and rows 1-based and inclusive. A product whose
// cells run over an edge of the map is drawn as pieces left open towards that edge.
struct LoopPiece {
    int firstColumn = 0;
    int lastColumn = 0;
    int firstRow = 0;
    int lastRow = 0;
    bool openLeft = false;
    bool openRight = false;
    bool openTop = false;
    bool openBottom = false;
    bool operator==(const LoopPiece&) const = default;
};
std::vector<LoopPiece> LoopPieces(int variables, const Cube& cube);

// A task: a map of 1..8 variables with the names the calculator gave it (may be empty).
struct TrainerTask {
    KarnaughMap map;
    QStringList names;
};

// A random function of 2..6 variables that is not constant and needs at least two products.
BooleanFunction RandomTaskFunction(int variables, std::mt19937& rng);

enum class FormKind { SumOfProducts, ProductOfSums };

// Longest answer read; the eight-variable parity's minimum is about 3,500 characters.
constexpr int kMaxAnswerLength = 8000;
constexpr int kMaxBracketDepth = 100;

struct ParsedAnswer {
    bool ok = false;
    int faultPosition = 0; // 1-based character where reading stopped, when not ok
    QString fault;         // why, as a Russian clause
    BooleanFunction function;
    FormCost cost; // literals and products (sums) as typed
};

// Reads a typed answer in the calculator's notation: names, "0", "1", "~" after an operand, "."
// and "+", brackets, blanks between tokens. Names are X1..Xn; `aliases` gives the calculator's
// own names of variables 1..n, accepted as well where they do not clash with an X name.
ParsedAnswer ParseAnswer(const QString& text, int variables, FormKind kind, const QStringList& aliases = {});

enum class Verdict { Malformed, NotEquivalent, NotMinimal, Minimal };

struct CheckResult {
    Verdict verdict = Verdict::Malformed;
    QString message;           // the full Russian sentence to show
    int faultPosition = 0;     // Malformed
    int differingMinterm = -1; // NotEquivalent: one cell where the answer and the function differ
    FormCost answerCost;
    FormCost minimumCost;
};

// Russian counts of a form's size: "3 произведения", "2 суммы", "5 литералов".
QString Counted(int n, const char16_t* one, const char16_t* few, const char16_t* many);
QString CountProducts(int n, FormKind kind);
QString CountLiterals(int n);

// The variable names of messages and solution lists: X1..Xn.
QStringList DefaultNames(int variables);

// Proving minimality may take long on a large map: `control` lets another thread stop it (the
// check then ends with SearchStopped).
CheckResult CheckAnswer(const TrainerTask& task, const QString& text, FormKind kind,
                        const SearchControl& control = {});

} // namespace karnaugh
