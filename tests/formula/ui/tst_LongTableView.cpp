/*
 * Drives a LongTableView over a model of up to 2^26 + 1 rows and checks that keys, clicks and
 * scroll-bar moves put the current cell and the top row where expected, and that a paint reads
 * only the cells it shows. CountingModel records every DisplayRole read. Each paint test therefore
 * calls forget() just before a grab, then compares the rows read with expectedRows, which rebuilds
 * the visible range from the view's fixed rows, top row and row pitch. rowFor turns the row
 * formulas of the key table into numbers once the page step is known. Most tests size the view 300
 * by 250 and fix one header row before showing it.
 */
#include "LongTableView.h"
#include "Look.h"

#include <QAbstractTableModel>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

// A table of any length whose cells name their own row, so a painted cell shows where it is.
class CountingModel : public QAbstractTableModel {
public:
    explicit CountingModel(int rows) : m_rows(rows) {}
    int rowCount(const QModelIndex& = {}) const override { return m_rows; }
    // Three columns, so column 2 is the one that End and Ctrl+End must reach in the tests below.
    int columnCount(const QModelIndex& = {}) const override { return 3; }
    // Only DisplayRole reads are counted, so other roles the view asks for while painting leave
    // the counters alone; the text is the row number, so a cell painted in the wrong place shows
    // the wrong number.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        ++reads;
        rowsRead.insert(index.row());
        columnsRead.insert(index.column());
        return QString::number(index.row());
    }
    // The count changes between beginResetModel and endResetModel, so an attached view learns of
    // it through the reset; headerRowIsGivenUpWhenTheTableShrinks depends on that.
    void setRows(int rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // Tests call this right before the grab they measure, so reads made while showing, scrolling
    // or painting earlier are not counted.
    void forget() const {
        reads = 0;
        rowsRead.clear();
        columnsRead.clear();
    }
    // These are mutable because data() is const; reads counts every DisplayRole call, repeats of
    // the same cell included, while the sets keep each row and column once.
    mutable long reads = 0;
    mutable QSet<int> rowsRead, columnsRead;

private:
    int m_rows;
};

// 2^26 + 1 = 67,108,865 rows; kHugeRows - 1 is the last row index that Ctrl+End must reach.
constexpr int kHugeRows = (1 << 26) + 1;

// The rows a paint must read: the fixed ones, then from the top row on as far as the viewport
// reaches (the last one may be cut).
QSet<int> expectedRows(const LongTableView& view) {
    QSet<int> rows;
    // Each row takes its height plus one pixel; the read bound in paintsOnlyTheVisibleCells counts
    // rows of 25 pixels.
    const int pitch = view.defaultRowHeight() + 1;
    int y = 0;
    // Fixed rows sit at the top first and use up height before any scrolled row is placed.
    for (int r = 0; r < view.fixedRows(); ++r, y += pitch)
        rows.insert(r);
    // Stops at the model's end or at the first row starting at or below the viewport's bottom, so
    // a partly shown last row is included. Example: one fixed row, pitch 25, a 250-pixel viewport:
    // row 0 at y = 0, then topRow to topRow + 8 at y = 25 to 225, ten rows in all.
    for (int r = view.topRow(); r < view.model()->rowCount() && y < view.viewport()->height();
         ++r, y += pitch)
        rows.insert(r);
    return rows;
}

// "p" stands for the rows of one page: "p", "p+1", "50-p", "7".
int rowFor(const QString& text, int page) {
    // Only the first + or - is used as the operator. Example: "50-p" with a page step of 9 splits
    // at index 2 into 50 and p and gives 41.
    const qsizetype op = text.indexOf(QRegularExpression("[+-]"));
    // A lone "p" is the page step; every other term is read as a decimal number.
    auto term = [&](const QString& t) { return t == u'p' ? page : t.toInt(); };
    if (op < 0)
        return term(text);
    const int a = term(text.left(op)), b = term(text.mid(op + 1));
    return text[op] == u'+' ? a + b : a - b;
}

} // namespace

