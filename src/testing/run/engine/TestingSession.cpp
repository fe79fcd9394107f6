#include "TestingSession.h"

#include "ClassDelivery.h"
#include "ClassRecord.h"
#include "PendingLines.h"
#include "PlatformErrors.h"
#include "Settings.h"
#include "TestCatalog.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace quiz {
namespace {

// The list then matches the log as it is now: kept when the log is the file last seen, empty
// when there is none, read again otherwise. Throws when the log cannot be read; the list is then
// unknown.
template <class Known> void bringUpToDate(history::HistoryLog& log, Known& known) {
    const std::optional<history::LogPlace> now = log.place();
    if (known.place && now && *now == *known.place)
        return;
    known.place.reset();
    known.lines = {};
    if (now && !now->exists) {
        known.place = *now;
        return;
    }
    history::LogPlace read;
    known.lines = history::LogLines(log.readIndex(read));
    known.place = read;
}

// The only place that writes a result line: the line is appended to the log's old bytes under
// the log's lock. The list then shows the log as it now is, with a line that could not be written
// shown all the same; when the append found the file the list was made from, the list only grows
// by the line, whatever the log's length.
template <class Known> LogOutcome appendToLog(history::HistoryLog& log, Known& known, const QString& line) {
    LogOutcome outcome;
    outcome.line = line;
    try {
        history::AppendPlace place;
        log.appendLine(line, place);
        if (!place.rewritten && known.place && *known.place == place.before) {
            known.lines.append(line);
            known.place = place.after;
            outcome.lines = known.lines;
            return outcome;
        }
        known.place.reset();
    } catch (...) {
        outcome.error = currentErrorText();
    }
    try {
        bringUpToDate(log, known);
        history::LogLines lines = known.lines;
        if (!outcome.error.isEmpty())
            lines.append(line);
        outcome.lines = std::move(lines);
    } catch (...) {
        // The list keeps what it had; the append's own error, if any, is what the user sees.
    }
    return outcome;
}

// Appends a waiting line; an append to this copy's own log extends the list it knows.
template <class State>
void appendWaiting(State& state, const history::PendingLine& p, int lockWaitMs,
                   const history::BeforeWrite& claim) {
    history::AppendPlace place;
    if (p.logPath != state.log.path()) {
        history::appendToLog(p.logPath, p.line, p.encodingWhenNew, lockWaitMs, place, claim);
        return;
    }
    state.log.appendLine(p.line, place, claim);
    if (!place.rewritten && place.after != place.before && state.known.place &&
        *state.known.place == place.before) {
        state.known.lines.append(p.line);
        state.known.place = place.after;
    } else {
        state.known.place.reset();
    }
}

// Every waiting line in order, then the list as the log now is, with `ownLine` shown when it
// still waits or could not be written.
template <class State>
LogOutcome writeWaiting(State& state, const QString& ownId, const QString& ownLine, int lockWaitMs) {
    LogOutcome outcome;
    outcome.line = ownLine;
    const history::PendingResult result = history::writeWaitingLines(
        state.pendingFolder, lockWaitMs,
        [&state](const history::PendingLine& p, int wait, const history::BeforeWrite& claim) {
            appendWaiting(state, p, wait, claim);
        });
    outcome.waiting = ownId.isEmpty() ? !result.waiting.isEmpty() : result.waiting.contains(ownId);
    outcome.error = result.errors.join(u'\n');
    try {
        bringUpToDate(state.log, state.known);
        history::LogLines lines = state.known.lines;
        if (!ownLine.isEmpty() && (outcome.waiting || result.failed.contains(ownId)))
            lines.append(ownLine);
        outcome.lines = std::move(lines);
    } catch (...) {
        // The list keeps what it had.
    }
    outcome.waitingIds = result.waiting;
    outcome.writtenIds = result.written;
    return outcome;
}

// A finished run's line: kept among the waiting lines first, so that a busy log or a stop at
// exit does not lose it, then written with the lines waiting before it.
template <class State> LogOutcome logLine(State& state, const QString& line) {
    QString id;
    try {
        id = history::keepLine(state.pendingFolder, state.log.path(), line, state.log.encoding());
    } catch (...) {
        // Nowhere to keep it: written straight away, as it always was.
        return appendToLog(state.log, state.known, line);
    }
    return writeWaiting(state, id, line, state.log.lockTimeout());
}

struct LoadOutcome {
    history::LogLines lines;
    QString error;
};

template <class Known> LoadOutcome readLog(history::HistoryLog& log, Known& known) {
    LoadOutcome outcome;
    try {
        bringUpToDate(log, known);
        outcome.lines = known.lines;
        if (!known.place->exists)
            outcome.lines.append(QString::fromUtf16(history::ClearedText));
    } catch (...) {
        outcome.error = currentErrorText();
    }
    return outcome;
}

} // namespace

