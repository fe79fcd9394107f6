#include "MapGridModel.h"

#include "Look.h"

int MapGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_state.Map.shape().rows + 1;
}

int MapGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_state.Map.shape().cols + 1;
}

QVariant MapGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool fixed = index.row() == 0 || index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        return m_state.Map.text(index.column(), index.row());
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
