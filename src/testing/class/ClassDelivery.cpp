#include "ClassDelivery.h"
#include "TestingSession.h"

#include "ClassFolder.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "SystemServices.h"
#include "TestRun.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace quiz {
namespace {

struct StartedRun {
    QString testFile;
    QString sha256;
    QDateTime started;
};
StartedRun g_started;

std::mutex g_settingsMutex;
QString g_outbox;
int g_timeLimitMs = 5000;
ClassDelivery::Deliverer g_deliverer;
// Deliveries still running; a thread stuck in a system call only keeps this above zero.
std::atomic_int g_running{0};

QString outboxPath() {
    std::lock_guard lock(g_settingsMutex);
    return g_outbox.isEmpty() ? defaultOutbox() : g_outbox;
}

enum class Outcome { Pending, NoFolder, Delivered, Waiting, Lost };

struct Job {
    std::atomic<Outcome> outcome{Outcome::Pending};
    std::atomic_int left{0}; // records still waiting once the delivery ended
    std::mutex mutex;
    QString reason;
};

// Runs off the window's thread; touches no widget and only plain files.
void deliverInBackground(const QString& programFolder, const QString& outbox,
                         std::shared_ptr<ClassRecord> record, std::shared_ptr<Job> job) {
    ClassDelivery::Deliverer deliverer;
    {
        std::lock_guard lock(g_settingsMutex);
        deliverer = g_deliverer;
    }
    ++g_running;
    std::thread([=] {
        Outcome outcome = Outcome::NoFolder;
        QString reason;
        QString folder;
        bool settingRead = true;
        // The record goes into the outbox first, without waiting for the disk: an exit that comes
        // while the settings are read or the disk is slow leaves it there for the next start.
        QString kept;
        if (record) {
            try {
                kept = keepRecordUnsynced(outbox, *record);
            } catch (...) {
                // Tried again below, the usual way, when a folder asks for the record.
            }
        }
        try {
            folder = readResultsFolderSetting(programFolder);
        } catch (const std::exception& e) {
            // A settings file that cannot be read may well name a folder: the record is kept
            // until it can be read again, rather than dropped.
            settingRead = false;
            const auto* platformError = dynamic_cast<const PlatformError*>(&e);
            reason = platformError ? platformError->message() : QString::fromLocal8Bit(e.what());
        }
        try {
            if (!folder.isEmpty() || (!settingRead && record)) {
                if (record && kept.isEmpty())
                    keepRecord(outbox, *record);
                else if (record)
                    syncKeptRecord(kept);
                outcome = Outcome::Waiting;
            } else if (!kept.isEmpty()) {
                // No folder: no record anywhere, as without the class results.
                QFile::remove(kept);
                QDir().rmdir(outbox);
            }
            if (!folder.isEmpty()) {
                const DeliveryReport report =
                    deliverer ? deliverer(outbox, folder) : deliverOutbox(outbox, folder);
                // Another delivery may have taken the record meanwhile: what counts is whether it
                // still waits here.
                const bool waits =
                    record && QFileInfo::exists(outbox + u'/' + record->id + QStringLiteral(".json"));
                outcome = waits ? Outcome::Waiting : Outcome::Delivered;
                reason = report.error;
                if (job)
                    job->left = report.waiting;
            }
        } catch (...) {
            outcome = record ? Outcome::Lost : Outcome::NoFolder;
            reason = currentErrorText();
        }
        if (!record && outcome == Outcome::Waiting)
            outcome = Outcome::NoFolder;
        if (job) {
            std::lock_guard lock(job->mutex);
            job->reason = reason;
            job->outcome = outcome;
        }
        --g_running;
    }).detach();
}

void tellStudent(Outcome outcome, const QString& reason) {
    platform::MessageRequest request;
    request.caption = QStringLiteral("Результат теста");
    request.icon = platform::MsgIcon::Warning;
    if (outcome == Outcome::Lost) {
        request.text =
            QStringLiteral("Результат теста не удалось ни передать преподавателю, ни сохранить на этом "
                           "компьютере. Сообщите об этом преподавателю.");
        if (!reason.isEmpty())
            request.text += QStringLiteral("\n\n") + reason;
    } else {
        request.text =
            QStringLiteral("Папка результатов класса сейчас недоступна. Результат теста сохранен на "
                           "этом компьютере и будет передан преподавателю автоматически.");
    }
    platform::showMessage(request, QApplication::activeWindow());
}

} // namespace

