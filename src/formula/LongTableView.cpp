/*
 * Draws a model's cells as a grid of equally sized cells on a scroll area, painting only the rows
 * and columns that fall inside the viewport. The top m_fixedRows rows are painted as a header that
 * never scrolls; the vertical scroll bar counts scrollable rows, the horizontal one counts pixels.
 * A current cell, kept in m_col and m_row at or below the header, moves with keys and clicks and
 * is framed with a dotted line while the view has focus. Structural model changes re-clamp that
 * state and scroll back to the top.
 */
#include "LongTableView.h"

#include "Look.h"

#include <QAbstractItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {
// Each cell's pitch is its size plus one pixel of grid line.
constexpr int kGridLine = 1;
constexpr int kTextIndent = 2;
} // namespace

LongTableView::LongTableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    look::setBaseBackground(this, look::clWindow());
    look::setBackground(viewport(), look::clWindow());
}

// Structural model changes go through modelChanged, while changed values only repaint the
// viewport.
void LongTableView::setModel(QAbstractItemModel* model) {
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &QAbstractItemModel::modelReset, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::layoutChanged, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsInserted, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::columnsInserted, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::columnsRemoved, this, &LongTableView::modelChanged);
        connect(m_model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    }
    // Also run for a null model, where rows and columns read as zero.
    modelChanged();
}

int LongTableView::rows() const {
    return m_model ? m_model->rowCount() : 0;
}
int LongTableView::columns() const {
    return m_model ? m_model->columnCount() : 0;
}

void LongTableView::setFixedRows(int rows) {
    // For example, asking for 10 fixed rows of a 5-row model gives 4, and a 1-row model gets none,
    // since at least one row must stay scrollable.
    m_fixedRows = std::clamp(rows, 0, std::max(0, this->rows() - 1));
    updateScrollBars();
    viewport()->update();
}

