#pragma once
// A Karnaugh map of 1..8 variables as a value, the one model of a map that the calculator and the
// trainer share: its shape, its Gray-code headers, its cells and the cells of a shown implicant.
// Odd variables run along the columns, even ones along the rows.
#include "ExactMinimiser.h"

#include <QByteArray>
#include <QString>
#include <bitset>

namespace karnaugh {

constexpr int kMapSide = 16;

struct MapShape {
    int rows = 0;
    int cols = 0;
    int colDigits = 0; // digits of a column header
    int rowDigits = 0;
    bool operator==(const MapShape&) const = default;
};
// The geometry of a map of 1..8 variables; all zeros for any other count.
MapShape ShapeOf(int variables);

// The four-character reflected Gray code of position p (1..16): the code of p - 1.
QByteArray GrayCodeOf(int position);

// Whether variable v (1..8) is 1 at a column position (odd v) or row position (even v), 1..16.
// Decided by the position alone, never by a header's text.
bool VariableIsOne(int variable, int position);

// A set of cells of the full 16 x 16 table, one bit per cell: bit (row - 1) * 16 + (column - 1).
using CellSet = std::bitset<256>;
constexpr int CellBit(int column, int row) {
    return (row - 1) * kMapSide + (column - 1);
}
// The cells of the full 16 x 16 table where variable v (1..8) is 1.
const CellSet& VariableCells(int variable);

QString ColumnHeader(int variables, int column); // column 1..cols
QString RowHeader(int variables, int row);       // row 1..rows
unsigned MintermAtCell(int variables, int column, int row);

struct MapCell {
    int column = 0;
    int row = 0;
};
MapCell CellOfMinterm(int variables, unsigned minterm);

class KarnaughMap {
public:
    KarnaughMap() = default;
    // A function laid out on its map; implicit, since a task given as a function is shown as one.
    KarnaughMap(const BooleanFunction& f);

    int variables() const { return m_variables; }
    MapShape shape() const { return ShapeOf(m_variables); }
    // Lays the map out for another count. The cells keep their values, also those the new size
    // leaves out: they are neither shown nor read until a larger map takes them in again.
    void setVariables(int variables);
    // A data cell of the current shape (1-based column and row).
    bool contains(int column, int row) const;

    // Any cell of the 16 x 16 table; a marked cell is a one.
    bool isOne(int column, int row) const;
    // Setting a cell's value ends its mark.
    void setOne(int column, int row, bool one);
    void toggle(int column, int row);
    // Every cell of the 16 x 16 table becomes 0.
    void clear();

    // The marked cells: the ones of the implicant being shown. Only a one can be marked.
    bool isMarked(int column, int row) const;
    void mark(int column, int row);
    // The marks of the current shape's cells go; a mark outside it stays until it is shown again.
    void clearMarks();

    // What the grid shows at a line and column, the header line and column 0 included: "0", "1",
    // "UN" for a marked one, the Gray-code headers, an empty corner.
    QString text(int column, int row) const;

    // The function on the cells of the current shape.
    BooleanFunction function() const;

    bool operator==(const KarnaughMap&) const = default;

private:
    int m_variables = 0;
    CellSet m_ones;
    CellSet m_marked;
};

} // namespace karnaugh
