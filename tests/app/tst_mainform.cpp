/*
 * Tests the program's main window and the windows created with it, running as a Qt Test object
 * under the program's own application class. initTestCase installs a message interceptor that
 * records each message box in m_captured instead of showing it, creates every window of the
 * program's table, and shows the main one. Each test then works menus, tabs, signals, labels or
 * handlers and checks the captured boxes, window visibility, captions and colours. The windows are
 * created once and shared by all slots, so many tests hide what they opened and reset the tab,
 * caption or folder before they end. cleanupTestCase destroys the windows and checks that each
 * global window pointer was cleared.
 */
#include "About.h"
#include "AddQuestion.h"
#include "Additionally.h"
#include "Application.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "ClassResults.h"
#include "ConnectHandler.h"
#include "CreateAssignment.h"
#include "FindingPrimeImplicants.h"
#include "GenerateTest.h"
#include "History.h"
#include "KarnaughALL.h"
#include "KarnaughALL2.h"
#include "Look.h"
#include "MainForm.h"
#include "ManageTests.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PlatformErrors.h"
#include "ProgramWindows.h"
#include "QuestionBanks.h"
#include "StudentInfo.h"
#include "TeacherAccess.h"
#include "TestingSession.h"
#include "Trainer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Every message request the interceptor saw, in order; tests clear it before acting and count it
// afterwards, so they see only boxes their own action raised.
struct Captured {
    QList<platform::MessageRequest> boxes;
};

} // namespace

// QTest runs the private slots in the order they are declared, and each one inherits the shared
// windows, colour scheme and current tab left by the slots before it.
class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startCreatesWindowsInOrder();
    void classItemsCloseTheAccountMenu();
    void windows_data();
    void windows();
    void menu_data();
    void menu();
    void trainerItemComesLast();
    void statusPanels();
    void clockWritesAfterTick();
    void formActivateRules();
    void showingIsNonModalAndSingle();
    void formulaCommandsPickTheTab_data();
    void formulaCommandsPickTheTab();
    void colourSchemesAndStayOnTop();
    void errorReportFromHandler_data();
    void errorReportFromHandler();
    void errorInCreationHandler();
    void testingTabLinksOpenTheirWindows_data();
    void testingTabLinksOpenTheirWindows();
    void teacherWindowsAskedForOpen_data();
    void teacherWindowsAskedForOpen();
    void captionFollowsTheTestLoaded();
    void teacherItemsRefusedToStudents_data();
    void teacherItemsRefusedToStudents();
    void testArgumentShowsTheTestingTab_data();
    void testArgumentShowsTheTestingTab();
    // Declared last: after it the main window is hidden, and only cleanupTestCase follows.
    void exitEndsProgramWithOtherWindowsOpen();

private:
    Captured m_captured;
};

void MainFormTest::initTestCase() {
    // Each box is answered with MbOk, so code that waits for a reply goes on as if OK had been
    // pressed, while the request is kept for checking.
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_captured.boxes << r;
        return platform::MbOk;
    });
    // Builds every window of the table and leaves the creation log that startCreatesWindowsInOrder
    // compares.
    createWindows();
    MainForm->show();
    MainForm->activateWindow();
    // Waiting for exposure means later tests that depend on activation or on grabbing start from a
    // window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(MainForm));
}

void MainFormTest::cleanupTestCase() {
    // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./mainform_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    // An unset or empty variable skips all screenshots.
    if (!dir.isEmpty()) {
        MainForm->show();
        // i takes only 0 and 4, giving the first tab and the testing tab, saved as
        // MainForm-tab1.png and MainForm-tab5.png.
        for (int i = 0; i < 6; i += 4) {
            MainForm->pageControl()->setCurrentIndex(i);
            MainForm->grab().save(QStringLiteral("%1/MainForm-tab%2.png").arg(dir).arg(i + 1));
        }
        About->show();
        About->grab().save(dir + "/About.png");
    }
    destroyWindows();
    // A global left pointing at a destroyed window would be used after it is freed.
    const std::pair<const char*, const void*> globals[] = {{"MainForm", MainForm},
                                                           {"About", About},
                                                           {"AddQuestion", AddQuestion},
                                                           {"History", History},
                                                           {"FindingPrimeImplicants", FindingPrimeImplicants},
                                                           {"StudentInfo", StudentInfo},
                                                           {"KarnaughALL", KarnaughALL},
                                                           {"KarnaughALL2", KarnaughALL2},
                                                           {"Authentication", Authentication},
                                                           {"PassChange", PassChange},
                                                           {"Additionally", Additionally},
                                                           {"Trainer", Trainer},
                                                           {"QuestionBanks", QuestionBanks},
                                                           {"GenerateTest", GenerateTest},
                                                           {"ClassResults", ClassResults},
                                                           {"ManageTests", ManageTests},
                                                           {"CreateAssignment", CreateAssignment},
                                                           {"Assignment", Assignment}};
    // Each pair holds a pointer value read after destroyWindows; QVERIFY2 names the first global
    // that is still non-null.
    for (const auto& [name, pointer] : globals)
        QVERIFY2(!pointer, name);
}

