// The testing session as a value, without windows: a run from the list of tests to the line in
// the log, the student record, loading errors, and the log written off the caller's thread.
#include "AnsiString.h"
#include "ClassDelivery.h"
#include "ClassFolder.h"
#include "FileBytes.h"
#include "HangingSync.h"
#include "HistoryLog.h"
#include "LockHolder.h"
#include "PasswordStore.h"
#include "PendingLines.h"
#include "PlatformErrors.h"
#include "TestingSession.h"
#include "TextFile.h"
#include "TickGapMeter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <thread>
#include <unistd.h>

using quiz::TestingSession;

namespace {

QByteArray block(const QByteArray& question, const QByteArray& rightLine) {
    return "__________\r\n" + question + "\r\n1\r\n2\r\n3\r\n" + rightLine + "\r\n";
}

// Waits, boundedly, for the write of the next result line to end.
std::optional<quiz::LogOutcome> nextLogged(TestingSession& session, int timeoutMs = 15000) {
    std::optional<quiz::LogOutcome> got;
    const auto c = QObject::connect(&session, &TestingSession::resultLogged,
                                    [&](const quiz::LogOutcome& o) { got = o; });
    (void)QTest::qWaitFor([&] { return got.has_value(); }, timeoutMs);
    QObject::disconnect(c);
    return got;
}

} // namespace

class TestingSessionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void runFromListToLogLine();
    void runEndsInALineAndAClassRecord();
    void studentPartOfLine_data();
    void studentPartOfLine();
    void loadErrorLeavesSessionIdle_data();
    void loadErrorLeavesSessionIdle();
    void backgroundLoadStartsTheRunAndANewerOneWins();
    void emptiedTestIsLoggedUnderItsListedTitle();
    void laterRequestDecidesTheList();
    void failedWriteKeepsLineInListAndReportsIt();
    void lockHeldByAnotherCopyKeepsLoopAnswering();
    void listFollowsLogChangedBetweenRuns_data();
    void listFollowsLogChangedBetweenRuns();
    void linesWaitForAHeldLockAndGoInOnceInOrder();
    void waitingLineGoesInAtTheNextStart();
    void exitDoesNotWaitForAWriteThatHangs();
    void lineOfAStoppedAppendIsNotWrittenTwice_data();
    void lineOfAStoppedAppendIsNotWrittenTwice();
    void linesOfAFolderGoneAreGivenUpQuietly();

private:
    QString folderFile(const QString& name) const { return m_folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_folder; // tests and working directory at once
    QTemporaryDir m_pending;                 // the waiting lines of every session here
    QString m_oldCwd;
    QRandomGenerator m_random{12345};
};

void TestingSessionTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder->path()));
    history::setPendingFolder(m_pending.path());
    QCOMPARE(history::waitingLines(m_pending.path()).size(), 0);
}

