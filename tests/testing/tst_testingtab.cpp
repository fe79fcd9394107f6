// The testing tab of the real main window, driven as a user drives it, over test files written
// into a temporary folder that stands for the program's folder.
#include "AnsiString.h"
#include "ClassDelivery.h"
#include "ClassFolder.h"
#include "CloseUpComboBox.h"
#include "History.h"
#include "HistoryLog.h"
#include "LockHolder.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "RadioGroup.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWindows.h"
#include "TickGapMeter.h"
#include "WorkPool.h"

#include <QAbstractItemView>
#include <QCommandLinkButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QByteArray Sep = "__________";

QByteArray block(const QByteArray& question, int right, const QByteArray& rightLine = {}) {
    return Sep + "\r\n" + question + "\r\n1\r\n2\r\n3\r\n" +
           (rightLine.isNull() ? QByteArray::number(right) : rightLine) + "\r\n";
}

// A test whose question i is "Q<i>" with right variant rights[i].
QByteArray testWith(const QByteArray& title, const QList<int>& rights) {
    QByteArray bytes = title + "\r\n";
    for (int i = 0; i < rights.size(); ++i)
        bytes += block("Q" + QByteArray::number(i), rights[i]);
    return bytes;
}

} // namespace

class TestingTabTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void listShowsDiscoveredTests();
    void everyQuestionOnceAndCountFollowsChoices();
    void nextWithoutChoice_data();
    void nextWithoutChoice();
    void testWithoutQuestionsEndsAtOnce();
    void reselectionRestarts();
    void shorterTestAfterLongerOne();
    void keyboardChangeAloneDoesNotLoad();
    void closingListWithNothingSelectedChangesNothing();
    void loadingErrorLeavesTabIdle_data();
    void loadingErrorLeavesTabIdle();
    void linksAskForTheirWindows();
    void longLinesAndManyQuestions();
    void loadingShowsThatItRuns();
    void hugeFileKeepsTheWindowAnswering();
    void endOfRunWritesResultLine();
    void logFailureStillEndsRun();
    void lockHeldByAnotherCopyKeepsWindowAnswering();
    void lineWaitingForTheLogIsToldAndWrittenLater();
    void emptiedTestKeepsItsListedTitle();
    void endOfRunLeavesAClassRecord();
    void studentIsToldOfRecordsThatWait();

private:
    void useTests(const QList<QByteArray>& files);
    // Opens TestBox's list and closes it on `row`, or without a choice: a choice starts loading.
    void pickInList(int row, bool pick = true);
    // The same, then waits for the test to load.
    void closeList(int row, bool pick = true);
    void answer(int variant); // 1..3, 0 = none
    QString question() const { return m_question->text(); }

    QList<platform::MessageRequest> m_boxes;
    // The tab on a window of the test's own, a view of the test's own session; the window's
    // caption follows the test loaded, as the main window's does.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<quiz::TestingSession> m_session;
    TestingTab* m_tab = nullptr;
    std::unique_ptr<THistory> m_history;
    QTemporaryDir m_cwd;
    std::unique_ptr<QTemporaryDir> m_folder;
    CloseUpComboBox* m_box = nullptr;
    QLabel* m_question = nullptr;
    RadioGroup* m_answers = nullptr;
    QTextEdit* m_result = nullptr;
    QCommandLinkButton* m_next = nullptr;
};

