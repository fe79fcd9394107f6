#pragma once
// What the calculator window's commands do to the map, apart from the widgets that trigger them.
#include "lesvariables.h"

#include <QString>
#include <QStringList>

namespace karnaugh {

extern const char16_t* const StartExpression;

// The window's creation: start expression, empty memo, a map of zeros, one variable.
void PrepareCalculator(lesvariables& lv);
// Each showing: names, memo and label cleared, grid and boxes 2..8 hidden.
void ResetOnShow(lesvariables& lv);

void ClearAllCells(lesvariables& lv);
void PreviousImplicant(lesvariables& lv);
void NextImplicant(lesvariables& lv);
void InvertMap(lesvariables& lv);
void RenameVariable(lesvariables& lv, int box);
void ToggleCellAtMouse(lesvariables& lv);
// True when one of the names of the current variables is empty.
bool NamesMissing(const lesvariables& lv);
// Fills the memo with the result, the letter form, the names and the grid, as copied to the clipboard.
void BuildClipboardMemo(lesvariables& lv);

// The map file named on the command line: argument 1 when it ends in ".kaw" (any case), else empty.
QString MapFileFromArguments(const QStringList& arguments);

} // namespace karnaugh
