/*
 * Resets the calculator's state: ResetState returns every map, text, implicant, flag and mouse
 * value to zero or empty, and ResetControls replaces Controls with a default CalculatorControls.
 */
#include "lesvariables.h"

#include "CalculatorControls.h"

namespace lesvariables {

void ResetState() {
    VarCount = MapRows = MapCols = ColHeaderDigits = RowHeaderDigits = 0;
    VarNames = {};
    MapValues = {};
    CoveredCells = {};
    ExpressionText.clear();
    ResultText.clear();
    ImplicantText.clear();
    GroupSums = {};
    Implicants = {};
    ImplicantCount = CurrentImplicant = 0;
    TermWritten = LiteralWritten = ConstantMap = false;
    MouseX = MouseY = 0;
    MapFileName.clear();
}

} // namespace lesvariables

namespace karnaugh {

void ResetControls() {
    Controls = CalculatorControls{};
}

} // namespace karnaugh