void TestingTabTest::initTestCase() {
    platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
        m_boxes << r;
        return platform::MbOk;
    });
    // The history log goes to the working directory; keep it out of the build tree.
    QVERIFY(QDir::setCurrent(m_cwd.path()));
    m_session = std::make_unique<quiz::TestingSession>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(741, 380);
    auto* page = new QWidget(m_window.get());
    page->setObjectName(QStringLiteral("TabSheet5"));
    page->resize(741, 380);
    m_tab = new TestingTab(page, *m_session);
    connect(m_session.get(), &quiz::TestingSession::testLoaded, m_window.get(), &QWidget::setWindowTitle);
    m_history = std::make_unique<THistory>(*m_session);
    m_history->FormCreate();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_box = m_window->findChild<CloseUpComboBox*>("TestBox");
    m_question = m_window->findChild<QLabel*>("Question");
    m_answers = m_window->findChild<RadioGroup*>("AnswerGroup");
    m_result = m_window->findChild<QTextEdit*>("RichEdit4");
    m_next = m_window->findChild<QCommandLinkButton*>("TestButton");
    QVERIFY(m_box && m_question && m_answers && m_result && m_next);
    // The real program looks beside its executable.
    QCOMPARE(m_session->testFolder(), QCoreApplication::applicationDirPath());
}

void TestingTabTest::init() {
    // Lines of the runs before are written in the background; let them land, then start each
    // test with no log and an empty list.
    quiz::TestingSession& session = *m_session;
    session.waitForHistoryWork();
    QCoreApplication::processEvents();
    session.clearHistory();
    session.waitForHistoryWork();
    QVERIFY(!QFile::exists("history.bin"));
    m_boxes.clear();
}

void TestingTabTest::cleanupTestCase() {
    // For a look at the tab: BROVINTA_GRAB_DIR=/tmp/shots ./testingtab_test
    const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR");
    if (!dir.isEmpty()) {
        useTests({"Карты Карно: основы\r\n" +
                  block("Сколько клеток содержит карта Карно для функции четырёх переменных?", 2)});
        closeList(0);
        QTest::mouseClick(m_answers->button(1), Qt::LeftButton, {}, QPoint(6, 6));
        m_window->grab().save(dir + "/MainForm-testing.png");
        QTest::mouseClick(m_next, Qt::LeftButton);
        m_window->grab().save(dir + "/MainForm-testing-result.png");
    }
    m_history.reset();
    m_window.reset();
    m_session.reset();
}