TestingSession::TestingSession(QObject* parent)
    : QObject(parent), m_testFolder(teacher::programFolder()), m_delivery(new ClassDelivery(this)),
      m_state(std::make_shared<LogState>()), m_logThread(std::make_unique<QThreadPool>()) {
    qRegisterMetaType<quiz::LogOutcome>();
    m_state->pendingFolder = history::pendingFolder();
    // One task at a time, in the order asked: the log object is not shared between threads, and
    // a read asked for after a write sees that write.
    m_logThread->setMaxThreadCount(1);
    m_logThread->setExpiryTimeout(-1);
}

TestingSession::~TestingSession() {
    // A test read sees its flag and ends on its own; the log work gets the wait below and no more.
    m_testReading.stop();
    m_testReading.setClosingWait(0);
    m_logWork.setClosingWait(0);
    if (!m_logThread->waitForDone(std::min(ExitWaitMs, platform::exitWaitLeftMs()))) {
        // A write that hangs: its line already waits among the pending lines for the next start.
        // The pool is left to the process's end, since destroying it would wait for the write.
        static auto* const abandoned = new QList<QThreadPool*>;
        abandoned->append(m_logThread.release());
    }
}

TestingSession& TestingSession::program() {
    static TestingSession session;
    return session;
}

Discovery TestingSession::findTests(const std::function<void()>& perFile) {
    returnToIdle();
    // A renumbering a killed copy left is finished first, so the list has no gap.
    finishRenumberingAtStart(m_testFolder);
    Discovery found = discoverTests(m_testFolder, perFile);
    m_tests = found.entries;
    emit testsListed();
    return found;
}

QString TestingSession::titleListedFor(int number) const {
    for (const TestEntry& e : m_tests)
        if (e.number == number)
            return e.title;
    return {};
}

void TestingSession::loadTest(int number, QRandomGenerator& random) {
    loadTestFile(testFilePath(m_testFolder, number), random, titleListedFor(number));
}

void TestingSession::loadTestFile(const QString& path, QRandomGenerator& random, const QString& listedTitle) {
    dropTestLoad();
    m_run.reset();
    TestFile test;
    try {
        test = readTest(path);
    } catch (...) {
        // A run never goes on over a table that was only partly read.
        emit runChanged();
        throw;
    }
    startRun(path, std::move(test), fileSha256Hex(path), random, listedTitle);
}

void TestingSession::startLoadingTest(int number, QRandomGenerator& random) {
    startLoadingTestFile(testFilePath(m_testFolder, number), random, titleListedFor(number));
}

void TestingSession::startLoadingTestFile(const QString& path, QRandomGenerator& random,
                                          const QString& listedTitle) {
    dropTestLoad();
    m_run.reset();
    struct Read {
        TestFile test;
        QString sha256;
        std::exception_ptr error;
    };
    m_testReading.start(
        [path](const std::atomic<bool>& stop) {
            Read read;
            try {
                read.test = readTest(path, &stop);
                // A class record names the test by the hash of all of the file's bytes; the reading
                // above stops at a NUL or after MaxQuestions blocks.
                read.sha256 = fileSha256Hex(path, &stop);
            } catch (...) {
                read.error = std::current_exception();
            }
            return read;
        },
        [this, path, &random, listedTitle](const Read& read) {
            emit testLoadingChanged(false);
            if (read.error) {
                emit runChanged();
                emit testLoadFailed(read.error);
                return;
            }
            startRun(path, read.test, read.sha256, random, listedTitle);
        });
    emit testLoadingChanged(true);
}

void TestingSession::dropTestLoad() {
    if (m_testReading.stop())
        emit testLoadingChanged(false);
}

void TestingSession::startRun(const QString& path, TestFile test, const QString& sha256,
                              QRandomGenerator& random, const QString& listedTitle) {
    // Emptied since it was listed: the run is still that test's.
    m_title = test.hasText ? test.title : listedTitle.isEmpty() ? m_title : listedTitle;
    m_testPath = path;
    m_testSha256 = sha256;
    m_runStart = {path, sha256, QDateTime::currentDateTime()};
    m_run.start(std::move(test), random);
    emit testLoaded(m_title);
    emit runChanged();
    if (m_run.state() == TestRun::State::Finished)
        finishRun();
}

void TestingSession::finishRun() {
    logResult(m_title, m_run.rightCount());
    std::optional<std::array<QString, 6>> student;
    if (m_student)
        student = {m_student->surname, m_student->givenName, m_student->patronymic,
                   m_student->course,  m_student->group,     m_student->subgroup};
    m_delivery->send(runRecord(m_runStart, m_title, m_run, student, QDateTime::currentDateTime()));
    emit runFinished(m_run.rightCount());
}

