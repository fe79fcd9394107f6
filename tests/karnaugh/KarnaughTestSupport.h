#pragma once
// Shared set-up for the calculator tests: a fresh state, maps from functions, and map files.
#include "lesvariables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace karnaugh_test {

// Program-start state of the calculator, then what the window's creation does.
void FreshCalculator(karnaugh::lesvariables& lv);

// Lays out a map of `vars` variables with the given names (X1.. by default), sets every cell to
// f(m), where bit v - 1 of m is the value of variable v at that cell, and recomputes.
void SetMap(karnaugh::lesvariables& lv, int vars, const std::function<bool(unsigned)>& f,
            const QStringList& names = {});

// The minterm m of cell (column, row) as SetMap uses it.
unsigned MintermOf(int column, int row);

// The result of typing `expression` and pressing "Вычислить".
QString Compute(karnaugh::lesvariables& lv, const QString& expression);

// Evaluates a result such as "X2.X3~+X1.X2~.X4" at minterm m; names[v - 1] is variable v.
bool EvaluateResult(const QString& result, const QStringList& names, unsigned m);

// An 810-byte map file.
QByteArray MapFileBytes(int varCount, const std::function<char(int column, int row)>& cell,
                        const QList<QByteArray>& names, const QByteArray& expression);

} // namespace karnaugh_test