void MainFormTest::startCreatesWindowsInOrder() {
    // Written out, not read from the window table, so a window dropped from the table or moved
    // in it fails here.
    const QStringList order = {"MainForm",
                               "About",
                               "AddQuestion",
                               "History",
                               "FindingPrimeImplicants",
                               "StudentInfo",
                               "KarnaughALL",
                               "KarnaughALL2",
                               "Authentication",
                               "PassChange",
                               "Additionally",
                               "Trainer",
                               "QuestionBanks",
                               "GenerateTest",
                               "ClassResults",
                               "ManageTests",
                               "CreateAssignment",
                               "Assignment"};
    QStringList expected;
    // Each form must appear by name and then as name plus ".FormCreate", for example "MainForm",
    // "MainForm.FormCreate", "About", so each window's FormCreate has finished before the next
    // window is built.
    for (const QString& form : order)
        expected << form << form + ".FormCreate";
    // The whole log is compared, so an extra entry, a missing one or a swapped pair fails.
    QCOMPARE(creationLog(), expected);
    // Only the main window is shown at start.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TForm*>(w))
            QCOMPARE(w->isVisible(), w == MainForm);
}

// Last in "Учетная запись", after a separator: the teacher's class results, each behind the
// teacher password.
void MainFormTest::classItemsCloseTheAccountMenu() {
    const QMenu* account = MainForm->findChild<QMenu*>(QStringLiteral("MenuAccount"));
    QVERIFY(account);
    const QList<QAction*> items = account->actions();
    // At least three actions are needed so that the index size-3 below exists.
    QVERIFY(items.size() >= 3);
    QVERIFY(items[items.size() - 3]->isSeparator());
    QCOMPARE(items[items.size() - 2]->objectName(), QStringLiteral("N49"));
    QCOMPARE(items[items.size() - 2]->text(), QStringLiteral("Результаты класса"));
    QCOMPARE(items.last()->objectName(), QStringLiteral("N48"));
    QCOMPARE(items.last()->text(), QStringLiteral("Папка результатов класса…"));
    // Each class item must open the password dialog and leave the class results closed, so the
    // results are reached only through the password.
    for (QAction* item : {items[items.size() - 2], items.last()}) {
        item->trigger();
        QVERIFY(Authentication->isVisible());
        QVERIFY(!ClassResults->isVisible());
        // Hidden again so that the next item's check proves that trigger opened it.
        Authentication->hide();
    }
}

void MainFormTest::windows_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    // Caption and client size of each window of the program's table, by form name.
    const QMap<QString, std::pair<QString, QSize>> designed = {
        {"MainForm", {"Brovinta", {761, 434}}},
        {"About", {"О программе", {404, 197}}},
        {"AddQuestion", {"Добавление новых вопросов", {509, 266}}},
        {"History", {"История", {695, 391}}},
        {"FindingPrimeImplicants", {"Нахождение простых импликант", {392, 294}}},
        {"StudentInfo", {"Данные студента", {381, 229}}},
        {"KarnaughALL", {"Вычисление выражений методом Карт Карно", {735, 530}}},
        {"KarnaughALL2", {"Количество переменных", {289, 90}}},
        {"Authentication", {"Аутентификация", {273, 184}}},
        {"PassChange", {"Сменить пароль", {260, 166}}},
        {"Additionally", {"Дискретная математика", {676, 495}}},
        {"Trainer", {"Тренажёр минимизации", {760, 620}}},
        {"QuestionBanks", {"Импорт и экспорт вопросов", {600, 300}}},
        {"GenerateTest", {"Сгенерировать тест", {460, 334}}},
        {"ClassResults", {"Результаты класса", {1000, 720}}},
        {"ManageTests", {"Тесты", {560, 330}}},
        {"CreateAssignment", {"Создать задание", {440, 236}}},
        {"Assignment", {"Задание", {760, 560}}},
    };
    // Every designed window must exist, and the table must hold no window this list lacks.
    for (const auto& [form, look] : designed.asKeyValueRange())
        QTest::newRow(qPrintable(form)) << form << u'T' + form << look.first << look.second;
    // A window in the program's table that is absent from the list gets a row whose class name
    // "<not designed>" can never match, so the row fails until the list is updated.
    for (const ProgramWindow& w : programWindows())
        if (!designed.contains(w.formName))
            QTest::newRow(w.formName)
                << QString::fromLatin1(w.formName) << "<not designed>" << QString() << QSize();
}

