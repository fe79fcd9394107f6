// The trainer window driven like a student: the four verdicts, a task from the calculator,
// toggled cells, loops over the map's edges, the eight-variable parity, hostile answers, the
// progress counter, a dark palette, and a search that takes long while the window answers.
#include "KarnaughALL.h"
#include "Look.h"
#include "MessageBox.h"
#include "ModalWatchdog.h"
#include "TickGapMeter.h"
#include "Trainer.h"
#include "WorkPool.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QThreadPool>
#include <QtTest>

using namespace karnaugh;

namespace {

BooleanFunction FromMinterms(int n, const QList<int>& ones) {
    BooleanFunction f{n, {}};
    for (int m : ones)
        f.ones.set(size_t(m));
    return f;
}

// X1.X2 + X3.
const BooleanFunction kTask = FromMinterms(3, {3, 4, 5, 6, 7});

QString CellText(QTableView* grid, int column, int row) {
    return grid->model()->index(row, column).data().toString();
}

QPoint CellCentre(QTableView* grid, int column, int row) {
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// Whether a strongly coloured (loop) pixel lies inside the cell.
bool CellHasLoopColour(const QImage& image, QTableView* grid, int column, int row) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.hsvSaturation() > 150 && c.value() > 100)
                return true;
        }
    return false;
}

// A dense random map of eight variables whose proven minimum and list take long (the truth table
// as 64 hex digits, bit m for minterm m).
constexpr const char* kSlowMap = "fef7ffffcedf3fffbfbbdff6effff7baffbffdba6ffbffefdffef63fbfef7dff";

BooleanFunction FromHex(const char* hex) {
    BooleanFunction f{8, {}};
    const QByteArray digits(hex);
    for (int m = 0; m < 256; ++m)
        if ((QByteArray(1, digits[63 - m / 4]).toInt(nullptr, 16) >> (m % 4)) & 1)
            f.ones.set(size_t(m));
    return f;
}

// Waits for the checks and lists started off the window's thread.
void Settle(TTrainer* w = Trainer) {
    QTRY_VERIFY_WITH_TIMEOUT(!w->searching(), 60000);
}

void Grab(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + "/" + name + ".png");
}

// Whether the searches on the program's pool have all ended within `ms`. Takes no events, so
// results of searches that ended stay waiting in the queue.
bool PoolIdleWithin(int ms) {
    const QDeadlineTimer deadline(ms);
    while (platform::workPool()->activeThreadCount() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

class TrainerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void verdicts_data();
    void verdicts();
    void hostileAnswers_data();
    void hostileAnswers();
    void progressCountsFirstTries();
    void newTask();
    void taskFromCalculator();
    void toggledCells();
    void headersAreNotCells();
    void longSearchKeepsTheWindowAnswering();
    void searchStoppedByTheUser();
    void finishedResultOfAnOldTaskIsDropped();
    void listOutOfTime();
    void loopsOverTheEdges();
    void eightVariableParity();
    void darkPalette();

private:
    void answer(const QString& text, bool productOfSums = false);
    // A handler that throws shows its error in a box: recorded here, so the test fails instead of
    // waiting for a window nobody answers.
    QStringList m_messages;
    std::unique_ptr<ModalWatchdog> m_watchdog;
};

void TrainerWindowTest::initTestCase() {
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_messages << r.text;
        return platform::MbOk;
    });
    m_watchdog = std::make_unique<ModalWatchdog>(20000);
    look::registerFonts();
    Trainer = new TTrainer;
    Trainer->seedTasks(5);
    Trainer->show();
    QVERIFY(QTest::qWaitForWindowExposed(Trainer));
}

void TrainerWindowTest::cleanupTestCase() {
    delete Trainer;
    Trainer = nullptr;
    platform::setMessageInterceptor({});
}

void TrainerWindowTest::cleanup() {
    const QStringList shown = std::exchange(m_messages, {});
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(" | ")));
    QVERIFY(!m_watchdog->fired());
}

void TrainerWindowTest::init() {
    Trainer->ProductOfSumsBox->setChecked(false);
    Trainer->takeTask({kTask, {}});
}