void LongTableView::modelChanged() {
    // A grid cannot have as many fixed rows as rows; it gives up the header row instead.
    m_fixedRows = std::min(m_fixedRows, std::max(0, rows() - 1));
    m_col = std::clamp(m_col, 0, std::max(0, columns() - 1));
    // The current row never lies in the header; with no rows at all it becomes m_fixedRows.
    m_row = std::clamp(m_row, m_fixedRows, std::max(m_fixedRows, rows() - 1));
    verticalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

// For example, with a pitch of 20 pixels, a 100-pixel viewport and one fixed row, 80 pixels remain
// for 4 rows; the result is at least 1 even in a tiny viewport.
int LongTableView::visibleScrollableRows() const {
    const int free = viewport()->height() - m_fixedRows * (m_rowHeight + kGridLine);
    return std::max(1, free / (m_rowHeight + kGridLine));
}

// The scroll value counts rows past the header, so the first scrollable row shown is m_fixedRows
// plus that value.
int LongTableView::topRow() const {
    return m_fixedRows + verticalScrollBar()->value();
}

// For example, 17 rows with 1 fixed and a page of 4 give a vertical range of 0 to 12; the
// horizontal range is the total width in pixels less the viewport width.
void LongTableView::updateScrollBars() {
    const int scrollable = std::max(0, rows() - m_fixedRows);
    const int page = visibleScrollableRows();
    verticalScrollBar()->setRange(0, std::max(0, scrollable - page));
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setSingleStep(1);
    const int width = columns() * (m_colWidth + kGridLine);
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(m_colWidth + kGridLine);
}

void LongTableView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The deltas are ignored because paintEvent reads both scroll values itself and redraws the whole
// viewport.
void LongTableView::scrollContentsBy(int, int) {
    viewport()->update();
}

bool LongTableView::viewportEvent(QEvent* event) {
    // Focus changes redraw the focus rectangle of the current cell.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

// Header cells get a face-coloured fill with white top and left edges; the text is indented 2
// pixels on each side, and only a non-header current cell gets the dotted focus frame.
void LongTableView::paintCell(QPainter& painter, const QRect& rect, int column, int row, bool fixed) const {
    if (fixed) {
        painter.fillRect(rect, look::clBtnFace());
        painter.setPen(Qt::white);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    }
    painter.setPen(palette().color(QPalette::Text));
    const QString text = m_model->index(row, column).data().toString();
    painter.drawText(rect.adjusted(kTextIndent, 0, -kTextIndent, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    if (!fixed && column == m_col && row == m_row && hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// firstCol and lastCol bound the columns touching the viewport; for example, a pitch of 65
// scrolled by 130 pixels starts at column 2. With no columns lastCol is -1 and nothing is drawn.
void LongTableView::paintEvent(QPaintEvent*) {
    if (!m_model)
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    const int pitchX = m_colWidth + kGridLine;
    const int pitchY = m_rowHeight + kGridLine;
    const int x0 = -horizontalScrollBar()->value();
    const int cols = columns();
    const int firstCol = std::max(0, -x0 / pitchX);
    const int lastCol = std::min(cols - 1, (viewport()->width() - x0) / pitchX);
    const int totalRows = rows();
    // Lines between body cells are a lightened black, while header cells keep black lines.
    const QColor line = look::clBlack().lighter(300);

    auto paintRow = [&](int row, int y, bool fixed) {
        for (int c = firstCol; c <= lastCol; ++c) {
            const QRect rect(x0 + c * pitchX, y, m_colWidth, m_rowHeight);
            paintCell(painter, rect, c, row, fixed);
            painter.setPen(fixed ? look::clBlack() : line);
            painter.drawLine(rect.right() + 1, y, rect.right() + 1, y + m_rowHeight);
            painter.drawLine(rect.left(), y + m_rowHeight, rect.right() + 1, y + m_rowHeight);
        }
    };
    int y = 0;
    for (int r = 0; r < m_fixedRows && r < totalRows; ++r, y += pitchY)
        paintRow(r, y, true);
    // Body rows start at topRow, right below the header, and stop at the viewport's bottom or the
    // model's end.
    for (int r = topRow(); r < totalRows && y < viewport()->height(); ++r, y += pitchY)
        paintRow(r, y, false);
}

// Only scrollable rows move the vertical bar, since the header is always on screen; horizontally
// the whole column including its grid line is brought into view.
void LongTableView::ensureVisible(int column, int row) {
    if (row >= m_fixedRows) {
        const int first = verticalScrollBar()->value() + m_fixedRows;
        const int page = visibleScrollableRows();
        if (row < first)
            verticalScrollBar()->setValue(row - m_fixedRows);
        else if (row >= first + page)
            verticalScrollBar()->setValue(row - m_fixedRows - page + 1);
    }
    const int pitchX = m_colWidth + kGridLine;
    const int left = column * pitchX;
    QScrollBar* h = horizontalScrollBar();
    if (left < h->value())
        h->setValue(left);
    else if (left + pitchX > h->value() + viewport()->width())
        h->setValue(left + pitchX - viewport()->width());
}

// Does nothing without columns or without a row below the header; clamping lets keys overshoot, so
// PageDown on the last page lands on the last row.
void LongTableView::setCurrentCell(int column, int row) {
    if (columns() == 0 || rows() <= m_fixedRows)
        return;
    m_col = std::clamp(column, 0, columns() - 1);
    m_row = std::clamp(row, m_fixedRows, rows() - 1);
    ensureVisible(m_col, m_row);
    viewport()->update();
}

void LongTableView::keyPressEvent(QKeyEvent* event) {
    const int page = visibleScrollableRows();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        setCurrentCell(m_col, m_row - 1);
        break;
    case Qt::Key_Down:
        setCurrentCell(m_col, m_row + 1);
        break;
    case Qt::Key_Left:
        setCurrentCell(m_col - 1, m_row);
        break;
    case Qt::Key_Right:
        setCurrentCell(m_col + 1, m_row);
        break;
    case Qt::Key_PageUp:
        setCurrentCell(m_col, m_row - page);
        break;
    case Qt::Key_PageDown:
        setCurrentCell(m_col, m_row + page);
        break;
    case Qt::Key_Home:
        // Ctrl+Home asks for row 0, which the clamp turns into the first row below the header.
        setCurrentCell(0, ctrl ? 0 : m_row);
        break;
    case Qt::Key_End:
        setCurrentCell(columns() - 1, ctrl ? rows() - 1 : m_row);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A click maps to a column by adding the horizontal scroll offset and to a screen slot of one row
// pitch; clicks on the header or below the last row leave the current cell unchanged, and the base
// handler runs in every case.
void LongTableView::mousePressEvent(QMouseEvent* event) {
    const int pitchX = m_colWidth + kGridLine;
    const int pitchY = m_rowHeight + kGridLine;
    const QPoint p = event->position().toPoint();
    const int column = (p.x() + horizontalScrollBar()->value()) / pitchX;
    const int slot = p.y() / pitchY;
    if (column < columns() && slot >= m_fixedRows) {
        const int row = topRow() + slot - m_fixedRows;
        if (row < rows())
            setCurrentCell(column, row);
    }
    QAbstractScrollArea::mousePressEvent(event);
}
