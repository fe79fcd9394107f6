/*
 * Minimises the calculator's Karnaugh map held in lesvariables with a greedy, fixed-order
 * procedure and writes the resulting sum of products back into its tables and controls. Minimise
 * lays out the map and builds per-row bitmasks, then SearchGroups takes power-of-two rectangles
 * from largest to smallest, keeping one only when it is a product term that adds an uncovered one.
 * Two passes of merging, sorting, redundancy removal and literal dropping follow, each reported to
 * the observer. Implicants are 1-based records of +1, -1 or 0 per variable, and every public call
 * gets a fresh Work.
 */
#include "Minimiser.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "lesvariables.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace karnaugh {
namespace {

// Working sets of one run; the tables of lesvariables stay the record of what was decided.
// The group search works on one 16-bit mask per row (bit c - 1 for column c), the later phases
// on whole-map sets.
struct Work {
    // Bit c - 1 of onesRow[r] is set when cell (c, r) holds 1; coveredRow uses the same layout for
    // cells taken by an accepted group.
    std::array<uint16_t, MaxSide + 1> onesRow{};
    std::array<uint16_t, MaxSide + 1> coveredRow{};
    // Holds the bits of the w columns starting at c0, wrapping past the last column, so a group
    // crossing the right edge is tested with one mask; only power-of-two widths are filled.
    std::array<std::array<uint16_t, MaxSide + 1>, MaxSide + 1> columnMask{}; // [width][first column]
    CellSet mapCells; // cells inside the current map size
    CellSet ones;
    CellSet covered;
    std::array<CellSet, MaxVars + 1> variable;
};

// The routines of one run over one calculator's state.
class Run {
public:
    Run(lesvariables& state, Work& scratch) : lv(state), work(scratch) {}

    void Notify(const char* stage) {
        if (lv.Observer)
            lv.Observer(stage);
    }

    // A positive entry keeps work.variable[v], a negative one its complement, and zero leaves v
    // free; starting from mapCells keeps the result inside the current map, so a record with no
    // literals covers the whole map.
    CellSet ImplicantCells(int k) {
        const ImplicantRecord& rec = lv.Implicants[k];
        CellSet cells = work.mapCells;
        for (int v = 1; v <= lv.VarCount; ++v) {
            if (rec[v] > 0)
                cells &= work.variable[v];
            else if (rec[v] < 0)
                cells &= ~work.variable[v];
        }
        return cells;
    }

    // Fills slot b with the last record and shrinks the count, so table order is lost and scanning
    // callers restart after a removal; the old last slot is left as it was.
    void RemoveImplicant(int b) {
        lv.Implicants[b] = lv.Implicants[lv.ImplicantCount];
        --lv.ImplicantCount;
    }

    int Wrap(int index, int size) { return index > size ? index - size : index; }

    // Accepts the w-by-h rectangle at corner (c0, r0), wrapping over both edges, when all its
    // cells are ones, some cell is uncovered and it is a product term. GroupSums adds +1 or -1 per
    // row for even variables and per column for odd ones: 0 means the variable changes inside the
    // group, ±w or ±h means it is constant, and any other sum rejects the rectangle. Example:
    // width 2 over columns where v is 1 in both gives +2.
    void FindGroup(int c0, int r0, int w, int h) {
        if (w > lv.MapCols || h > lv.MapRows)
            return;
        // All ones, and at least one cell not yet covered; rows are left at the first zero.
        const uint16_t columns = work.columnMask[w][c0];
        bool uncovered = false;
        for (int j = 0; j < h; ++j) {
            const int r = Wrap(r0 + j, lv.MapRows);
            if (columns & ~work.onesRow[r])
                return;
            uncovered = uncovered || (columns & ~work.coveredRow[r]);
        }
        if (!uncovered)
            return;
        lv.GroupSums.fill(0);
        for (int j = 0; j < h; ++j)
            for (int v = 2; v <= MaxVars; v += 2)
                lv.GroupSums[v] += VariableIsOne(v, Wrap(r0 + j, lv.MapRows)) ? 1 : -1;
        for (int i = 0; i < w; ++i)
            for (int v = 1; v <= MaxVars; v += 2)
                lv.GroupSums[v] += VariableIsOne(v, Wrap(c0 + i, lv.MapCols)) ? 1 : -1;
        for (int v = 1; v <= lv.VarCount; ++v)
            if (lv.GroupSums[v] != 0 && std::abs(lv.GroupSums[v]) != (v % 2 ? w : h))
                return;
        for (int j = 0; j < h; ++j)
            work.coveredRow[Wrap(r0 + j, lv.MapRows)] |= columns;
        if (lv.ImplicantCount >= MaxImplicants)
            return; // cannot happen: every group covers a new cell
        // The record keeps the raw sums, such as +2 or -4; NormalizeImplicants reduces them to ±1
        // later.
        ++lv.ImplicantCount;
        for (int v = 1; v <= lv.VarCount; ++v)
            if (lv.GroupSums[v] != 0)
                lv.Implicants[lv.ImplicantCount][v] = lv.GroupSums[v];
    }

