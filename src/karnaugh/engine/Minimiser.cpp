#include "Minimiser.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "lesvariables.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace lesvariables;

namespace karnaugh {
namespace {

// Working sets of one run; the tables of lesvariables stay the record of what was decided.
// The group search works on one 16-bit mask per row (bit c - 1 for column c), the later phases
// on whole-map sets.
struct Work {
    std::array<uint16_t, MaxSide + 1> onesRow{};
    std::array<uint16_t, MaxSide + 1> coveredRow{};
    std::array<std::array<uint16_t, MaxSide + 1>, MaxSide + 1> columnMask{}; // [width][first column]
    CellSet mapCells; // cells inside the current map size
    CellSet ones;
    CellSet covered;
    std::array<CellSet, MaxVars + 1> variable;
};
Work g_work;
MinimiserObserver g_observer;

void Notify(const char* stage) {
    if (g_observer)
        g_observer(stage);
}

CellSet ImplicantCells(int k) {
    const ImplicantRecord& rec = Implicants[k];
    CellSet cells = g_work.mapCells;
    for (int v = 1; v <= VarCount; ++v) {
        if (rec[v] > 0)
            cells &= g_work.variable[v];
        else if (rec[v] < 0)
            cells &= ~g_work.variable[v];
    }
    return cells;
}

void RemoveImplicant(int b) {
    Implicants[b] = Implicants[ImplicantCount];
    --ImplicantCount;
}

int Wrap(int index, int size) {
    return index > size ? index - size : index;
}

void FindGroup(int c0, int r0, int w, int h) {
    if (w > MapCols || h > MapRows)
        return;
    // All ones, and at least one cell not yet covered; rows are left at the first zero.
    const uint16_t columns = g_work.columnMask[w][c0];
    bool uncovered = false;
    for (int j = 0; j < h; ++j) {
        const int r = Wrap(r0 + j, MapRows);
        if (columns & ~g_work.onesRow[r])
            return;
        uncovered = uncovered || (columns & ~g_work.coveredRow[r]);
    }
    if (!uncovered)
        return;
    GroupSums.fill(0);
    for (int j = 0; j < h; ++j)
        for (int v = 2; v <= MaxVars; v += 2)
            GroupSums[v] += VariableIsOne(v, Wrap(r0 + j, MapRows)) ? 1 : -1;
    for (int i = 0; i < w; ++i)
        for (int v = 1; v <= MaxVars; v += 2)
            GroupSums[v] += VariableIsOne(v, Wrap(c0 + i, MapCols)) ? 1 : -1;
    for (int v = 1; v <= VarCount; ++v)
        if (GroupSums[v] != 0 && std::abs(GroupSums[v]) != (v % 2 ? w : h))
            return;
    for (int j = 0; j < h; ++j)
        g_work.coveredRow[Wrap(r0 + j, MapRows)] |= columns;
    if (ImplicantCount >= MaxImplicants)
        return; // cannot happen: every group covers a new cell
    ++ImplicantCount;
    for (int v = 1; v <= VarCount; ++v)
        if (GroupSums[v] != 0)
            Implicants[ImplicantCount][v] = GroupSums[v];
}

void SearchGroups() {
    for (int w = 1; w <= MapCols; w *= 2)
        for (int c0 = 1; c0 <= MapCols; ++c0)
            for (int i = 0; i < w; ++i)
                g_work.columnMask[w][c0] |= uint16_t(1u << (Wrap(c0 + i, MapCols) - 1));
    FindGroup(1, 1, MapCols, MapRows);
    for (int size = MapCols * MapRows; size > 1; size /= 2) {
        int width = 1;
        for (int height = size; height >= 1; height /= 2, width *= 2) {
            if (width > MapCols || height > MapRows)
                continue; // FindGroup would reject every corner
            for (int r = 1; r <= MapRows; ++r)
                for (int c = 1; c <= MapCols; ++c)
                    FindGroup(c, r, width, height);
        }
    }
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapCols; ++c)
            FindGroup(c, r, 1, 1);
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapCols; ++c)
            if (g_work.coveredRow[r] & (1u << (c - 1)))
                g_work.covered.set(CellBit(c, r));
}

