#include "ClassDelivery.h"

#include "PlatformErrors.h"
#include "Settings.h"
#include "WorkPool.h"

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
    // Every delivery is told at once to stop at its next step, and all share one wait, bounded by
    // what is left of the exit's. One stuck in a system call (a disk that hangs) has its record in
    // the outbox for the next start and its answer dropped; it is left to the process's end rather
    // than hold the closing up.
    m_work.stop();
    m_work.setClosingWait(std::min(platform::OffThread::DestructionWaitMs, platform::exitWaitLeftMs()));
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
    const quint64 id = ++m_lastJobId;
    m_unanswered.emplace(id, std::move(answer));
    const Plan plan{teacher::programFolder(), outbox(), m_deliverer, m_stepHook};
    // Every delivery runs beside the others and answers for itself.
    m_work.add([plan, record = std::move(record)](
                   const std::atomic<bool>& stop) { return deliver(plan, record, stop); },
               [this, id](const Result& result) { answerJob(id, &result); },
               [this, id](const QString& error) {
                   const Result lost{DeliveryOutcome::Kind::Lost, error, 0};
                   answerJob(id, &lost);
               });
    // The answer is not waited for beyond the time limit; the work goes on meanwhile.
    QTimer::singleShot(m_timeLimitMs, this, [this, id] { answerJob(id, nullptr); });
}

void ClassDelivery::answerJob(quint64 id, const Result* result) {
    const auto job = m_unanswered.find(id);
    if (job == m_unanswered.end())
        return;
    // Taken out first: the answer may show a message, whose loop answers other jobs meanwhile.
    const std::function<void(const Result*)> answer = std::move(job->second);
    m_unanswered.erase(job);
    answer(result);
}

bool ClassDelivery::waitUntilIdle(int ms) const {
    return m_work.waitForIdle(ms);
}

} // namespace quiz