void TrainerWindowTest::answer(const QString& text, bool productOfSums) {
    Trainer->ProductOfSumsBox->setChecked(productOfSums);
    Trainer->AnswerEdit->clear();
    QTest::keyClicks(Trainer->AnswerEdit, text);
    QTest::mouseClick(Trainer->CheckButton, Qt::LeftButton);
    Settle();
}

void TrainerWindowTest::verdicts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("productOfSums");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("malformed") << "X1.(X2" << false << "Ошибка в выражении (позиция 4)";
    QTest::newRow("not equivalent") << "X1.X2" << false << "Не равносильно";
    QTest::newRow("not minimal") << "X1.X2+X1~.X3+X1.X3" << false << "Верно, но не минимально";
    QTest::newRow("minimal") << "X3+X1.X2" << false << "Верно и минимально";
    QTest::newRow("minimal product of sums") << "(X1+X3).(X2+X3)" << true << "Верно и минимально";
}

void TrainerWindowTest::verdicts() {
    QFETCH(QString, text);
    QFETCH(bool, productOfSums);
    QFETCH(QString, verdict);
    answer(text, productOfSums);
    QVERIFY2(Trainer->VerdictLabel->text().startsWith(verdict), qPrintable(Trainer->VerdictLabel->text()));
    // Only a wrong answer marks a cell: X1 = 0, X2 = 0, X3 = 1 is column "10", row "0".
    const QColor marked = QColor(0xFF, 0xA8, 0xA8);
    const QModelIndex differing = Trainer->TrainerGrid->model()->index(1, 4);
    QCOMPARE(differing.data(Qt::BackgroundRole).value<QColor>() == marked, verdict == "Не равносильно");
    if (verdict == "Не равносильно")
        Grab(Trainer, "Trainer-not-equivalent");
}

void TrainerWindowTest::hostileAnswers_data() {
    QTest::addColumn<QString>("text");
    QString longText;
    while (longText.size() < 10000)
        longText += "X1.X2+";
    QTest::newRow("10,000 characters") << longText;
    QTest::newRow("Cyrillic") << QString::fromUtf8("Х1.Х2+Х3");
    QTest::newRow("control characters") << QStringLiteral("X1\x01.X2\x1b");
    QTest::newRow("unbalanced brackets") << "((X1+X2)";
    QTest::newRow("markup") << "<b>X1</b>";
}

void TrainerWindowTest::hostileAnswers() {
    QFETCH(QString, text);
    Trainer->AnswerEdit->setText(text); // typed or pasted, the text arrives whole
    QTest::mouseClick(Trainer->CheckButton, Qt::LeftButton);
    Settle();
    QVERIFY2(Trainer->VerdictLabel->text().startsWith("Ошибка в выражении"),
             qPrintable(Trainer->VerdictLabel->text()));
    QVERIFY(Trainer->VerdictLabel->text().size() < 300);
}

void TrainerWindowTest::progressCountsFirstTries() {
    const int before = Trainer->solvedAtFirstTry();
    answer("X1.X2+X3");
    QCOMPARE(Trainer->solvedAtFirstTry(), before + 1);
    answer("X1.X2+X3"); // the same task again is no first try
    QCOMPARE(Trainer->solvedAtFirstTry(), before + 1);

    Trainer->takeTask({kTask, {}});
    answer("X1+"); // a slip of the keyboard costs no try
    answer("X1.X2");
    answer("X1.X2+X3"); // right only at the second try
    QCOMPARE(Trainer->solvedAtFirstTry(), before + 1);

    Trainer->takeTask({kTask, {}});
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    answer("X1.X2+X3"); // after looking at the solution
    QCOMPARE(Trainer->solvedAtFirstTry(), before + 1);
    QVERIFY(Trainer->findChild<QLabel*>("ProgressLabel")->text().endsWith(QString::number(before + 1)));
}

void TrainerWindowTest::newTask() {
    for (int n : {2, 5, 6}) {
        Trainer->VarCountBox->setValue(n);
        QTest::mouseClick(Trainer->NewTaskButton, Qt::LeftButton);
        const BooleanFunction& f = Trainer->task().map.function();
        QCOMPARE(f.variables, n);
        QVERIFY(!f.isConstant());
        const MapShape shape = ShapeOf(n);
        QCOMPARE(Trainer->TrainerGrid->model()->rowCount(), shape.rows + 1);
        QCOMPARE(Trainer->TrainerGrid->model()->columnCount(), shape.cols + 1);
        QCOMPARE(Trainer->TrainerGrid->width(), 33 * (shape.cols + 1) + 5);
        QCOMPARE(CellText(Trainer->TrainerGrid, 2, 0), ColumnHeader(n, 2));
    }
    Trainer->VarCountBox->setValue(9);
    QCOMPARE(Trainer->VarCountBox->value(), 6);
}