void NormalizeImplicants() {
    for (int k = 1; k <= ImplicantCount; ++k)
        for (int v = 1; v <= VarCount; ++v)
            Implicants[k][v] = Implicants[k][v] > 0 ? 1 : Implicants[k][v] < 0 ? -1 : 0;
}

bool MergeImplicants(int a, int b) {
    int differing = 0;
    for (int v = 1; v <= VarCount; ++v) {
        if (Implicants[a][v] == Implicants[b][v])
            continue;
        if (Implicants[a][v] == 0 || Implicants[b][v] == 0 || differing != 0)
            return false;
        differing = v;
    }
    if (differing != 0)
        Implicants[a][differing] = 0;
    RemoveImplicant(b);
    return true;
}

bool AbsorbImplicant(int a, int b) {
    for (int v = 1; v <= VarCount; ++v)
        if (Implicants[a][v] != 0 && Implicants[a][v] != Implicants[b][v])
            return false;
    RemoveImplicant(b);
    return true;
}

int LiteralCount(const ImplicantRecord& rec) {
    int count = 0;
    for (int v = 1; v <= VarCount; ++v)
        count += rec[v] != 0;
    return count;
}

// Swapping neighbours only when the later has fewer literals, restarting after each swap, ends in
// the stable order by literal count; a stable sort reaches the same order without the restarts.
void SortImplicants() {
    std::stable_sort(
        Implicants.begin() + 1, Implicants.begin() + 1 + ImplicantCount,
        [](const ImplicantRecord& x, const ImplicantRecord& y) { return LiteralCount(x) < LiteralCount(y); });
}

void MergePhase() {
    int i = 1;
    while (i < ImplicantCount) {
        bool changed = false;
        for (int j = i + 1; j <= ImplicantCount && !changed; ++j)
            changed = MergeImplicants(i, j) || AbsorbImplicant(i, j);
        i = changed ? 1 : i + 1;
    }
}

// Removes every implicant whose cells the others cover, testing in table order and starting over
// after each removal. Coverage by "all but i" comes from prefix and suffix unions of the table.
void RedundancyPhase(bool& coveredTouched) {
    std::vector<CellSet> cells, suffix;
    int i = 1;
    CellSet prefix;
    bool rescan = true;
    while (i <= ImplicantCount) {
        if (rescan) {
            cells.assign(ImplicantCount + 2, CellSet());
            suffix.assign(ImplicantCount + 2, CellSet());
            for (int k = ImplicantCount; k >= 1; --k) {
                cells[k] = ImplicantCells(k);
                suffix[k] = suffix[k + 1] | cells[k];
            }
            prefix.reset();
            rescan = false;
        }
        const CellSet others = prefix | suffix[i + 1];
        g_work.covered = others | cells[i];
        coveredTouched = true;
        if ((cells[i] & ~others).none()) {
            RemoveImplicant(i);
            SortImplicants();
            i = 1;
            rescan = true;
        } else {
            prefix |= cells[i];
            ++i;
        }
    }
}

bool CoversOnlyOnes(int k) {
    return (ImplicantCells(k) & ~g_work.ones).none();
}

void LiteralDropPhase() {
    for (int i = 1; i <= ImplicantCount; ++i)
        for (int v = 1; v <= VarCount; ++v) {
            const int32_t kept = Implicants[i][v];
            Implicants[i][v] = 0;
            if (!CoversOnlyOnes(i))
                Implicants[i][v] = kept;
        }
}

void AppendTo(QByteArray& text, const QByteArray& part, bool negated) {
    text += part;
    if (negated)
        text += '~';
    if (text.size() > ansi::ShortStringMax)
        text.truncate(ansi::ShortStringMax);
}

void AppendToResult(const QByteArray& part, bool negated) {
    AppendTo(ResultText, part, negated);
}

