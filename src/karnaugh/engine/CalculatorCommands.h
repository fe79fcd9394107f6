#pragma once
// What the calculator window's commands do to the map, apart from the widgets that trigger them.
#include <QString>
#include <QStringList>

namespace karnaugh {

extern const char16_t* const StartExpression;

// The window's creation: start expression, empty memo, a map of zeros, one variable.
void PrepareCalculator();
// Each showing: names, memo and label cleared, grid and boxes 2..8 hidden.
void ResetOnShow();

void ClearAllCells();
void PreviousImplicant();
void NextImplicant();
void InvertMap();
void RenameVariable(int box);
void ToggleCellAtMouse();
// True when one of the names of the current variables is empty.
bool NamesMissing();
// Fills the memo with the result, the letter form, the names and the grid, as copied to the clipboard.
void BuildClipboardMemo();

// The map file named on the command line: argument 1 when it ends in ".kaw" (any case), else empty.
QString MapFileFromArguments(const QStringList& arguments);

} // namespace karnaugh