void TestingSessionTest::cleanup() {
    QFile::setPermissions(folderFile("history.bin"), QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(m_oldCwd);
    m_folder.reset();
}

void TestingSessionTest::runFromListToLogLine() {
    QVERIFY(writeAll(folderFile("Test_0.tr"), ansi::fromUnicode(QStringLiteral("Дроби\r\n")) +
                                                  block("Q0", "1") + block("Q1", "2") + block("Q2", "3")));
    TestingSession session;
    session.setTestFolder(m_folder->path());
    QStringList events;
    connect(&session, &TestingSession::testLoaded, this, [&](const QString& t) { events << "loaded " + t; });
    connect(&session, &TestingSession::runFinished, this,
            [&](int n) { events << "finished " + QString::number(n); });
    connect(&session, &TestingSession::resultLogged, this, [&] { events << "logged"; });

    const quiz::Discovery found = session.findTests();
    QCOMPARE(found.error, QString());
    QCOMPARE(session.tests().size(), 1);
    session.loadTest(0, m_random);
    QCOMPARE(session.title(), QStringLiteral("Дроби"));
    QCOMPARE(session.run().state(), quiz::TestRun::State::Running);
    // Right on Q0 and Q2 only, whatever the order.
    while (session.run().state() == quiz::TestRun::State::Running) {
        const QString q = session.run().current().text;
        session.answer(q == "Q1" ? 1 : q.mid(1).toInt() + 1);
    }
    QCOMPARE(session.run().rightCount(), 2);
    QCOMPARE(events, (QStringList{"loaded Дроби", "finished 2"}));

    const auto logged = nextLogged(session);
    QVERIFY(logged);
    QCOMPARE(logged->error, QString());
    QVERIFY2(logged->line.startsWith("Тест: Дроби (студент - неизвестен) - правильных ответов: 2 Дата: "),
             qPrintable(logged->line));
    QCOMPARE(session.historyLines(), QStringList{logged->line});
    QCOMPARE(fileBytes("history.bin"), textfile::encode({logged->line}));
    // Answers after the end change nothing: the run is not finished, nor its line written, again.
    QCOMPARE(events, (QStringList{"loaded Дроби", "finished 2", "logged"}));
    QSignalSpy runChanged(&session, &TestingSession::runChanged);
    session.answer(1);
    QVERIFY(!nextLogged(session, 500));
    QCOMPARE(session.run().rightCount(), 2);
    QCOMPARE(events, (QStringList{"loaded Дроби", "finished 2", "logged"}));
    QCOMPARE(runChanged.size(), 0);
    QCOMPARE(fileBytes("history.bin"), textfile::encode({logged->line}));
}

// Both outputs of a run come from the session itself, with no window: the line in the log and the
// record in the class folder, each naming this session's student, each once however the student
// goes on answering.
void TestingSessionTest::runEndsInALineAndAClassRecord() {
    const QByteArray test =
        ansi::fromUnicode(QStringLiteral("Дроби\r\n")) + block("Q0", "1") + block("Q1", "2");
    QVERIFY(writeAll(folderFile("Test_0.tr"), test));
    const QString classFolder = folderFile("class");
    QVERIFY(QDir().mkpath(classFolder));
    teacher::setProgramFolder(m_folder->path());
    const auto restore = qScopeGuard([] { teacher::setProgramFolder(QString()); });
    quiz::writeResultsFolderSetting(m_folder->path(), classFolder);

    TestingSession session;
    session.classDelivery().setOutbox(folderFile("outbox"));
    QSignalSpy sent(&session.classDelivery(), &quiz::ClassDelivery::recordSent);
    session.setStudent({"Петрова", "Анна", "", "1", "Б-11", ""});
    session.setTestFolder(m_folder->path());
    session.findTests();
    session.loadTest(0, m_random);
    const QList<int> order = session.run().order();
    session.answer(1);
    session.answer(2);
    const auto logged = nextLogged(session);
    QVERIFY(logged);
    QCOMPARE(logged->error, QString());
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 15000);
    QCOMPARE(sent.first().first().value<quiz::DeliveryOutcome>().kind,
             quiz::DeliveryOutcome::Kind::Delivered);

    // Answers after the end: no second line, no second record.
    session.answer(1);
    session.answer(2);
    QVERIFY(session.classDelivery().waitUntilIdle(15000));
    session.waitForHistoryWork();
    const QStringList names = QDir(classFolder).entryList({"*.json"}, QDir::Files);
    QCOMPARE(names.size(), 1);
    QVERIFY(!nextLogged(session, 500));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(fileBytes("history.bin"), textfile::encode({logged->line}));

    QVERIFY2(logged->line.startsWith("Тест: Дроби (Петрова Анна  Б-11)"), qPrintable(logged->line));
    const quiz::ClassRecord r = quiz::recordFromJson(fileBytes(QDir(classFolder).filePath(names[0])));
    QCOMPARE(r.testTitle, QStringLiteral("Дроби"));
    QCOMPARE(r.testFile, QStringLiteral("Test_0.tr"));
    QCOMPARE(r.testSha256, quiz::sha256Hex(test));
    QVERIFY(r.studentNamed);
    QCOMPARE(r.student[quiz::Surname], QStringLiteral("Петрова"));
    QCOMPARE(r.student[quiz::Group], QStringLiteral("Б-11"));
    QCOMPARE(r.questionCount, 2);
    QCOMPARE(r.rightCount, session.run().rightCount());
    QCOMPARE(r.answers.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(r.answers[i].index, order[i]);
        QCOMPARE(r.answers[i].chosen, i + 1);
        QCOMPARE(r.answers[i].right, order[i] + 1);
    }
    QVERIFY(r.started.isValid() && r.started <= r.finished);
}

