#pragma once
// Shows the calculator's map, the one copy of it, in StringGrid1. Line 0 and column 0 are the
// header lines, painted like a grid's fixed cells.
#include "lesvariables.h"

#include <QAbstractTableModel>

class MapGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MapGridModel(const karnaugh::lesvariables& state, QObject* parent)
        : QAbstractTableModel(parent), m_state(state) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Picks up new counts and texts after an engine command.
    void refresh();

private:
    const karnaugh::lesvariables& m_state;
};
