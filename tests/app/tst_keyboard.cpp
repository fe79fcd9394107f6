// The program from the keyboard alone: the trainer from a new task to a minimal answer, a test
// run from choosing the test to its result, and the calculator's map changed with Space. Each
// walk counts the mouse events delivered meanwhile: there must be none.
#include "Announce.h"
#include "AnsiString.h"
#include "CloseUpComboBox.h"
#include "ExactMinimiser.h"
#include "History.h"
#include "KarnaughALL.h"
#include "LinkLabel.h"
#include "MainForm.h"
#include "MessageBox.h"
#include "ProgramWindows.h"
#include "RadioGroup.h"
#include "StudentInfo.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "Trainer.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Whether the focus frame of a map (its fixed dark blue) is drawn in a cell.
bool cellFramed(QTableView* grid, int column, int row) {
    const QImage image =
        grid->viewport()->grab(grid->visualRect(grid->model()->index(row, column))).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(0x00, 0x00, 0xC0))
                return true;
    return false;
}

// Counts the mouse presses and releases any widget gets while it lives.
class MouseCounter : public QObject {
public:
    MouseCounter() { qApp->installEventFilter(this); }
    ~MouseCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
            e->type() == QEvent::MouseButtonDblClick)
            ++count;
        return false;
    }
};

// Presses Tab in the focused widget until `target` (or a widget inside it) has the focus; false
// when the tab order never reaches it.
bool tabTo(QWidget* target) {
    for (int i = 0; i < 60; ++i) {
        QWidget* f = QApplication::focusWidget();
        if (f && (f == target || target->isAncestorOf(f)))
            return true;
        QTest::keyClick(f ? f : target->window(), Qt::Key_Tab);
    }
    qWarning() << "focus on" << QApplication::focusWidget() << "active" << QApplication::activeWindow();
    return false;
}

void keyToFocus(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

bool activate(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 5000);
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void trainerToMinimalAnswer_data();
    void trainerToMinimalAnswer();
    void testRunToResult();
    void menuFromTheKeyboard();
    void linksTakeKeys_data();
    void linksTakeKeys();
    void calculatorSpaceIsClick_data();
    void calculatorSpaceIsClick();

private:
    QTemporaryDir m_cwd;
};

void KeyboardTest::initTestCase() {
    platform::setMessageInterceptor([](const platform::MessageRequest&) { return platform::MbOk; });
    // The history log goes to the working directory; keep it out of the build tree.
    QVERIFY(QDir::setCurrent(m_cwd.path()));
    createWindows();
    QVERIFY(activate(MainForm));
}

void KeyboardTest::cleanupTestCase() {
    quiz::TestingSession::program().waitForHistoryWork();
    destroyWindows();
}

void KeyboardTest::trainerToMinimalAnswer_data() {
    QTest::addColumn<int>("variables");
    QTest::addColumn<bool>("changeACell");
    QTest::newRow("3 variables") << 3 << false;
    QTest::newRow("4 variables, a cell changed first") << 4 << true;
    QTest::newRow("5 variables") << 5 << false;
}

void KeyboardTest::trainerToMinimalAnswer() {
    QFETCH(int, variables);
    QFETCH(bool, changeACell);
    QVERIFY(activate(Trainer));
    Trainer->seedTasks(11);
    Trainer->VarCountBox->setFocus();
    MouseCounter mouse;

    // The count of variables typed into its box, then a new task with Space on the button.
    QVERIFY(tabTo(Trainer->VarCountBox));
    keyToFocus(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QString::number(variables));
    QVERIFY(tabTo(Trainer->NewTaskButton));
    keyToFocus(Qt::Key_Space);
    QCOMPARE(Trainer->task().map.variables(), variables);

    if (changeACell) {
        QVERIFY(tabTo(Trainer->TrainerGrid));
        const karnaugh::KarnaughMap before = Trainer->task().map;
        keyToFocus(Qt::Key_Right);
        keyToFocus(Qt::Key_Down);
        keyToFocus(Qt::Key_Space);
        // The cell at column 2, line 2 and no other.
        QCOMPARE(Trainer->task().map.isOne(2, 2), !before.isOne(2, 2));
        karnaugh::KarnaughMap back = Trainer->task().map;
        back.toggle(2, 2);
        QVERIFY(back == before);
        QCOMPARE(Trainer->TrainerGrid->currentIndex(), Trainer->TrainerGrid->model()->index(2, 2));
    }

    const karnaugh::MinimalForms forms =
        karnaugh::AllMinimumSumsOfProducts(Trainer->task().map.function(), 1);
    QVERIFY(!forms.covers.empty());
    QVERIFY(tabTo(Trainer->AnswerEdit));
    QTest::keyClicks(Trainer->AnswerEdit, karnaugh::FormatSumOfProducts(forms.covers.front()));
    keyToFocus(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!Trainer->searching(), 20000);
    QVERIFY2(Trainer->VerdictLabel->text().startsWith(QStringLiteral("Верно и минимально")),
             qPrintable(Trainer->VerdictLabel->text()));
    QCOMPARE(mouse.count, 0);
    Trainer->hide();
}

