/*
 * Reads a saved calculator state from a fixed layout of 810 bytes. The layout holds a
 * little-endian variable count at 0, 256 cell characters from 6 stored column by column, and nine
 * names of four bytes (a length and up to three characters) from 262. The result and the
 * expression follow as length-prefixed strings of up to 255 characters at 298 and 554.
 * ParseMapFile checks everything before returning, ApplyMapFile then writes it into the
 * calculator, and LoadMapFile chains the two.
 */
#include "MapFile.h"

#include "AnsiString.h"
#include "CalculatorControls.h"
#include "MapLayout.h"
#include "Minimiser.h"
#include "PlatformErrors.h"
#include "RegularFile.h"
#include "lesvariables.h"

#include <QFile>
#include <QFileInfo>

namespace karnaugh {
namespace {

constexpr int kCellsAt = 6;
constexpr int kNamesAt = 262;
constexpr int kResultAt = 298;
constexpr int kExpressionAt = 554;

int16_t ReadInt16(const QByteArray& bytes, int at) {
    const auto lo = static_cast<unsigned char>(bytes[at]);
    const auto hi = static_cast<unsigned char>(bytes[at + 1]);
    // The value is little-endian, so bytes 08 00 give 8, and FF FF gives -1, which the range check
    // refuses.
    return int16_t(uint16_t(lo | (hi << 8)));
}

// A length byte followed by the characters of a short string.
QByteArray ReadShortString(const QByteArray& bytes, int at) {
    const int length = static_cast<unsigned char>(bytes[at]);
    // Stays within the file: the longest string, 255 characters after the length byte at 554, ends
    // exactly at byte 810.
    return bytes.mid(at + 1, length);
}

QString HexByte(char byte) {
    // Gives two uppercase hex digits, for example 0A.
    return QString::number(static_cast<unsigned char>(byte), 16).rightJustified(2, u'0').toUpper();
}

QString Damaged(const QString& fileName, const QString& what) {
    return QStringLiteral("Файл карты \"%1\" повреждён: %2").arg(fileName, what);
}

QByteArray ReadMapFileBytes(const QString& path) {
    QFile f;
    platform::openRegularFile(f, path);
    // At most MapFileSize bytes are read. ParseMapFile refuses fewer, and any bytes past the limit
    // are ignored.
    return f.read(MapFileSize);
}

} // namespace

MapFileContents ParseMapFile(const QByteArray& bytes, const QString& fileName) {
    if (bytes.size() < MapFileSize)
        throw PlatformError(
            Damaged(fileName, QStringLiteral("%1 байт вместо %2").arg(bytes.size()).arg(MapFileSize)));
    MapFileContents file;
    file.varCount = ReadInt16(bytes, 0);
    if (file.varCount < 1 || file.varCount > MaxVars)
        throw PlatformError(Damaged(
            fileName, QStringLiteral("число переменных %1 вне пределов от 1 до 8").arg(file.varCount)));
    for (int c = 0; c < MaxSide; ++c)
        for (int r = 0; r < MaxSide; ++r) {
            // Column-major: column c + 1, row r + 1 is byte 6 + 16c + r.
            const char cell = bytes[kCellsAt + MaxSide * c + r];
            if (cell != '0' && cell != '1')
                throw PlatformError(
                    Damaged(fileName, QStringLiteral("в ячейке (%1, %2) байт 0x%3 вместо \"0\" или \"1\"")
                                          .arg(c + 1)
                                          .arg(r + 1)
                                          .arg(HexByte(cell))));
            file.cells[c][r] = cell;
        }
    // Nine slots, index 0 included. A length over three is refused, so a name never runs into the
    // next slot.
    for (int i = 0; i <= MaxVars; ++i) {
        const int length = static_cast<unsigned char>(bytes[kNamesAt + 4 * i]);
        if (length > 3)
            throw PlatformError(
                Damaged(fileName, QStringLiteral("длина имени переменной %1 больше трёх символов").arg(i)));
        file.varNames[i] = ReadShortString(bytes, kNamesAt + 4 * i);
    }
    file.resultText = ReadShortString(bytes, kResultAt);
    file.expressionText = ReadShortString(bytes, kExpressionAt);
    return file;
}

void ApplyMapFile(lesvariables& lv, const MapFileContents& file) {
    lv.VarCount = file.varCount;
    for (int c = 1; c <= MaxSide; ++c)
        for (int r = 1; r <= MaxSide; ++r)
            lv.Map.setOne(c, r, file.cells[c - 1][r - 1] == '1');
    lv.VarNames = file.varNames;
    lv.ResultText = file.resultText;
    lv.ExpressionText = file.expressionText;
    // The boxes are filled before LayoutMap, which rebuilds VarNames from them.
    for (int i = MaxVars; i >= 1; --i)
        lv.Controls.Boxes[i] = ansi::toUnicode(lv.VarNames[i]);
    lv.Controls.Edit9 = ansi::toUnicode(lv.ExpressionText);
    LayoutMap(lv);
    // Recomputing comes last, after the count, cells, names and layout are in place.
    RecomputeFromGrid(lv);
}

void LoadMapFile(lesvariables& lv) {
    const QByteArray bytes = ReadMapFileBytes(lv.MapFileName);
    // Messages name only the file, not its folder.
    ApplyMapFile(lv, ParseMapFile(bytes, QFileInfo(lv.MapFileName).fileName()));
}

} // namespace karnaugh
