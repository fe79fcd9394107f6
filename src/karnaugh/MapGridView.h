#pragma once
// The one view of a Karnaugh map, for the calculator and the trainer alike: the 33 x 17 pitch,
// hidden headers (line 0 and column 0 of the model are the map's own), no scrolling, and the
// keyboard: the arrows move the current cell over the data cells, Space changes it.
#include <QTableView>

class MapGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int kColumnPitch = 33; // column width and row height including the grid line
    static constexpr int kRowPitch = 17;

    explicit MapGridView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    // Sizes the view to the model's lines at the fixed pitch.
    void fitToModel();

signals:
    // Space on the current data cell: the same change a click on it makes.
    void toggleRequested(int column, int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool isDataCell(int column, int row) const;
    void moveTo(int column, int row);

    bool m_keyboardUse = false;
    // The current cell kept over a model reset (each change of the map resets the model).
    int m_keptColumn = -1;
    int m_keptRow = -1;
};
