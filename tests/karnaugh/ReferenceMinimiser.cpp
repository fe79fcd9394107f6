/*
 * Minimises a Karnaugh map cell by cell and returns both its term table and the result text, for
 * comparison with the engine's minimiser. Minimise copies isOne into values, then Minimiser::run
 * finds rectangles of ones on the wrapping grid from the largest size down, each stored as a row
 * of table with a signed entry per variable. It then reduces those rows in two passes of merging,
 * absorbing, sorting by literal count, dropping terms whose cells the others cover, and removing
 * literals that can go without taking in a zero. count, table and covered are shared by all these
 * steps, and because remove moves the last row into the freed slot, row order changes whenever a
 * row goes.
 */
#include "ReferenceMinimiser.h"

#include <cstdlib>
#include <memory>

namespace reference {
namespace {

// Four '0' or '1' characters for each position 1 to 16, read by IsOne.
const char* const kGray = "0000000100110010011001110101010011001101111111101010101110011000";

bool IsOne(int v, int position) {
    // Variables 1 and 2 read bit 0, 3 and 4 bit 1, and so on. Example: v = 5 at position 2 reads
    // character 4 + 3 - 2 = 5.
    const int bit = (v - 1) / 2; // the last character is bit 0
    return kGray[4 * (position - 1) + 3 - bit] == '1';
}

struct Minimiser {
    int vars, rows, cols;
    // Indexed [row][column] from 1, so row 0 and column 0 are unused.
    int values[17][17] = {};
    int covered[17][17] = {};
    // Rows 1 to count are terms. Entry v is positive when variable v must be one, negative when it
    // must be zero and 0 when it does not matter; columns 0 and 9 are never set, though remove and
    // sort copy all ten.
    int table[257][10] = {};
    int count = 0;
    int sums[9] = {};

    // Overwrites row b with the last row and shrinks count, so order is not kept; when b is the
    // last row it is simply dropped.
    void remove(int b) {
        for (int e = 0; e < 10; ++e)
            table[b][e] = table[count][e];
        --count;
    }
    // Wrapping once is enough: a start of at most rows plus an offset below the height, itself at
    // most rows, stays under 2 * rows.
    int wrapRow(int r) const { return r > rows ? r - rows : r; }
    int wrapCol(int c) const { return c > cols ? c - cols : c; }

    // Adds the w by h rectangle at (c0, r0), wrapping round the edges, as a new term when it has
    // no zero, holds at least one cell not yet covered, and each variable is constant over it or
    // splits it evenly.
    void findGroup(int c0, int r0, int w, int h) {
        if (w > cols || h > rows)
            return;
        bool zero = false, allCovered = true;
        for (int j = 0; j < h && !zero; ++j)
            for (int i = 0; i < w && !zero; ++i) {
                const int r = wrapRow(r0 + j), c = wrapCol(c0 + i);
                if (values[r][c] == 0)
                    zero = true;
                else if (covered[r][c] != 1)
                    allCovered = false;
            }
        if (zero || allCovered)
            return;
        // sums[v] gains 1 for each row (even v) or column (odd v) of the rectangle where v is one,
        // and loses 1 where it is zero.
        for (int v = 1; v <= 8; ++v)
            sums[v] = 0;
        for (int j = 0; j < h; ++j)
            for (int v = 2; v <= 8; v += 2)
                sums[v] += IsOne(v, wrapRow(r0 + j)) ? 1 : -1;
        for (int i = 0; i < w; ++i)
            for (int v = 1; v <= 7; v += 2)
                sums[v] += IsOne(v, wrapCol(c0 + i)) ? 1 : -1;
        // A variable constant over the rectangle sums to plus or minus the width (odd v) or the
        // height (even v), and one that splits it evenly sums to 0. Any other sum means the
        // rectangle is not a product term. Example: over two columns, v one in both gives 2, a
        // literal; one then zero gives 0, no literal.
        for (int v = 1; v <= vars; ++v)
            if (sums[v] != 0 && std::abs(sums[v]) != (v % 2 ? w : h))
                return;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                covered[wrapRow(r0 + j)][wrapCol(c0 + i)] = 1;
        // The raw sums are stored; run later turns them into plus or minus 1.
        ++count;
        for (int v = 1; v <= vars; ++v)
            if (sums[v] != 0)
                table[count][v] = sums[v];
    }

    // Joins two terms that differ in exactly one variable where both have literals of opposite
    // sign: that literal becomes 0 in a and b is removed. If no variable differs, d stays 0 and b,
    // a duplicate, is simply removed.
    bool merge(int a, int b) {
        int d = 0;
        for (int v = 1; v <= vars; ++v)
            if (table[a][v] != table[b][v]) {
                if (table[a][v] == 0 || table[b][v] == 0 || d != 0)
                    return false;
                d = v;
            }
        if (d)
            table[a][d] = 0;
        remove(b);
        return true;
    }
    // b is removed when it has every literal of a, so that a's cells include all of b's.
    bool absorb(int a, int b) {
        for (int v = 1; v <= vars; ++v)
            if (table[a][v] != 0 && table[a][v] != table[b][v])
                return false;
        remove(b);
        return true;
    }
    int literals(int k) const {
        int n = 0;
        for (int v = 1; v <= vars; ++v)
            n += table[k][v] != 0;
        return n;
    }
    // Any swap restarts from row 1, so it ends with literal counts non-decreasing; terms with
    // equal counts are never swapped and keep their order.
    void sort() {
        int i = 1;
        while (i < count) {
            if (literals(i + 1) < literals(i)) {
                for (int e = 0; e < 10; ++e)
                    std::swap(table[i][e], table[i + 1][e]);
                i = 1;
            } else {
                ++i;
            }
        }
    }
    // Cell (c, r) belongs to term k when every literal agrees with the variable there, odd
    // variables read at column c and even ones at row r, as in findGroup.
    bool belongs(int k, int c, int r) const {
        for (int v = 1; v <= vars; ++v) {
            if (table[k][v] == 0)
                continue;
            const bool one = IsOne(v, v % 2 ? c : r);
            if (one != (table[k][v] > 0))
                return false;
        }
        return true;
    }
    // Marks the term's cells covered and reports whether all of them were covered already, so true
    // means the terms marked before it cover this one.
    bool mark(int k) {
        bool allMarked = true;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (belongs(k, c, r)) {
                    if (covered[r][c] == 0)
                        allMarked = false;
                    covered[r][c] = 1;
                }
        return allMarked;
    }
    // True when term k takes in no zero cell; used to test whether a literal can be dropped.
    bool onlyOnes(int k) const {
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (belongs(k, c, r) && values[r][c] != 1)
                    return false;
        return true;
    }

