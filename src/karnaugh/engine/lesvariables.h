#pragma once
// The calculator's state: one instance of each value for the whole program, zero or empty at start.
// Tables are indexed from 1 like the map itself; index 0 is unused unless a comment says otherwise.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace lesvariables {

constexpr int MaxVars = 8;
constexpr int MaxSide = 16;
constexpr int MaxImplicants = 256;
constexpr int ImplicantEntries = 9; // literals of variables 1..8, then one spare entry

using Row = std::array<int32_t, MaxSide + 1>;
using CellTable = std::array<Row, MaxSide + 1>; // [row][column]
using ImplicantRecord = std::array<int32_t, ImplicantEntries + 1>;

inline int16_t VarCount = 0;
inline int16_t MapRows = 0;
inline int16_t MapCols = 0;
inline int16_t ColHeaderDigits = 0;
inline int16_t RowHeaderDigits = 0;
// Single-byte names of at most three characters; entry 0 stays empty.
inline std::array<QByteArray, MaxVars + 1> VarNames;
inline CellTable MapValues{};
inline CellTable CoveredCells{};
// Single-byte strings of at most 255 characters.
inline QByteArray ExpressionText;
inline QByteArray ResultText;
inline QByteArray ImplicantText;
inline std::array<int32_t, MaxVars + 1> GroupSums{};
inline std::array<ImplicantRecord, MaxImplicants + 1> Implicants{};
inline int16_t ImplicantCount = 0;
inline int16_t CurrentImplicant = 0;
inline bool TermWritten = false;
inline bool LiteralWritten = false;
inline bool ConstantMap = false;
inline int16_t MouseX = 0;
inline int16_t MouseY = 0;
inline QString MapFileName;

// Back to the program-start state (used by tests and benchmarks that run many maps in one process).
void ResetState();

} // namespace lesvariables
