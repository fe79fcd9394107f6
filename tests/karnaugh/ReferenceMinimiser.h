#pragma once
// A second, deliberately plain minimiser written cell by cell from the method's description,
// without bit sets or shortcuts. The engine's faster one must give the same table and text.
#include <QByteArray>
#include <QList>
#include <array>
#include <functional>

namespace reference {

using Record = std::array<int, 9>; // literals of variables 1..8 at 1..8

struct Outcome {
    QList<Record> records;
    QByteArray result;
};

// isOne(column, row) for the cells of the map; names[v] for variable v.
Outcome Minimise(int varCount, const std::function<bool(int, int)>& isOne,
                 const std::array<QByteArray, 9>& names);

} // namespace reference