void classRunStarted(const QString& testPath, const QString& testSha256) {
    g_started.testFile = QFileInfo(testPath).fileName();
    g_started.started = QDateTime::currentDateTime();
    g_started.sha256 = testSha256;
}

void classRunFinished(const QString& title, const TestRun& run) {
    ClassRecord r;
    r.id = newRecordId();
    r.version = QStringLiteral(BROVINTA_RECORD_VERSION);
    r.testTitle = title;
    r.testFile = g_started.testFile;
    r.testSha256 = g_started.sha256;
    if (const std::optional<StudentRecord> student = TestingSession::program().student()) {
        r.student = {student->surname, student->givenName, student->patronymic,
                     student->course,  student->group,     student->subgroup};
        r.studentNamed = true;
    }
    r.account = platform::userName();
    r.host = QSysInfo::machineHostName();
    r.finished = QDateTime::currentDateTime();
    r.started = g_started.started.isValid() ? g_started.started : r.finished;
    r.questionCount = run.questionCount();
    r.rightCount = run.rightCount();
    for (int i = 0; i < run.order().size(); ++i) {
        const int index = run.order()[i];
        r.answers << RecordAnswer{index, i < run.chosen().size() ? run.chosen()[i] : 0,
                                  int(run.test().questions.at(index).right)};
    }
    ClassDelivery::runFinished(r);
}

namespace {

// Looks for the outcome of a delivery now and then until the time limit, the window going on
// meanwhile, and hands it over once: `timedOut` is true when it was still running at the limit.
void watchJob(const std::shared_ptr<Job>& job, std::function<void(Outcome, bool timedOut)> done) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    QDeadlineTimer deadline;
    {
        std::lock_guard lock(g_settingsMutex);
        deadline.setRemainingTime(g_timeLimitMs);
    }
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job, deadline, done = std::move(done)] {
        const Outcome outcome = job->outcome.load();
        if (outcome == Outcome::Pending && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        done(outcome, outcome == Outcome::Pending);
    });
    timer->start();
}

void tellOfWaitingRecords(int count) {
    platform::MessageRequest request;
    request.caption = QStringLiteral("Результаты тестов");
    request.icon = platform::MsgIcon::Warning;
    request.text =
        QStringLiteral("На этом компьютере ждут отправки преподавателю результаты тестов (%1): папка "
                       "результатов класса сейчас недоступна. Они будут переданы автоматически.")
            .arg(count);
    platform::showMessage(request, QApplication::activeWindow());
}

} // namespace

void ClassDelivery::runFinished(const ClassRecord& record) {
    auto job = std::make_shared<Job>();
    deliverInBackground(teacher::programFolder(), outboxPath(), std::make_shared<ClassRecord>(record), job);
    // The answer is looked for now and then until the time limit; the window goes on meanwhile.
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    QDeadlineTimer deadline;
    {
        std::lock_guard lock(g_settingsMutex);
        deadline.setRemainingTime(g_timeLimitMs);
    }
    QObject::connect(timer, &QTimer::timeout, timer, [timer, job, deadline] {
        const Outcome outcome = job->outcome.load();
        if (outcome == Outcome::Pending && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (outcome == Outcome::NoFolder || outcome == Outcome::Delivered)
            return;
        QString reason;
        {
            std::lock_guard lock(job->mutex);
            reason = job->reason;
        }
        tellStudent(outcome == Outcome::Lost ? Outcome::Lost : Outcome::Waiting, reason);
    });
    timer->start();
}

void ClassDelivery::deliverWaiting() {
    auto job = std::make_shared<Job>();
    const QString outbox = outboxPath();
    deliverInBackground(teacher::programFolder(), outbox, nullptr, job);
    // Records of earlier runs that still wait are told of once per start.
    watchJob(job, [job, outbox](Outcome, bool timedOut) {
        const int left = timedOut ? waitingRecords(outbox) : job->left.load();
        if (left > 0)
            tellOfWaitingRecords(left);
    });
}

void ClassDelivery::setOutbox(const QString& outbox) {
    std::lock_guard lock(g_settingsMutex);
    g_outbox = outbox;
}

QString ClassDelivery::outbox() {
    return outboxPath();
}

void ClassDelivery::setTimeLimitMs(int ms) {
    std::lock_guard lock(g_settingsMutex);
    g_timeLimitMs = ms;
}

void ClassDelivery::setDeliverer(Deliverer deliverer) {
    std::lock_guard lock(g_settingsMutex);
    g_deliverer = std::move(deliverer);
}

bool ClassDelivery::waitUntilIdle(int ms) {
    QDeadlineTimer deadline(ms);
    while (g_running.load() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace quiz