void TestingSessionTest::studentPartOfLine_data() {
    QTest::addColumn<bool>("named");
    QTest::addColumn<quiz::StudentRecord>("student");
    QTest::addColumn<QString>("part");
    QTest::newRow("nobody named") << false << quiz::StudentRecord{} << "(студент - неизвестен)";
    QTest::newRow("course and subgroup left out")
        << true << quiz::StudentRecord{"Петров Водкин", "Кузьма", "Сергеевич", "3", "ИВТ-21", " 2 "}
        << "(Петров Водкин Кузьма Сергеевич ИВТ-21)";
    QTest::newRow("all empty still names a student") << true << quiz::StudentRecord{} << "(   )";
}

void TestingSessionTest::studentPartOfLine() {
    QFETCH(bool, named);
    QFETCH(quiz::StudentRecord, student);
    QFETCH(QString, part);
    TestingSession session;
    int changes = 0;
    connect(&session, &TestingSession::studentChanged, this, [&] { ++changes; });
    if (named)
        session.setStudent(student);
    QCOMPARE(changes, named ? 1 : 0);
    // What the session keeps shows in the line below; the class record's test reads the fields the
    // line leaves out.
    QCOMPARE(session.student().has_value(), named);
    QVERIFY2(session.resultLine("T", 4).startsWith("Тест: T " + part + " - правильных ответов: 4 Дата: "),
             qPrintable(session.resultLine("T", 4)));
}

void TestingSessionTest::loadErrorLeavesSessionIdle_data() {
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<QString>("error");
    QTest::newRow("bad number") << "Плохой\r\n" + block("Q0", "1") + block("Q1", "два")
                                << "''два'' is not a valid integer value";
    QTest::newRow("block past the end") << "Короткий\r\n" + block("Q0", "1") + "__________\r\nQ1\r\n"
                                        << "List index out of bounds (9)";
    QTest::newRow("file gone") << QByteArray() << "Cannot open file \"%1\". The specified file was not found";
}

void TestingSessionTest::loadErrorLeavesSessionIdle() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QVERIFY(writeAll(folderFile("Test_0.tr"),
                     ansi::fromUnicode(QStringLiteral("Хороший\r\n")) + block("Q", "1") + block("Q", "1")));
    if (!bytes.isEmpty())
        QVERIFY(writeAll(folderFile("Test_1.tr"), ansi::fromUnicode(QString::fromUtf8(bytes))));
    TestingSession session;
    session.setTestFolder(m_folder->path());
    session.findTests();
    session.loadTest(0, m_random);
    session.answer(1);

    int runChanges = 0;
    connect(&session, &TestingSession::runChanged, this, [&] { ++runChanges; });
    QString message;
    try {
        session.loadTest(1, m_random);
    } catch (const PlatformError& e) {
        message = e.message();
    }
    QCOMPARE(message, error.contains("%1") ? error.arg(folderFile("Test_1.tr")) : error);
    QCOMPARE(session.run().state(), quiz::TestRun::State::Idle);
    QCOMPARE(session.run().questionCount(), 0);
    QCOMPARE(runChanges, 1);
    QCOMPARE(session.title(), QStringLiteral("Хороший"));
    session.waitForHistoryWork();
    QVERIFY(!QFile::exists("history.bin"));
    // Still usable: the good test runs again.
    session.loadTest(0, m_random);
    QCOMPARE(session.run().state(), quiz::TestRun::State::Running);

    // Read off the caller's thread: the same error arrives as a value, the session as above.
    session.answer(1);
    runChanges = 0;
    message.clear();
    connect(&session, &TestingSession::testLoadFailed, this, [&](const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const PlatformError& error) {
            message = error.message();
        }
    });
    session.startLoadingTest(1, m_random);
    QCOMPARE(session.run().state(), quiz::TestRun::State::Idle);
    QVERIFY(QTest::qWaitFor([&] { return !session.testLoading(); }, 15000));
    QCOMPARE(message, error.contains("%1") ? error.arg(folderFile("Test_1.tr")) : error);
    QCOMPARE(session.run().questionCount(), 0);
    QCOMPARE(runChanges, 1);
    QCOMPARE(session.title(), QStringLiteral("Хороший"));
}