class TestLongTableView : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so every view below is built after the fonts are
    // registered.
    void initTestCase() { look::registerFonts(); }

    // Ctrl+End must reach the last of 2^26 + 1 rows and the last column with the scroll bar at its
    // maximum, and Ctrl+Home must come back to row 1 with the fixed row still above it.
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
        // The top row must lie within the last 20 rows, so the last row is shown on the final page
        // and not merely somewhere in the scroll range.
        QVERIFY(view.topRow() > kHugeRows - 20);
        QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());

        // Page Up only has to leave the last row here; its exact step is checked by
        // keysMoveTheCellAndThePaintedRows.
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
        view.setFixedRows(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // With one fixed row, scroll value v puts row v + 1 at the top: 2^25 gives top row 2^25 +
        // 1.
        view.verticalScrollBar()->setValue(kHugeRows / 2);
        QCOMPARE(view.topRow(), kHugeRows / 2 + 1);
        // Clears the reads made by showing and scrolling, so the counts below cover the one paint
        // done by grab().
        model.forget();
        QVERIFY(!view.grab().toImage().isNull());
        QCOMPARE(model.rowsRead, expectedRows(view));
        // All three columns are expected to fit in the 300-pixel width, so each of them is read.
        QCOMPARE(model.columnsRead, QSet<int>({0, 1, 2}));
        // 250 pixels hold at most 11 rows of 25 pixels, three columns each.
        QVERIFY2(model.reads <= 3 * 11, qPrintable(QString::number(model.reads)));
    }

    // Only the column of start is used; the starting row comes from startRow, a formula in p, the
    // vertical page step measured once the view is shown, and top is the expected top row after
    // the key.
    void keysMoveTheCellAndThePaintedRows_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QPoint>("start");     // column, row
        QTest::addColumn<QString>("startRow"); // reached from the top, or from the last row ("^50")
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("top");
        QTest::newRow("down") << int(Qt::Key_Down) << false << QPoint(1, 0) << "1" << 1 << "2"
                              << "1";
        QTest::newRow("up stops below the header")
            << int(Qt::Key_Up) << false << QPoint(1, 0) << "1" << 1 << "1"
            << "1";
        // With top row 1 and a page of p rows, row p is the last one on the page, so stepping to p
        // + 1 scrolls by exactly one row.
        QTest::newRow("down past the page scrolls one")
            << int(Qt::Key_Down) << false << QPoint(0, 0) << "p" << 0 << "p+1"
            << "2";
        // Reaching row 50 from the last row leaves 50 as the top row, so Up to 49 scrolls by one.
        QTest::newRow("up above the top scrolls one")
            << int(Qt::Key_Up) << false << QPoint(0, 0) << "^50" << 0 << "49"
            << "49";
        QTest::newRow("right") << int(Qt::Key_Right) << false << QPoint(1, 0) << "1" << 2 << "1"
                               << "1";
        QTest::newRow("right stops at the last column")
            << int(Qt::Key_Right) << false << QPoint(2, 0) << "1" << 2 << "1"
            << "1";
        QTest::newRow("left stops at the first column")
            << int(Qt::Key_Left) << false << QPoint(0, 0) << "1" << 0 << "1"
            << "1";
        // A page down from row 1 moves p rows, to p + 1, and the top row goes to 2.
        QTest::newRow("page down") << int(Qt::Key_PageDown) << false << QPoint(0, 0) << "1" << 0 << "p+1"
                                   << "2";
        // From 98 a full page would run past row 99, so the move stops there and the top becomes
        // 100 - p, making rows 100 - p to 99 the p rows of the last page.
        QTest::newRow("page down stops at the end")
            << int(Qt::Key_PageDown) << false << QPoint(0, 0) << "98" << 0 << "99"
            << "100-p";
        QTest::newRow("page up") << int(Qt::Key_PageUp) << false << QPoint(0, 0) << "50" << 0 << "50-p"
                                 << "50-p";
        // From row 3 a page up would go to 3 - p, above row 1, so it stops at row 1, the first row
        // below the fixed one.
        QTest::newRow("page up stops below the header")
            << int(Qt::Key_PageUp) << false << QPoint(0, 0) << "3" << 0 << "1"
            << "1";
        QTest::newRow("home keeps the row") << int(Qt::Key_Home) << false << QPoint(2, 0) << "5" << 0 << "5"
                                            << "1";
        QTest::newRow("ctrl home") << int(Qt::Key_Home) << true << QPoint(2, 0) << "50" << 0 << "1"
                                   << "1";
        QTest::newRow("end keeps the row") << int(Qt::Key_End) << false << QPoint(0, 0) << "5" << 2 << "5"
                                           << "1";
        // Ctrl+End goes to the last row and the last column, and the top row becomes that of the
        // last page.
        QTest::newRow("ctrl end") << int(Qt::Key_End) << true << QPoint(0, 0) << "1" << 2 << "99"
                                  << "100-p";
    }

    void keysMoveTheCellAndThePaintedRows() {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(QPoint, start);
        QFETCH(QString, startRow);
        QFETCH(int, column);
        QFETCH(QString, row);
        QFETCH(QString, top);
        CountingModel model(100);
        LongTableView view;
        view.resize(300, 250);
        view.setModel(&model);
        view.setFixedRows(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        // The bounds only check that p is a plausible row count for a 250-pixel view; they also
        // keep 50 - p and 100 - p inside the 100-row model.
        const int page = view.verticalScrollBar()->pageStep();
        QVERIFY(page > 3 && page < 40);
        // "^" rows are reached from the last row: setting row 99 first scrolls to the end, so the
        // next setCurrentCell comes to its row from below.
        if (startRow.startsWith(u'^')) {
            view.setCurrentCell(start.x(), 99);
            startRow.remove(0, 1);
        }
        view.setCurrentCell(start.x(), rowFor(startRow, page));
        // The key is stored as an int in the data table and turned back into Qt::Key here.
        QTest::keyClick(&view, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QCOMPARE(view.currentColumn(), column);
        QCOMPARE(view.currentRow(), rowFor(row, page));
        QCOMPARE(view.topRow(), rowFor(top, page));
        // Paints after the move, then checks that the rows read fit the new top row and that the
        // current row was scrolled into view.
        model.forget();
        view.grab();
        QCOMPARE(model.rowsRead, expectedRows(view));
        QVERIFY(model.rowsRead.contains(view.currentRow()));
    }

    // A fixed row needs another row below it: at one row the fixed count falls to 0, and growing
    // to two rows does not bring it back.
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
        // The point lies 5 pixels into the second column band and the fourth row band; below the
        // fixed row 0 and rows 1 and 2 with top row 1, that band shows row 3.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(pitchX + 5, 3 * pitchY + 5));
        QCOMPARE(view.currentColumn(), 1);
        QCOMPARE(view.currentRow(), 3);
    }
};

// QTEST_MAIN, not the GUI-less form, because these tests show widgets.
QTEST_MAIN(TestLongTableView)
#include "tst_LongTableView.moc"