void MainFormTest::windows() {
    QFETCH(QString, form);
    QFETCH(QString, className);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    TForm* w = nullptr;
    // Looks the window up among the top-level widgets by objectName; qobject_cast gives null for a
    // widget that is not a TForm, which fails the QVERIFY.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == form)
            w = qobject_cast<TForm*>(top);
    QVERIFY(w);
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->windowTitle(), caption);
    // The client area must match the designed size, for example 761 by 434 for the main window.
    QCOMPARE(w->clientSize(), client);
    QVERIFY(w->isWindow());
    // Every window but the main one has the main window as its parent and is still a separate
    // window; the main window has no parent.
    QCOMPARE(w->parentWidget(), w == MainForm ? nullptr : static_cast<QWidget*>(MainForm));
}

void MainFormTest::menu_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("parentTitle");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    // Each row gives the action's object name, the title of the menu holding it, its caption and
    // its shortcut text, where an empty string means no shortcut.
    const char16_t* rows[][4] = {
        {u"N14", u"Файл", u"Новое окно", u"Ctrl+N"},
        {u"N3", u"Файл", u"Выход", u""},
        {u"N44", u"Учетная запись", u"Указать свои данные", u"Ctrl+R"},
        {u"N45", u"Алгоритмы", u"Метод карт Карно", u"Ctrl+K"},
        {u"N46", u"Алгоритмы", u"Метод Квайна-Мак-Класски", u"Ctrl+M"},
        {u"N9", u"Алгоритмы", u"Дополнительно", u""},
        {u"N10", u"Дополнительно", u"Построить таблицу истинности", u"Ctrl+T"},
        {u"N11", u"Дополнительно", u"Сравнить выражения", u"Ctrl+L"},
        {u"N12", u"Дополнительно", u"Построить СДНФ (СКНФ)", u"Ctrl+S"},
        {u"N5", u"Алгоритмы", u"Выполнить заново", u""},
        {u"N47", u"Алгоритмы", u"Тренажёр минимизации", u""},
        {u"N6", u"Выполнить заново", u"метод Карт Карно", u"F5"},
        {u"N7", u"Выполнить заново", u"метод Квайна", u"F6"},
        {u"N21", u"Выполнить заново", u"метод Квайна-Мак-Класски", u"F7"},
        {u"N27", u"Выполнить заново", u"Базис Буля", u"F8"},
        {u"N18", u"Настройки", u"Ассоциировать файлы", u""},
        {u"N41", u"Настройки", u"Поверх всех окон", u""},
        {u"N42", u"Настройки", u"Поверх всех окон", u""},
        {u"N15", u"Настройки", u"Вид", u""},
        {u"N19", u"Вид", u"(По умолчанию)", u""},
        {u"N34", u"Вид", u"Красный", u""},
        {u"N40", u"Вид", u"Розовый", u""},
        {u"N13", u"Справка", u"Вызов справки", u"F1"},
        {u"N4", u"Справка", u"О программе", u""},
    };
    // Each row is named by the action's object name in Latin-1.
    for (const auto& r : rows)
        QTest::newRow(QString::fromUtf16(r[0]).toLatin1())
            << QString::fromUtf16(r[0]) << QString::fromUtf16(r[1]) << QString::fromUtf16(r[2])
            << QString::fromUtf16(r[3]);
}

void MainFormTest::menu() {
    QFETCH(QString, item);
    QFETCH(QString, parentTitle);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QAction* a = MainForm->findChild<QAction*>(item);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    // toString gives portable text such as "Ctrl+N" and an empty string when no shortcut is set.
    QCOMPARE(a->shortcut().toString(), shortcut);
    // N42, the second "Поверх всех окон" item, is the only one hidden at start;
    // colourSchemesAndStayOnTop shows it by triggering N41.
    QCOMPARE(a->isVisible(), item != "N42");
    QVERIFY(!a->icon().isNull());
    // value(0) gives an empty QSize when the icon has no sizes, so an icon without a 16 by 16
    // image fails.
    QCOMPARE(a->icon().availableSizes().value(0), QSize(16, 16));
    // The item lies in the menu of the given title, in the designed order of the menu bar.
    bool found = false;
    // Every menu, submenus included, is searched; the item must be an action of a menu carrying
    // the expected title.
    for (QMenu* m : MainForm->findChildren<QMenu*>())
        if (m->title() == parentTitle && m->actions().contains(a))
            found = true;
    QVERIFY(found);
}