// A test read off the caller's thread starts its run when the reading ends; a newer load, or a
// return to idle, drops one still under way, also when its reading has already ended.
void TestingSessionTest::backgroundLoadStartsTheRunAndANewerOneWins() {
    QVERIFY(
        writeAll(folderFile("Test_0.tr"), ansi::fromUnicode(QStringLiteral("Первый\r\n")) + block("A", "1")));
    QVERIFY(writeAll(folderFile("Test_1.tr"),
                     ansi::fromUnicode(QStringLiteral("Второй\r\n")) + block("B", "2") + block("C", "3")));
    TestingSession session;
    session.setTestFolder(m_folder->path());
    session.findTests();
    QStringList loaded;
    QList<bool> loading;
    connect(&session, &TestingSession::testLoaded, this, [&](const QString& title) { loaded << title; });
    connect(&session, &TestingSession::testLoadingChanged, this, [&](bool on) { loading << on; });

    session.startLoadingTest(0, m_random);
    QVERIFY(session.testLoading());
    QThreadPool::globalInstance()->waitForDone(); // the first reading has ended, unseen yet
    session.startLoadingTest(1, m_random);
    QVERIFY(QTest::qWaitFor([&] { return !session.testLoading(); }, 15000));
    QCOMPARE(loaded, QStringList{QStringLiteral("Второй")});
    QCOMPARE(loading, (QList<bool>{true, false, true, false}));
    QCOMPARE(session.title(), QStringLiteral("Второй"));
    QCOMPARE(session.testPath(), folderFile("Test_1.tr"));
    QCOMPARE(session.run().state(), quiz::TestRun::State::Running);
    QCOMPARE(session.run().questionCount(), 2);

    session.startLoadingTest(0, m_random);
    session.returnToIdle();
    QVERIFY(!session.testLoading());
    QTest::qWait(100);
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(session.run().state(), quiz::TestRun::State::Idle);
}

void TestingSessionTest::emptiedTestIsLoggedUnderItsListedTitle() {
    QVERIFY(writeAll(folderFile("Test_0.tr"), "Brovinta\r\n"));
    QVERIFY(writeAll(folderFile("Test_1.tr"), ansi::fromUnicode(QStringLiteral("Журнал\r\n"))));
    TestingSession session;
    session.setTestFolder(m_folder->path());
    session.findTests();
    session.loadTest(0, m_random);
    QVERIFY(nextLogged(session));
    // Emptied after the list was made: its run is still "Журнал", not the title loaded before.
    QVERIFY(writeAll(folderFile("Test_1.tr"), QByteArray()));
    session.loadTest(1, m_random);
    QCOMPARE(session.title(), QStringLiteral("Журнал"));
    QCOMPARE(session.run().state(), quiz::TestRun::State::Finished);
    const auto logged = nextLogged(session);
    QVERIFY(logged);
    QVERIFY2(logged->line.startsWith("Тест: Журнал (студент - неизвестен) - правильных ответов: 0 "),
             qPrintable(logged->line));
}

void TestingSessionTest::laterRequestDecidesTheList() {
    QVERIFY(writeAll("history.bin", "old\r\n"));
    TestingSession session;
    // A read asked for before a write is answered after it, but the write's list stands.
    session.loadHistory();
    QVERIFY(session.historyLoading());
    session.logResult("A", 1);
    QVERIFY(!session.historyLoading());
    QVERIFY(nextLogged(session));
    session.waitForHistoryWork();
    QCoreApplication::processEvents();
    QCOMPARE(session.historyLines().size(), 2);
    QCOMPARE(session.historyLines().first(), QStringLiteral("old"));

    // Cleared while a line is still being written: the list stays empty and so does the folder.
    session.logResult("B", 2);
    session.clearHistory();
    QCOMPARE(session.historyLines(), QStringList());
    QVERIFY(nextLogged(session));
    session.waitForHistoryWork();
    QCoreApplication::processEvents();
    QCOMPARE(session.historyLines(), QStringList());
    QVERIFY(!QFile::exists("history.bin"));

    // No log: the list says so.
    session.loadHistory();
    QTRY_VERIFY(!session.historyLoading());
    QCOMPARE(session.historyLines(), QStringList{"История очищена!"});
}

