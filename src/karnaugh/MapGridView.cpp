#include "MapGridView.h"

#include "Look.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

MapGridView::MapGridView(QWidget* parent) : QTableView(parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    horizontalHeader()->setDefaultSectionSize(kColumnPitch);
    verticalHeader()->setDefaultSectionSize(kRowPitch);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Tab leaves the map for the next control; the arrows move within it.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(2);
    look::setBaseBackground(this, look::clWindow());
}

void MapGridView::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_keptColumn = current.isValid() ? current.column() : -1;
        m_keptRow = current.isValid() ? current.row() : -1;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (isDataCell(m_keptColumn, m_keptRow))
            moveTo(m_keptColumn, m_keptRow);
        else if (hasFocus() && isDataCell(1, 1))
            moveTo(1, 1); // a smaller map left the cell out
    });
}

void MapGridView::fitToModel() {
    const QAbstractItemModel* m = model();
    const int columns = m ? m->columnCount() : 0, rows = m ? m->rowCount() : 0;
    setFixedSize(kColumnPitch * columns + 5, kRowPitch * rows + 5);
}

bool MapGridView::isDataCell(int column, int row) const {
    const QAbstractItemModel* m = model();
    return m && column >= 1 && row >= 1 && column < m->columnCount() && row < m->rowCount();
}

void MapGridView::moveTo(int column, int row) {
    selectionModel()->setCurrentIndex(model()->index(row, column), QItemSelectionModel::NoUpdate);
}

void MapGridView::mousePressEvent(QMouseEvent* event) {
    m_keyboardUse = false;
    QTableView::mousePressEvent(event);
}

void MapGridView::focusInEvent(QFocusEvent* event) {
    m_keyboardUse = event->reason() != Qt::MouseFocusReason;
    // The keyboard starts on the first data cell, not on a header.
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !isDataCell(current.column(), current.row())) {
        if (isDataCell(1, 1))
            moveTo(1, 1);
    }
    QTableView::focusInEvent(event);
    viewport()->update();
}

void MapGridView::keyPressEvent(QKeyEvent* event) {
    if (!m_keyboardUse) {
        m_keyboardUse = true;
        viewport()->update();
    }
    const QModelIndex current = currentIndex();
    int column = current.isValid() ? current.column() : 1;
    int row = current.isValid() ? current.row() : 1;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        --column;
        break;
    case Qt::Key_Right:
        ++column;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Home:
        column = 1;
        break;
    case Qt::Key_End:
        column = model() ? model()->columnCount() - 1 : 0;
        break;
    case Qt::Key_Space:
        if (isDataCell(column, row))
            emit toggleRequested(column, row);
        return;
    default:
        // Everything else (Tab, Return, shortcuts) belongs to the window.
        QWidget::keyPressEvent(event);
        return;
    }
    // The edges stop the cursor: a map wraps around in theory, but a cursor that jumps across
    // the map loses a reader's place.
    if (isDataCell(column, row))
        moveTo(column, row);
}

void MapGridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    // As the style does with its focus frames: shown while the keyboard is in use, not after a click.
    if (!hasFocus() || !current.isValid() || !m_keyboardUse)
        return;
    // The cells keep their fixed light colours in every theme, so the focus ring has a fixed
    // dark colour of its own instead of the palette's highlight.
    QPainter p(viewport());
    p.setPen(QPen(QColor(0x00, 0x00, 0xC0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(visualRect(current)).adjusted(1.5, 1.5, -2.5, -2.5));
}
