/*
 * Derives the calculator's geometry values, box visibility and names from lv.VarCount.
 */
#include "MapLayout.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "lesvariables.h"

namespace karnaugh {

void SetMapGeometry(lesvariables& lv) {
    // An out-of-range count leaves the previous geometry as it was.
    if (lv.VarCount < 1 || lv.VarCount > MaxVars)
        return;
    const MapShape g = ShapeOf(lv.VarCount);
    lv.MapRows = int16_t(g.rows);
    lv.MapCols = int16_t(g.cols);
    lv.ColHeaderDigits = int16_t(g.colDigits);
    lv.RowHeaderDigits = int16_t(g.rowDigits);
}

void LayoutMap(lesvariables& lv) {
    SetMapGeometry(lv);
    if (lv.VarCount >= 1 && lv.VarCount <= MaxVars)
        lv.Map.setVariables(lv.VarCount);
    // Box 1 stays visible whatever the count.
    lv.Controls.BoxVisible[1] = true;
    for (int i = 2; i <= MaxVars; ++i)
        lv.Controls.BoxVisible[i] = i <= lv.VarCount;
    for (int i = 1; i <= MaxVars; ++i)
        if (!lv.Controls.BoxVisible[i])
            lv.Controls.Boxes[i].clear();
    for (int i = MaxVars; i >= 1; --i)
        lv.VarNames[i] = ansi::toShortString(lv.Controls.Boxes[i].left(3)).left(3);
}

void RestoreMarkedCells(lesvariables& lv) {
    // Only marks within the current shape are cleared.
    lv.Map.clearMarks();
}

} // namespace karnaugh