    void run() {
        // The whole map first: with no zero it becomes one term with every sum 0.
        findGroup(1, 1, cols, rows);
        // Sizes go cols * rows, half that, and so on down to 2; for each size, shapes run from 1
        // wide and s high to s wide and 1 high, and findGroup ignores those larger than the map.
        // Example: a 4 by 2 map at s = 8 tries 1x8, 2x4, 4x2 and 8x1, and only 4x2 fits.
        for (int s = cols * rows; s > 1; s /= 2) {
            int width = 1, height = s;
            while (height >= 1) {
                for (int r = 1; r <= rows; ++r)
                    for (int c = 1; c <= cols; ++c)
                        findGroup(c, r, width, height);
                height /= 2;
                width *= 2;
            }
        }
        // Single cells last pick up any one not yet covered.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                findGroup(c, r, 1, 1);
        // Turns the stored sums into signs, so merge and absorb compare signs only.
        for (int k = 1; k <= count; ++k)
            for (int v = 1; v <= vars; ++v)
                table[k][v] = table[k][v] > 0 ? 1 : table[k][v] < 0 ? -1 : 0;
        for (int pass = 0; pass < 2; ++pass) {
            int i = 1;
            while (i < count) {
                bool changed = false;
                for (int j = i + 1; j <= count; ++j)
                    if (merge(i, j) || absorb(i, j)) {
                        changed = true;
                        break;
                    }
                // Any change restarts from row 1, since remove moved the last row into a freed
                // slot.
                i = changed ? 1 : i + 1;
            }
            sort();
            i = 1;
            while (i <= count) {
                // covered is cleared and rebuilt for each candidate: all other terms are marked
                // first, then mark(i) says whether term i adds any cell of its own.
                for (int r = 0; r <= 16; ++r)
                    for (int c = 0; c <= 16; ++c)
                        covered[r][c] = 0;
                for (int j = 1; j <= count; ++j)
                    if (j != i)
                        mark(j);
                if (mark(i)) {
                    remove(i);
                    sort();
                    i = 1;
                } else {
                    ++i;
                }
            }
            // Drops each literal in turn and keeps it out when the widened term still takes in
            // only ones; lower-numbered variables are tried first.
            for (int k = 1; k <= count; ++k)
                for (int v = 1; v <= vars; ++v) {
                    const int kept = table[k][v];
                    table[k][v] = 0;
                    if (!onlyOnes(k))
                        table[k][v] = kept;
                }
        }
    }
};

// Rows and columns of the map for each variable count, index 0 unused. Example: 5 variables give 4
// rows by 8 columns.
const int kRows[9] = {0, 1, 2, 2, 4, 4, 8, 8, 16};
const int kCols[9] = {0, 2, 2, 4, 4, 8, 8, 16, 16};

} // namespace

Outcome Minimise(int varCount, const std::function<bool(int, int)>& isOne,
                 const std::array<QByteArray, 9>& names) {
    // Held on the heap; its int arrays come to about 12.6 KB.
    auto m = std::make_unique<Minimiser>();
    m->vars = varCount;
    // kRows and kCols have entries 0 to 8 only, so varCount must lie in that range.
    m->rows = kRows[varCount];
    m->cols = kCols[varCount];
    bool constant = true;
    for (int r = 1; r <= m->rows; ++r)
        for (int c = 1; c <= m->cols; ++c) {
            m->values[r][c] = isOne(c, r) ? 1 : 0;
            // constant stays true only while every cell equals cell (1, 1).
            constant = constant && m->values[r][c] == m->values[1][1];
        }
    m->run();
    Outcome out;
    // The records are copied before the constant check, so a constant map still reports its table.
    for (int k = 1; k <= m->count; ++k) {
        Record rec{};
        for (int v = 1; v <= 8; ++v)
            rec[v] = m->table[k][v];
        out.records << rec;
    }
    if (constant) {
        // A map of one value gives the text "1" or "0" in place of a term list.
        out.result = m->values[1][1] ? "1" : "0";
        return out;
    }
    QByteArray text;
    for (int k = 1; k <= m->count; ++k) {
        if (k > 1)
            text += '+';
        bool first = true;
        for (int v = 1; v <= varCount; ++v) {
            if (m->table[k][v] == 0)
                continue;
            if (!first)
                text += '.';
            first = false;
            // The name is written as given; an empty name leaves only the "~" of a negated
            // literal.
            text += names[v];
            if (m->table[k][v] < 0)
                text += '~';
        }
    }
    // The text is cut to its first 255 bytes.
    out.result = text.left(255);
    return out;
}

} // namespace reference