void MainFormTest::trainerItemComesLast() {
    QMenu* algorithms = MainForm->findChild<QMenu*>("MenuAlgorithms");
    QVERIFY(algorithms);
    QStringList order;
    // Separators are written as "|" so the comparison below also checks where the separator
    // stands.
    for (QAction* a : algorithms->actions())
        order << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    // The items of old keep their places; the trainer follows a separator at the end.
    QCOMPARE(order, (QStringList{"N45", "N46", "N9", "N5", "|", "N47"}));
    // Triggering the item must open the trainer without making it modal.
    MainForm->findChild<QAction*>("N47")->trigger();
    QVERIFY(Trainer->isVisible());
    QVERIFY(!Trainer->isModal());
    Trainer->hide();
}

void MainFormTest::statusPanels() {
    QTabWidget* pages = MainForm->pageControl();
    QCOMPARE(pages->count(), 6);
    const QStringList captions = {"Метод Карт Карно",       "Метод Квайна", "Метод Квайна Мак-Класски",
                                  "Построение Базиса Буля", "Тестирование", "Инфо о студенте"};
    const QStringList status = {"Метод карт Карно", "Метод Квайна", "Метод Квайна Мак-Класки",
                                "Построение Базиса Буля", "Тестирование"};
    QCOMPARE(pages->currentIndex(), 0);
    QCOMPARE(MainForm->statusPanelText(2), status[0]);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(pages->tabText(i), captions[i]);
    // The order 2, 1, 4, 3 changes the expected text at every step, so a panel that fails to
    // update after a switch is caught.
    for (int i : {2, 1, 4, 3}) {
        pages->setCurrentIndex(i);
        QCOMPARE(MainForm->statusPanelText(2), status[i]);
    }
    pages->setCurrentIndex(5);
    // Selecting tab 5 after tab 3 leaves the panel at status[3], "Построение Базиса Буля", the
    // text of the previous tab.
    QCOMPARE(MainForm->statusPanelText(2), status[3]);
    pages->setCurrentIndex(0);
    // Panel 0 carries the date.
    QVERIFY(MainForm->statusPanelText(0).startsWith("Дата: "));
}

void MainFormTest::clockWritesAfterTick() {
    // A fresh main window has an empty clock until its first tick.
    TMainForm fresh;
    QCOMPARE(fresh.statusPanelText(1), QString());
    // Within 2.5 seconds the first tick must write "Время: " followed by the time; the size check
    // over 7 demands more than that seven-character prefix.
    QTRY_VERIFY_WITH_TIMEOUT(fresh.statusPanelText(1).startsWith("Время: "), 2500);
    QVERIFY(fresh.statusPanelText(1).size() > 7);
    // Gives activation back to the global main window, which later tests wait for.
    MainForm->activateWindow();
}

void MainFormTest::formActivateRules() {
    auto panes = [] {
        QStringList texts;
        for (const char* n : {"RichEdit1", "RichEdit2", "RichEdit3", "RichEdit4"})
            texts << MainForm->findChild<QTextEdit*>(n)->toPlainText();
        return texts;
    };
    auto fill = [] {
        for (const char* n : {"RichEdit1", "RichEdit2", "RichEdit3", "RichEdit4"})
            MainForm->findChild<QTextEdit*>(n)->setPlainText("текст");
    };
    // Four empty strings, one for each pane.
    const QStringList empty(4, QString());
    QTRY_VERIFY(QApplication::activeWindow() == MainForm);

    // Another application took the focus and gave it back: nothing is emptied.
    fill();
    // Activation moving from nothing to the main window stands for a return from another
    // application, which must leave the panes as they were.
    MainForm->programWindowActivated(nullptr);
    MainForm->programWindowActivated(MainForm);
    QCOMPARE(panes(), QStringList(4, "текст"));

    // Back from another window of the program: the panes are emptied and the date rewritten.
    About->showOrRaise();
    QTRY_VERIFY(QApplication::activeWindow() == About);
    // Setting panel 0 to "old" lets the date check below show that the panel was rewritten on
    // return.
    MainForm->findChild<QLabel*>("StatusBar1_Panel0")->setText("old");
    MainForm->activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == MainForm);
    // Coming back from About, another window of the program, empties all four panes.
    QCOMPARE(panes(), empty);
    QVERIFY(MainForm->statusPanelText(0).startsWith("Дата: "));
    About->hide();
}

