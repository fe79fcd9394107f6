// The calculator window driven like a user would: buttons, menu, boxes, grid clicks, the
// variable-count dialog and map files.
#include "CalculatorCommands.h"
#include "CalculatorControls.h"
#include "KarnaughALL.h"
#include "KarnaughALL2.h"
#include "KarnaughTestSupport.h"
#include "Look.h"
#include "MessageBox.h"
#include "ModalWatchdog.h"
#include "PlatformErrors.h"
#include "lesvariables.h"

#include <QAction>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace karnaugh_test;

namespace {
// The result the calculator shows once its start expression is computed. Tests that change the map
// or the names and then undo the change compare the result box with it.
const QString kStartResult = QStringLiteral("X2.X3~+X1.X2~.X4+X1~.X3.X4");
}

// Each test runs against a fresh calculator window and a fresh variable-count dialog, built in
// init and destroyed in cleanup, so nothing one test does reaches the next. Every message box is
// recorded in m_messages instead of being shown.
class KarnaughWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstShowing();
    void designedGrid();
    void startComputationAndStepping();
    void previousFromFreshComputation();
    void clipboardLines();
    void invertTwice();
    void cellClick();
    void renameFirstBox();
    void newMapOfEight();
    void newMapClosedKeepsCount();
    void steppingOnZeros();
    void malformedExpressionKeepsTheMap();
    void namesLostAfterReshow();
    void mapFileAtStart();
    void damagedMapFileAtStart();
    void twoCalculatorsSideBySide();

private:
    // Text of the result box, where computed forms and copied maps appear.
    QString memo() const { return m_window->Memo1->toPlainText(); }
    // Arguments run column first, then row, the reverse of the model's index order. Row 0 and
    // column 0 hold the headers, so map cells start at 1.
    QString cell(int c, int r) const { return m_window->StringGrid1->model()->index(r, c).data().toString(); }
    // Number of map cells currently shown as "UN", the text a cell carries while stepping marks
    // it.
    int markedCells() const;
    // Clicks the middle of map cell (c, r) on the grid's viewport.
    void clickCell(int c, int r);
    // Shows the window, releases a key in the expression box (which enables "Вычислить") and computes.
    void compute() {
        m_window->showOrRaise();
        QTest::keyClick(m_window->Edit9, Qt::Key_End);
        QTest::mouseClick(m_window->Button1, Qt::LeftButton);
    }

    // The same object as the global KarnaughALL while a test runs; null between tests.
    TKarnaughALL* m_window = nullptr;
    // Every message box request of the current test, in order; init empties it.
    QList<platform::MessageRequest> m_messages;
};

// Fonts are registered once for the whole run. The interceptor keeps each request and answers
// every message box with Yes, so a warning never opens a modal box that would stop the test.
void KarnaughWindowTest::initTestCase() {
    look::registerFonts();
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_messages << r;
        return platform::MbYes;
    });
}

void KarnaughWindowTest::init() {
    m_messages.clear();
    // Both globals are set before FormCreate. The tests that open the dialog reach it through
    // KarnaughALL2.
    KarnaughALL = m_window = new TKarnaughALL();
    KarnaughALL->FormCreate();
    KarnaughALL2 = new TKarnaughALL2();
    KarnaughALL2->FormCreate();
}

// The dialog is deleted before the window, and both globals are nulled so a later test cannot
// reach a deleted object.
void KarnaughWindowTest::cleanup() {
    delete KarnaughALL2;
    delete KarnaughALL;
    KarnaughALL2 = nullptr;
    KarnaughALL = m_window = nullptr;
}

// Walks rows 1..rows and columns 1..cols of the current map shape, skipping the header row and
// column at index 0.
int KarnaughWindowTest::markedCells() const {
    int marked = 0;
    for (int r = 1; r <= m_window->state().Map.shape().rows; ++r)
        for (int c = 1; c <= m_window->state().Map.shape().cols; ++c)
            marked += cell(c, r) == "UN";
    return marked;
}

// Cells sit on a 33 by 17 pixel pitch from the viewport origin, header column and row included, so
// adding 16 and 8 lands in the middle. Example: cell (1, 1) is clicked at (49, 25), inside the
// rectangle x 33..64, y 17..33 that designedGrid checks.
void KarnaughWindowTest::clickCell(int c, int r) {
    QTest::mouseClick(m_window->StringGrid1->viewport(), Qt::LeftButton, {}, QPoint(33 * c + 16, 17 * r + 8));
}

