/*
 * Lays functions of 1..8 variables on a 16 x 16 table. kShapes gives each count's rows, columns
 * and header digits. Odd variables read a column's Gray code and even ones a row's, and
 * MintermAtCell combines them into the minterm of a cell. KarnaughMap keeps its ones and marks as
 * 256-bit sets over the full table: reading and setting single cells work on any table cell, while
 * function, clearMarks and the constructor stay within the current shape.
 */
#include "KarnaughMap.h"

#include <array>

namespace karnaugh {
namespace {

constexpr char kGray[] = "0000000100110010011001110101010011001101111111101010101110011000";

// Indexed by variable count. Entry 0 is the all-zero shape, which ShapeOf also returns for any
// count outside 1..8.
constexpr std::array<MapShape, kMaxFunctionVars + 1> kShapes = {{
    {0, 0, 0, 0},
    {1, 2, 1, 0},
    {2, 2, 1, 1},
    {2, 4, 2, 1},
    {4, 4, 2, 2},
    {4, 8, 3, 2},
    {8, 8, 3, 3},
    {8, 16, 4, 3},
    {16, 16, 4, 4},
}};

bool InTable(int column, int row) {
    return column >= 1 && column <= kMapSide && row >= 1 && row <= kMapSide;
}

} // namespace

MapShape ShapeOf(int variables) {
    return variables >= 1 && variables <= kMaxFunctionVars ? kShapes[size_t(variables)] : MapShape{};
}

QByteArray GrayCodeOf(int position) {
    // Position must lie in 1..16: the code is the four characters at offset 4 * (position - 1).
    return QByteArray(kGray + 4 * (position - 1), 4);
}

bool VariableIsOne(int variable, int position) {
    // Variables 1 and 2 read bit 0 of the position's code, 3 and 4 bit 1, and so on.
    const int bit = (variable - 1) / 2;
    // The code is computed rather than read from kGray. Position 4 gives 3 ^ 1 = 2, so variable 3
    // (bit 1) is 1 there and variable 1 (bit 0) is 0.
    const int code = (position - 1) ^ ((position - 1) >> 1);
    return (code >> bit) & 1;
}

const CellSet& VariableCells(int variable) {
    // Built once, on the first call, for every variable over the whole table and independent of
    // the count; entry 0 stays empty.
    static const auto table = [] {
        std::array<CellSet, kMaxFunctionVars + 1> t{};
        for (int v = 1; v <= kMaxFunctionVars; ++v)
            for (int r = 1; r <= kMapSide; ++r)
                for (int c = 1; c <= kMapSide; ++c)
                    if (VariableIsOne(v, v % 2 ? c : r))
                        t[size_t(v)].set(size_t(CellBit(c, r)));
        return t;
    }();
    return table[size_t(variable)];
}

QString ColumnHeader(int variables, int column) {
    // Keeps the rightmost colDigits characters of the code; a count outside 1..8 gives an empty
    // header.
    return QString::fromLatin1(GrayCodeOf(column).right(ShapeOf(variables).colDigits));
}

QString RowHeader(int variables, int row) {
    return QString::fromLatin1(GrayCodeOf(row).right(ShapeOf(variables).rowDigits));
}

unsigned MintermAtCell(int variables, int column, int row) {
    unsigned m = 0;
    // Example with 3 variables at column 3, row 2: the column code 3 makes variables 1 and 3 one,
    // the row code 1 makes variable 2 one, and the minterm is 7.
    for (int v = 1; v <= variables; ++v)
        if (VariableIsOne(v, v % 2 ? column : row))
            m |= 1u << (v - 1);
    return m;
}

MapCell CellOfMinterm(int variables, unsigned minterm) {
    const MapShape shape = ShapeOf(variables);
    // A linear search over the shape. A minterm with no cell, such as 8 or more for 3 variables,
    // gives {0, 0}.
    for (int r = 1; r <= shape.rows; ++r)
        for (int c = 1; c <= shape.cols; ++c)
            if (MintermAtCell(variables, c, r) == minterm)
                return {c, r};
    return {};
}

KarnaughMap::KarnaughMap(const BooleanFunction& f)
    : m_variables(ShapeOf(f.variables).rows ? f.variables : 0) {
    const MapShape s = shape();
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c)
            m_ones.set(size_t(CellBit(c, r)), f.ones.test(MintermAtCell(m_variables, c, r)));
}

void KarnaughMap::setVariables(int variables) {
    m_variables = variables;
}

bool KarnaughMap::contains(int column, int row) const {
    const MapShape s = shape();
    return column >= 1 && row >= 1 && column <= s.cols && row <= s.rows;
}

bool KarnaughMap::isOne(int column, int row) const {
    return InTable(column, row) && m_ones.test(size_t(CellBit(column, row)));
}

void KarnaughMap::setOne(int column, int row, bool one) {
    if (!InTable(column, row))
        return;
    m_ones.set(size_t(CellBit(column, row)), one);
    // Dropping the mark keeps the rule that only a one is marked.
    m_marked.reset(size_t(CellBit(column, row)));
}

void KarnaughMap::toggle(int column, int row) {
    setOne(column, row, !isOne(column, row));
}

void KarnaughMap::clear() {
    m_ones.reset();
    m_marked.reset();
}

bool KarnaughMap::isMarked(int column, int row) const {
    return InTable(column, row) && m_marked.test(size_t(CellBit(column, row)));
}

void KarnaughMap::mark(int column, int row) {
    if (isOne(column, row))
        m_marked.set(size_t(CellBit(column, row)));
}

void KarnaughMap::clearMarks() {
    const MapShape s = shape();
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c)
            m_marked.reset(size_t(CellBit(c, r)));
}

QString KarnaughMap::text(int column, int row) const {
    if (column == 0 && row == 0)
        return {};
    // Headers are given for any column or row up to 16, with the digit count of the current shape.
    if (row == 0)
        return column <= kMapSide ? ColumnHeader(m_variables, column) : QString();
    if (column == 0)
        return row <= kMapSide ? RowHeader(m_variables, row) : QString();
    if (!InTable(column, row))
        return {};
    // Checked before the value, since a marked cell is always a one and shows as UN instead.
    if (isMarked(column, row))
        return QStringLiteral("UN");
    return isOne(column, row) ? QStringLiteral("1") : QStringLiteral("0");
}

BooleanFunction KarnaughMap::function() const {
    BooleanFunction f{m_variables, {}};
    const MapShape s = shape();
    // Only cells of the current shape count; ones stored outside it are ignored.
    for (int r = 1; r <= s.rows; ++r)
        for (int c = 1; c <= s.cols; ++c)
            if (isOne(c, r))
                f.ones.set(MintermAtCell(m_variables, c, r));
    return f;
}

} // namespace karnaugh
