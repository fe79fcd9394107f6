#include "CalculatorCommands.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "lesvariables.h"

using namespace lesvariables;

namespace karnaugh {

const char16_t* const StartExpression =
    u"X1~.X2~.X3.X4+X1~.X2.X3~.X4~+X1~.X2.X3~.X4+X1~.X2.X3.X4+X1.X2~.X3~.X4+X1.X2~.X3.X4+X1.X2.X3~.X4~+"
    u"X1.X2.X3~.X4";

void ClearAllCells() {
    for (int c = 1; c <= MaxSide; ++c)
        for (int r = 1; r <= MaxSide; ++r)
            Controls.Cells[c][r] = QStringLiteral("0");
}

void PrepareCalculator() {
    Controls.Edit9 = QString::fromUtf16(StartExpression);
    Controls.Memo1.clear();
    ClearAllCells();
    VarCount = 1;
    LayoutMap();
}

void ResetOnShow() {
    for (int i = 1; i <= MaxVars; ++i)
        Controls.Boxes[i].clear();
    Controls.Memo1.clear();
    Controls.Label1 = QStringLiteral("Элементарная конъюнкция");
    Controls.GridVisible = false;
    for (int i = 2; i <= MaxVars; ++i)
        Controls.BoxVisible[i] = false;
}

void PreviousImplicant() {
    RestoreMarkedCells();
    if (ImplicantCount == 0)
        return;
    CurrentImplicant = CurrentImplicant > 1 ? CurrentImplicant - 1 : ImplicantCount;
    ShowImplicant(CurrentImplicant);
}

void NextImplicant() {
    RestoreMarkedCells();
    if (ImplicantCount == 0)
        return;
    CurrentImplicant = CurrentImplicant < ImplicantCount ? CurrentImplicant + 1 : 1;
    ShowImplicant(CurrentImplicant);
}

void InvertMap() {
    RestoreMarkedCells();
    for (int c = 1; c < Controls.ColCount; ++c)
        for (int r = 1; r < Controls.RowCount; ++r)
            Controls.Cells[c][r] = Controls.Cells[c][r] == u"1" ? QStringLiteral("0") : QStringLiteral("1");
    RecomputeFromGrid();
}

void RenameVariable(int box) {
    if (box >= 1 && box <= MaxVars)
        VarNames[box] = ansi::toShortString(Controls.Boxes[box].left(3)).left(3);
    RecomputeFromGrid();
}

void ToggleCellAtMouse() {
    RestoreMarkedCells();
    const int c = MouseX / 33;
    const int r = MouseY / 17;
    // A point past the last line (the grid's border) names no cell of the grid.
    if (MouseX >= 0 && MouseY >= 0 && c < Controls.ColCount && r < Controls.RowCount) {
        QString& cell = Controls.Cells[c][r];
        cell = cell == u"1" ? QStringLiteral("0") : QStringLiteral("1");
    }
    RecomputeFromGrid();
}

bool NamesMissing() {
    for (int i = 1; i <= VarCount && i <= MaxVars; ++i)
        if (VarNames[i].isEmpty())
            return true;
    return false;
}

void BuildClipboardMemo() {
    RecomputeFromGrid();
    QStringList& memo = Controls.Memo1;
    memo.append(ansi::toUnicode(ExpressionText));
    const auto& b = Controls.Boxes;
    memo.append(QStringList{b[7], b[5], b[3], b[1]}.join(u' '));
    for (int r = 0; r < Controls.RowCount; ++r) {
        QString line;
        for (int c = 0; c < Controls.ColCount; ++c)
            line += (Controls.Cells[c][r] + QStringLiteral("      ")).left(5) + u'\t';
        memo.append(line);
    }
    memo.append(QStringList{b[8], b[6], b[4], b[2]}.join(u' '));
}

QString MapFileFromArguments(const QStringList& arguments) {
    if (arguments.size() < 2 || !arguments[1].endsWith(QStringLiteral(".kaw"), Qt::CaseInsensitive))
        return {};
    return arguments[1];
}

} // namespace karnaugh