void TestingSessionTest::failedWriteKeepsLineInListAndReportsIt() {
    QVERIFY(writeAll("history.bin", "old\r\n"));
    QVERIFY(QFile::setPermissions("history.bin", QFile::ReadOwner));
    TestingSession session;
    session.logResult("T", 1);
    const auto logged = nextLogged(session);
    QVERIFY(logged);
    QVERIFY2(logged->error.startsWith(
                 QStringLiteral("Cannot create file \"%1\". ").arg(QDir::current().filePath("history.bin"))),
             qPrintable(logged->error));
    QCOMPARE(session.historyLines(), (QStringList{"old", logged->line}));
    QCOMPARE(fileBytes("history.bin"), QByteArray("old\r\n"));

    // A log that cannot be read: nothing written, the list keeps what it had.
    QVERIFY(QFile::remove("history.bin"));
    QVERIFY(QDir::current().mkdir("history.bin"));
    session.logResult("T", 2);
    const auto unread = nextLogged(session);
    QVERIFY(unread);
    QVERIFY2(unread->error.startsWith("Cannot open file"), qPrintable(unread->error));
    QVERIFY(!unread->lines);
    QCOMPARE(session.historyLines().size(), 2);
    QVERIFY(QDir::current().rmdir("history.bin"));
}

