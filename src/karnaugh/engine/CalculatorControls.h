#pragma once
// The values of the calculator window's controls that the engine reads and writes. The window
// shows them and copies user edits back, so the engine never touches a widget. The grid's cell
// texts here are the one master copy of the map.
#include <QString>
#include <QStringList>
#include <array>

namespace karnaugh {

constexpr int GridSide = 17; // one header line plus sixteen map lines

struct CalculatorControls {
    QString Edit9;                    // the expression box
    std::array<QString, 9> Boxes;     // Edit1..Edit8 at 1..8 (entry 0 unused)
    std::array<bool, 9> BoxVisible{}; // visibility of Edit1..Edit8
    QString Label1;
    QStringList Memo1; // the result memo, line by line
    bool GridVisible = false;
    int ColCount = 5; // StringGrid1's counts, header line included
    int RowCount = 5;
    std::array<std::array<QString, GridSide>, GridSide> Cells; // [column][row], as the grid indexes
};

} // namespace karnaugh