void TrainerWindowTest::taskFromCalculator() {
    TKarnaughALL calculator;
    calculator.FormCreate();
    calculator.show();
    calculator.Edit9->setText("A.B+C~");
    calculator.Button1Click();
    Grab(&calculator, "KarnaughALL-with-TrainerButton");
    Trainer->hide();
    QTest::mouseClick(calculator.TrainerButton, Qt::LeftButton);
    QVERIFY(Trainer->isVisible());
    // X1.X2 + X3~ with the calculator's names A, B, C.
    QCOMPARE(Trainer->task().map.function(), FromMinterms(3, {0, 1, 2, 3, 7}));
    QCOMPARE(Trainer->task().names, (QStringList{"A", "B", "C"}));
    // The same cells in the same places: column "11" (X3 = 1, X1 = 1), row "1" (X2 = 1).
    QCOMPARE(CellText(Trainer->TrainerGrid, 3, 2), "1");
    QCOMPARE(CellText(Trainer->TrainerGrid, 3, 1), "0");
    for (int c = 1; c <= 4; ++c)
        for (int r = 1; r <= 2; ++r)
            QCOMPARE(CellText(Trainer->TrainerGrid, c, r),
                     calculator.StringGrid1->model()->index(r, c).data().toString());
    answer("A.B+C~");
    QVERIFY(Trainer->VerdictLabel->text().startsWith("Верно и минимально"));
}

void TrainerWindowTest::toggledCells() {
    QTableView* grid = Trainer->TrainerGrid;
    answer("X1.X2");
    QVERIFY(!Trainer->VerdictLabel->text().isEmpty());
    // Column "00", row "0" holds minterm 0, a zero of the task.
    QCOMPARE(CellText(grid, 1, 1), "0");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 1, 1));
    QCOMPARE(CellText(grid, 1, 1), "1");
    QVERIFY(Trainer->task().map.function().ones.test(0));
    QVERIFY(Trainer->VerdictLabel->text().isEmpty()); // the old verdict was about another map
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 1, 1));
    QCOMPARE(Trainer->task().map.function(), kTask);
    // A header is not a cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, 2, 0));
    QCOMPARE(Trainer->task().map.function(), kTask);
    QCOMPARE(CellText(grid, 2, 0), "01");
}

void TrainerWindowTest::headersAreNotCells() {
    QTableView* grid = Trainer->TrainerGrid;
    for (const auto& [column, row] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 0}, std::pair{0, 0}}) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, column, row));
        QCOMPARE(Trainer->task().map.function(), kTask);
    }
    QCOMPARE(CellText(grid, 0, 1), "0");
    QCOMPARE(CellText(grid, 0, 2), "1");
}