void MainFormTest::showingIsNonModalAndSingle() {
    // Counted before, so a second request that built a new window instead of reusing the old one
    // would add a top-level widget.
    const int before = QApplication::topLevelWidgets().size();
    MainForm->findChild<QPushButton*>("Button1")->click();
    QVERIFY(KarnaughALL->isVisible());
    // A dynamic property as a marker: a recreated KarnaughALL would lack "probe", and toInt would
    // then give 0.
    KarnaughALL->setProperty("probe", 42);
    MainForm->findChild<QAction*>("N45")->trigger();
    QVERIFY(KarnaughALL->isVisible());
    QCOMPARE(KarnaughALL->property("probe").toInt(), 42);
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
    QVERIFY(!KarnaughALL->isModal());
    KarnaughALL->hide();
}

void MainFormTest::formulaCommandsPickTheTab_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("page");
    // Each item opens Additionally at its own page, N11 at 1, N12 at 2 and N10 at 0; every row's
    // page differs from the row before, so a page left over from the previous row fails.
    QTest::newRow("N11") << "N11" << 1;
    QTest::newRow("N12") << "N12" << 2;
    QTest::newRow("N10") << "N10" << 0;
}

void MainFormTest::formulaCommandsPickTheTab() {
    QFETCH(QString, item);
    QFETCH(int, page);
    MainForm->findChild<QAction*>(item)->trigger();
    QVERIFY(Additionally->isVisible());
    auto* pages = Additionally->findChild<QTabWidget*>("PageControl1");
    QVERIFY(pages);
    QCOMPARE(pages->currentIndex(), page);
}

