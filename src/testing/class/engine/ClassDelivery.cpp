#include "ClassDelivery.h"

#include "OffThread.h"
#include "PlatformErrors.h"
#include "Settings.h"
#include "WorkPool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace quiz {

struct ClassDelivery::Result {
    DeliveryOutcome::Kind kind = DeliveryOutcome::Kind::NoFolder;
    QString reason;
    int waiting = 0; // records still in the outbox once the delivery ended
};

struct ClassDelivery::Job {
    quint64 id = 0;
    // The line's owner, so that a job can be left behind without its delivery object.
    QObject anchor;
    std::unique_ptr<platform::OffThread> line;
    std::function<void(const Result*)> answer;
    bool answered = false;
    bool ended = false;
};

namespace {

// What one delivery works with: copies, so that it depends on nothing of its owner's.
struct Plan {
    QString programFolder;
    QString outbox;
    ClassDelivery::Deliverer deliverer;
    ClassDelivery::StepHook hook;
};

// Whether the work goes on after `step`: a stop leaves what was kept for the next start.
bool goOn(const Plan& plan, ClassDelivery::Step step, const std::atomic<bool>& stop) {
    if (plan.hook)
        plan.hook(step, stop);
    return !stop.load();
}

// Runs off the owner's thread; touches only plain files.
ClassDelivery::Result deliver(const Plan& plan, const std::optional<ClassRecord>& record,
                              const std::atomic<bool>& stop) {
    using Kind = DeliveryOutcome::Kind;
    ClassDelivery::Result result;
    const ClassDelivery::Result stopped{Kind::Waiting, {}, 0};
    QString folder;
    bool settingRead = true;
    // The record goes into the outbox first, without waiting for the disk: an exit that comes
    // while the settings are read or the disk is slow leaves it there for the next start.
    QString kept;
    if (record) {
        try {
            kept = keepRecordUnsynced(plan.outbox, *record);
        } catch (...) {
            // Tried again below, the usual way, when a folder asks for the record.
        }
    }
    if (!goOn(plan, ClassDelivery::Step::Kept, stop))
        return stopped;
    try {
        folder = readResultsFolderSetting(plan.programFolder);
    } catch (const std::exception& e) {
        // A settings file that cannot be read may well name a folder: the record is kept
        // until it can be read again, rather than dropped.
        settingRead = false;
        const auto* platformError = dynamic_cast<const PlatformError*>(&e);
        result.reason = platformError ? platformError->message() : QString::fromLocal8Bit(e.what());
    }
    if (!goOn(plan, ClassDelivery::Step::FolderRead, stop))
        return stopped;
    try {
        if (!folder.isEmpty() || (!settingRead && record)) {
            if (record && kept.isEmpty())
                keepRecord(plan.outbox, *record);
            else if (record)
                syncKeptRecord(kept);
            result.kind = Kind::Waiting;
        } else if (!kept.isEmpty()) {
            // No folder: no record anywhere, as without the class results.
            QFile::remove(kept);
            QDir().rmdir(plan.outbox);
        }
        if (!goOn(plan, ClassDelivery::Step::Synced, stop))
            return stopped;
        if (!folder.isEmpty()) {
            const DeliveryReport report = plan.deliverer ? plan.deliverer(plan.outbox, folder)
                                                         : deliverOutbox(plan.outbox, folder, &stop);
            // Another delivery may have taken the record meanwhile: what counts is whether it
            // still waits here.
            const bool waits =
                record && QFileInfo::exists(plan.outbox + u'/' + record->id + QStringLiteral(".json"));
            result.kind = waits ? Kind::Waiting : Kind::Delivered;
            result.reason = report.error;
            result.waiting = report.waiting;
        }
    } catch (...) {
        result.kind = record ? Kind::Lost : Kind::NoFolder;
        result.reason = currentErrorText();
    }
    if (!record && result.kind == Kind::Waiting)
        result.kind = Kind::NoFolder;
    return result;
}

} // namespace

ClassDelivery::ClassDelivery(QObject* parent) : QObject(parent) {
    qRegisterMetaType<quiz::DeliveryOutcome>();
}

ClassDelivery::~ClassDelivery() {
    // Every delivery is told at once, and all share one wait, bounded by what is left of the exit's.
    for (const auto& job : m_jobs)
        job->line->stop();
    const QDeadlineTimer deadline(
        std::min(platform::OffThread::DestructionWaitMs, platform::exitWaitLeftMs()));
    for (auto& job : m_jobs) {
        if (job->line->waitForIdle(int(deadline.remainingTime())))
            continue;
        // Stuck in a system call (a disk that hangs): its record is in the outbox for the next
        // start and its answer is dropped, so it is left to the process's end rather than hold
        // the closing up.
        static auto* const abandoned = new std::list<std::unique_ptr<Job>>;
        abandoned->push_back(std::move(job));
    }
    m_jobs.clear();
}

void ClassDelivery::send(const ClassRecord& record) {
    startJob(record, [this](const Result* result) {
        emit recordSent(result ? DeliveryOutcome{result->kind, result->reason, false}
                               : DeliveryOutcome{DeliveryOutcome::Kind::Waiting, {}, true});
    });
}

void ClassDelivery::deliverWaiting() {
    startJob(std::nullopt, [this, outbox = outbox()](const Result* result) {
        emit recordsWaiting(result ? result->waiting : waitingRecords(outbox));
    });
}

void ClassDelivery::startJob(std::optional<ClassRecord> record, std::function<void(const Result*)> answer) {
    auto owned = std::make_unique<Job>();
    Job* job = owned.get();
    job->id = ++m_lastJobId;
    job->line = std::make_unique<platform::OffThread>(&job->anchor);
    job->answer = std::move(answer);
    m_jobs.push_back(std::move(owned));
    const Plan plan{teacher::programFolder(), outbox(), m_deliverer, m_stepHook};
    const auto take = [this, job](const Result& result) {
        if (!job->answered) {
            job->answered = true;
            const auto answer = job->answer;
            answer(&result);
        }
        endJob(job);
    };
    job->line->start([plan, record = std::move(record)](
                         const std::atomic<bool>& stop) { return deliver(plan, record, stop); },
                     take,
                     [take](const QString& error) {
                         take(Result{DeliveryOutcome::Kind::Lost, error, 0});
                     });
    // The answer is not waited for beyond the time limit; the work goes on meanwhile.
    QTimer::singleShot(m_timeLimitMs, this, [this, id = job->id] {
        const auto j =
            std::find_if(m_jobs.begin(), m_jobs.end(), [id](const auto& job) { return job->id == id; });
        // The answer may show a message and its loop end other jobs meanwhile: nothing after it.
        if (j != m_jobs.end() && !(*j)->answered) {
            (*j)->answered = true;
            const auto answer = (*j)->answer;
            answer(nullptr);
        }
    });
}

void ClassDelivery::endJob(Job* job) {
    // Removed later, never while the answer that came through its anchor is being handled (the
    // answer may show a message, whose loop handles other jobs' answers meanwhile).
    job->ended = true;
    QMetaObject::invokeMethod(
        this, [this] { m_jobs.remove_if([](const std::unique_ptr<Job>& j) { return j->ended; }); },
        Qt::QueuedConnection);
}

bool ClassDelivery::waitUntilIdle(int ms) const {
    QDeadlineTimer deadline(ms);
    for (const auto& job : m_jobs)
        if (!job->line->waitForIdle(int(deadline.remainingTime())))
            return false;
    return true;
}

} // namespace quiz
