#include "LongTableView.h"
#include "Look.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QScrollBar>
#include <QTest>

namespace {

// A table of any length whose cells name their own row, so a painted cell shows where it is.
class CountingModel : public QAbstractTableModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& = {}) const override { return m_rows; }
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        ++reads;
        return QString::number(index.row());
    }
    void setRows(int rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    mutable long reads = 0;

private:
    int m_rows;
};

constexpr int kHugeRows = (1 << 26) + 1;

} // namespace

class TestLongTableView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { look::registerFonts(); }

    void scrollsToTheLastOfManyRows() {
        CountingModel model(kHugeRows);
        LongTableView view;
        view.resize(300, 250);
        view.setModel(&model);
        view.setFixedRows(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();

        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(view.currentRow(), kHugeRows - 1);
        QCOMPARE(view.currentColumn(), 2);
        QVERIFY(view.topRow() <= kHugeRows - 1);
        QVERIFY(view.topRow() > kHugeRows - 20);
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

        QTest::keyClick(&view, Qt::Key_PageUp);
        QVERIFY(view.currentRow() < kHugeRows - 1);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.currentRow(), 1); // the fixed header row is not a current cell
        QCOMPARE(view.topRow(), 1);
    }

    void paintsOnlyTheVisibleCells() {
        CountingModel model(kHugeRows);
        LongTableView view;
        view.resize(300, 250);
        view.setModel(&model);
        view.verticalScrollBar()->setValue(kHugeRows / 2);
        model.reads = 0;
        const QImage shot = view.grab().toImage();
        QVERIFY(!shot.isNull());
        // 250 pixels hold at most 11 rows of 25 pixels, three columns each.
        QVERIFY2(model.reads > 0 && model.reads <= 3 * 11, qPrintable(QString::number(model.reads)));
    }

    void headerRowIsGivenUpWhenTheTableShrinks() {
        CountingModel model(5);
        LongTableView view;
        view.setModel(&model);
        view.setFixedRows(1);
        QCOMPARE(view.fixedRows(), 1);
        model.setRows(1);
        QCOMPARE(view.fixedRows(), 0);
        model.setRows(2);
        QCOMPARE(view.fixedRows(), 0);
    }

    void clickPicksACell() {
        CountingModel model(100);
        LongTableView view;
        view.resize(300, 250);
        view.setModel(&model);
        view.setFixedRows(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int pitchX = view.defaultColWidth() + 1;
        const int pitchY = view.defaultRowHeight() + 1;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(pitchX + 5, 3 * pitchY + 5));
        QCOMPARE(view.currentColumn(), 1);
        QCOMPARE(view.currentRow(), 3);
    }
};

QTEST_MAIN(TestLongTableView)
#include "tst_LongTableView.moc"
