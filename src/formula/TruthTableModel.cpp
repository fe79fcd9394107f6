/*
 * Serves the truth-table grid from a formula::TruthTable held by value. clear and setTable replace
 * the whole contents inside a model reset, after which views ask rowCount, columnCount and data,
 * and data reads each cell through cell. While the model is empty it reports one blank cell and
 * never reads the table.
 */
#include "TruthTableModel.h"

TruthTableModel::TruthTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TruthTableModel::clear() {
    beginResetModel();
    m_empty = true;
    m_table = formula::TruthTable();
    endResetModel();
}

void TruthTableModel::setTable(formula::TruthTable table) {
    beginResetModel();
    m_empty = false;
    m_table = std::move(table);
    endResetModel();
}

int TruthTableModel::rowCount(const QModelIndex& parent) const {
    // The grid is flat, so any valid parent has no children.
    if (parent.isValid())
        return 0;
    // 2^26 + 1 grid rows still fit an int.
    return m_empty ? 1 : int(m_table.gridRowCount());
}

int TruthTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_empty ? 1 : m_table.columnCount();
}

QString TruthTableModel::cell(int column, int row) const {
    if (m_empty || row < 0 || column < 0)
        return {};
    return m_table.cellText(column, quint64(row));
}

QVariant TruthTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return cell(index.column(), index.row());
}