void MainFormTest::colourSchemesAndStayOnTop() {
    // For a TForm the colour is read from its client widget, otherwise from the widget itself.
    auto colour = [](QWidget* w) {
        auto* form = qobject_cast<TForm*>(w);
        return (form ? form->client() : w)->palette().color(QPalette::Window);
    };
    // History's colour is kept apart and checked after the change: it must not follow the scheme.
    const QColor historyBefore = colour(History);
    QMap<QString, QColor> before;
    for (const ProgramWindow& w : programWindows())
        before[w.formName] = colour(w.instance());
    // N34 ("Красный") selects the red scheme: windows marked to follow it and each listed panel
    // must turn pure red, 255, 0, 0, and every other window must keep its earlier colour.
    MainForm->findChild<QAction*>("N34")->trigger();
    for (const ProgramWindow& w : programWindows()) {
        QWidget* form = w.instance();
        QVERIFY2(form, w.formName);
        QCOMPARE(colour(form), w.followsColorScheme ? QColor(255, 0, 0) : before[w.formName]);
        for (const QString& panel : w.colouredPanels) {
            QWidget* p = form->findChild<QWidget*>(panel);
            QVERIFY2(p, qPrintable(panel));
            QCOMPARE(colour(p), QColor(255, 0, 0));
        }
    }
    QCOMPARE(colour(History), historyBefore);
    // N19 ("(По умолчанию)") restores the default scheme, under which KarnaughALL takes the
    // highlight colour from look.
    MainForm->findChild<QAction*>("N19")->trigger();
    QCOMPARE(colour(KarnaughALL), look::clHighlight());

    QAction* on = MainForm->findChild<QAction*>("N41");
    QAction* off = MainForm->findChild<QAction*>("N42");
    // N41 sets the stay-on-top flag and hands its place to N42, shown and checked; N42 clears the
    // flag and swaps them back.
    on->trigger();
    QVERIFY(MainForm->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!on->isVisible() && off->isVisible() && off->isChecked());
    off->trigger();
    QVERIFY(!(MainForm->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(on->isVisible() && !off->isVisible());
    // Changing window flags hides a shown widget in Qt, so the main window must still be visible
    // after the second change.
    QVERIFY(MainForm->isVisible());
}

void MainFormTest::errorReportFromHandler_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("guarded"); // connected through connectHandler, else caught by notify()
    QTest::addColumn<QString>("shown");
    // The text expected for EFOpenError("Test_0.tr", "Disk full"): the file name in quotes, then
    // the reason with a full stop added.
    const QString platformText = QStringLiteral("Cannot open file \"Test_0.tr\". Disk full.");
    for (bool guarded : {true, false}) {
        const char* how = guarded ? "at the slot" : "by notify";
        QTest::addRow("platform error %s", how) << 0 << guarded << platformText;
        // A runtime error's message is shown with a full stop appended, "bad allocation of cells"
        // becoming "bad allocation of cells.".
        QTest::addRow("std::runtime_error %s", how) << 1 << guarded << "bad allocation of cells.";
        // Other branches of std::exception, so a handler that catches only runtime errors fails.
        QTest::addRow("std::logic_error %s", how) << 3 << guarded << "index past the map.";
        QTest::addRow("std::bad_alloc %s", how) << 4 << guarded << "std::bad_alloc.";
        // Kind 2 throws the int 42, which is no std::exception, and must be shown as "Unknown
        // error."; the kinds are listed in the order 0, 1, 3, 4, 2.
        QTest::addRow("anything else %s", how) << 2 << guarded << "Unknown error.";
    }
}

void MainFormTest::errorReportFromHandler() {
    QFETCH(int, kind);
    QFETCH(bool, guarded);
    QFETCH(QString, shown);
    m_captured.boxes.clear();
    // A local button: its connection to the handler goes away with it when the test returns.
    QPushButton button("throw");
    // With fail set the first click throws; reached counts entries to the handler and passed
    // counts runs that reached its end.
    bool fail = true;
    int reached = 0, passed = 0;
    auto handler = [&] {
        ++reached;
        if (fail && kind == 0)
            throw EFOpenError("Test_0.tr", "Disk full");
        if (fail && kind == 1)
            throw std::runtime_error("bad allocation of cells");
        if (fail && kind == 3)
            throw std::logic_error("index past the map");
        if (fail && kind == 4)
            throw std::bad_alloc();
        if (fail)
            throw 42;
        ++passed;
    };
    // The guarded row catches the error in the wrapper made by platform::connectHandler; the other
    // lets it leave the slot, to be caught by the application object's notify.
    if (guarded)
        platform::connectHandler(&button, &QPushButton::clicked, &button, handler);
    else
        QObject::connect(&button, &QPushButton::clicked, handler);
    button.show();
    // The click emits clicked at once, so the handler and any report have run by the next line.
    QTest::mouseClick(&button, Qt::LeftButton);
    // The handler ended at the error, which was reported once.
    QCOMPARE(reached, 1);
    QCOMPARE(passed, 0);
    // Exactly one box: an error caught by one layer must not be reported again by another.
    QCOMPARE(m_captured.boxes.size(), 1);
    const auto& box = m_captured.boxes.first();
    QCOMPARE(box.caption, QStringLiteral("Brovinta"));
    QCOMPARE(int(box.icon), int(platform::MsgIcon::Error));
    QCOMPARE(box.buttons, unsigned(platform::MbOk));
    QCOMPARE(box.text, shown);
    // The program goes on: the next click runs the handler to its end.
    fail = false;
    // With fail cleared, the second click must run the handler to its end and raise no further
    // box.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(reached, 2);
    QCOMPARE(passed, 1);
    QCOMPARE(m_captured.boxes.size(), 1);
}

namespace {
// A form whose creation handler always throws EListError(3), to check how createForm reports
// errors raised during creation.
class FailingForm : public TForm {
public:
    FailingForm() : TForm("Failing", "Failing") {}
    void FormCreate() override { throw EListError(3); }
};
} // namespace

void MainFormTest::errorInCreationHandler() {
    m_captured.boxes.clear();
    FailingForm* form = nullptr;
    // createForm must still hand back the form and report the error once, as "List index out of
    // bounds (3)".
    createForm(form);
    QVERIFY(form);
    QCOMPARE(m_captured.boxes.size(), 1);
    QCOMPARE(m_captured.boxes.first().text, QStringLiteral("List index out of bounds (3)"));
    // The form was made here and is not among the windows destroyWindows removes, so the test
    // deletes it.
    delete form;
}

void MainFormTest::testingTabLinksOpenTheirWindows_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("window");
    // Each row gives a row name, the object name of a menu action or a label, and the window that
    // control must show.
    const char* rows[][3] = {{"student, menu", "N44", "StudentInfo"},
                             {"student", "Label277", "StudentInfo"},
                             {"history", "HistoryLabel", "History"},
                             {"authoring", "AddQuestions_forMain", "Authentication"}};
    for (const auto& r : rows)
        QTest::newRow(r[0]) << QString::fromLatin1(r[1]) << QString::fromLatin1(r[2]);
}

