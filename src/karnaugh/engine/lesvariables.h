#pragma once
// The calculator's state. Each calculator window owns one and hands it to every engine routine, so
// two calculators never share a value. Tables are indexed from 1 like the map itself; index 0 is
// unused unless a comment says otherwise.
#include "CalculatorControls.h"
#include "KarnaughMap.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace karnaugh {

// Called after the group search ("groups") and after each phase of the minimiser's two passes
// ("merge", "sort", "redundancy", "literals"), so that the steps can be followed, e.g. when
// comparing with a worked example.
using MinimiserObserver = std::function<void(const char* stage)>;

constexpr int MaxVars = 8;
constexpr int MaxSide = 16;
constexpr int MaxImplicants = 256;
constexpr int ImplicantEntries = 9; // literals of variables 1..8, then one spare entry

using Row = std::array<int32_t, MaxSide + 1>;
using CellTable = std::array<Row, MaxSide + 1>; // [row][column]
using ImplicantRecord = std::array<int32_t, ImplicantEntries + 1>;

struct lesvariables {
    int16_t VarCount = 0;
    int16_t MapRows = 0;
    int16_t MapCols = 0;
    int16_t ColHeaderDigits = 0;
    int16_t RowHeaderDigits = 0;
    // Single-byte names of at most three characters; entry 0 stays empty.
    std::array<QByteArray, MaxVars + 1> VarNames;
    CellTable MapValues{};
    CellTable CoveredCells{};
    // Single-byte strings of at most 255 characters.
    QByteArray ExpressionText;
    QByteArray ResultText;
    QByteArray ImplicantText;
    std::array<int32_t, MaxVars + 1> GroupSums{};
    std::array<ImplicantRecord, MaxImplicants + 1> Implicants{};
    int16_t ImplicantCount = 0;
    int16_t CurrentImplicant = 0;
    bool TermWritten = false;
    bool LiteralWritten = false;
    bool ConstantMap = false;
    int16_t MouseX = 0;
    int16_t MouseY = 0;
    QString MapFileName;

    // The map on screen: laid out for VarCount by LayoutMap, its cells the one master copy that
    // the commands edit and RecomputeFromGrid reads.
    KarnaughMap Map;
    // The engine's copy of the window's text controls (see CalculatorControls).
    CalculatorControls Controls;
    // Empty unless someone follows the minimiser's steps.
    MinimiserObserver Observer;
};

} // namespace karnaugh
