// The delivery of class records as an engine object, without windows: a drop box that is missing
// or full leaves the record waiting with the reason, and a stop between the steps (the object
// destroyed, or the process killed) leaves it for the next start, which delivers it once.
#include "ClassDelivery.h"
#include "ClassFolder.h"
#include "FileBytes.h"
#include "HangingSync.h"
#include "PasswordStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>
#include <optional>

#include <sys/mount.h>
#include <unistd.h>

using namespace quiz;
using Kind = DeliveryOutcome::Kind;

namespace {

ClassRecord sampleRecord() {
    ClassRecord r;
    r.id = newRecordId();
    r.version = QStringLiteral("0.1");
    r.testTitle = QStringLiteral("Логика");
    r.testFile = QStringLiteral("Test_0.tr");
    r.testSha256 = sha256Hex("x");
    r.student = {QStringLiteral("Сидоров"), QStringLiteral("Иван"), {},
                 QStringLiteral("1"),       QStringLiteral("Г"),    {}};
    r.studentNamed = true;
    r.account = QStringLiteral("user");
    r.host = QStringLiteral("lab-01");
    r.finished = QDateTime::currentDateTime();
    r.started = r.finished.addSecs(-60);
    r.questionCount = 1;
    r.answers = {RecordAnswer{0, 1, 1}};
    r.rightCount = 1;
    return r;
}

QStringList recordsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// `<program> --die-at <step> <program folder> <outbox>`: sends a record and is killed at that step.
std::optional<int> runDyingChild(int argc, char** argv) {
    if (argc != 5 || QByteArray(argv[1]) != "--die-at")
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const auto step = ClassDelivery::Step(QByteArray(argv[2]).toInt());
    teacher::setProgramFolder(QString::fromLocal8Bit(argv[3]));
    ClassDelivery delivery;
    delivery.setOutbox(QString::fromLocal8Bit(argv[4]));
    delivery.setStepHook([step](ClassDelivery::Step at, const std::atomic<bool>&) {
        if (at == step)
            ::_exit(0);
    });
    delivery.send(sampleRecord());
    QTimer::singleShot(10000, &app, [&app] { app.exit(1); });
    return app.exec();
}

} // namespace

class ClassDeliveryEngineTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void unreachableFolderKeepsTheRecord_data();
    void unreachableFolderKeepsTheRecord();
    void stopBetweenStepsLeavesTheRecordForTheNextStart_data();
    void stopBetweenStepsLeavesTheRecordForTheNextStart();
    void hungDiskHoldsTheEndOnceNotPerRecord();

private:
    // The next start of the program: every waiting record delivered, once, however often it is tried.
    void nextStartDeliversOnce(const QString& id);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program, m_outbox, m_folder;
};

void ClassDeliveryEngineTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_program = m_dir->filePath(QStringLiteral("program"));
    m_outbox = m_dir->filePath(QStringLiteral("outbox"));
    m_folder = m_dir->filePath(QStringLiteral("class"));
    QVERIFY(QDir().mkpath(m_program));
    teacher::setProgramFolder(m_program);
    writeResultsFolderSetting(m_program, m_folder);
}

void ClassDeliveryEngineTest::cleanup() {
    teacher::setProgramFolder(QString());
    m_dir.reset();
}

void ClassDeliveryEngineTest::nextStartDeliversOnce(const QString& id) {
    for (int start = 0; start < 2; ++start) {
        ClassDelivery delivery;
        delivery.setOutbox(m_outbox);
        QSignalSpy waiting(&delivery, &ClassDelivery::recordsWaiting);
        delivery.deliverWaiting();
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, 15000);
        QCOMPARE(waiting.first().first().toInt(), 0);
    }
    QCOMPARE(recordsIn(m_folder), QStringList{id + QStringLiteral(".json")});
    QCOMPARE(waitingRecords(m_outbox), 0);
}

void ClassDeliveryEngineTest::unreachableFolderKeepsTheRecord_data() {
    QTest::addColumn<bool>("full");
    QTest::newRow("missing folder") << false;
    QTest::newRow("full folder") << true;
}

