#pragma once
// The one owner of the testing subsystem's state: the list of tests, the test loaded and its
// title, the run over it, the student record and the history log. A finished run leaves its line
// in the log and its record on the way to the class results folder. The testing tab, the student
// dialog and tab and the History window are views of it: they read it, call it and follow its
// signals, and never write into each other.
//
// Errors: a call that fails while the caller waits throws the typed PlatformError the standard
// error report shows, after putting the session into the state stated for that call. The
// history log is read and written off the caller's thread (another copy may hold its lock); how
// that ended arrives later as a value in a signal.
#include "HistoryLog.h"
#include "OffThread.h"
#include "RunRecord.h"
#include "TestFile.h"
#include "TestRun.h"

#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quiz {

class ClassDelivery;

// What the student dialog takes: six texts exactly as typed.
struct StudentRecord {
    QString surname;
    QString givenName;
    QString patronymic;
    QString course;
    QString group;
    QString subgroup;

    bool operator==(const StudentRecord&) const = default;
    // The four fields the result line names, in its order.
    history::Student forLog() const { return {surname, givenName, patronymic, group}; }
};

// Told to the student whose result line waits for a log another copy holds.
inline constexpr char16_t LineWaitsText[] =
    u"Журнал истории сейчас занят другой копией программы. Строка с результатом теста сохранена "
    u"и будет записана в историю, как только журнал освободится (или при следующем запуске).";

// How a result line's write ended.
struct LogOutcome {
    QString line;
    // The log as it is now (the new line included, also when only the write failed); empty when
    // the log could not be read, and the list then keeps what it had.
    std::optional<history::LogLines> lines;
    QString error; // the standard error report's text; empty when the line is in the file
    // The log is held by another copy: the line waits and goes in when it frees, or at the next
    // start. An outcome without a line tells of lines that waited (written, or given up with an error).
    bool waiting = false;
    QStringList waitingIds; // every line that still waits after this write
    QStringList writtenIds; // lines that waited and are now in their logs
};

class TestingSession : public QObject {
    Q_OBJECT
public:
    explicit TestingSession(QObject* parent = nullptr);
    // Waits for the log work still queued, at most ExitWaitMs (less when the program's exit deadline
    // has less left): a line not yet in its log by then waits for the next start (a write that hangs
    // must not keep the program from closing).
    ~TestingSession() override;
    static constexpr int ExitWaitMs = 2000;
    static constexpr int RetryEveryMs = 1000;
    static constexpr int RetryLockWaitMs = 200;

    // The program's session, which the windows show.
    static TestingSession& program();

    // --- Tests ---
    void setTestFolder(const QString& folder) { m_testFolder = folder; }
    QString testFolder() const { return m_testFolder; }
    // Lists the tests of the folder anew and returns to idle. A file that cannot be read ends the
    // list early: that is returned in Discovery::error, not thrown.
    Discovery findTests(const std::function<void()>& perFile = {});
    const QList<TestEntry>& tests() const { return m_tests; }

    // Reads Test_<number>.tr and starts a run over it, with a new order. The title becomes the
    // file's title line, or the title it was listed under when the file has no text now. Throws
    // the reader's EFOpenError, EConvertError or EListError; the session is then idle and keeps
    // the title it had.
    void loadTest(int number, QRandomGenerator& random);
    // The same for any test file, such as one opened from the desktop; `listedTitle` stands in
    // for the title of a file without text.
    void loadTestFile(const QString& path, QRandomGenerator& random, const QString& listedTitle = {});
    // The same two off the caller's thread, for a window: a test file can be huge or lie on a
    // slow share. The run is idle at once, testLoadingChanged(true) follows, and once the file is
    // read the run starts as above, or testLoadFailed carries the error (the session then being
    // as above after a throw). A newer load drops one under way. `random` must outlive the load.
    void startLoadingTest(int number, QRandomGenerator& random);
    void startLoadingTestFile(const QString& path, QRandomGenerator& random, const QString& listedTitle = {});
    bool testLoading() const { return m_testReading.running(); }
    // The file of the test loaded last, and the SHA-256 of all of its bytes as they were read
    // (empty when they could not be read).
    QString testPath() const { return m_testPath; }
    QString testSha256() const { return m_testSha256; }
    // A test written since the list was made (a generated or imported one) joins the list's end.
    void addTest(const TestEntry& entry);
    // Lists the folder again after a teacher retitled, moved or deleted tests; a run goes on.
    // Returns the error that ended the list early, else empty.
    QString relistTests();
    // The answer to the question shown (1..3, 0 for none); the last one finishes the run, which
    // writes its result line in the background.
    void answer(int chosen);
    // No test running (the title stays).
    void returnToIdle();

