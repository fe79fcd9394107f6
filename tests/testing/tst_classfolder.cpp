// The class results folder: records written whole and once, kept when the folder cannot take
// them, read back by the teacher's copy whatever else lies in the folder.
#include "ClassFolder.h"
#include "DeliveryChild.h"
#include "FileBytes.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quiz;

namespace {

ClassRecord sampleRecord(const QString& surname = QStringLiteral("Иванова")) {
    ClassRecord r;
    r.id = newRecordId();
    r.version = QStringLiteral("0.1");
    r.testTitle = QStringLiteral("Карты Карно");
    r.testFile = QStringLiteral("Test_0.tr");
    r.testSha256 = sha256Hex("test bytes");
    r.student = {surname,
                 QStringLiteral("Мария"),
                 QStringLiteral("Петровна"),
                 QStringLiteral("2"),
                 QStringLiteral("ИВТ-21"),
                 QStringLiteral("1")};
    r.studentNamed = true;
    r.account = QStringLiteral("mivanova");
    r.host = QStringLiteral("lab-07");
    r.started = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::OffsetFromUTC, 3 * 3600);
    r.finished = r.started.addSecs(600);
    r.questionCount = 3;
    r.rightCount = 2;
    r.answers = {{2, 1, 1}, {0, 0, 3}, {1, 2, 2}};
    return r;
}

QStringList records(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Runs this test program again as a child that delivers an outbox, within a bound.
bool deliverInChild(const QString& outbox, const QString& folder, QProcess& child) {
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--deliver"), outbox, folder});
    return child.waitForStarted(10000);
}

} // namespace

class ClassFolderTest : public QObject {
    Q_OBJECT
private slots:
    void recordRoundTrip();
    void fileHashIsThatOfItsBytes();
    void damagedRecordsAreRefused_data();
    void damagedRecordsAreRefused();
    void deliveryMovesTheRecordOnce();
    void unreachableFolderKeepsTheRecord_data();
    void unreachableFolderKeepsTheRecord();
    void fullDiskKeepsTheRecord();
    void twoCopiesAtOnceLeaveTwoRecords();
    void teacherReadsEverythingReadable();
    void questionStatsShowTheBadQuestion();
    void csvForSpreadsheets();
};

void ClassFolderTest::recordRoundTrip() {
    const ClassRecord r = sampleRecord();
    const QByteArray json = recordToJson(r);
    QVERIFY(json.contains("\"started\":\"2026-12-14T09:05:07+03:00\""));
    QVERIFY(json.contains("\"chosen\":null"));
    const ClassRecord back = recordFromJson(json);
    QCOMPARE(back.id, r.id);
    QCOMPARE(back.student, r.student);
    QCOMPARE(back.started, r.started);
    QCOMPARE(back.started.offsetFromUtc(), 3 * 3600);
    QCOMPARE(back.answers.size(), 3);
    QCOMPARE(back.answers[1].chosen, 0);
    QCOMPARE(back.answers[2].index, 1);
    QCOMPARE(recordToJson(back), json);
}

// A test file's hash is made in pieces: the same as that of all its bytes at once, across the
// pieces' bounds too; nothing for a file that cannot be read or once stopped.
void ClassFolderTest::fileHashIsThatOfItsBytes() {
    QTemporaryDir dir;
    QByteArray big(200 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Тест\r\n"), big}) {
        const QString path = dir.filePath("Test_0.tr");
        writeFile(path, bytes);
        QCOMPARE(fileSha256Hex(path), sha256Hex(bytes));
    }
    const std::atomic<bool> stopped = true;
    QCOMPARE(fileSha256Hex(dir.filePath("Test_0.tr"), &stopped), QString());
    QCOMPARE(fileSha256Hex(dir.filePath("gone.tr")), QString());
}

void ClassFolderTest::damagedRecordsAreRefused_data() {
    QTest::addColumn<QByteArray>("json");
    const QByteArray good = recordToJson(sampleRecord());
    QTest::newRow("not JSON") << QByteArray("{\"format\": ");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("foreign JSON") << QByteArray("{\"name\": \"x\"}");
    QTest::newRow("newer format") << QByteArray(good).replace("\"formatVersion\":1", "\"formatVersion\":9");
    QTest::newRow("variant 4") << QByteArray(good).replace("\"chosen\":2", "\"chosen\":4");
    QTest::newRow("more right than asked")
        << QByteArray(good).replace("\"rightCount\":2", "\"rightCount\":5");
    QTest::newRow("no id") << QByteArray(good).replace("\"id\"", "\"ident\"");
    QTest::newRow("bad time") << QByteArray(good).replace("2026-12-14T09:05:07", "yesterday");
}

