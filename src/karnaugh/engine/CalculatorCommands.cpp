/*
 * Carries out the calculator window's commands on lesvariables: its map, names, shown implicant
 * and the texts of CalculatorControls, with no widget involved. The implicant and map commands
 * first undo a shown implicant's marks with RestoreMarkedCells. The map and name edits then end in
 * RecomputeFromGrid, which rebuilds the results from the grid.
 */
#include "CalculatorCommands.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "lesvariables.h"

namespace karnaugh {

const char16_t* const StartExpression =
    u"X1~.X2~.X3.X4+X1~.X2.X3~.X4~+X1~.X2.X3~.X4+X1~.X2.X3.X4+X1.X2~.X3~.X4+X1.X2~.X3.X4+X1.X2.X3~.X4~+"
    u"X1.X2.X3~.X4";

void ClearAllCells(lesvariables& lv) {
    lv.Map.clear();
}

void PrepareCalculator(lesvariables& lv) {
    lv.Controls.Edit9 = QString::fromUtf16(StartExpression);
    lv.Controls.Memo1.clear();
    ClearAllCells(lv);
    // One variable at the start; LayoutMap then lays out the map for it.
    lv.VarCount = 1;
    LayoutMap(lv);
}

void ResetOnShow(lesvariables& lv) {
    for (int i = 1; i <= MaxVars; ++i)
        lv.Controls.Boxes[i].clear();
    lv.Controls.Memo1.clear();
    lv.Controls.Label1 = QStringLiteral("Элементарная конъюнкция");
    lv.Controls.GridVisible = false;
    for (int i = 2; i <= MaxVars; ++i)
        lv.Controls.BoxVisible[i] = false;
}

void PreviousImplicant(lesvariables& lv) {
    RestoreMarkedCells(lv);
    // Without implicants only the marks are undone.
    if (lv.ImplicantCount == 0)
        return;
    // Steps back with wrap-around: with 3 implicants, 1 goes to 3.
    lv.CurrentImplicant = lv.CurrentImplicant > 1 ? lv.CurrentImplicant - 1 : lv.ImplicantCount;
    ShowImplicant(lv, lv.CurrentImplicant);
}

void NextImplicant(lesvariables& lv) {
    RestoreMarkedCells(lv);
    if (lv.ImplicantCount == 0)
        return;
    // Steps forward with wrap-around: with 3 implicants, 3 goes to 1.
    lv.CurrentImplicant = lv.CurrentImplicant < lv.ImplicantCount ? lv.CurrentImplicant + 1 : 1;
    ShowImplicant(lv, lv.CurrentImplicant);
}

void InvertMap(lesvariables& lv) {
    RestoreMarkedCells(lv);
    const MapShape shape = lv.Map.shape();
    for (int c = 1; c <= shape.cols; ++c)
        for (int r = 1; r <= shape.rows; ++r)
            lv.Map.toggle(c, r);
    RecomputeFromGrid(lv);
}

void RenameVariable(lesvariables& lv, int box) {
    // Cut to 3 characters before and after conversion. A box outside 1..MaxVars renames nothing,
    // but the recompute still runs.
    if (box >= 1 && box <= MaxVars)
        lv.VarNames[box] = ansi::toShortString(lv.Controls.Boxes[box].left(3)).left(3);
    RecomputeFromGrid(lv);
}

void ToggleCellAtMouse(lesvariables& lv) {
    RestoreMarkedCells(lv);
    // The same 33 x 17 pitch as the grid view: MouseX 70 and MouseY 20 give column 2, row 1.
    // Division truncates toward zero, so -5 would also give 0, which is why negative points are
    // excluded.
    const int c = lv.MouseX / 33;
    const int r = lv.MouseY / 17;
    // A point past the last line (the grid's border) names no cell of the grid, and a header
    // is laid out again by the recompute whatever was clicked on it.
    if (lv.MouseX >= 0 && lv.MouseY >= 0 && lv.Map.contains(c, r))
        lv.Map.toggle(c, r);
    RecomputeFromGrid(lv);
}

bool NamesMissing(const lesvariables& lv) {
    for (int i = 1; i <= lv.VarCount && i <= MaxVars; ++i)
        if (lv.VarNames[i].isEmpty())
            return true;
    return false;
}

void BuildClipboardMemo(lesvariables& lv) {
    RecomputeFromGrid(lv);
    QStringList& memo = lv.Controls.Memo1;
    memo.append(ansi::toUnicode(lv.ExpressionText));
    const auto& b = lv.Controls.Boxes;
    // Column names in the order 7, 5, 3, 1, matching the header digits.
    memo.append(QStringList{b[7], b[5], b[3], b[1]}.join(u' '));
    const MapShape shape = lv.Map.shape();
    for (int r = 0; r <= shape.rows; ++r) {
        QString line;
        for (int c = 0; c <= shape.cols; ++c)
            line += (lv.Map.text(c, r) + QStringLiteral("      ")).left(5) + u'\t';
        memo.append(line);
    }
    memo.append(QStringList{b[8], b[6], b[4], b[2]}.join(u' '));
}

QString MapFileFromArguments(const QStringList& arguments) {
    // Argument 0 is the program, so a file needs at least two arguments.
    if (arguments.size() < 2 || !arguments[1].endsWith(QStringLiteral(".kaw"), Qt::CaseInsensitive))
        return {};
    return arguments[1];
}

} // namespace karnaugh