void TestingSessionTest::lockHeldByAnotherCopyKeepsLoopAnswering() {
    constexpr int kHoldMs = 2500;
    LockHolder other;
    QVERIFY(other.start(QDir::current().filePath("history.bin.lock"), kHoldMs));

    TestingSession session;
    QElapsedTimer clock;
    clock.start();
    TickGapMeter meter;
    session.logResult("T", 1);
    const auto logged = nextLogged(session);
    const qint64 gap = meter.longestGapMs();
    QVERIFY(logged);
    QCOMPARE(logged->error, QString());
    // The write waited for the other copy.
    QVERIFY2(clock.elapsed() >= kHoldMs / 2, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(other.finish());
    qInfo("longest gap between 10 ms ticks while the lock was held: %lld ms (%d ticks)", gap, meter.ticks());
    // Waiting on the window's thread would stop the ticks for the whole hold.
    QVERIFY2(gap < kHoldMs / 2, qPrintable(QString::number(gap)));
    QCOMPARE(fileBytes("history.bin"), textfile::encode({logged->line}));
}

void TestingSessionTest::listFollowsLogChangedBetweenRuns_data() {
    QTest::addColumn<QString>("between");
    QTest::addColumn<QString>("secondTitle");
    // What happens to the log between two finished runs of this copy.
    QTest::newRow("nothing") << ""
                             << "B";
    QTest::newRow("another copy appends") << "append"
                                          << "B";
    QTest::newRow("replaced by a file of the same size") << "replace"
                                                         << "B";
    QTest::newRow("deleted") << "delete"
                             << "B";
    QTest::newRow("emptied") << "empty"
                             << "B";
    QTest::newRow("turned to UTF-8 by the line itself") << ""
                                                        << "Zoë";
}

void TestingSessionTest::listFollowsLogChangedBetweenRuns() {
    QFETCH(QString, between);
    QFETCH(QString, secondTitle);
    const QString path = QDir::current().filePath("history.bin");
    QVERIFY(writeAll(path, "old 1\r\nold 2\r\n"));
    TestingSession session;
    session.loadHistory();
    QTRY_VERIFY(!session.historyLoading());
    session.logResult("A", 1);
    QVERIFY(nextLogged(session));
    QCOMPARE(session.historyLines().size(), 3);

    const QByteArray now = fileBytes(path);
    if (between == "append")
        history::appendToLog(path, "other", textfile::Encoding::Ansi);
    else if (between == "replace")
        textfile::writeBytes(path, QByteArray(now.size() - 2, 'x') + "\r\n");
    else if (between == "delete")
        QVERIFY(QFile::remove(path));
    else if (between == "empty")
        QVERIFY(writeAll(path, QByteArray()));

    session.logResult(secondTitle, 2);
    const auto logged = nextLogged(session);
    QVERIFY(logged);
    QCOMPARE(logged->error, QString());
    // The list is the file's lines, whether it only grew by the line or was read again.
    const QStringList inFile = history::readLog(path).lines;
    QVERIFY(inFile.last().startsWith("Тест: " + secondTitle + " ("));
    QCOMPARE(session.historyLines(), inFile);
    session.logResult("C", 3);
    QVERIFY(nextLogged(session));
    QCOMPARE(session.historyLines(), history::readLog(path).lines);
    session.loadHistory();
    QTRY_VERIFY(!session.historyLoading());
    QCOMPARE(session.historyLines(), history::readLog(path).lines);
}

// Another copy holds the log longer than a finished run waits: the line is not dropped with an
// error but waits, is shown in the list, and goes in when the lock frees, before the lines of the
// runs after it, each once.
void TestingSessionTest::linesWaitForAHeldLockAndGoInOnceInOrder() {
    const QString path = QDir::current().filePath("history.bin");
    QVERIFY(writeAll(path, "old\r\n"));
    LockHolder other;
    QVERIFY(other.start(path + ".lock", 3000));
    TestingSession session;
    session.historyLog().setLockTimeout(200);
    session.logResult("A", 1);
    const auto first = nextLogged(session);
    QVERIFY(first);
    QCOMPARE(first->error, QString());
    QVERIFY(first->waiting);
    QVERIFY(first->lines);
    QCOMPARE(first->lines->toList(), (QStringList{"old", first->line}));
    session.logResult("B", 2);
    const auto second = nextLogged(session);
    QVERIFY(second);
    QVERIFY(second->waiting);
    QCOMPARE(fileBytes(path), QByteArray("old\r\n"));

    QTRY_COMPARE_WITH_TIMEOUT(history::waitingLines(m_pending.path()).size(), 0, 15000);
    QVERIFY(other.finish());
    QCOMPARE(fileBytes(path), textfile::encode({"old", first->line, second->line}));
    QTRY_COMPARE(session.historyLines(), (QStringList{"old", first->line, second->line}));
}

// A copy that closes while its line waits leaves it for the next start, which writes it once.
void TestingSessionTest::waitingLineGoesInAtTheNextStart() {
    const QString path = QDir::current().filePath("history.bin");
    QString line;
    {
        LockHolder other;
        QVERIFY(other.start(path + ".lock", 1500));
        TestingSession session;
        session.historyLog().setLockTimeout(100);
        session.logResult("A", 1);
        const auto logged = nextLogged(session);
        QVERIFY(logged);
        QVERIFY(logged->waiting);
        line = logged->line;
        QVERIFY(other.finish());
    }
    QVERIFY(!QFile::exists(path));
    QCOMPARE(history::waitingLines(m_pending.path()).size(), 1);
    TestingSession next;
    next.writeWaitingLines();
    QTRY_COMPARE_WITH_TIMEOUT(history::waitingLines(m_pending.path()).size(), 0, 15000);
    next.waitForHistoryWork();
    QCOMPARE(fileBytes(path), textfile::encode({line}));
}

// Storage that never finishes a write (every fsync hangs) must not keep the program from
// closing: the session's end waits a bounded time and leaves the line waiting. The write is let
// go at the end, and the line is then in the log once.
void TestingSessionTest::exitDoesNotWaitForAWriteThatHangs() {
    const QString path = QDir::current().filePath("history.bin");
    QVERIFY(writeAll(path, "old\r\n"));
    HangingSync storage;
    const auto restore = qScopeGuard([&] {
        storage.release();
        (void)QTest::qWaitFor([&] { return history::waitingLines(m_pending.path()).isEmpty(); }, 20000);
    });
    auto session = std::make_unique<TestingSession>();
    session->logResult("A", 1);
    QTRY_VERIFY_WITH_TIMEOUT(storage.entered(), 10000);
    const QList<history::PendingLine> waiting = history::waitingLines(m_pending.path());
    QCOMPARE(waiting.size(), 1);
    // The append had begun at the old end of the log.
    QCOMPARE(waiting.first().startedAt, qint64(5));
    QElapsedTimer clock;
    clock.start();
    session.reset();
    const qint64 ms = clock.elapsed();
    qInfo("the session's end took %lld ms with a write that hangs", ms);
    QVERIFY2(ms < TestingSession::ExitWaitMs + 3000, qPrintable(QString::number(ms)));
    QCOMPARE(history::waitingLines(m_pending.path()).size(), 1);

    storage.release();
    QTRY_COMPARE_WITH_TIMEOUT(history::waitingLines(m_pending.path()).size(), 0, 20000);
    QCOMPARE(fileBytes(path), textfile::encode({"old", waiting.first().line}));
}

// A copy stopped in the middle of an append leaves its line waiting with the place the append
// began at: the next writer finds the line there when its bytes got in, and writes it otherwise.
void TestingSessionTest::lineOfAStoppedAppendIsNotWrittenTwice_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<qint64>("startedAt");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no append began") << QByteArray("old\r\n") << qint64(-1) << QByteArray("old\r\nL\r\n");
    QTest::newRow("began, nothing got in")
        << QByteArray("old\r\n") << qint64(5) << QByteArray("old\r\nL\r\n");
    QTest::newRow("began, the line got in")
        << QByteArray("old\r\nL\r\n") << qint64(5) << QByteArray("old\r\nL\r\n");
    QTest::newRow("got in, others appended after it")
        << QByteArray("old\r\nL\r\nx\r\n") << qint64(5) << QByteArray("old\r\nL\r\nx\r\n");
    QTest::newRow("the same line before the place only")
        << QByteArray("L\r\nold\r\n") << qint64(8) << QByteArray("L\r\nold\r\nL\r\n");
    QTest::newRow("log gone since") << QByteArray() << qint64(5) << QByteArray("L\r\n");
}