void ClassFolderTest::damagedRecordsAreRefused() {
    QFETCH(QByteArray, json);
    QVERIFY_THROWS_EXCEPTION(RecordError, recordFromJson(json));
}

// Delivered: named by its id, whole, readable by the teachers' group whatever the umask, gone
// from the outbox. A copy stopped after the delivery but before it cleared its outbox delivers
// the record again: the folder still holds it once.
void ClassFolderTest::deliveryMovesTheRecordOnce() {
    QTemporaryDir outbox, folder;
    const ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    QCOMPARE(waitingRecords(outbox.path()), 1);
    const mode_t old = ::umask(077);
    const DeliveryReport report = deliverOutbox(outbox.path(), folder.path());
    ::umask(old);
    QCOMPARE(report.delivered, 1);
    QCOMPARE(report.waiting, 0);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(records(folder.path()), QStringList{r.id + ".json"});
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    QCOMPARE(fileBytes(folder.filePath(r.id + ".json")), recordToJson(r));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder.filePath(r.id + ".json")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(waitingRecords(outbox.path()), 0);

    // The same id again, even with other bytes, never replaces what arrived.
    writeFile(QDir(outbox.path()).filePath(r.id + ".json"),
              QByteArray(recordToJson(r)).replace("Иванова", "Подмена"));
    const DeliveryReport again = deliverOutbox(outbox.path(), folder.path());
    QCOMPARE(again.delivered, 1);
    QCOMPARE(waitingRecords(outbox.path()), 0);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(fileBytes(folder.filePath(r.id + ".json")), recordToJson(r));
}

void ClassFolderTest::unreachableFolderKeepsTheRecord_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("a file where the folder should be") << "file";
    QTest::newRow("read-only folder") << "read-only";
}

// The record waits and arrives, once, when the folder is back.
void ClassFolderTest::unreachableFolderKeepsTheRecord() {
    QFETCH(QString, how);
    QTemporaryDir outbox, base;
    const QString folder = base.filePath(QStringLiteral("results"));
    if (how == QLatin1String("file"))
        writeFile(folder, "not a folder");
    if (how == QLatin1String("read-only")) {
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder; the full-disk test covers a refusing folder");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    const DeliveryReport failed = deliverOutbox(outbox.path(), folder);
    QCOMPARE(failed.delivered, 0);
    QCOMPARE(failed.waiting, 1);
    QVERIFY(!failed.error.isEmpty());
    QCOMPARE(waitingRecords(outbox.path()), 1);

    QFile::remove(folder);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 1);
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 0);
    QCOMPARE(records(folder), QStringList{r.id + ".json"});
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A real full file system: the partial file goes, the record waits.
void ClassFolderTest::fullDiskKeepsTheRecord() {
    QTemporaryDir outbox, base;
    const QString folder = base.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4k") != 0)
        QSKIP("needs root and a tmpfs mount to make a full disk");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    // Fill it up first, so the record cannot fit.
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    filler.write(QByteArray(64 * 1024, 'x'));
    filler.close();
    ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    const DeliveryReport report = deliverOutbox(outbox.path(), folder);
    QCOMPARE(report.delivered, 0);
    QCOMPARE(report.waiting, 1);
    QVERIFY(records(folder).isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 1);
    QCOMPARE(records(folder), QStringList{r.id + ".json"});
}

void ClassFolderTest::twoCopiesAtOnceLeaveTwoRecords() {
    QTemporaryDir a, b, folder;
    const ClassRecord first = sampleRecord(), second = sampleRecord(QStringLiteral("Петров"));
    keepRecord(a.path(), first);
    keepRecord(b.path(), second);
    QProcess one, two;
    QVERIFY(deliverInChild(a.path(), folder.path(), one));
    QVERIFY(deliverInChild(b.path(), folder.path(), two));
    const bool finished = one.waitForFinished(60000) && two.waitForFinished(60000);
    if (!finished) {
        one.kill();
        two.kill();
        one.waitForFinished(5000);
        two.waitForFinished(5000);
    }
    QVERIFY(finished);
    QCOMPARE(one.exitCode(), 0);
    QCOMPARE(two.exitCode(), 0);
    QStringList names = records(folder.path());
    names.sort();
    QStringList expected{first.id + ".json", second.id + ".json"};
    expected.sort();
    QCOMPARE(names, expected);
}

