#include "TestingSession.h"

#include "ClassRecord.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "TestCatalog.h"
#include "WorkPool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFutureWatcher>
#include <QPromise>
#include <exception>
#include <memory>
#include <utility>

namespace quiz {
namespace {

// `work` run on a thread of `pool`, its result in the future returned.
template <class Result, class Work> QFuture<Result> runOn(QThreadPool& pool, Work work) {
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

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

TestingSession::TestingSession(QObject* parent) : QObject(parent), m_testFolder(teacher::programFolder()) {
    qRegisterMetaType<quiz::LogOutcome>();
    // One task at a time, in the order asked: the log object is not shared between threads, and
    // a read asked for after a write sees that write.
    m_logThread.setMaxThreadCount(1);
    m_logThread.setExpiryTimeout(-1);
}

TestingSession::~TestingSession() {
    if (m_testLoad)
        m_testLoad->store(true);
    m_logThread.waitForDone();
}

TestingSession& TestingSession::program() {
    static TestingSession session;
    return session;
}

template <class Result, class Work> QFuture<Result> TestingSession::runLogWork(Work work) {
    return runOn<Result>(m_logThread, std::move(work));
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
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    m_testLoad = stop;
    struct Read {
        TestFile test;
        QString sha256;
        std::exception_ptr error;
    };
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this,
            [this, watcher, stop, path, &random, listedTitle] {
                watcher->deleteLater();
                if (m_testLoad != stop)
                    return;
                m_testLoad.reset();
                Read read = watcher->result();
                emit testLoadingChanged(false);
                if (read.error) {
                    emit runChanged();
                    emit testLoadFailed(read.error);
                    return;
                }
                startRun(path, std::move(read.test), read.sha256, random, listedTitle);
            });
    watcher->setFuture(runOn<Read>(*platform::workPool(), [path, stop] {
        Read read;
        try {
            read.test = readTest(path, stop.get());
            // A class record names the test by the hash of all of the file's bytes; the reading
            // above stops at a NUL or after MaxQuestions blocks.
            read.sha256 = fileSha256Hex(path, stop.get());
        } catch (...) {
            read.error = std::current_exception();
        }
        return read;
    }));
    emit testLoadingChanged(true);
}

void TestingSession::dropTestLoad() {
    if (!m_testLoad)
        return;
    m_testLoad->store(true);
    m_testLoad.reset();
    emit testLoadingChanged(false);
}

void TestingSession::startRun(const QString& path, TestFile test, const QString& sha256,
                              QRandomGenerator& random, const QString& listedTitle) {
    // Emptied since it was listed: the run is still that test's.
    m_title = test.hasText ? test.title : listedTitle.isEmpty() ? m_title : listedTitle;
    m_testPath = path;
    m_testSha256 = sha256;
    m_run.start(std::move(test), random);
    emit testLoaded(m_title);
    emit runChanged();
    if (m_run.state() == TestRun::State::Finished) {
        logResult(m_title, m_run.rightCount());
        emit runFinished(m_run.rightCount());
    }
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
    if (m_run.state() == TestRun::State::Finished) {
        logResult(m_title, m_run.rightCount());
        emit runFinished(m_run.rightCount());
    }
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

QFuture<LogOutcome> TestingSession::logResult(const QString& title, int rightAnswers) {
    const QString line = resultLine(title, rightAnswers);
    const quint64 generation = ++m_historyGeneration;
    m_loadGeneration = 0;
    QFuture<LogOutcome> future =
        runLogWork<LogOutcome>([this, line] { return appendToLog(m_log, m_known, line); });
    auto* watcher = new QFutureWatcher<LogOutcome>(this);
    connect(watcher, &QFutureWatcher<LogOutcome>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const LogOutcome outcome = watcher->result();
        if (generation == m_historyGeneration && outcome.lines)
            setHistory(*outcome.lines);
        emit resultLogged(outcome);
    });
    watcher->setFuture(future);
    return future;
}

void TestingSession::loadHistory() {
    const quint64 generation = ++m_historyGeneration;
    m_loadGeneration = generation;
    emit historyChanged();
    auto* watcher = new QFutureWatcher<LoadOutcome>(this);
    connect(watcher, &QFutureWatcher<LoadOutcome>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_historyGeneration)
            return;
        m_loadGeneration = 0;
        const LoadOutcome outcome = watcher->result();
        if (outcome.error.isEmpty()) {
            setHistory(outcome.lines);
        } else {
            emit historyChanged();
            emit historyLoadFailed(outcome.error);
        }
    });
    watcher->setFuture(runLogWork<LoadOutcome>([this] { return readLog(m_log, m_known); }));
}

void TestingSession::clearHistory() {
    ++m_historyGeneration;
    m_loadGeneration = 0;
    runLogWork<bool>([this] {
        m_log.clear();
        // A log that could not be deleted is read again when next needed.
        const std::optional<history::LogPlace> now = m_log.place();
        m_known = {};
        if (now && !now->exists)
            m_known.place = *now;
        return true;
    });
    setHistory({});
}

void TestingSession::setHistory(const history::LogLines& lines) {
    m_history = lines;
    emit historyChanged();
}

void TestingSession::waitForHistoryWork() {
    m_logThread.waitForDone();
}

} // namespace quiz
