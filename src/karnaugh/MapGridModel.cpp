#include "MapGridModel.h"

#include "CalculatorControls.h"
#include "Look.h"

int MapGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_state.Controls.RowCount;
}

int MapGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_state.Controls.ColCount;
}

QVariant MapGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= karnaugh::GridSide || index.row() >= karnaugh::GridSide)
        return {};
    const bool fixed = index.row() == 0 || index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return m_state.Controls.Cells[index.column()][index.row()];
    case Qt::BackgroundRole:
        return fixed ? look::clBtnFace() : look::clWindow();
    case Qt::ForegroundRole:
        return look::clBlack();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

void MapGridModel::refresh() {
    beginResetModel();
    endResetModel();
}