void KeyboardTest::testRunToResult() {
    // Two questions; the right variant of each is the one reading "1".
    QTemporaryDir folder;
    const QString text = QStringLiteral("Проба клавиатуры\r\n"
                                        "__________\r\nПервый вопрос\r\n1\r\n2\r\n3\r\n1\r\n"
                                        "__________\r\nВторой вопрос\r\n2\r\n1\r\n3\r\n2\r\n");
    QFile f(quiz::testFilePath(folder.path(), 0));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray bytes = ansi::fromUnicode(text);
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    MainForm->setTestFolder(folder.path());
    MainForm->findTestFiles();
    QVERIFY(activate(MainForm));
    MainForm->pageControl()->setCurrentIndex(4);
    auto* box = MainForm->findChild<CloseUpComboBox*>(QStringLiteral("TestBox"));
    auto* answers = MainForm->findChild<RadioGroup*>(QStringLiteral("AnswerGroup"));
    auto* next = MainForm->findChild<QCommandLinkButton*>(QStringLiteral("TestButton"));
    auto* result = MainForm->findChild<QTextEdit*>(QStringLiteral("RichEdit4"));
    QVERIFY(box && answers && next && result);
    MainForm->pageControl()->setFocus();
    MouseCounter mouse;
    // A reader hears each new question and the result where they appear, away from the focus.
    QStringList said;
    platform::setAnnouncementObserver(
        [&](QWidget* w, const QString& text) { said << w->objectName() + ": " + text; });
    const auto quiet = qScopeGuard([] { platform::setAnnouncementObserver({}); });

    // The list opens with F4 and closes with Return on the chosen test.
    QVERIFY(tabTo(box));
    keyToFocus(Qt::Key_F4);
    QTRY_VERIFY(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(answers->count() == 3, 10000);

    for (int question = 0; question < 2; ++question) {
        QTRY_COMPARE(answers->count(), 3);
        QVERIFY(tabTo(answers));
        // The arrows move through the variants, checking each; the one reading "1" is taken.
        const auto focused = [] { return qobject_cast<QRadioButton*>(QApplication::focusWidget()); };
        QVERIFY(focused());
        for (int i = 0; i < 3 && focused() && focused()->text() != QLatin1String("1"); ++i)
            keyToFocus(Qt::Key_Down);
        QVERIFY(focused());
        keyToFocus(Qt::Key_Space);
        QCOMPARE(answers->button(answers->itemIndex())->text(), QStringLiteral("1"));
        QVERIFY(tabTo(next));
        keyToFocus(Qt::Key_Space);
    }
    QTRY_VERIFY(result->toPlainText().contains(QStringLiteral("Правильных ответов: 2")));
    QCOMPARE(mouse.count, 0);
    QVERIFY2(said.contains(QStringLiteral("Question: Первый вопрос")), qPrintable(said.join(u'\n')));
    QVERIFY2(said.contains(QStringLiteral("Question: Второй вопрос")), qPrintable(said.join(u'\n')));
    QVERIFY2(said.last().startsWith(QStringLiteral("RichEdit4: Тест завершен!")) &&
                 said.last().contains(QStringLiteral("Правильных ответов: 2")),
             qPrintable(said.join(u'\n')));
}

// Alt takes the keyboard to the menu bar; the arrows and Return reach an item without a shortcut
// of its own (the trainer, last in "Алгоритмы").
void KeyboardTest::menuFromTheKeyboard() {
    QVERIFY(activate(MainForm));
    MainForm->pageControl()->setFocus();
    Trainer->hide();
    MouseCounter mouse;
    auto* bar = MainForm->menuBar();
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTRY_VERIFY(bar->activeAction());
    QWidget* keys = QApplication::focusWidget();
    for (int i = 0; i < 8 && bar->activeAction()->text() != QStringLiteral("Алгоритмы"); ++i)
        QTest::keyClick(keys, Qt::Key_Right);
    QCOMPARE(bar->activeAction()->text(), QStringLiteral("Алгоритмы"));
    QTest::keyClick(keys, Qt::Key_Down);
    QMenu* menu = bar->activeAction()->menu();
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->activeAction()->text(), QStringLiteral("Тренажёр минимизации"));
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(Trainer->isVisible());
    QCOMPARE(mouse.count, 0);
    Trainer->hide();
}