// Symmetric and dense random maps of eight variables whose exact searches take long enough to be
// interrupted. The window keeps answering; a new task, a toggled cell or closing the window stops
// the search, and nothing of a stopped search reaches the screen afterwards.
void TrainerWindowTest::longSearchKeepsTheWindowAnswering() {
    const BooleanFunction slow = FromHex(kSlowMap);
    // What happens once in a run (the first search, the first painting of the controls it shows
    // and of a large map) is no part of what is measured.
    answer("X1");
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    Trainer->takeTask({slow, {}});
    Trainer->grab();
    TickGapMeter gap;
    for (const QString stopper : {"new task", "toggled cell", "closed window", "another map"}) {
        Trainer->show();
        Trainer->takeTask({slow, {}});
        QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
        Trainer->AnswerEdit->setText("X1");
        QTest::mouseClick(Trainer->CheckButton, Qt::LeftButton); // not equivalent: quick
        QTRY_VERIFY(Trainer->VerdictLabel->text().startsWith("Не равносильно"));
        QVERIFY(Trainer->searching());
        QVERIFY(Trainer->CancelSearchButton->isVisible());
        QCOMPARE(Trainer->findChild<QLabel*>("SolutionsNote")->text(), "Идёт поиск минимальных форм…");
        QTest::qWait(50);
        if (stopper == "new task") {
            Trainer->VarCountBox->setValue(3);
            QTest::mouseClick(Trainer->NewTaskButton, Qt::LeftButton);
        } else if (stopper == "toggled cell") {
            QTest::mouseClick(Trainer->TrainerGrid->viewport(), Qt::LeftButton, {},
                              CellCentre(Trainer->TrainerGrid, 1, 1));
        } else if (stopper == "closed window") {
            Trainer->close();
        } else {
            Trainer->takeTask({kTask, {}});
        }
        QVERIFY2(!Trainer->searching(), qPrintable(stopper));
        QVERIFY(!Trainer->CancelSearchButton->isVisible());
        const QString note = Trainer->findChild<QLabel*>("SolutionsNote")->text();
        // The stopped search sees its flag and ends (gone on, it takes seconds); whatever it
        // handed back then has its turn in the event loop.
        QVERIFY2(PoolIdleWithin(2000), qPrintable(stopper));
        QTest::qWait(50);
        QCOMPARE(Trainer->SolutionsList->count(), 0);
        QCOMPARE(Trainer->findChild<QLabel*>("SolutionsNote")->text(), note);
        QVERIFY(Trainer->drawnLoops().empty());
    }
    // A search on the window's thread stops it for seconds on this map (2.8 to 5.4 s measured,
    // sanitised builds included). The bound is the one of the other window tests: it leaves room
    // for a loaded machine, where the test's own steps (a new map of 256 cells drawn, a click)
    // run back to back and the scheduler delays a tick by a few hundred milliseconds.
    const qint64 longest = gap.longestGapMs();
    Trainer->show();
    qInfo("longest gap between ticks: %lld ms", longest);
    QVERIFY2(longest < 1000, qPrintable(QString("the window stood still for %1 ms").arg(longest)));
}

void TrainerWindowTest::searchStoppedByTheUser() {
    Trainer->takeTask({FromHex(kSlowMap), {}});
    Trainer->AnswerEdit->setText(Trainer->AnswerEdit->text()); // empty: a fault, found at once
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    QVERIFY(Trainer->searching());
    QTest::mouseClick(Trainer->CancelSearchButton, Qt::LeftButton);
    QCOMPARE(Trainer->findChild<QLabel*>("SolutionsNote")->text(), "Поиск минимальных форм остановлен.");
    // The search itself stops, and does not run on for the seconds it would take.
    QVERIFY(PoolIdleWithin(2000));
    QTest::qWait(50);
    QCOMPARE(Trainer->SolutionsList->count(), 0);
    QCOMPARE(Trainer->findChild<QLabel*>("SolutionsNote")->text(), "Поиск минимальных форм остановлен.");
}

// Searches that have ended, with their results still waiting in the event queue, when the task
// changes: the results are of the old map and never shown.
void TrainerWindowTest::finishedResultOfAnOldTaskIsDropped() {
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Trainer->AnswerEdit->setText("X3+X1.X2");
    QTest::mouseClick(Trainer->CheckButton, Qt::LeftButton);
    QVERIFY(PoolIdleWithin(10000));
    Trainer->takeTask({FromMinterms(4, {0, 4, 8, 12}), {}});
    QTest::qWait(200);
    QCOMPARE(Trainer->SolutionsList->count(), 0);
    QCOMPARE(Trainer->VerdictLabel->text(), QString());
    QVERIFY(Trainer->drawnLoops().empty());
}

// A list cut by its time limit says so and how many forms it shows; it shows the proven minimum.
void TrainerWindowTest::listOutOfTime() {
    Trainer->setListBudget(std::chrono::milliseconds(0));
    const auto restore = qScopeGuard([] { Trainer->setListBudget(std::chrono::milliseconds(1500)); });
    Trainer->takeTask({FromMinterms(3, {1, 2, 3, 4, 5, 6}), {}}); // two minimal forms
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    QCOMPARE(Trainer->findChild<QLabel*>("SolutionsNote")->text(),
             "Поиск остановлен по времени: показано минимальных сумм произведений: 1; могут быть и другие.");
    QCOMPARE(Trainer->SolutionsList->count(), 1);
    QCOMPARE(Trainer->drawnLoops().size(), size_t(3));
}