// The testing tab asks for these windows, and the account menu for the student dialog; the main
// window shows them.
void MainFormTest::testingTabLinksOpenTheirWindows() {
    QFETCH(QString, control);
    QFETCH(QString, window);
    TForm* opened = nullptr;
    for (const ProgramWindow& w : programWindows())
        if (QString::fromLatin1(w.formName) == window)
            opened = w.instance();
    QVERIFY(opened);
    // Hidden first, so that visibility afterwards proves this control showed it.
    opened->hide();
    // Tab 4 is the testing tab ("Тестирование"), where the labels live.
    MainForm->pageControl()->setCurrentIndex(4);
    // A name that matches an action is triggered; any other must be a label and is clicked, as the
    // link labels answer the mouse.
    if (auto* item = MainForm->findChild<QAction*>(control)) {
        item->trigger();
    } else {
        auto* label = MainForm->findChild<QLabel*>(control);
        QVERIFY(label);
        QTest::mouseClick(label, Qt::LeftButton);
    }
    // Visibility is read and the window hidden before QVERIFY, which returns early on failure and
    // would otherwise leave the window open for later rows.
    const bool shown = opened->isVisible();
    opened->hide();
    QVERIFY(shown);
}

void MainFormTest::teacherWindowsAskedForOpen_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("shown");
    // Each row gives the sending window, the signal's name, the window it concerns and whether
    // that window must be visible afterwards.
    const struct {
        const char *row, *sender, *signal, *window;
        bool shown;
    } rows[] = {
        {"authoring", "Authentication", "authoringWanted", "AddQuestion", true},
        {"password change", "Authentication", "passwordChangeWanted", "PassChange", true},
        {"student, password dialog", "Authentication", "studentFormWanted", "StudentInfo", true},
        {"student, assignment", "Assignment", "studentFormWanted", "StudentInfo", true},
        {"password changed", "PassChange", "passwordChanged", "Authentication", false},
    };
    for (const auto& r : rows)
        QTest::newRow(r.row) << QString::fromLatin1(r.sender) << QByteArray(r.signal)
                             << QString::fromLatin1(r.window) << r.shown;
}

// The password dialog and the assignment window ask for the windows they lead to; the program
// shows them. A changed password closes the password dialog.
void MainFormTest::teacherWindowsAskedForOpen() {
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(QString, window);
    QFETCH(bool, shown);
    TForm *from = nullptr, *to = nullptr;
    for (const ProgramWindow& w : programWindows()) {
        if (QString::fromLatin1(w.formName) == sender)
            from = w.instance();
        if (QString::fromLatin1(w.formName) == window)
            to = w.instance();
    }
    QVERIFY(from && to);
    // Rows that expect a window to open start with it hidden; the "password changed" row starts
    // with Authentication shown, so its closing can be seen.
    if (shown)
        to->hide();
    else
        to->showOrRaise();
    m_captured.boxes.clear();
    // invokeMethod emits the signal by name on the sender and fails when the sender has no such
    // member.
    QVERIFY(QMetaObject::invokeMethod(from, signal.constData()));
    const bool visible = to->isVisible();
    // Hidden before the comparison, so a failing row leaves no window open.
    to->hide();
    QCOMPARE(visible, shown);
    if (!shown) {
        // A changed password is also confirmed with one box, "Пароль успешно изменен!".
        QCOMPARE(m_captured.boxes.size(), 1);
        QCOMPARE(m_captured.boxes.first().text, QStringLiteral("Пароль успешно изменен!"));
    }
}

// The caption carries the title of the test the program's session loaded last.
void MainFormTest::captionFollowsTheTestLoaded() {
    const QString before = MainForm->windowTitle();
    // Emitted on the program's session directly, with no file loaded; the main window's caption
    // must become exactly the given title.
    emit quiz::TestingSession::program().testLoaded(QStringLiteral("Карты Карно"));
    const QString after = MainForm->windowTitle();
    // The caption is restored before the comparison, so a failure leaves the main window's title
    // as it was.
    MainForm->setWindowTitle(before);
    QCOMPARE(after, QStringLiteral("Карты Карно"));
}

// Every tool of the menu that changes tests is refused to an account that may not change them,
// before the password is asked; exporting changes nothing and asks for it.
void MainFormTest::teacherItemsRefusedToStudents_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("refused");
    QTest::newRow("import") << "ImportQuestionsItem" << true;
    QTest::newRow("generation") << "GenerateTestItem" << true;
    QTest::newRow("test management") << "ManageTestsItem" << true;
    QTest::newRow("export") << "ExportTestItem" << false;
}