    QString title() const { return m_title; }
    const TestRun& run() const { return m_run; }
    // The start of the run loaded last: its file, the SHA-256 of its bytes, the time.
    const RunStart& runStart() const { return m_runStart; }
    // Takes the record of every finished run to the class results folder; its signals tell how
    // each fared.
    ClassDelivery& classDelivery() { return *m_delivery; }

    // --- Student ---
    // Takes over the dialog's texts; from then on result lines name the student.
    void setStudent(const StudentRecord& student);
    std::optional<StudentRecord> student() const { return m_student; }

    // --- History ---
    // The result line for the student now in the session, for a run of `title` ending now.
    QString resultLine(const QString& title, int rightAnswers) const;
    // Adds the result line to the log in the background; resultLogged tells how it ended. The
    // end of every run calls it with the run's title.
    void logResult(const QString& title, int rightAnswers);
    // Reads the log in the background for showing; historyChanged follows, or historyLoadFailed.
    void loadHistory();
    // Deletes the log (a failure is ignored) and empties the list at once.
    void clearHistory();
    // Writes the lines left waiting by earlier runs or copies, in the background (at the start).
    void writeWaitingLines();

    // The log as last read or written, as the History window lists it. Copying it is cheap: the
    // lines are decoded when asked for.
    const history::LogLines& history() const { return m_history; }
    // All of it as strings, for small logs (tests).
    QStringList historyLines() const { return m_history.toList(); }
    // A read for showing is under way; the lines are those of before.
    bool historyLoading() const { return m_loadGeneration != 0; }
    // Blocks until the queued log work has run (tests, shutdown); its signals still come from the
    // event loop.
    void waitForHistoryWork();
    // The log object itself, for settings such as its lock timeout. Touch it only while no log
    // work is queued.
    history::HistoryLog& historyLog() { return m_state->log; }

signals:
    void testsListed();
    // A test was loaded (also the same one again); its title may be unchanged.
    void testLoaded(const QString& title);
    void testLoadingChanged(bool loading);
    // The reader's EFOpenError, EConvertError or EListError, as loadTestFile would throw it.
    void testLoadFailed(std::exception_ptr error);
    // The run moved: loaded, answered, finished or back to idle.
    void runChanged();
    void runFinished(int rightAnswers);
    void studentChanged();
    // The list of the log or its loading state changed.
    void historyChanged();
    void historyLoadFailed(const QString& message);
    void resultLogged(const quiz::LogOutcome& outcome);

private:
    QString titleListedFor(int number) const;
    // Starts the run over a test just read (the steps after the reading of loadTestFile).
    void startRun(const QString& path, TestFile test, const QString& sha256, QRandomGenerator& random,
                  const QString& listedTitle);
    // Drops the load under way, if any.
    void dropTestLoad();
    // The two outputs of a finished run, its result line and its class record, then runFinished.
    void finishRun();
    void setHistory(const history::LogLines& lines);
    void retryWaitingLines();
    bool takeLogOutcome(const LogOutcome& outcome, quint64 generation);

    // What the log thread last saw of the log and the list that matches it, so that an append
    // to the same file extends the list by its line instead of reading the log again.
    struct KnownLog {
        std::optional<history::LogPlace> place; // none: unknown, read it before use
        history::LogLines lines;
    };

    QString m_testFolder;
    QList<TestEntry> m_tests;
    QString m_title;
    QString m_testPath;
    QString m_testSha256;
    TestRun m_run;
    RunStart m_runStart;
    ClassDelivery* m_delivery;
    // The read of the test being loaded.
    platform::OffThread m_testReading{this};
    std::optional<StudentRecord> m_student;

    history::LogLines m_history;
    // Each request that decides the list gets a new number; an answer to an older one is stale.
    quint64 m_historyGeneration = 0;
    quint64 m_loadGeneration = 0; // that of the read under way, 0 when none
    // The log and what is known of it, used on the log thread only, one task at a time. Shared
    // with the tasks, so that a task left running at exit never outlives what it uses.
    struct LogState {
        history::HistoryLog log;
        KnownLog known;
        QString pendingFolder;
    };
    std::shared_ptr<LogState> m_state;
    // Lines of this copy that wait for a busy log; retried now and then until they are in.
    QStringList m_waitingIds;
    bool m_retryQueued = false;
    // Destroyed before the rest but the work handed to it; at exit a thread stuck in a write is
    // left behind.
    std::unique_ptr<QThreadPool> m_logThread;
    // Every log task's answer counts, so they are added, never superseded.
    platform::OffThread m_logWork{this, m_logThread.get()};
};

} // namespace quiz

Q_DECLARE_METATYPE(quiz::StudentRecord)
Q_DECLARE_METATYPE(quiz::LogOutcome)
