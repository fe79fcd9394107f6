#pragma once
// Shape of the map for 1..8 variables, its Gray-code headers and the variable axes.
#include "lesvariables.h"

#include <QByteArray>
#include <bitset>

namespace karnaugh {

// The four-character reflected Gray code of position p (1..16): the code of p - 1.
QByteArray GrayCodeOf(int position);

// Whether variable v (1..8) is 1 at a column position (odd v) or row position (even v), 1..16.
// Decided by the position alone, never by a header's text.
bool VariableIsOne(int variable, int position);

// A set of map cells, one bit per cell: bit (row - 1) * 16 + (column - 1).
using CellSet = std::bitset<256>;
constexpr int CellBit(int column, int row) {
    return (row - 1) * 16 + (column - 1);
}
// The cells of the full 16 x 16 table where variable v (1..8) is 1.
const CellSet& VariableCells(int variable);

// Applies the geometry of lv.VarCount (1..8) to the map's size and header digits.
void SetMapGeometry(lesvariables& lv);
// Brings grid, headers, boxes and names in line with the variable count.
void LayoutMap(lesvariables& lv);
// Every marked cell ("UN") of the grid becomes "1" again.
void RestoreMarkedCells(lesvariables& lv);

} // namespace karnaugh
