#pragma once
// Equivalence of two formulas by reduced ordered binary decision diagrams: both formulas are built
// in one shared node table, so they are equivalent exactly when they end at the same node. The
// table is bounded; past its budget the comparison gives up and the caller compares rows.
#include "FormulaEngine.h"

#include <cstddef>
#include <functional>

namespace formula::bdd {

enum class Verdict { Same, Differ, GaveUp };

// Called after every PollNodes new nodes with the count so far; false stops the build (GaveUp).
using Poll = std::function<bool(std::size_t nodes)>;
constexpr std::size_t PollNodes = 1024;

// The most nodes a comparison may ever build (about 3 MB of tables).
constexpr std::size_t MaxNodes = std::size_t(1) << 16;

// first and second must be sound and use only letters of `variables` (an ascending list).
// Variables are ordered by their first appearance in first, then second: operands that stand
// together in the text then stand together in the diagram, which keeps it small. Past
// nodeBudget nodes the build gives up.
Verdict compare(const Formula& first, const Formula& second, const QByteArray& variables,
                std::size_t nodeBudget, const Poll& poll = {});

// For tests: while set, where the unique table looks for a node does not depend on the node's
// level, so nodes with the same children at different levels always meet there, as they may in
// a crowded table.
void setLevelBlindLookup(bool on);

// The budget for a pair of n variables when nothing else runs meanwhile: random formulas of 255
// characters need at most a few thousand nodes, and a diagram that outgrows it costs about as
// much as comparing the rows would have.
std::size_t nodeBudgetFor(int variableCount);

} // namespace formula::bdd
