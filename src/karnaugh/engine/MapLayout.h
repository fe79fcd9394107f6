#pragma once
// The calculator's map laid out for its variable count: geometry values, boxes and names.
#include "KarnaughMap.h"
#include "lesvariables.h"

namespace karnaugh {

// Applies the geometry of lv.VarCount (1..8) to the map's size and header digits.
void SetMapGeometry(lesvariables& lv);
// Brings the map's shape, headers, boxes and names in line with the variable count.
void LayoutMap(lesvariables& lv);
// Every marked cell of the map on screen is a plain one again.
void RestoreMarkedCells(lesvariables& lv);

} // namespace karnaugh