// Valid records are read whatever lies beside them; each other file is listed with its reason.
void ClassFolderTest::teacherReadsEverythingReadable() {
    QTemporaryDir folder;
    const ClassRecord early = sampleRecord(), late = [] {
        ClassRecord r = sampleRecord(QStringLiteral("Петров"));
        r.finished = r.finished.addDays(1);
        return r;
    }();
    writeFile(folder.filePath(late.id + ".json"), recordToJson(late));
    writeFile(folder.filePath(early.id + ".json"), recordToJson(early));
    writeFile(folder.filePath("copy-of-" + early.id + ".json"), recordToJson(early)); // a second copy
    writeFile(folder.filePath("damaged.json"), recordToJson(early).left(40));
    writeFile(folder.filePath("notes.txt"), "a teacher's note");
    writeFile(folder.filePath(".part-123"), "a delivery in progress");
    QVERIFY(QDir(folder.path()).mkdir("sub.json"));
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath("pipe.json")).constData(), 0600) == 0);
    writeFile(folder.filePath("huge.json"), QByteArray(MaxRecordBytes + 1, ' '));

    int lastDone = -1, lastTotal = -1;
    const ClassResults results = loadClassFolder(folder.path(), nullptr, [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    });
    QCOMPARE(results.records.size(), 2);
    QCOMPARE(results.records[0].id, early.id); // by end time
    QCOMPARE(results.records[1].id, late.id);
    QCOMPARE(results.duplicates, 1);
    QStringList problems;
    for (const FolderProblem& p : results.problems)
        problems << p.file;
    problems.sort();
    QCOMPARE(problems, QStringList({"damaged.json", "huge.json", "notes.txt", "pipe.json", "sub.json"}));
    for (const FolderProblem& p : results.problems)
        QVERIFY2(!p.reason.isEmpty(), qPrintable(p.file));
    QCOMPARE(lastDone, lastTotal);

    const ClassResults missing = loadClassFolder(folder.filePath("nowhere"));
    QVERIFY(missing.records.isEmpty());
    QCOMPARE(missing.problems.size(), 1);

    std::atomic_bool cancel{true};
    QVERIFY(loadClassFolder(folder.path(), &cancel).cancelled);
}

void ClassFolderTest::questionStatsShowTheBadQuestion() {
    ClassRecord a = sampleRecord(), b = sampleRecord(), c = sampleRecord();
    // Question 5: right variant 2, but two of three chose 3.
    a.answers = {{5, 3, 2}, {1, 1, 1}};
    b.answers = {{5, 3, 2}, {1, 2, 1}};
    c.answers = {{5, 2, 2}, {1, 3, 1}};
    const QList<QuestionStats> stats = questionStats({a, b, c});
    QCOMPARE(stats.size(), 2);
    QCOMPARE(stats[0].index, 1);
    QCOMPARE(stats[0].right, 1);
    QCOMPARE(stats[0].commonWrong, 2); // 2 and 3 once each: the lower number
    QCOMPARE(stats[1].index, 5);
    QCOMPARE(stats[1].shown, 3);
    QCOMPARE(stats[1].right, 1);
    QCOMPARE(stats[1].commonWrong, 3);
    QCOMPARE(stats[1].commonWrongCount, 2);
}

void ClassFolderTest::csvForSpreadsheets() {
    ClassRecord r = sampleRecord(QStringLiteral("Иванова; \"Мария\""));
    r.id = QStringLiteral("0d4c7a4e-5b7b-4b47-9d59-3c5d4c1c2a10");
    const QByteArray csv = classCsv({r});
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Фамилия;Имя;Отчество;Курс;Группа;Подгруппа;Учетная запись;Тест;Файл теста;Верно;Всего;Процент;"
        "Начало;Окончание;Компьютер;Запись\r\n"
        "\"Иванова; \"\"Мария\"\"\";Мария;Петровна;2;ИВТ-21;1;mivanova;Карты Карно;Test_0.tr;2;3;66,7;"
        "14.12.2026 09:05:07;14.12.2026 09:15:07;lab-07;0d4c7a4e-5b7b-4b47-9d59-3c5d4c1c2a10\r\n";
    QCOMPARE(csv, expected);
}

int main(int argc, char** argv) {
    if (const std::optional<int> code = runDeliveryChild(argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    ClassFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classfolder.moc"
