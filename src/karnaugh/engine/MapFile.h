#pragma once
// Map files (".kaw"): a whole calculator state in 810 bytes, read at start, never written.
#include "lesvariables.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace karnaugh {

constexpr int MapFileSize = 810;

struct MapFileContents {
    int16_t varCount = 0;
    std::array<std::array<char, 16>, 16> cells{}; // [column - 1][row - 1]
    std::array<QByteArray, 9> varNames;
    QByteArray resultText;
    QByteArray expressionText;
};

// Checks the whole file before anything is taken from it; throws PlatformError naming `fileName`
// when it is short, its variable count lies outside 1..8, a cell byte is neither "0" nor "1" or a
// name is longer than three characters.
// The grid counts it stores are not used: the layout derives them from the variable count.
MapFileContents ParseMapFile(const QByteArray& bytes, const QString& fileName);

// Puts a checked file into the calculator and recomputes the map.
void ApplyMapFile(lesvariables& lv, const MapFileContents& contents);

// Reads the file named by lv.MapFileName; on any fault throws and changes nothing. Only a regular
// file is read: a FIFO, a device or a folder is refused, and a loop of symbolic links has its own
// reason.
void LoadMapFile(lesvariables& lv);

} // namespace karnaugh
