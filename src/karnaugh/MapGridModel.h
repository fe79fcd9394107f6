#pragma once
// Shows a Karnaugh map, the calculator's or the trainer's, in a table. Line 0 and column 0 are
// the header lines, painted like a grid's fixed cells. Each cell also names itself for a screen
// reader: the input combination and the value ("X1=0, X2=1, X3=1, X4=0: 1").
#include "KarnaughMap.h"

#include <QAbstractTableModel>

class MapGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Align { Left, Centre };

    // `map` is shown as it stands at each refresh(); it must outlive the model.
    MapGridModel(const karnaugh::KarnaughMap& map, Align align, QObject* parent)
        : QAbstractTableModel(parent), m_map(map), m_align(align) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The header lines' meaning, for the table interface a screen reader reads.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // One cell, given by its minterm, painted as marked (-1: none).
    void setMarked(int minterm);
    int marked() const { return m_marked; }

    // Picks up new counts and texts after the map changed.
    void refresh();

private:
    const karnaugh::KarnaughMap& m_map;
    Align m_align;
    int m_marked = -1;
};

// "X1=0, X3=1": the variables a column (odd ones) or a row (even ones) fixes, at a position 1..16.
QString MapLineName(int variables, Qt::Orientation orientation, int position);
