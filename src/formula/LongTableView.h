#pragma once
// A string-grid look for tables of any length: fixed column width and row height, fixed rows at
// the top, and painting of the visible cells only. It keeps nothing per row (a QTableView's
// header keeps 8 bytes per row, half a gigabyte at 2^26 rows), so the row count is only a number
// and scrolling costs the same at row 10 and at row 67 million.
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QPointer>

class LongTableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LongTableView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return m_model; }

    // Rows at the top that stay in place and are drawn as headers. Like a string grid, the count
    // is lowered for good when the model has no more rows than it.
    void setFixedRows(int rows);
    int fixedRows() const { return m_fixedRows; }

    int defaultColWidth() const { return m_colWidth; }
    int defaultRowHeight() const { return m_rowHeight; }

    // The focused cell, which the arrow and page keys move.
    int currentColumn() const { return m_col; }
    int currentRow() const { return m_row; }
    void setCurrentCell(int column, int row);

    // The first scrollable row shown below the fixed rows.
    int topRow() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rows() const;
    int columns() const;
    int visibleScrollableRows() const;
    void updateScrollBars();
    void modelChanged();
    void ensureVisible(int column, int row);
    void paintCell(class QPainter& painter, const QRect& rect, int column, int row, bool fixed) const;

    QPointer<QAbstractItemModel> m_model;
    int m_fixedRows = 0;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    int m_col = 0;
    int m_row = 0;
};