// On the first showing the map is hidden and only the first name box is visible. "Вычислить" stays
// disabled until a key is released in a non-empty expression box.
void KarnaughWindowTest::firstShowing() {
    m_window->showOrRaise();
    QVERIFY(!m_window->StringGrid1->isVisible());
    QVERIFY(!m_window->Button1->isEnabled());
    QCOMPARE(m_window->Edit9->text(), QString::fromUtf16(karnaugh::StartExpression));
    QCOMPARE(m_window->Label1->text(), "Элементарная конъюнкция");
    QVERIFY(m_window->Edits[1]->isVisible());
    for (int i = 1; i <= 8; ++i) {
        QVERIFY(m_window->Edits[i]->text().isEmpty());
        QCOMPARE(m_window->Edits[i]->isVisible(), i == 1);
    }
    // End moves the cursor without changing the text; only the key release matters here. After the
    // box is cleared, the same release disables the button again.
    QTest::keyClick(m_window->Edit9, Qt::Key_End);
    QVERIFY(m_window->Button1->isEnabled());
    m_window->Edit9->clear();
    QTest::keyClick(m_window->Edit9, Qt::Key_End);
    QVERIFY(!m_window->Button1->isEnabled());
}

// Pins the designed layout in pixels. Four variables give a 4 by 4 map plus a header row and
// column, so the grid is five pitches of 33 by 17 wide and high plus 5 pixels: 170 by 90.
void KarnaughWindowTest::designedGrid() {
    compute();
    QTableView* grid = m_window->StringGrid1;
    QCOMPARE(grid->pos(), QPoint(158, 175));
    QCOMPARE(grid->size(), QSize(33 * 5 + 5, 17 * 5 + 5));
    // What is drawn where a click lands: each cell is one 33 x 17 pitch from the grid's origin.
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid->visualRect(grid->model()->index(2, c)),
                 QRect(33 * c, 34, 32, 16)); // the grid line is the last pixel of the pitch
    QCOMPARE(m_window->Edits[8]->geometry(), QRect(443, 118, 30, 21));
    QCOMPARE(m_window->BitBtn2->geometry(), QRect(228, 477, 65, 25));
    QCOMPARE(m_window->clientSize(), QSize(735, 530));
    // When BROVINTA_GRAB names a file, the window is saved there as a picture; none of the checks
    // depend on it.
    if (qEnvironmentVariableIsSet("BROVINTA_GRAB"))
        m_window->grab().save(qEnvironmentVariable("BROVINTA_GRAB"));
}

// BitBtn2 steps through the products of the result in the order they are written and wraps from
// the last back to the first; BitBtn1 steps back. Each step shows the product in the label and
// marks its cells. With four variables a two-literal product covers 4 cells and a three-literal
// one covers 2.
void KarnaughWindowTest::startComputationAndStepping() {
    compute();
    QVERIFY(m_window->StringGrid1->isVisible());
    QCOMPARE(m_window->StringGrid1->model()->columnCount(), 5);
    QCOMPARE(memo(), kStartResult);
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(m_window->Edits[i]->text(), QStringLiteral("X%1").arg(i));
        QVERIFY(m_window->Edits[i]->isVisible());
    }
    const struct {
        QString label;
        int cells;
    } steps[] = {{"X2.X3~", 4}, {"X1.X2~.X4", 2}, {"X1~.X3.X4", 2}, {"X2.X3~", 4}};
    for (const auto& step : steps) {
        QTest::mouseClick(m_window->BitBtn2, Qt::LeftButton);
        QCOMPARE(m_window->Label1->text(), step.label);
        QCOMPARE(markedCells(), step.cells);
    }
    // Column 1 is "00" (X3 = 0, X1 = 0) and row 2 is "01" (X4 = 0, X2 = 1). That is a cell of
    // X2.X3~, the product marked after the wrap.
    QCOMPARE(cell(1, 2), "UN");
    // Stepping back from the first product wraps to the last one.
    QTest::mouseClick(m_window->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), "X1~.X3.X4");
}

// Stepping back before any step forward starts at the last product.
void KarnaughWindowTest::previousFromFreshComputation() {
    compute();
    QTest::mouseClick(m_window->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), "X1~.X3.X4");
    QCOMPARE(markedCells(), 2);
}