void KeyboardTest::linksTakeKeys_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("opens");
    QTest::newRow("student, Return") << "Label277" << int(Qt::Key_Return) << "StudentInfo";
    QTest::newRow("history, Space") << "HistoryLabel" << int(Qt::Key_Space) << "History";
}

// The testing tab's links are reached with Tab and followed with Space or Return; a screen
// reader gets a link it can press.
void KeyboardTest::linksTakeKeys() {
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(QString, opens);
    QVERIFY(activate(MainForm));
    MainForm->pageControl()->setCurrentIndex(4);
    auto* label = MainForm->findChild<LinkLabel*>(link);
    QVERIFY(label);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
    QCOMPARE(iface->role(), QAccessible::Link);
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    MainForm->pageControl()->setFocus();
    MouseCounter mouse;
    QVERIFY(tabTo(label));
    keyToFocus(key);
    QWidget* opened = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == opens)
            opened = top;
    QVERIFY(opened);
    QTRY_VERIFY(opened->isVisible());
    opened->hide();
    QCOMPARE(mouse.count, 0);
}

void KeyboardTest::calculatorSpaceIsClick_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("a one of 4 variables goes") << "X1~.X2.X3+X1.X2~+X3.X4~" << 2 << 2;
    QTest::newRow("a zero of 4 variables comes") << "X1~.X2.X3+X1.X2~+X3.X4~" << 4 << 4;
    QTest::newRow("the last cell of 3 variables") << "X1.X2+X3" << 4 << 2;
    QTest::newRow("the first cell of 2 variables") << "X1.X2~" << 1 << 1;
}

// The keyboard's change and the click's give the same map, result, names and product, whether
// the cell was a one or a zero.
void KeyboardTest::calculatorSpaceIsClick() {
    QFETCH(QString, expression);
    QFETCH(int, column);
    QFETCH(int, row);
    QVERIFY(activate(KarnaughALL));
    auto* grid = KarnaughALL->StringGrid1;
    KarnaughALL->Edit9->clear();
    QTest::keyClicks(KarnaughALL->Edit9, expression);
    QTest::keyClick(KarnaughALL->Button1, Qt::Key_Space);
    QVERIFY(grid->isVisible());
    const auto screen = [&] {
        QStringList s{KarnaughALL->Memo1->toPlainText(), KarnaughALL->Label1->text(),
                      KarnaughALL->Edit9->text()};
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                s << grid->model()->index(r, c).data().toString();
        return s;
    };
    const QStringList before = screen();

    const QPoint centre = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    const QStringList clicked = screen();
    QVERIFY(clicked != before);
    // A click leaves no keyboard frame; the keys below bring it.
    QVERIFY(!cellFramed(grid, column, row));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(screen(), before);

    grid->setCurrentIndex(grid->model()->index(1, 1));
    grid->setFocus();
    MouseCounter mouse;
    QTRY_VERIFY(grid->hasFocus());
    QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
    for (int i = 1; i < column; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    for (int i = 1; i < row; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(screen(), clicked);
    // The cursor stays on the changed cell for the next key, framed.
    QCOMPARE(grid->currentIndex(), grid->model()->index(row, column));
    QVERIFY(cellFramed(grid, column, row));
    QCOMPARE(mouse.count, 0);
    KarnaughALL->hide();
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
