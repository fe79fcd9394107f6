/*
 * Table model over a KarnaughMap: row 0 and column 0 carry the map's line headers, and the other
 * cells carry the map's texts. Each data cell also gets a spoken name and a background colour that
 * can flag one chosen minterm.
 */
#include "MapGridModel.h"

#include "Look.h"

using namespace karnaugh;

namespace {

QColor MarkedCellColor() {
    return QColor(0xFF, 0xA8, 0xA8);
}

QString VariableValue(int variable, int position) {
    return QStringLiteral("X%1=%2").arg(variable).arg(VariableIsOne(variable, position) ? 1 : 0);
}

} // namespace

QString MapLineName(int variables, Qt::Orientation orientation, int position) {
    QStringList parts;
    // Columns fix the odd variables and rows the even ones; with 4 variables a column names X1 and
    // X3.
    for (int v = orientation == Qt::Horizontal ? 1 : 2; v <= variables; v += 2)
        parts << VariableValue(v, position);
    return parts.join(QStringLiteral(", "));
}

int MapGridModel::rowCount(const QModelIndex& parent) const {
    // One extra line holds the headers.
    return parent.isValid() ? 0 : m_map.shape().rows + 1;
}

int MapGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_map.shape().cols + 1;
}

QVariant MapGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int c = index.column(), r = index.row();
    const int n = m_map.variables();
    const bool header = c == 0 || r == 0;
    // Header cells are never marked; a data cell is marked when its minterm equals m_marked.
    const bool marked = !header && m_marked >= 0 && int(MintermAtCell(n, c, r)) == m_marked;
    switch (role) {
    case Qt::DisplayRole:
        return m_map.text(c, r);
    case Qt::AccessibleTextRole: {
        if (c == 0 && r == 0)
            return QStringLiteral("Строки и столбцы карты");
        if (r == 0)
            return QStringLiteral("Столбец %1").arg(MapLineName(n, Qt::Horizontal, c));
        if (c == 0)
            return QStringLiteral("Строка %1").arg(MapLineName(n, Qt::Vertical, r));
        // In the order of the variables, whichever line fixes them.
        QStringList parts;
        for (int v = 1; v <= n; ++v)
            parts << VariableValue(v, v % 2 ? c : r);
        QString name = parts.join(QStringLiteral(", ")) + QStringLiteral(": ") +
                       (m_map.isOne(c, r) ? QStringLiteral("1") : QStringLiteral("0"));
        if (m_map.isMarked(c, r))
            name += QStringLiteral(", в показанной импликанте");
        if (marked)
            name += QStringLiteral(", здесь ответ расходится с картой");
        return name;
    }
    case Qt::BackgroundRole:
        return header ? look::clBtnFace() : marked ? MarkedCellColor() : look::clWindow();
    case Qt::ForegroundRole:
        return look::clBlack();
    case Qt::TextAlignmentRole:
        // The trainer centres its digits, so that a loop rings the digit instead of crossing it.
        if (m_align == Align::Centre && !header)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant MapGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // The view's own headers stay hidden: line 0 and column 0 of the table are the map's headers.
    if (section == 0)
        return orientation == Qt::Horizontal ? QStringLiteral("Коды строк") : QStringLiteral("Коды столбцов");
    return MapLineName(m_map.variables(), orientation, section);
}

void MapGridModel::setMarked(int minterm) {
    m_marked = minterm;
    refresh();
}

void MapGridModel::refresh() {
    // A full reset makes views query the counts and all cells again; MapGridView uses this signal
    // pair to keep its current cell.
    beginResetModel();
    endResetModel();
}