void TestingTabTest::useTests(const QList<QByteArray>& files) {
    m_folder = std::make_unique<QTemporaryDir>();
    for (int n = 0; n < files.size(); ++n) {
        // Written here as UTF-8, stored as the program expects them: in Windows-1251.
        const QByteArray bytes = ansi::fromUnicode(QString::fromUtf8(files[n]));
        QFile f(quiz::testFilePath(m_folder->path(), n));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    m_session->setTestFolder(m_folder->path());
    m_tab->findTestFiles();
}

// Opens the list and closes it: with Return on `row`, or with Escape when `pick` is false.
void TestingTabTest::pickInList(int row, bool pick) {
    m_box->showPopup();
    QAbstractItemView* view = m_box->view();
    QTRY_VERIFY(view->isVisible());
    if (pick) {
        view->setCurrentIndex(m_box->model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        QTest::keyClick(view, Qt::Key_Escape);
    }
    QTRY_VERIFY(!view->isVisible());
    QCoreApplication::processEvents();
}

void TestingTabTest::closeList(int row, bool pick) {
    pickInList(row, pick);
    // The test is read off the window's thread.
    QTRY_VERIFY(!m_session->testLoading());
}

void TestingTabTest::answer(int variant) {
    if (variant >= 1 && variant <= 3) {
        QRadioButton* b = m_answers->button(variant - 1);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QCOMPARE(m_answers->itemIndex(), variant - 1);
    }
    QVERIFY(m_next->isEnabled());
    QTest::mouseClick(m_next, Qt::LeftButton);
}

void TestingTabTest::listShowsDiscoveredTests() {
    useTests({"", "Первый", "Второй\r\n" + block("Q", 1)});
    QCOMPARE(m_box->count(), 2);
    QCOMPARE(m_box->itemText(0), QStringLiteral("Первый"));
    QCOMPARE(m_box->itemText(1), QStringLiteral("Второй"));
    QCOMPARE(m_box->currentIndex(), -1);
    // The entry stands for its file: the second entry is Test_2.tr.
    closeList(1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Второй"));
    QCOMPARE(question(), QStringLiteral("Q"));
}

void TestingTabTest::everyQuestionOnceAndCountFollowsChoices() {
    const QList<int> rights{1, 2, 3, 2, 1};
    useTests({testWith("Пять вопросов", rights)});
    // Answer right on Q0, Q2, Q4 only; the count must be 3 whatever the order.
    const QList<int> choices{1, 3, 3, 1, 1};
    QSet<QStringList> orders;
    for (int run = 0; run < 8; ++run) {
        closeList(0);
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Пять вопросов"));
        QStringList shown;
        while (m_next->isEnabled()) {
            QVERIFY(!shown.contains(question()));
            shown << question();
            QCOMPARE(m_answers->items(), (QStringList{"1", "2", "3"}));
            QCOMPARE(m_answers->itemIndex(), -1);
            answer(choices[question().mid(1).toInt()]);
            QVERIFY(shown.size() <= rights.size());
        }
        QCOMPARE(shown.size(), rights.size());
        QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 3"));
        // The last question stays on display.
        QCOMPARE(question(), shown.last());
        QCOMPARE(m_answers->count(), 3);
        orders.insert(shown);
    }
    QVERIFY2(orders.size() > 1, "the order never changed");
    QVERIFY(m_boxes.isEmpty());
}

void TestingTabTest::nextWithoutChoice_data() {
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("count");
    QTest::newRow("counts as wrong") << 2 << "0";
    QTest::newRow("right when the file says 0") << 0 << "1";
    QTest::newRow("257 is variant 1, not none") << 257 << "0";
}

void TestingTabTest::nextWithoutChoice() {
    QFETCH(int, right);
    QFETCH(QString, count);
    useTests({"T\r\n" + block("Q", right)});
    closeList(0);
    answer(0);
    QCOMPARE(m_result->toPlainText(), "Тест завершен!\nПравильных ответов: " + count);
    QVERIFY(!m_next->isEnabled());
}

void TestingTabTest::testWithoutQuestionsEndsAtOnce() {
    useTests({"Без вопросов\r\n" + Sep + " \r\nQ\r\n1\r\n2\r\n3\r\n1\r\n"});
    m_window->setWindowTitle("Brovinta");
    closeList(0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Без вопросов"));
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 0"));
    QVERIFY(!m_next->isEnabled());
    QCOMPARE(question(), QString());
    QVERIFY(m_boxes.isEmpty());
}

void TestingTabTest::reselectionRestarts() {
    useTests({testWith("A", {1, 1, 1, 1}), testWith("B", {1, 1})});
    closeList(0);
    answer(1);
    answer(1);
    QCOMPARE(m_session->run().position(), 2);
    // Closing the list without changing the choice starts over.
    closeList(0, false);
    QCOMPARE(m_session->run().position(), 0);
    QCOMPARE(m_session->run().rightCount(), 0);
    // So does choosing the same entry again; then all four right gives 4, not 6.
    answer(1);
    closeList(0);
    for (int i = 0; i < 4; ++i)
        answer(1);
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 4"));
    // A finished run starts again from the list, with the button enabled.
    closeList(0, false);
    QVERIFY(m_next->isEnabled());
    QCOMPARE(m_session->run().position(), 0);
}

void TestingTabTest::shorterTestAfterLongerOne() {
    QList<int> ten(10, 1);
    useTests({testWith("Десять", ten), testWith("Три", {1, 1, 1})});
    closeList(0);
    answer(1);
    closeList(1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Три"));
    int presses = 0;
    while (m_next->isEnabled() && presses < 20) {
        answer(1);
        ++presses;
    }
    QCOMPARE(presses, 3);
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 3"));
}

void TestingTabTest::keyboardChangeAloneDoesNotLoad() {
    useTests({testWith("Первый", {1}), testWith("Второй", {2, 2})});
    closeList(0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Первый"));
    m_box->setFocus();
    QTest::keyClick(m_box, Qt::Key_Down);
    QCoreApplication::processEvents();
    QCOMPARE(m_box->currentIndex(), 1);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Первый"));
    QCOMPARE(m_session->run().questionCount(), 1);
    // The next opening and closing of the list loads the entry now selected.
    closeList(1, false);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Второй"));
    QCOMPARE(m_session->run().questionCount(), 2);
}

void TestingTabTest::closingListWithNothingSelectedChangesNothing() {
    useTests({testWith("A", {1})});
    m_window->setWindowTitle("Brovinta");
    QVERIFY(!m_next->isEnabled());
    closeList(0, false);
    QCOMPARE(m_box->currentIndex(), -1);
    QVERIFY(!m_next->isEnabled());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Brovinta"));
    QCOMPARE(question(), QString());
}

void TestingTabTest::loadingErrorLeavesTabIdle_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("error");
    QTest::newRow("bad number") << "Плохой\r\n" + block("Q0", 1) + block("Q1", 0, "два") << false
                                << "''два'' is not a valid integer value.";
    QTest::newRow("block past the end") << "Короткий\r\n" + block("Q0", 1) + Sep + "\r\nQ1\r\n"
                                        << false << "List index out of bounds (9)";
    QTest::newRow("file deleted after the start")
        << testWith("Удалённый", {1}) << true << "Cannot open file \"%1\". The specified file was not found.";
}

void TestingTabTest::loadingErrorLeavesTabIdle() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, deleted);
    QFETCH(QString, error);
    // A good test is running when the broken one is chosen.
    useTests({testWith("Хороший", {1, 2}), bytes});
    closeList(0);
    answer(1);
    QVERIFY(!question().isEmpty());
    const QString path = quiz::testFilePath(m_session->testFolder(), 1);
    if (deleted)
        QVERIFY(QFile::remove(path));
    m_boxes.clear();
    closeList(1);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().text, error.contains("%1") ? error.arg(path) : error);
    QCOMPARE(int(m_boxes.first().icon), int(platform::MsgIcon::Error));
    QCOMPARE(question(), QString());
    QCOMPARE(m_answers->count(), 0);
    QVERIFY(!m_next->isEnabled());
    QCOMPARE(m_result->toPlainText(), QString());
    QCOMPARE(m_session->run().state(), quiz::TestRun::State::Idle);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Хороший"));
    // The good test still runs afterwards.
    closeList(0);
    QVERIFY(m_next->isEnabled());
    QCOMPARE(m_session->run().questionCount(), 2);
}

// The tab asks for the windows its links open; the program shows them.
void TestingTabTest::linksAskForTheirWindows() {
    const struct {
        const char* link;
        void (TestingTab::*wanted)();
    } links[] = {{"Label277", &TestingTab::studentFormWanted},
                 {"HistoryLabel", &TestingTab::historyWanted},
                 {"AddQuestions_forMain", &TestingTab::authoringWanted}};
    for (const auto& l : links) {
        QSignalSpy asked(m_tab, l.wanted);
        auto* label = m_window->findChild<QLabel*>(l.link);
        QVERIFY2(label, l.link);
        QTest::mouseClick(label, Qt::LeftButton);
        QVERIFY2(asked.size() == 1, l.link);
    }
}

void TestingTabTest::longLinesAndManyQuestions() {
    // A question and variants of 4 MB of words each, and 10,000 blocks of which the first 1001 are
    // run. Each line shows its first MaxLineBytes: laying out all of them stopped the window for
    // seconds.
    QByteArray huge;
    while (huge.size() < 4 << 20)
        huge += "word, ";
    QByteArray many = "Много\r\n";
    for (int i = 0; i < 10000; ++i)
        many += block("Q" + QByteArray::number(i), 1);
    useTests(
        {"Длинный\r\n" + Sep + "\r\n" + huge + "\r\n" + huge + "\r\n" + huge + "\r\n" + huge + "\r\n1\r\n",
         many});
    QElapsedTimer clock;
    clock.start();
    TickGapMeter meter;
    closeList(0);
    const QString shown = QString::fromLatin1(huge.left(quiz::MaxLineBytes));
    QCOMPARE(question(), shown);
    QCOMPARE(m_answers->items(), QStringList(3, shown));
    m_window->grab();
    const qint64 gap = meter.longestGapMs();
    qInfo("longest gap between 10 ms ticks while the question was shown: %lld ms", gap);
    QVERIFY2(gap < 1000, qPrintable(QString::number(gap)));
    answer(1);
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 1"));
    closeList(1);
    QCOMPARE(m_session->run().questionCount(), quiz::MaxQuestions);
    int presses = 0;
    while (m_next->isEnabled() && presses <= quiz::MaxQuestions) {
        QTest::mouseClick(m_next, Qt::LeftButton);
        ++presses;
    }
    QCOMPARE(presses, quiz::MaxQuestions);
    qInfo("%lld ms", qint64(clock.elapsed()));
}

// A test is read off the window's thread. While the reading waits (here for a thread of the
// program's pool, all of them busy), the window answers, paints and shows that it loads; then the
// question comes. Qt paints large areas with tasks on its global pool and waits for them, so a
// reading there, behind busy threads, would stop the painting: a helper frees the threads after
// 3 s so that such a fault fails instead of hanging.
void TestingTabTest::loadingShowsThatItRuns() {
    useTests({testWith("Первый", {1}), testWith("Второй", {2})});
    quiz::TestingSession& session = *m_session;
    auto* page = m_window->findChild<QWidget*>("TabSheet5");
    QThreadPool* pool = platform::workPool();
    // Shared with the blocking tasks: a task woken at the end may still be inside acquire() when
    // this function returns.
    const auto release = std::make_shared<QSemaphore>();
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([release] { release->acquire(); });
    std::atomic<bool> painted = false;
    std::atomic<bool> rescued = false;
    std::thread rescue([&] {
        for (int waited = 0; waited < 3000 && !painted; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!painted) {
            rescued = true;
            release->release(threads);
        }
    });
    pickInList(1);
    QVERIFY(session.testLoading());
    QTRY_COMPARE(question(), QStringLiteral("Загрузка теста…"));
    QCOMPARE(m_answers->count(), 0);
    QCOMPARE(page->cursor().shape(), Qt::BusyCursor);
    m_window->grab();
    painted = true;
    rescue.join();
    if (!rescued)
        release->release(threads);
    QVERIFY2(!rescued, "the window could paint only once the pool's threads were freed");
    QTRY_VERIFY(!session.testLoading());
    QCOMPARE(question(), QStringLiteral("Q0"));
    QCOMPARE(m_answers->count(), 3);
    QCOMPARE(page->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Второй"));
}

// A test whose text ends at a NUL, followed by 512 MB of them (a sparse file): the run starts
// from the little text, and the fingerprint of all of the bytes, which the class record takes, is
// made off the window's thread. Made on it, it stopped the window for seconds and held the whole
// file in memory.
void TestingTabTest::hugeFileKeepsTheWindowAnswering() {
    useTests({testWith("Большой", {1})});
    QFile file(quiz::testFilePath(m_folder->path(), 0));
    QVERIFY(file.resize(512 << 20));
    TickGapMeter meter;
    pickInList(0);
    QVERIFY(m_session->testLoading());
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->testLoading(), 120000);
    const qint64 gap = meter.longestGapMs(), took = meter.elapsedMs();
    qInfo("longest gap between 10 ms ticks: %lld ms, loaded in %lld ms", gap, took);
    QCOMPARE(question(), QStringLiteral("Q0"));
    // Made on the window's thread, the fingerprint stops it for most of the loading.
    QVERIFY2(gap < TickGapMeter::boundMs(took), qPrintable(QStringLiteral("%1 ms of %2").arg(gap).arg(took)));
}

void TestingTabTest::endOfRunWritesResultLine() {
    QFile::remove("history.bin");
    useTests({testWith("Журнал", {1, 2})});
    closeList(0);
    answer(1);
    answer(1);
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 1"));
    QTRY_COMPARE(m_history->items().size(), 1);
    const QStringList items = m_history->items();
    QVERIFY2(items.first().startsWith(
                 QStringLiteral("Тест: Журнал (студент - неизвестен) - правильных ответов: 1 Дата: ")),
             qPrintable(items.first()));
    QVERIFY(QFile::exists(QDir::current().filePath("history.bin")));
    // A test without questions writes its line at once.
    useTests({"Пустой"});
    closeList(0);
    QTRY_COMPARE(m_history->items().size(), 2);
    QVERIFY(m_history->items().last().startsWith(QStringLiteral("Тест: Пустой (")));
    QVERIFY(m_boxes.isEmpty());
}

void TestingTabTest::logFailureStillEndsRun() {
    // A folder in the log's place cannot be read: the error is reported, and the run is over all
    // the same ("Далее" must not step past the last question).
    QFile::remove("history.bin");
    QVERIFY(QDir::current().mkdir("history.bin"));
    useTests({testWith("Без журнала", {1})});
    closeList(0);
    answer(1);
    QTRY_COMPARE(m_boxes.size(), 1);
    QVERIFY(QDir::current().rmdir("history.bin"));
    QVERIFY2(m_boxes.first().text.startsWith("Cannot "), qPrintable(m_boxes.first().text));
    QVERIFY(!m_next->isEnabled());
    QCOMPARE(m_session->run().state(), quiz::TestRun::State::Finished);
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 1"));
}

void TestingTabTest::lockHeldByAnotherCopyKeepsWindowAnswering() {
    constexpr int kHoldMs = 2500;
    QFile::remove("history.bin");
    useTests({testWith("Ожидание", {1})});
    LockHolder other;
    QVERIFY(other.start(QDir::current().filePath("history.bin.lock"), kHoldMs));
    closeList(0);
    TickGapMeter meter;
    answer(1);
    // The run is over at once; its line follows when the other copy lets go.
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 1"));
    QVERIFY(!m_next->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("history.bin"), 15000);
    QTRY_COMPARE(m_history->items().size(), 1);
    const qint64 gap = meter.longestGapMs();
    QVERIFY(other.finish());
    QVERIFY(m_history->items().first().startsWith(QStringLiteral("Тест: Ожидание (")));
    QVERIFY(m_boxes.isEmpty());
    qInfo("longest gap between 10 ms ticks while another copy held the lock: %lld ms", gap);
    // Waiting on the window's thread would stop the ticks for the whole hold.
    QVERIFY2(gap < kHoldMs / 2, qPrintable(QString::number(gap)));
}

// Another copy holds the log for longer than the end of a run waits: the student is told that
// the line waits (no error), and it reaches the log and the History window once the lock frees.
void TestingTabTest::lineWaitingForTheLogIsToldAndWrittenLater() {
    QFile::remove("history.bin");
    useTests({testWith("Занятый журнал", {1})});
    history::HistoryLog& log = m_session->historyLog();
    const int oldTimeout = log.lockTimeout();
    log.setLockTimeout(100);
    const auto restore = qScopeGuard([&] { log.setLockTimeout(oldTimeout); });
    LockHolder other;
    QVERIFY(other.start(QDir::current().filePath("history.bin.lock"), 2000));
    closeList(0);
    answer(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 10000);
    QCOMPARE(m_boxes.first().text, QString::fromUtf16(quiz::LineWaitsText));
    QCOMPARE(m_boxes.first().icon, platform::MsgIcon::Information);
    QVERIFY(!QFile::exists("history.bin"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("history.bin"), 15000);
    QVERIFY(other.finish());
    QTRY_COMPARE(m_history->items().size(), 1);
    QVERIFY(m_history->items().first().startsWith(QStringLiteral("Тест: Занятый журнал (")));
    QCOMPARE(history::readLog(QDir::current().filePath("history.bin")).lines, m_history->items());
    QCOMPARE(m_boxes.size(), 1);
}

void TestingTabTest::emptiedTestKeepsItsListedTitle() {
    QFile::remove("history.bin");
    useTests({testWith("Первый", {1}), testWith("Журнал", {1})});
    closeList(0);
    QVERIFY(QFile::resize(quiz::testFilePath(m_session->testFolder(), 1), 0));
    closeList(1);
    // Emptied after the list was made: the run is that test's, in the caption and in the log.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Журнал"));
    QCOMPARE(m_result->toPlainText(), QStringLiteral("Тест завершен!\nПравильных ответов: 0"));
    QTRY_COMPARE(m_history->items().size(), 1);
    QVERIFY2(m_history->items().first().startsWith(QStringLiteral("Тест: Журнал (")),
             qPrintable(m_history->items().first()));
}

// With a class results folder set, the end of a run also leaves its record there.
void TestingTabTest::endOfRunLeavesAClassRecord() {
    QTemporaryDir settings;
    const QString folder = settings.filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(folder));
    teacher::setProgramFolder(settings.path());
    m_session->classDelivery().setOutbox(settings.filePath(QStringLiteral("outbox")));
    const auto restore = qScopeGuard([this] {
        QVERIFY(m_session->classDelivery().waitUntilIdle(20000));
        teacher::setProgramFolder(QString());
        m_session->classDelivery().setOutbox(QString());
    });
    quiz::writeResultsFolderSetting(settings.path(), folder);
    useTests({testWith("Класс", {1, 2})});
    closeList(0);
    answer(1);
    answer(1);
    QVERIFY(m_session->classDelivery().waitUntilIdle(20000));
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(names.size(), 1);
    QFile file(QDir(folder).filePath(names[0]));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const quiz::ClassRecord r = quiz::recordFromJson(file.readAll());
    QFile test(quiz::testFilePath(m_folder->path(), 0));
    QVERIFY(test.open(QIODevice::ReadOnly));
    QCOMPARE(r.testTitle, QStringLiteral("Класс"));
    QCOMPARE(r.testFile, QStringLiteral("Test_0.tr"));
    QCOMPARE(r.testSha256, quiz::sha256Hex(test.readAll()));
    QCOMPARE(r.questionCount, 2);
    QCOMPARE(r.rightCount, 1);
    QCOMPARE(r.answers.size(), 2);
    QVERIFY(m_boxes.isEmpty());
}

// The class folder out of reach: the tab tells the student that the record of his run waits on
// this computer, and, as at the program's start, that records wait.
void TestingTabTest::studentIsToldOfRecordsThatWait() {
    QTemporaryDir settings;
    quiz::ClassDelivery& delivery = m_session->classDelivery();
    teacher::setProgramFolder(settings.path());
    delivery.setOutbox(settings.filePath(QStringLiteral("outbox")));
    const auto restore = qScopeGuard([&delivery] {
        QVERIFY(delivery.waitUntilIdle(20000));
        teacher::setProgramFolder(QString());
        delivery.setOutbox(QString());
    });
    quiz::writeResultsFolderSetting(settings.path(), settings.filePath(QStringLiteral("missing")));
    useTests({testWith("Класс", {1})});
    closeList(0);
    answer(1);
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 15000);
    QVERIFY2(m_boxes[0].text.contains(QStringLiteral("сохранен на этом компьютере")),
             qPrintable(m_boxes[0].text));
    delivery.deliverWaiting();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 2, 15000);
    QVERIFY2(m_boxes[1].text.contains(QStringLiteral("ждут отправки преподавателю результаты тестов (1)")),
             qPrintable(m_boxes[1].text));
}

LOCK_HOLDER_TEST_MAIN(TestingTabTest, testsupport::TestingApplication)

#include "tst_testingtab.moc"