void ClassDeliveryEngineTest::unreachableFolderKeepsTheRecord() {
    QFETCH(bool, full);
    if (full) {
        QVERIFY(QDir().mkpath(m_folder));
        if (::geteuid() != 0 ||
            ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, "size=4k") != 0)
            QSKIP("a full disk needs root and a tmpfs mount");
        // Fills the 4 KiB disk: the write is cut short on purpose.
        (void)writeAll(m_folder + QStringLiteral("/filler"), QByteArray(64 * 1024, 'x'));
    }
    const auto unmount = qScopeGuard([&] {
        if (full)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    });
    const ClassRecord record = sampleRecord();
    {
        ClassDelivery delivery;
        delivery.setOutbox(m_outbox);
        QSignalSpy sent(&delivery, &ClassDelivery::recordSent);
        delivery.send(record);
        QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 1, 15000);
        const auto outcome = sent.first().first().value<DeliveryOutcome>();
        QCOMPARE(outcome.kind, Kind::Waiting);
        QVERIFY(!outcome.timedOut);
        QVERIFY2(!outcome.reason.isEmpty(), "the student's copy says why the record waits");
    }
    QCOMPARE(waitingRecords(m_outbox), 1);
    QVERIFY(recordsIn(m_folder).isEmpty());

    if (full)
        QVERIFY(QFile::remove(m_folder + QStringLiteral("/filler")));
    else
        QVERIFY(QDir().mkpath(m_folder));
    nextStartDeliversOnce(record.id);
}

void ClassDeliveryEngineTest::stopBetweenStepsLeavesTheRecordForTheNextStart_data() {
    QTest::addColumn<int>("stepNumber");
    QTest::addColumn<bool>("kill");
    QTest::newRow("destroyed once kept") << int(ClassDelivery::Step::Kept) << false;
    QTest::newRow("destroyed once the folder is known") << int(ClassDelivery::Step::FolderRead) << false;
    QTest::newRow("destroyed once synced") << int(ClassDelivery::Step::Synced) << false;
    QTest::newRow("killed once kept") << int(ClassDelivery::Step::Kept) << true;
    QTest::newRow("killed once synced") << int(ClassDelivery::Step::Synced) << true;
}

void ClassDeliveryEngineTest::stopBetweenStepsLeavesTheRecordForTheNextStart() {
    QFETCH(int, stepNumber);
    const auto step = ClassDelivery::Step(stepNumber);
    QFETCH(bool, kill);
    QVERIFY(QDir().mkpath(m_folder));
    if (kill) {
        QCOMPARE(
            QProcess::execute(QCoreApplication::applicationFilePath(),
                              {QStringLiteral("--die-at"), QString::number(stepNumber), m_program, m_outbox}),
            0);
    } else {
        auto delivery = std::make_unique<ClassDelivery>();
        delivery->setOutbox(m_outbox);
        std::atomic<bool> reached{false};
        // Holds the work at the step until the object goes; bounded, so a stop that never comes
        // fails the test instead of hanging it.
        delivery->setStepHook([&reached, step](ClassDelivery::Step at, const std::atomic<bool>& stop) {
            if (at != step)
                return;
            reached = true;
            const QDeadlineTimer limit(10000);
            while (!stop.load() && !limit.hasExpired())
                QThread::msleep(5);
        });
        QSignalSpy sent(delivery.get(), &ClassDelivery::recordSent);
        delivery->send(sampleRecord());
        QTRY_VERIFY_WITH_TIMEOUT(reached.load(), 15000);
        delivery.reset();
        QCOMPARE(sent.size(), 0);
    }
    QVERIFY(recordsIn(m_folder).isEmpty());
    const QStringList kept = QDir(m_outbox).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    nextStartDeliversOnce(kept[0].chopped(5));
}

// Storage whose every sync hangs, with three records under way: the object's end waits once for
// them all, not once for each, and the records wait in the outbox for the next start.
void ClassDeliveryEngineTest::hungDiskHoldsTheEndOnceNotPerRecord() {
    QVERIFY(QDir().mkpath(m_folder));
    HangingSync storage;
    const auto release = qScopeGuard([&] { storage.release(); });
    auto delivery = std::make_unique<ClassDelivery>();
    delivery->setOutbox(m_outbox);
    // The works outlive the object; the storage must outlive their syncs.
    auto kept = std::make_shared<std::atomic<int>>(0), stopped = std::make_shared<std::atomic<int>>(0);
    delivery->setStepHook([kept, stopped](ClassDelivery::Step step, const std::atomic<bool>& stop) {
        if (step == ClassDelivery::Step::Kept)
            ++*kept;
        if (stop.load())
            ++*stopped;
    });
    for (int i = 0; i < 3; ++i)
        delivery->send(sampleRecord());
    QTRY_COMPARE_WITH_TIMEOUT(kept->load(), 3, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(storage.entered(), 15000);
    QElapsedTimer clock;
    clock.start();
    delivery.reset();
    const qint64 ms = clock.elapsed();
    // One wait is OffThread::DestructionWaitMs (2 s); one per record would be 6 s.
    QVERIFY2(ms < 4000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    storage.release();
    QTRY_COMPARE_WITH_TIMEOUT(stopped->load(), 3, 15000);
    QCOMPARE(waitingRecords(m_outbox), 3);
    QVERIFY(recordsIn(m_folder).isEmpty());
}

int main(int argc, char** argv) {
    if (const std::optional<int> code = runDyingChild(argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    ClassDeliveryEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classdelivery_engine.moc"