// After the copy action the result box holds the result, the canonical sum of minterms in the
// names a, b, c, d, and the map with its header lines, and the clipboard holds the same lines. The
// map rows show 0 and 1 even after a step has marked cells.
void KarnaughWindowTest::clipboardLines() {
    compute();
    QTest::mouseClick(m_window->BitBtn2, Qt::LeftButton); // marks must not reach the clipboard
    m_window->pressepapier1->trigger();
    const QStringList expected = {
        kStartResult,
        "a~.b~.c.d+a~.b.c~.d~+a~.b.c~.d+a~.b.c.d+a.b~.c~.d+a.b~.c.d+a.b.c~.d~+a.b.c~.d",
        "  X3 X1",
        "     \t00   \t01   \t11   \t10   \t",
        "00   \t0    \t0    \t0    \t0    \t",
        "01   \t1    \t1    \t0    \t0    \t",
        "11   \t1    \t1    \t0    \t1    \t",
        "10   \t0    \t1    \t1    \t1    \t",
        "  X4 X2",
    };
    QCOMPARE(memo().split('\n'), expected);
    QCOMPARE(QGuiApplication::clipboard()->text().split('\n'), expected);
}

// Button2 complements the map and recomputes, so two presses give back the start result.
void KarnaughWindowTest::invertTwice() {
    compute();
    QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    QCOMPARE(memo(), "X3.X4~+X2~.X4~+X1.X2.X3+X1~.X2~.X3~");
    QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    QCOMPARE(memo(), kStartResult);
}

// A click on a map cell toggles it and recomputes at once. Cell (1, 1) is column "00" and row
// "00", every variable 0, which adds the product X1~.X3~.X4~. A click after stepping also removes
// every mark. Clicking a header cell changes nothing.
void KarnaughWindowTest::cellClick() {
    compute();
    clickCell(1, 1); // X1~.X2~.X3~.X4~ becomes 1
    QCOMPARE(cell(1, 1), "1");
    QCOMPARE(memo(), "X2.X3~+X1~.X3~.X4~+X1.X2~.X4+X1~.X3.X4");
    QTest::mouseClick(m_window->BitBtn2, Qt::LeftButton);
    QVERIFY(markedCells() > 0);
    clickCell(1, 1);
    QCOMPARE(markedCells(), 0);
    QCOMPARE(cell(1, 1), "0");
    QCOMPARE(memo(), kStartResult);
    clickCell(0, 2); // a header: rewritten by the layout
    QCOMPARE(cell(0, 2), "01");
}

// Edits in a name box reach the result immediately, without computing again. Typing "Yes1" over
// the whole box leaves "Yes".
void KarnaughWindowTest::renameFirstBox() {
    compute();
    m_window->Edits[1]->setFocus();
    m_window->Edits[1]->selectAll();
    QTest::keyClicks(m_window->Edits[1], "Yes1");
    QCOMPARE(m_window->Edits[1]->text(), "Yes");
    QCOMPARE(memo(), "X2.X3~+Yes.X2~.X4+Yes~.X3.X4");
    // A name that looks like markup is still shown as typed.
    m_window->Edits[1]->selectAll();
    QTest::keyClicks(m_window->Edits[1], "<b>");
    // Stepping back without a step forward shows the last product, whose first name is the one
    // just typed.
    QTest::mouseClick(m_window->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), "<b>~.X3.X4");
    QCOMPARE(m_window->Label1->textFormat(), Qt::PlainText);
}

// Here radio button 2 (checked on opening with four variables) means four and button 6 means
// eight; button 1 in twoCalculatorsSideBySide means three. The zero-delay timer runs inside the
// dialog's own event loop, because trigger does not return until the dialog closes.
void KarnaughWindowTest::newMapOfEight() {
    compute();
    // The dialog is answered first and checked after it closed: a failed check inside the
    // callback would return before the click and leave the modal dialog open.
    const ModalWatchdog watchdog;
    QString title;
    bool fourChecked = false;
    QTimer::singleShot(0, this, [&] {
        title = KarnaughALL2->windowTitle();
        fourChecked = KarnaughALL2->RadioButtons[2]->isChecked();
        if (qEnvironmentVariableIsSet("BROVINTA_GRAB"))
            KarnaughALL2->grab().save(qEnvironmentVariable("BROVINTA_GRAB") + "-dialog.png");
        KarnaughALL2->RadioButtons[6]->setChecked(true);
        QTest::mouseClick(KarnaughALL2->Button1, Qt::LeftButton);
    });
    m_window->Nouveau1->trigger();
    QVERIFY2(!watchdog.fired(), "the dialog did not close at its OK button");
    QCOMPARE(title, "Таблица");
    QVERIFY(fourChecked);
    QCOMPARE(m_window->state().VarCount, 8);
    // Eight variables give 16 by 16 cells plus headers: 17 × 33 + 5 = 566 wide and 17 × 17 + 5 =
    // 294 high.
    QCOMPARE(m_window->StringGrid1->size(), QSize(566, 294));
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c <= 16; ++c)
            QCOMPARE(cell(c, r), "0");
    for (int i = 5; i <= 8; ++i) {
        QVERIFY(m_window->Edits[i]->isVisible());
        QVERIFY(m_window->Edits[i]->text().isEmpty());
    }
    QCOMPARE(memo(), kStartResult); // "Новый" does not recompute
    // The single warning comes from the empty name boxes 5 to 8 of the new map.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, "Внимание! Укажите все переменные");
    QCOMPARE(m_messages[0].icon, platform::MsgIcon::Warning);
    QCOMPARE(m_messages[0].buttons, unsigned(platform::MbYes));
    // The previous result's implicants are still stepped through, but must not mark the new
    // zeros: a marked cell turns into "1" at the next command.
    QTest::mouseClick(m_window->BitBtn2, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), "X2.X3~");
    // After this click exactly one cell is nonzero, the one clicked. So the stepping above left no
    // marked zero that turned into "1".
    clickCell(1, 1);
    int ones = 0;
    for (int r = 1; r <= 16; ++r)
        for (int c = 1; c <= 16; ++c)
            ones += cell(c, r) != "0";
    QCOMPARE(ones, 1);
}

