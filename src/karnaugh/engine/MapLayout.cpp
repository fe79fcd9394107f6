#include "MapLayout.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "lesvariables.h"

namespace karnaugh {
namespace {

constexpr char kGray[] = "0000000100110010011001110101010011001101111111101010101110011000";

struct Geometry {
    int16_t rows, cols, colDigits, rowDigits;
};
constexpr Geometry kGeometry[MaxVars + 1] = {
    {0, 0, 0, 0}, {1, 2, 1, 0}, {2, 2, 1, 1},  {2, 4, 2, 1},   {4, 4, 2, 2},
    {4, 8, 3, 2}, {8, 8, 3, 3}, {8, 16, 4, 3}, {16, 16, 4, 4},
};

} // namespace

QByteArray GrayCodeOf(int position) {
    return QByteArray(kGray + 4 * (position - 1), 4);
}

bool VariableIsOne(int variable, int position) {
    // Variables 1 and 2 read bit 0 of the position's code, 3 and 4 bit 1, and so on.
    const int bit = (variable - 1) / 2;
    const int code = (position - 1) ^ ((position - 1) >> 1);
    return (code >> bit) & 1;
}

const CellSet& VariableCells(int variable) {
    static const auto table = [] {
        std::array<CellSet, MaxVars + 1> t{};
        for (int v = 1; v <= MaxVars; ++v)
            for (int r = 1; r <= MaxSide; ++r)
                for (int c = 1; c <= MaxSide; ++c)
                    if (VariableIsOne(v, v % 2 ? c : r))
                        t[v].set(CellBit(c, r));
        return t;
    }();
    return table[variable];
}

void SetMapGeometry(lesvariables& lv) {
    if (lv.VarCount < 1 || lv.VarCount > MaxVars)
        return;
    const Geometry& g = kGeometry[lv.VarCount];
    lv.MapRows = g.rows;
    lv.MapCols = g.cols;
    lv.ColHeaderDigits = g.colDigits;
    lv.RowHeaderDigits = g.rowDigits;
}

void LayoutMap(lesvariables& lv) {
    SetMapGeometry(lv);
    lv.Controls.RowCount = lv.MapRows + 1;
    lv.Controls.ColCount = lv.MapCols + 1;
    lv.Controls.Cells[0][0].clear();
    for (int p = 1; p <= MaxSide; ++p) {
        const QByteArray code = GrayCodeOf(p);
        lv.Controls.Cells[0][p] = QString::fromLatin1(code.right(lv.RowHeaderDigits));
        lv.Controls.Cells[p][0] = QString::fromLatin1(code.right(lv.ColHeaderDigits));
    }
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
    for (int c = 1; c < lv.Controls.ColCount; ++c)
        for (int r = 1; r < lv.Controls.RowCount; ++r)
            if (lv.Controls.Cells[c][r] == u"UN")
                lv.Controls.Cells[c][r] = QStringLiteral("1");
}

} // namespace karnaugh