void TestingSession::addTest(const TestEntry& entry) {
    for (const TestEntry& e : m_tests)
        if (e.number == entry.number)
            return;
    m_tests << entry;
    emit testsListed();
}

QString TestingSession::relistTests() {
    Discovery found = discoverTests(m_testFolder);
    m_tests = found.entries;
    emit testsListed();
    return found.error;
}

void TestingSession::answer(int chosen) {
    if (m_run.state() != TestRun::State::Running)
        return;
    m_run.answer(chosen);
    emit runChanged();
    if (m_run.state() == TestRun::State::Finished)
        finishRun();
}

void TestingSession::returnToIdle() {
    dropTestLoad();
    m_run.reset();
    emit runChanged();
}

void TestingSession::setStudent(const StudentRecord& student) {
    m_student = student;
    emit studentChanged();
}

QString TestingSession::resultLine(const QString& title, int rightAnswers) const {
    std::optional<history::Student> who;
    if (m_student)
        who = m_student->forLog();
    return history::resultLine(title, who, rightAnswers, QDateTime::currentDateTime());
}

void TestingSession::logResult(const QString& title, int rightAnswers) {
    const QString line = resultLine(title, rightAnswers);
    const quint64 generation = ++m_historyGeneration;
    m_loadGeneration = 0;
    m_logWork.add([state = m_state, line] { return logLine(*state, line); },
                  [this, generation](const LogOutcome& outcome) {
                      takeLogOutcome(outcome, generation);
                      emit resultLogged(outcome);
                  });
}

void TestingSession::loadHistory() {
    const quint64 generation = ++m_historyGeneration;
    m_loadGeneration = generation;
    emit historyChanged();
    m_logWork.add([state = m_state] { return readLog(state->log, state->known); },
                  [this, generation](const LoadOutcome& outcome) {
                      if (generation != m_historyGeneration)
                          return;
                      m_loadGeneration = 0;
                      if (outcome.error.isEmpty()) {
                          setHistory(outcome.lines);
                      } else {
                          emit historyChanged();
                          emit historyLoadFailed(outcome.error);
                      }
                  });
}

void TestingSession::clearHistory() {
    ++m_historyGeneration;
    m_loadGeneration = 0;
    m_logWork.add(
        [state = m_state] {
            state->log.clear();
            // A log that could not be deleted is read again when next needed.
            const std::optional<history::LogPlace> now = state->log.place();
            state->known = {};
            if (now && !now->exists)
                state->known.place = *now;
        },
        [] {});
    setHistory({});
}

void TestingSession::setHistory(const history::LogLines& lines) {
    m_history = lines;
    emit historyChanged();
}

void TestingSession::waitForHistoryWork() {
    m_logThread->waitForDone();
}

void TestingSession::writeWaitingLines() {
    const quint64 generation = m_historyGeneration;
    m_logWork.add(
        [state = m_state] { return writeWaiting(*state, QString(), QString(), state->log.lockTimeout()); },
        [this, generation](const LogOutcome& outcome) {
            takeLogOutcome(outcome, generation);
            if (!outcome.error.isEmpty() || (m_waitingIds.isEmpty() && !outcome.writtenIds.isEmpty()))
                emit resultLogged(outcome);
        });
}

// Shows the log a write left, unless newer log work was asked for meanwhile, and keeps trying the
// lines that still wait. Returns whether any still wait.
bool TestingSession::takeLogOutcome(const LogOutcome& outcome, quint64 generation) {
    if (generation == m_historyGeneration && outcome.lines)
        setHistory(*outcome.lines);
    m_waitingIds = outcome.waitingIds;
    if (m_waitingIds.isEmpty())
        return false;
    retryWaitingLines();
    return true;
}

// While lines of this copy wait, the log is tried again every second, each time waiting only
// briefly for its lock, so that other log work is not held up behind it.
void TestingSession::retryWaitingLines() {
    if (m_retryQueued)
        return;
    m_retryQueued = true;
    QTimer::singleShot(RetryEveryMs, this, [this] {
        m_retryQueued = false;
        const quint64 generation = m_historyGeneration;
        m_logWork.add(
            [state = m_state] { return writeWaiting(*state, QString(), QString(), RetryLockWaitMs); },
            [this, generation](const LogOutcome& outcome) {
                const bool wereWaiting = !m_waitingIds.isEmpty();
                if (!takeLogOutcome(outcome, generation) && (wereWaiting || !outcome.error.isEmpty()))
                    emit resultLogged(outcome);
            });
    });
}

} // namespace quiz