// Closing the dialog without its button keeps four variables but still empties the map. Cell (2,
// 3), column "01" and row "11", holds 1 in the start map.
void KarnaughWindowTest::newMapClosedKeepsCount() {
    compute();
    const ModalWatchdog watchdog;
    QTimer::singleShot(0, this, [] { KarnaughALL2->close(); });
    m_window->Nouveau1->trigger();
    QVERIFY(!watchdog.fired());
    QCOMPARE(m_window->state().VarCount, 4);
    QCOMPARE(cell(2, 3), "0");
    QVERIFY(m_messages.isEmpty()); // X1..X4 are all named
}

// A.A~ is never true, so the result is "0" with no products. Stepping in either direction keeps
// the label and marks nothing.
void KarnaughWindowTest::steppingOnZeros() {
    m_window->showOrRaise();
    m_window->Edit9->setText("A.A~");
    compute();
    QCOMPARE(memo(), "0");
    const QString label = m_window->Label1->text();
    QTest::mouseClick(m_window->BitBtn2, Qt::LeftButton);
    QTest::mouseClick(m_window->BitBtn1, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), label);
    QCOMPARE(markedCells(), 0);
}

// A failed computation reports in the label and leaves the previous result, the map size and the
// names as they were.
void KarnaughWindowTest::malformedExpressionKeepsTheMap() {
    compute();
    m_window->Edit9->setText("a+(b");
    QTest::keyClick(m_window->Edit9, Qt::Key_End);
    QTest::mouseClick(m_window->Button1, Qt::LeftButton);
    QCOMPARE(m_window->Label1->text(), "Ошибка в выражении");
    QCOMPARE(memo(), kStartResult);
    QCOMPARE(m_window->StringGrid1->model()->columnCount(), 5);
    QCOMPARE(m_window->Edits[4]->text(), "X4");
    QVERIFY(!m_window->Edits[2]->isHidden());
}

// Hiding the window with Quitter1 and showing it again empties the name boxes and hides the map,
// but keeps the map itself. Inverting then gives the complement of the start result with every
// name missing: ".~+~.~+..+~.~.~" from "X3.X4~+X2~.X4~+X1.X2.X3+X1~.X2~.X3~".
void KarnaughWindowTest::namesLostAfterReshow() {
    compute();
    m_window->Quitter1->trigger();
    QVERIFY(!m_window->isVisible());
    m_window->showOrRaise();
    QVERIFY(m_window->Edits[1]->text().isEmpty());
    QVERIFY(!m_window->StringGrid1->isVisible());
    QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    QCOMPARE(memo(), ".~+~.~+..+~.~.~");
}