    // Only earlier groups can block later ones, so the order is the priority: the whole map, then
    // each area halving downward with shapes from tall to wide, every corner in row order, and
    // single cells last. On a 4×4 map, size 8 tries 2 wide by 4 high, then 4 wide by 2 high; 1×8
    // and 8×1 are skipped.
    void SearchGroups() {
        for (int w = 1; w <= lv.MapCols; w *= 2)
            for (int c0 = 1; c0 <= lv.MapCols; ++c0)
                for (int i = 0; i < w; ++i)
                    work.columnMask[w][c0] |= uint16_t(1u << (Wrap(c0 + i, lv.MapCols) - 1));
        FindGroup(1, 1, lv.MapCols, lv.MapRows);
        for (int size = lv.MapCols * lv.MapRows; size > 1; size /= 2) {
            int width = 1;
            for (int height = size; height >= 1; height /= 2, width *= 2) {
                if (width > lv.MapCols || height > lv.MapRows)
                    continue; // FindGroup would reject every corner
                for (int r = 1; r <= lv.MapRows; ++r)
                    for (int c = 1; c <= lv.MapCols; ++c)
                        FindGroup(c, r, width, height);
            }
        }
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c)
                FindGroup(c, r, 1, 1);
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c)
                if (work.coveredRow[r] & (1u << (c - 1)))
                    work.covered.set(CellBit(c, r));
    }

    // The merge and absorption tests compare entries for equality, so the raw sums must become +1,
    // -1 or 0 first.
    void NormalizeImplicants() {
        for (int k = 1; k <= lv.ImplicantCount; ++k)
            for (int v = 1; v <= lv.VarCount; ++v)
                lv.Implicants[k][v] = lv.Implicants[k][v] > 0 ? 1 : lv.Implicants[k][v] < 0 ? -1 : 0;
    }

    // Records that differ in exactly one variable, positive in one and negative in the other,
    // become one with that variable dropped: X1.X2 and X1.~X2 give X1. Identical records also pass
    // and b is removed. A difference where either side is free, or a second difference, refuses
    // the merge.
    bool MergeImplicants(int a, int b) {
        int differing = 0;
        for (int v = 1; v <= lv.VarCount; ++v) {
            if (lv.Implicants[a][v] == lv.Implicants[b][v])
                continue;
            if (lv.Implicants[a][v] == 0 || lv.Implicants[b][v] == 0 || differing != 0)
                return false;
            differing = v;
        }
        if (differing != 0)
            lv.Implicants[a][differing] = 0;
        RemoveImplicant(b);
        return true;
    }

    // b goes when every literal of a appears in b with the same sign, since b's cells then lie
    // inside a's; only this direction is tested.
    bool AbsorbImplicant(int a, int b) {
        for (int v = 1; v <= lv.VarCount; ++v)
            if (lv.Implicants[a][v] != 0 && lv.Implicants[a][v] != lv.Implicants[b][v])
                return false;
        RemoveImplicant(b);
        return true;
    }

    int LiteralCount(const ImplicantRecord& rec) {
        int count = 0;
        for (int v = 1; v <= lv.VarCount; ++v)
            count += rec[v] != 0;
        return count;
    }

    // Swapping neighbours only when the later has fewer literals, restarting after each swap, ends in
    // the stable order by literal count; a stable sort reaches the same order without the restarts.
    void SortImplicants() {
        std::stable_sort(lv.Implicants.begin() + 1, lv.Implicants.begin() + 1 + lv.ImplicantCount,
                         [this](const ImplicantRecord& x, const ImplicantRecord& y) {
                             return LiteralCount(x) < LiteralCount(y);
                         });
    }

    // After any change it restarts at i = 1, because RemoveImplicant moved the last record into
    // slot j. Each change removes a record, so the loop ends.
    void MergePhase() {
        int i = 1;
        while (i < lv.ImplicantCount) {
            bool changed = false;
            for (int j = i + 1; j <= lv.ImplicantCount && !changed; ++j)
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
        while (i <= lv.ImplicantCount) {
            if (rescan) {
                // The slots run to ImplicantCount + 1 so that suffix[i + 1] is empty for the last
                // implicant. They are rebuilt after each removal because the table has been
                // reordered.
                cells.assign(lv.ImplicantCount + 2, CellSet());
                suffix.assign(lv.ImplicantCount + 2, CellSet());
                for (int k = lv.ImplicantCount; k >= 1; --k) {
                    cells[k] = ImplicantCells(k);
                    suffix[k] = suffix[k + 1] | cells[k];
                }
                prefix.reset();
                rescan = false;
            }
            const CellSet others = prefix | suffix[i + 1];
            // Every test leaves the union of all remaining implicants here, which is the final
            // coverage once the loop ends.
            work.covered = others | cells[i];
            coveredTouched = true;
            // No cell of i is covered by i alone, so i is redundant; re-sorting changes every
            // index, hence the restart.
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

    bool CoversOnlyOnes(int k) { return (ImplicantCells(k) & ~work.ones).none(); }

    // Greedy in table and variable order: each literal is dropped and put back only if the wider
    // term would take in a zero, so an earlier drop can stop a later one.
    void LiteralDropPhase() {
        for (int i = 1; i <= lv.ImplicantCount; ++i)
            for (int v = 1; v <= lv.VarCount; ++v) {
                const int32_t kept = lv.Implicants[i][v];
                lv.Implicants[i][v] = 0;
                if (!CoversOnlyOnes(i))
                    lv.Implicants[i][v] = kept;
            }
    }

    // '~' goes after the operand, and the text is cut to ansi::ShortStringMax after each part.
    void AppendTo(QByteArray& text, const QByteArray& part, bool negated) {
        text += part;
        if (negated)
            text += '~';
        if (text.size() > ansi::ShortStringMax)
            text.truncate(ansi::ShortStringMax);
    }

    void AppendToResult(const QByteArray& part, bool negated) { AppendTo(lv.ResultText, part, negated); }

    QByteArray ProductOf(int k) {
        QByteArray text;
        bool literalWritten = false;
        for (int v = 1; v <= lv.VarCount; ++v) {
            if (lv.Implicants[k][v] == 0)
                continue;
            if (literalWritten)
                AppendTo(text, ".", false);
            literalWritten = true;
            AppendTo(text, lv.VarNames[v], lv.Implicants[k][v] < 0);
        }
        return text;
    }

    // A constant map is written as the digit of cell (1, 1). TermWritten is set only when a
    // literal is written, so a leading record with no literals writes nothing and adds no '+'.
    void WriteResult() {
        if (lv.ConstantMap) {
            AppendToResult(lv.MapValues[1][1] == 1 ? "1" : "0", false);
            return;
        }
        for (int k = 1; k <= lv.ImplicantCount; ++k) {
            if (lv.TermWritten)
                AppendToResult("+", false);
            lv.LiteralWritten = false;
            for (int v = 1; v <= lv.VarCount; ++v) {
                if (lv.Implicants[k][v] == 0)
                    continue;
                lv.TermWritten = true;
                if (lv.LiteralWritten)
                    AppendToResult(".", false);
                lv.LiteralWritten = true;
                AppendToResult(lv.VarNames[v], lv.Implicants[k][v] < 0);
            }
        }
    }

    // wholeTable rewrites the whole MaxSide square, clearing cells outside the current map to 0,
    // since implicant cells never lie there; otherwise only the map's cells are written.
    void StoreCoveredCells(bool wholeTable) {
        const int rows = wholeTable ? MaxSide : lv.MapRows;
        const int cols = wholeTable ? MaxSide : lv.MapCols;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                lv.CoveredCells[r][c] = work.covered.test(CellBit(c, r)) ? 1 : 0;
    }

    // LayoutMap must run before MapRows and MapCols are read, and the masks must be built before
    // SearchGroups; the constant test comes after covered cells are stored.
    void Minimise() {
        lv.ResultText.clear();
        lv.ImplicantCount = 0;
        lv.Implicants = {};
        LayoutMap(lv);
        lv.VarNames[0].clear();
        lv.TermWritten = false;

        for (int v = 1; v <= MaxVars; ++v)
            work.variable[v] = VariableCells(v);
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c) {
                work.mapCells.set(CellBit(c, r));
                if (lv.MapValues[r][c] == 1) {
                    work.ones.set(CellBit(c, r));
                    work.onesRow[r] |= uint16_t(1u << (c - 1));
                }
            }

        SearchGroups();
        NormalizeImplicants();
        Notify("groups");
        bool coveredTouched = false;
        // The second pass lets merging and absorption act on records that literal dropping widened
        // or made equal.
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

        const int32_t first = lv.MapValues[1][1];
        lv.ConstantMap = true;
        for (int r = 1; r <= lv.MapRows && lv.ConstantMap; ++r)
            for (int c = 1; c <= lv.MapCols && lv.ConstantMap; ++c)
                lv.ConstantMap = lv.MapValues[r][c] == first;
        WriteResult();
        lv.Controls.Memo1 = QStringList{ansi::toUnicode(lv.ResultText)};
    }

    // An out-of-range k only clears ImplicantText. CoveredCells is set to 1 for the implicant's
    // cells and never cleared here.
    void Show(int k) {
        lv.ImplicantText.clear();
        if (k < 1 || k > lv.ImplicantCount)
            return;
        for (int v = 1; v <= MaxVars; ++v)
            work.variable[v] = VariableCells(v);
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c)
                work.mapCells.set(CellBit(c, r));
        const CellSet cells = ImplicantCells(k);
        for (int r = 1; r <= lv.MapRows; ++r)
            for (int c = 1; c <= lv.MapCols; ++c)
                if (cells.test(CellBit(c, r))) {
                    // Only ones are marked: after "Новый" the table still holds the previous map's
                    // implicants, and a marked zero would come back as a one.
                    lv.Map.mark(c, r);
                    lv.CoveredCells[r][c] = 1;
                }
        lv.ImplicantText = ProductOf(k);
        lv.Controls.Label1 = ansi::toUnicode(lv.ImplicantText);
    }

private:
    lesvariables& lv;
    Work& work;
};

} // namespace

void SetMinimiserObserver(lesvariables& lv, MinimiserObserver observer) {
    lv.Observer = std::move(observer);
}

void MinimiseMap(lesvariables& lv) {
    Work work;
    Run(lv, work).Minimise();
}

void RecomputeFromGrid(lesvariables& lv) {
    // The whole MaxSide table is copied, not only the current map, and the shown implicant is
    // reset after minimising.
    RestoreMarkedCells(lv);
    for (int c = 1; c <= MaxSide; ++c)
        for (int r = 1; r <= MaxSide; ++r)
            lv.MapValues[r][c] = lv.Map.isOne(c, r) ? 1 : 0;
    MinimiseMap(lv);
    lv.CurrentImplicant = 0;
}

void ShowImplicant(lesvariables& lv, int k) {
    Work work;
    Run(lv, work).Show(k);
}

} // namespace karnaugh
