#pragma once
// The contents of the truth-table grid, answered cell by cell on demand from the table's packed
// result column, so 2^26 rows cost 8 MB and nothing is kept per row or per cell. Row 0 is the
// header row, as in the grid the user sees: data(index(r, c)) reads grid cell (c, r).
#include "FormulaEngine.h"

#include <QAbstractTableModel>

class TruthTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TruthTableModel(QObject* parent = nullptr);

    // One column, one row, an empty cell: the grid as the window starts.
    void clear();
    // The table of a formula: with letters, a header row and 2^n rows; without letters, one
    // column with "Значение" over the value.
    void setTable(formula::TruthTable table);

    bool isEmpty() const { return m_empty; }
    const formula::TruthTable& table() const { return m_table; }

    // The text of grid cell (column, row), as the grid's Cells[column][row] reads it.
    QString cell(int column, int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    bool m_empty = true;
    formula::TruthTable m_table;
};
