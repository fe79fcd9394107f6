#pragma once
// The values of the calculator window's text controls that the engine reads and writes. The
// window shows them and copies user edits back, so the engine never touches a widget. The map
// itself is a value of its own (KarnaughMap), which the grid shows.
#include <QString>
#include <QStringList>
#include <array>

namespace karnaugh {

struct CalculatorControls {
    QString Edit9;                    // the expression box
    std::array<QString, 9> Boxes;     // Edit1..Edit8 at 1..8 (entry 0 unused)
    std::array<bool, 9> BoxVisible{}; // visibility of Edit1..Edit8
    QString Label1;
    QStringList Memo1; // the result memo, line by line
    bool GridVisible = false;
};

} // namespace karnaugh