QByteArray ProductOf(int k) {
    QByteArray text;
    bool literalWritten = false;
    for (int v = 1; v <= VarCount; ++v) {
        if (Implicants[k][v] == 0)
            continue;
        if (literalWritten)
            AppendTo(text, ".", false);
        literalWritten = true;
        AppendTo(text, VarNames[v], Implicants[k][v] < 0);
    }
    return text;
}

void WriteResult() {
    if (ConstantMap) {
        AppendToResult(MapValues[1][1] == 1 ? "1" : "0", false);
        return;
    }
    for (int k = 1; k <= ImplicantCount; ++k) {
        if (TermWritten)
            AppendToResult("+", false);
        LiteralWritten = false;
        for (int v = 1; v <= VarCount; ++v) {
            if (Implicants[k][v] == 0)
                continue;
            TermWritten = true;
            if (LiteralWritten)
                AppendToResult(".", false);
            LiteralWritten = true;
            AppendToResult(VarNames[v], Implicants[k][v] < 0);
        }
    }
}

void StoreCoveredCells(bool wholeTable) {
    const int rows = wholeTable ? MaxSide : MapRows;
    const int cols = wholeTable ? MaxSide : MapCols;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            CoveredCells[r][c] = g_work.covered.test(CellBit(c, r)) ? 1 : 0;
}

} // namespace

void SetMinimiserObserver(MinimiserObserver observer) {
    g_observer = std::move(observer);
}

void MinimiseMap() {
    ResultText.clear();
    ImplicantCount = 0;
    Implicants = {};
    LayoutMap();
    VarNames[0].clear();
    TermWritten = false;

    g_work = Work{};
    for (int v = 1; v <= MaxVars; ++v)
        g_work.variable[v] = VariableCells(v);
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapCols; ++c) {
            g_work.mapCells.set(CellBit(c, r));
            if (MapValues[r][c] == 1) {
                g_work.ones.set(CellBit(c, r));
                g_work.onesRow[r] |= uint16_t(1u << (c - 1));
            }
        }

    SearchGroups();
    NormalizeImplicants();
    Notify("groups");
    bool coveredTouched = false;
    for (int pass = 0; pass < 2; ++pass) {
        MergePhase();
        Notify("merge");
        SortImplicants();
        Notify("sort");
        RedundancyPhase(coveredTouched);
        Notify("redundancy");
        LiteralDropPhase();
        Notify("literals");
    }
    StoreCoveredCells(coveredTouched);

    const int32_t first = MapValues[1][1];
    ConstantMap = true;
    for (int r = 1; r <= MapRows && ConstantMap; ++r)
        for (int c = 1; c <= MapCols && ConstantMap; ++c)
            ConstantMap = MapValues[r][c] == first;
    WriteResult();
    Controls.Memo1 = QStringList{ansi::toUnicode(ResultText)};
}

void RecomputeFromGrid() {
    RestoreMarkedCells();
    for (int c = 1; c <= MaxSide; ++c)
        for (int r = 1; r <= MaxSide; ++r)
            MapValues[r][c] = Controls.Cells[c][r] == u"1" ? 1 : 0;
    MinimiseMap();
    CurrentImplicant = 0;
}

void ShowImplicant(int k) {
    ImplicantText.clear();
    if (k < 1 || k > ImplicantCount)
        return;
    for (int v = 1; v <= MaxVars; ++v)
        g_work.variable[v] = VariableCells(v);
    g_work.mapCells.reset();
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapCols; ++c)
            g_work.mapCells.set(CellBit(c, r));
    const CellSet cells = ImplicantCells(k);
    for (int r = 1; r <= MapRows; ++r)
        for (int c = 1; c <= MapCols; ++c)
            if (cells.test(CellBit(c, r))) {
                // Only ones are marked: after "Новый" the table still holds the previous map's
                // implicants, and a marked zero would come back as "1".
                if (Controls.Cells[c][r] == u"1")
                    Controls.Cells[c][r] = QStringLiteral("UN");
                CoveredCells[r][c] = 1;
            }
    ImplicantText = ProductOf(k);
    Controls.Label1 = ansi::toUnicode(ImplicantText);
}

} // namespace karnaugh