void MainFormTest::teacherItemsRefusedToStudents() {
    QFETCH(QString, item);
    QFETCH(bool, refused);
    QTemporaryDir folder;
    const QString test = folder.filePath(QStringLiteral("Test_0.tr"));
    // A test file holding one question, written byte for byte so it can be compared after the tool
    // has run.
    const QByteArray bytes = "T\r\n__________\r\nQ\r\n1\r\n2\r\n3\r\n1\r\n";
    {
        QFile f(test);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    const QString before = MainForm->testFolder();
    // The program's test folder points at the temporary folder; the guard below restores the
    // earlier one.
    MainForm->setTestFolder(folder.path());
    QStringList asked;
    // The probe records each folder it is asked about and answers false, standing for an account
    // that may not change tests.
    teacher::setAccessProbe([&asked](const QString& f) {
        asked << f;
        return false;
    });
    // The guard runs on every way out of the test, a failed QVERIFY included, undoing the probe,
    // the folder and any open password dialog.
    const auto restore = qScopeGuard([&] {
        teacher::setAccessProbe({});
        MainForm->setTestFolder(before);
        Authentication->hide();
    });
    m_captured.boxes.clear();
    QAction* a = MainForm->findChild<QAction*>(item);
    QVERIFY(a);
    a->trigger();
    // A refused tool must show one box with teacher::OnlyTeachersText, ask the probe about the
    // test folder first, and never open the password dialog.
    if (refused) {
        QCOMPARE(m_captured.boxes.size(), 1);
        QCOMPARE(m_captured.boxes.first().text, QString::fromUtf16(teacher::OnlyTeachersText));
        QVERIFY(!asked.isEmpty());
        // Paths are compared in canonical form, so links or a different spelling of the same
        // folder do not matter.
        QCOMPARE(QDir(asked.first()).canonicalPath(), QDir(folder.path()).canonicalPath());
        QVERIFY(!Authentication->isVisible());
    } else {
        // Export raises no box and goes on to the password dialog.
        QVERIFY(m_captured.boxes.isEmpty());
        QVERIFY(Authentication->isVisible());
    }
    QFile f(test);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Whether refused or started, no tool may have changed the test file or added a file beside
    // it.
    QCOMPARE(f.readAll(), bytes);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

void MainFormTest::testArgumentShowsTheTestingTab_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("reported");
    // Rows ending in .tr and .tra bring tab 4 to the front and report one box each because the
    // file is missing; the others leave tab 0 and raise no box.
    QTest::newRow("test") << "gone.tr" << 4 << true;
    QTest::newRow("assignment") << "gone.tra" << 4 << true;
    QTest::newRow("map file") << "map.kaw" << 0 << false;
    QTest::newRow("other file") << "notes.txt" << 0 << false;
}

// A test or an assignment named on the command line is opened from the testing tab, which comes to
// the front (here files that are missing, reported by the tab and the assignment window); other
// arguments leave the tabs alone.
void MainFormTest::testArgumentShowsTheTestingTab() {
    QFETCH(QString, argument);
    QFETCH(int, page);
    QFETCH(bool, reported);
    QTemporaryDir outside;
    // The file is named in a new empty folder, so it surely does not exist.
    const QString path = QDir(outside.path()).filePath(argument);
    MainForm->pageControl()->setCurrentIndex(0);
    m_captured.boxes.clear();
    // The argument list has the form of argv: a program name first, then the path.
    MainForm->openTestArgument({QStringLiteral("brovinta"), path});
    // Loading runs on its own, so the test waits until the session has finished before checking
    // the tab and the boxes.
    QTRY_VERIFY(!quiz::TestingSession::program().testLoading());
    QCOMPARE(MainForm->pageControl()->currentIndex(), page);
    QCOMPARE(m_captured.boxes.size(), reported ? 1 : 0);
    // Tab 0 is restored for the following rows.
    MainForm->pageControl()->setCurrentIndex(0);
}

void MainFormTest::exitEndsProgramWithOtherWindowsOpen() {
    About->showOrRaise();
    KarnaughALL->showOrRaise();
    // N3 ("Выход") must close the main window and the other open windows together.
    MainForm->findChild<QAction*>("N3")->trigger();
    QVERIFY(!MainForm->isVisible());
    QVERIFY(!About->isVisible());
    QVERIFY(!KarnaughALL->isVisible());
}

int main(int argc, char** argv) {
    // The program's own application class is used, so errors leaving slots are caught by its
    // notify, as errorReportFromHandler expects.
    BrovintaApplication app(argc, argv);
    MainFormTest test;
    // qExec runs every private slot of the test object in the order declared, with the
    // command-line options passed on.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