void TrainerWindowTest::loopsOverTheEdges() {
    // The four corners of a four-variable map: X1~.X2~.
    Trainer->takeTask({FromMinterms(4, {0, 4, 8, 12}), {}});
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    QCOMPARE(Trainer->SolutionsList->count(), 1);
    QCOMPARE(Trainer->SolutionsList->item(0)->text(), "X1~.X2~");
    const auto loops = Trainer->drawnLoops();
    QCOMPARE(loops.size(), size_t(1));
    QCOMPARE(loops[0].size(), size_t(4));
    for (const LoopPiece& piece : loops[0]) {
        QVERIFY(piece.openLeft != piece.openRight);
        QVERIFY(piece.openTop != piece.openBottom);
    }
    QTableView* grid = Trainer->TrainerGrid;
    const QImage image = grid->viewport()->grab().toImage();
    for (int c : {1, 4})
        for (int r : {1, 4})
            QVERIFY2(CellHasLoopColour(image, grid, c, r), qPrintable(QString("cell %1,%2").arg(c).arg(r)));
    QVERIFY(!CellHasLoopColour(image, grid, 2, 2));
    Grab(Trainer, "Trainer-corners");

    // A map with two minimal forms: choosing the other one draws its loops.
    Trainer->takeTask({FromMinterms(3, {1, 2, 3, 4, 5, 6}), {}});
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    QCOMPARE(Trainer->SolutionsList->count(), 2);
    const auto first = Trainer->drawnLoops();
    Trainer->SolutionsList->setCurrentRow(1);
    QVERIFY(Trainer->drawnLoops() != first);
    QCOMPARE(Trainer->drawnLoops().size(), size_t(3));
    Grab(Trainer, "Trainer-cyclic");
}

void TrainerWindowTest::eightVariableParity() {
    TKarnaughALL calculator;
    calculator.FormCreate();
    calculator.Edit9->setText("X1*X2*X3*X4*X5*X6*X7*X8");
    calculator.Button1Click();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(calculator.TrainerButton, Qt::LeftButton);
    QCOMPARE(Trainer->task().map.function().ones.count(), size_t(128));
    QTest::mouseClick(Trainer->SolutionsButton, Qt::LeftButton);
    Settle();
    QCOMPARE(Trainer->SolutionsList->count(), 1);
    QCOMPARE(Trainer->SolutionsList->item(0)->text().count(u'+'), 127);
    QCOMPARE(Trainer->drawnLoops().size(), size_t(128));
    Trainer->grab();
    // Its minimum typed back is minimal.
    Trainer->AnswerEdit->setText(Trainer->SolutionsList->item(0)->text());
    QTest::mouseClick(Trainer->CheckButton, Qt::LeftButton);
    Settle();
    QVERIFY(Trainer->VerdictLabel->text().startsWith("Верно и минимально"));
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    Grab(Trainer, "Trainer-parity8");
}

void TrainerWindowTest::darkPalette() {
    const QPalette saved = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ButtonText, Qt::white);
    QApplication::setPalette(dark);
    TTrainer w;
    w.takeTask({kTask, {}});
    w.AnswerEdit->setText("X1.X2");
    w.CheckButtonClick();
    Settle(&w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Each field keeps dark text on a light ground, whatever the desktop says.
    for (QWidget* field : QList<QWidget*>{w.AnswerEdit, w.SolutionsList, w.VarCountBox, w.TrainerGrid}) {
        QCOMPARE(field->palette().color(QPalette::Base), look::clWindow());
        QCOMPARE(field->palette().color(QPalette::Text), look::clBlack());
    }
    QCOMPARE(w.VerdictLabel->palette().color(QPalette::Window), look::clWindow());
    QCOMPARE(w.VerdictLabel->palette().color(QPalette::WindowText), look::clBlack());
    QCOMPARE(w.TrainerGrid->model()->index(1, 1).data(Qt::ForegroundRole).value<QColor>(), look::clBlack());
    QCOMPARE(w.findChild<QLabel*>("AxesLabel")->palette().color(QPalette::WindowText), look::clBlack());
    Grab(&w, "Trainer-dark");
    QApplication::setPalette(saved);
}

QTEST_MAIN(TrainerWindowTest)
#include "tst_TrainerWindow.moc"