// The file holds a two-variable map with ones on the diagonal, cells (1, 1) and (2, 2). It also
// holds the names A and B after an unused entry 0, and the expression "a=b".
void KarnaughWindowTest::mapFileAtStart() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lecture.kaw");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(MapFileBytes(
        2, [](int c, int r) { return c == r ? '1' : '0'; }, {"", "A", "B"}, "a=b"));
    f.close();
    // An argument not ending in .kaw leaves the window as it is and throws nothing, although that
    // file is missing. A missing .kaw file does throw, in damagedMapFileAtStart.
    m_window->LoadMapFileArgument({"brovinta", dir.filePath("other.tr")});
    QCOMPARE(m_window->windowTitle(), "Вычисление выражений методом Карт Карно");
    m_window->LoadMapFileArgument({"brovinta", path});
    QCOMPARE(m_window->windowTitle(), "Таблица lecture.kaw");
    QCOMPARE(m_window->Edit9->text(), "a=b");
    QCOMPARE(m_window->Edits[2]->text(), "B");
    QCOMPARE(memo(), "A~.B~+A.B");
    // The first showing presents the loaded map with its names; they survive the next command.
    m_window->showOrRaise();
    if (qEnvironmentVariableIsSet("BROVINTA_GRAB"))
        m_window->grab().save(qEnvironmentVariable("BROVINTA_GRAB") + "-loaded.png");
    QVERIFY(m_window->StringGrid1->isVisible());
    QCOMPARE(cell(2, 2), "1");
    QCOMPARE(m_window->Edits[1]->text(), "A");
    QVERIFY(m_window->Edits[2]->isVisible());
    QCOMPARE(memo(), "A~.B~+A.B");
    // Inverting the diagonal map gives the other diagonal.
    QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    QCOMPARE(memo(), "A.B~+A~.B");
    // Later showings are ordinary ones.
    m_window->Quitter1->trigger();
    m_window->showOrRaise();
    QVERIFY(!m_window->StringGrid1->isVisible());
    QVERIFY(m_window->Edits[1]->text().isEmpty());
}

// Two failing loads, one of a file with the name "ABCD" and one of a missing file, must each
// throw. Both must leave the title, variable count, expression and map of the fresh window
// untouched.
void KarnaughWindowTest::damagedMapFileAtStart() {
    QTemporaryDir dir;
    const QString path = dir.filePath("broken.kaw");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(MapFileBytes(
        2, [](int, int) { return '1'; }, {"", "A", "ABCD"}, "a+b"));
    f.close();
    const QString caption = m_window->windowTitle();
    QVERIFY_THROWS_EXCEPTION(PlatformError, m_window->LoadMapFileArgument({"brovinta", path}));
    QVERIFY_THROWS_EXCEPTION(EFOpenError,
                             m_window->LoadMapFileArgument({"brovinta", dir.filePath("none.kaw")}));
    QCOMPARE(m_window->windowTitle(), caption);
    // A fresh window has one variable.
    QCOMPARE(m_window->state().VarCount, 1);
    QCOMPARE(m_window->Edit9->text(), QString::fromUtf16(karnaugh::StartExpression));
    QCOMPARE(cell(1, 1), "0");
}

void KarnaughWindowTest::twoCalculatorsSideBySide() {
    // Each window computes with its own state: what one does never shows in the other.
    TKarnaughALL second;
    second.FormCreate();
    second.showOrRaise();
    second.Edit9->setText("A*B");
    QTest::keyClick(second.Edit9, Qt::Key_End);
    // "A*B" has two variables. Its result A.B~+A~.B is computed before the fixture window computes
    // its own.
    QTest::mouseClick(second.Button1, Qt::LeftButton);
    compute();
    QCOMPARE(memo(), kStartResult);
    QCOMPARE(second.Memo1->toPlainText(), "A.B~+A~.B");
    QCOMPARE(second.state().VarCount, 2);

    QTest::mouseClick(second.BitBtn2, Qt::LeftButton);
    QCOMPARE(second.Label1->text(), "A.B~");
    // Stepping in the second window marks nothing in the first.
    QCOMPARE(markedCells(), 0);
    QTest::mouseClick(m_window->Button2, Qt::LeftButton);
    QCOMPARE(memo(), "X3.X4~+X2~.X4~+X1.X2.X3+X1~.X2~.X3~");
    QCOMPARE(second.Memo1->toPlainText(), "A.B~+A~.B");
    QCOMPARE(second.Label1->text(), "A.B~");

    // The count dialog sets the count of the calculator that opened it.
    QTimer::singleShot(0, this, [] {
        KarnaughALL2->RadioButtons[1]->setChecked(true);
        QTest::mouseClick(KarnaughALL2->Button1, Qt::LeftButton);
    });
    second.Nouveau1->trigger();
    QCOMPARE(second.state().VarCount, 3);
    QCOMPARE(m_window->state().VarCount, 4);
}

// QTEST_MAIN creates a full application, which the widgets and the clipboard need.
QTEST_MAIN(KarnaughWindowTest)
#include "tst_KarnaughWindow.moc"