void TestingSessionTest::lineOfAStoppedAppendIsNotWrittenTwice() {
    QFETCH(QByteArray, log);
    QFETCH(qint64, startedAt);
    QFETCH(QByteArray, after);
    const QString path = QDir::current().filePath("history.bin");
    if (!log.isEmpty())
        QVERIFY(writeAll(path, log));
    const QString id = history::keepLine(m_pending.path(), path, "L", textfile::Encoding::Ansi);
    if (startedAt >= 0) {
        QFile entry(m_pending.filePath(id + ".line"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QByteArray json = entry.readAll();
        entry.close();
        json.replace("\"startedAt\":-1", "\"startedAt\":" + QByteArray::number(startedAt));
        QVERIFY(writeAll(entry.fileName(), json));
        QCOMPARE(history::waitingLines(m_pending.path()).first().startedAt, startedAt);
    }
    const history::PendingResult result = history::writeWaitingLines(m_pending.path(), 1000);
    QCOMPARE(result.written, QStringList{id});
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(fileBytes(path), after);
    QVERIFY(!history::lineWaits(m_pending.path(), id));
}

// A line waiting for a log whose folder has been removed since (a working folder deleted) can go
// nowhere: it is given up without an error for a student who never wrote it, and the lines after
// it are not held up.
void TestingSessionTest::linesOfAFolderGoneAreGivenUpQuietly() {
    const QString gone = QDir::current().filePath("gone/history.bin");
    const QString here = QDir::current().filePath("history.bin");
    const QString first = history::keepLine(m_pending.path(), gone, "old", textfile::Encoding::Ansi);
    const QString second = history::keepLine(m_pending.path(), here, "new", textfile::Encoding::Ansi);
    const history::PendingResult result = history::writeWaitingLines(m_pending.path(), 1000);
    QCOMPARE(result.failed, QStringList{first});
    QCOMPARE(result.written, QStringList{second});
    QCOMPARE(result.errors, QStringList());
    QCOMPARE(history::waitingLines(m_pending.path()).size(), 0);
    QCOMPARE(fileBytes(here), QByteArray("new\r\n"));
}

LOCK_HOLDER_TEST_MAIN(TestingSessionTest, QCoreApplication)

#include "tst_testingsession.moc"
