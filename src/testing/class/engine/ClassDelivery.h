#pragma once
// Sends each finished run to the class results folder, when the teacher has set one. The record
// first waits in the student's outbox, then goes to the folder; the work runs on the program's
// work pool, so that a share whose server does not answer never freezes a window. How a record
// fared comes back as a signal, for a window to show; nothing here shows anything.
#include "ClassFolder.h"
#include "ClassRecord.h"
#include "OffThread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quiz {

// How the record of one run fared.
struct DeliveryOutcome {
    enum class Kind {
        NoFolder,  // no class results folder is set: no record anywhere, as without the class results
        Delivered, // the record is in the folder
        Waiting,   // the record waits in the outbox for a later try (the folder is unreachable, or slow)
        Lost,      // the record could be neither delivered nor kept
    };
    Kind kind = Kind::NoFolder;
    QString reason;        // why it waits or was lost, the system's words; may be empty
    bool timedOut = false; // still under way at the time limit; it goes on and may yet arrive
};

class ClassDelivery : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeLimitMs = 5000;
    // The points between the steps of one record's way, where a stop leaves it in the outbox.
    enum class Step { Kept, FolderRead, Synced };
    using Deliverer = std::function<DeliveryReport(const QString& outbox, const QString& folder)>;
    using StepHook = std::function<void(Step, const std::atomic<bool>& stop)>;
    // What one delivery's work found; its own business.
    struct Result;

    explicit ClassDelivery(QObject* parent = nullptr);
    // Tells the deliveries under way to stop at their next step and waits for them all at once, at
    // most OffThread's wait and never beyond what is left of the exit's; what they kept stays in
    // the outbox for the next start.
    ~ClassDelivery() override;

    // Keeps the record in the outbox before anything waits for the disk (an exit that gives up on a
    // hung disk leaves it for the next start), then delivers the outbox. recordSent follows once:
    // with the outcome, or with Waiting at the time limit when it has not come by then.
    void send(const ClassRecord& record);
    // Tries the outbox again (at the program's start); recordsWaiting follows once, with the
    // number of records still there when it ended or at the time limit.
    void deliverWaiting();
    // Waits at most `ms` for every delivery to end; whether they did.
    bool waitUntilIdle(int ms) const;

    void setOutbox(const QString& outbox) { m_outbox = outbox; }
    QString outbox() const { return m_outbox.isEmpty() ? defaultOutbox() : m_outbox; }
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }
    // Seams for tests: a stand-in for deliverOutbox (a share that does not answer, say), and a
    // call at each step, on the work's thread. Each delivery takes copies as it starts.
    void setDeliverer(Deliverer deliverer) { m_deliverer = std::move(deliverer); }
    void setStepHook(StepHook hook) { m_stepHook = std::move(hook); }

signals:
    void recordSent(const quiz::DeliveryOutcome& outcome);
    void recordsWaiting(int count);

private:
    // Starts the work for `record` (none: only what waits); `answer` gets its result or, at the
    // time limit, nothing.
    void startJob(std::optional<ClassRecord> record, std::function<void(const Result*)> answer);
    // Answers job `id` unless its result or its time limit answered it already.
    void answerJob(quint64 id, const Result* result);

    QString m_outbox;
    int m_timeLimitMs = DefaultTimeLimitMs;
    Deliverer m_deliverer;
    StepHook m_stepHook;
    std::map<quint64, std::function<void(const Result*)>> m_unanswered;
    quint64 m_lastJobId = 0;
    // Last, so that it goes first: its answers use the members above.
    platform::OffThread m_work{this};
};

} // namespace quiz

Q_DECLARE_METATYPE(quiz::DeliveryOutcome)
