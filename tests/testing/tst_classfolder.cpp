// The class results folder: records written whole and once, kept when the folder cannot take
// them, read back by the teacher's copy whatever else lies in the folder.
#include "ClassChecks.h"
#include "ClassFolder.h"
#include "ClassRoster.h"
#include "DeliveryChild.h"
#include "FifoGuard.h"
#include "FileBytes.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quiz;

namespace {

// Builds one fixed record that the JSON, CSV and delivery checks compare against, byte for byte in
// places. Each call takes a fresh id from newRecordId(), so two samples share an id only when a
// test copies it over. The surname parameter lets a test tell two records apart by content.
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
    // The start carries its own +03:00 offset. The JSON keeps it as written, and the CSV shows it
    // in the +05:00 zone that main sets, so 09:05:07 becomes 11:05:07. The finish, 600 s later,
    // becomes 09:15:07 and then 11:15:07.
    r.started = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::OffsetFromUTC, 3 * 3600);
    r.finished = r.started.addSecs(600);
    r.questionCount = 3;
    r.rightCount = 2;
    // Each answer is {question index, chosen variant, right variant}. Question 2 chose 1 of right
    // 1, and question 1 chose 2 of right 2, which makes the two right answers. Question 0 has
    // chosen 0, meaning nothing was chosen, and it is written as JSON null.
    r.answers = {{2, 1, 1}, {0, 0, 3}, {1, 2, 2}};
    return r;
}

// A record of a submitted assignment with one task.
ClassRecord sampleAssignmentRecord() {
    // The answers record plus an assignment part. The JSON checks look for its seed 123456 and for
    // the task's list [1,3,7] by their literal text.
    ClassRecord r = sampleRecord();
    r.assignment = RecordAssignment{
        123456,
        4,
        QStringLiteral("sop"),
        QStringLiteral("иванова"),
        {RecordTask{4, QStringLiteral("sop"), {1, 3, 7}, QStringLiteral("ab"), QStringLiteral("minimal")}}};
    return r;
}

// Lists only "*.json" files, so hidden ".part-" temporaries and other files are not counted here.
// Tests that must see temporaries list with QDir::Hidden instead.
QStringList records(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Runs this test program again as a child that delivers an outbox, within a bound.
bool deliverInChild(const QString& outbox, const QString& folder, QProcess& child) {
    // The "--deliver" arguments are taken up by runDeliveryChild in main before any test runs.
    // Only the start is bounded here. The caller waits for the child to finish and kills it if
    // needed.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--deliver"), outbox, folder});
    return child.waitForStarted(10000);
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows that its namesake
// runs once each.
class ClassFolderTest : public QObject {
    Q_OBJECT
private slots:
    void recordRoundTrip();
    void fileHashIsThatOfItsBytes();
    void damagedRecordsAreRefused_data();
    void damagedRecordsAreRefused();
    void quickReadingAgreesWithTheFullReader_data();
    void quickReadingAgreesWithTheFullReader();
    void deliveryMovesTheRecordOnce();
    void recordReachesTheDiskBeforeItsName();
    void takenIdIsDeliveredAnew();
    void outboxIsPrivate();
    void staleDeliveryPartsGo_data();
    void staleDeliveryPartsGo();
    void unreachableFolderKeepsTheRecord_data();
    void unreachableFolderKeepsTheRecord();
    void fullDiskKeepsTheRecord();
    void twoCopiesOfOneRecordLeaveItOnce();
    void teacherReadsEverythingReadable();
    void questionStatsShowTheBadQuestion();
    void pluralOfTimes_data();
    void pluralOfTimes();
    void csvForSpreadsheets();
    void csvQuotesLineBreaks();
    void csvCellsNeverRun_data();
    void csvCellsNeverRun();
    void testVersionsOutliveEdits();
    void rosterReader_data();
    void rosterReader();
    void missingFromTheList();
    void regradeFindsAlteredRecords_data();
    void regradeFindsAlteredRecords();
};

void ClassFolderTest::recordRoundTrip() {
    const ClassRecord r = sampleRecord();
    const QByteArray json = recordToJson(r);
    // The time is written with the offset it was made at, not turned into UTC or into the +05:00
    // local zone.
    QVERIFY(json.contains("\"started\":\"2026-12-14T09:05:07+03:00\""));
    // A chosen value of 0 means no answer, and it is written as null rather than 0.
    QVERIFY(json.contains("\"chosen\":null"));
    // The fields under their own names, as other programs read them.
    QVERIFY(json.contains("\"givenName\":\"Мария\""));
    QVERIFY(json.contains("\"patronymic\":\"Петровна\""));
    QVERIFY(json.contains("\"surname\":\"Иванова\""));
    const ClassRecord back = recordFromJson(json);
    QCOMPARE(back.id, r.id);
    QCOMPARE(back.student, r.student);
    QCOMPARE(back.started, r.started);
    // Reading keeps the offset as well as the instant, so a record read back shows the student's
    // own clock.
    QCOMPARE(back.started.offsetFromUtc(), 3 * 3600);
    QCOMPARE(back.answers.size(), 3);
    QCOMPARE(back.answers[1].chosen, 0);
    QCOMPARE(back.answers[2].index, 1);
    // Writing the read record gives the same bytes again. Delivery rewrites records to stamp them,
    // and this keeps those rewrites from drifting.
    QCOMPARE(recordToJson(back), json);
}

// A test file's hash is made in pieces: the same as that of all its bytes at once, across the
// pieces' bounds too; nothing for a file that cannot be read or once stopped.
void ClassFolderTest::fileHashIsThatOfItsBytes() {
    QTemporaryDir dir;
    // An odd length a little over 200 KiB makes the hash run over many pieces and end on a part of
    // one.
    QByteArray big(200 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    // Empty input, a short mix of Cyrillic and CRLF, and the big buffer are each written in turn
    // and hashed both ways.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("Тест\r\n"), big}) {
        const QString path = dir.filePath("Test_0.tr");
        writeFile(path, bytes);
        QCOMPARE(fileSha256Hex(path), sha256Hex(bytes));
    }
    // With the stop flag already set, the hash gives an empty string, never the hash of a partial
    // read.
    const std::atomic<bool> stopped = true;
    QCOMPARE(fileSha256Hex(dir.filePath("Test_0.tr"), &stopped), QString());
    // A file that is missing also gives an empty string, the same as a stopped hash.
    QCOMPARE(fileSha256Hex(dir.filePath("gone.tr")), QString());
}

void ClassFolderTest::damagedRecordsAreRefused_data() {
    QTest::addColumn<QByteArray>("json");
    const QByteArray good = recordToJson(sampleRecord());
    QTest::newRow("not JSON") << QByteArray("{\"format\": ");
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("foreign JSON") << QByteArray("{\"name\": \"x\"}");
    // A formatVersion above those the reader knows is refused rather than read in part.
    QTest::newRow("newer format") << QByteArray(good).replace("\"formatVersion\":1", "\"formatVersion\":9");
    // Variants run from 1 to 3, with 0 for none, so 4 is out of range.
    QTest::newRow("variant 4") << QByteArray(good).replace("\"chosen\":2", "\"chosen\":4");
    // Five right out of three questions is impossible.
    QTest::newRow("more right than asked")
        << QByteArray(good).replace("\"rightCount\":2", "\"rightCount\":5");
    // With three answers in the record, a questionCount of 2 is too small.
    QTest::newRow("more answers than questions")
        << QByteArray(good).replace("\"questionCount\":3", "\"questionCount\":2");
    // Renaming the key leaves the record with no "id" at all.
    QTest::newRow("no id") << QByteArray(good).replace("\"id\"", "\"ident\"");
    QTest::newRow("bad time") << QByteArray(good).replace("2026-12-14T09:05:07", "yesterday");
    // Numbers far beyond any count must be refused, not converted.
    QTest::newRow("count beyond int")
        << QByteArray(good).replace("\"questionCount\":3", "\"questionCount\":99999999999");
    const ClassRecord assignment = sampleAssignmentRecord();
    // The assignment's seed becomes a double far beyond any integer type and must not be cut down
    // to fit one.
    QTest::newRow("seed beyond any integer")
        << recordToJson(assignment).replace("\"seed\":123456", "\"seed\":1e300");
    // The same check inside the task's list of numbers.
    QTest::newRow("one beyond int") << recordToJson(assignment).replace("[1,3,7]", "[1,3,1e20]");
}

void ClassFolderTest::damagedRecordsAreRefused() {
    QFETCH(QByteArray, json);
    // Every damaged row must throw RecordError rather than return a record that is partly filled.
    QVERIFY_THROWS_EXCEPTION(RecordError, recordFromJson(json));
}

// Records are read by a quick way when they look as this program writes them: it must read and
// refuse exactly what the general JSON reader does, times with their offsets included.
void ClassFolderTest::quickReadingAgreesWithTheFullReader_data() {
    // Reuses the damaged rows, which fills the same "json" column, so both readers must also
    // refuse exactly those. Rows added below cover forms the quick way might misread.
    damagedRecordsAreRefused_data();
    const QByteArray good = recordToJson(sampleRecord());
    QTest::newRow("as written") << good;
    QTest::newRow("no line break") << good.chopped(1);
    QTest::newRow("two line breaks") << good + '\n';
    // Spaces around ',' and ':' are valid JSON but not how this program writes, so the quick way
    // must agree on them too.
    QTest::newRow("spaces") << QByteArray(good).replace(",", ", ").replace(":", " : ");
    QTest::newRow("escaped name") << QByteArray(good).replace("Иванова", "Ива\\\"нова\\u0041");
    QTest::newRow("byte order mark in a name") << QByteArray(good).replace("Иванова", "\xEF\xBB\xBFИванова");
    // Invalid UTF-8 in the middle of the name and, in the next row, cut off at its end. Whether
    // the record is read or refused, both readers must agree.
    QTest::newRow("broken UTF-8") << QByteArray(good).replace("Иванова", "\xD0\xD0");
    QTest::newRow("cut UTF-8") << QByteArray(good).replace("Иванова", "Иванов\xD0");
    // A raw tab and an empty name are edge cases of string content. The test needs only that both
    // readers agree, not a particular outcome.
    QTest::newRow("tab in a name") << QByteArray(good).replace("Иванова", "Ива\tнова");
    QTest::newRow("empty name") << QByteArray(good).replace("Иванова", "");
    QTest::newRow("unknown key") << QByteArray(good).replace("\"host\"", "\"other\":1,\"host\"");
    // A duplicated key can be taken first, taken last or refused. The quick reader must pick the
    // same as the full one.
    QTest::newRow("key twice") << QByteArray(good).replace("\"host\"", "\"host\":\"a\",\"host\"");
    QTest::newRow("not named") << QByteArray(good).replace("\"named\":true,", "");
    QTest::newRow("named as number") << QByteArray(good).replace("\"named\":true", "\"named\":1");
    QTest::newRow("no student group") << QByteArray(good).replace("\"group\":\"ИВТ-21\",", "");
    QTest::newRow("no test title") << QByteArray(good).replace("\"title\":\"Карты Карно\",", "");
    QTest::newRow("variant 0") << QByteArray(good).replace("\"chosen\":null", "\"chosen\":0");
    // Forms of the number 1 that JSON allows, or nearly allows (1.0, 1e0, -1, 01, "1"), must each
    // be treated alike by both readers.
    QTest::newRow("variant 1.0") << QByteArray(good).replace("\"chosen\":1", "\"chosen\":1.0");
    QTest::newRow("variant 1e0") << QByteArray(good).replace("\"chosen\":1", "\"chosen\":1e0");
    QTest::newRow("variant -1") << QByteArray(good).replace("\"chosen\":1", "\"chosen\":-1");
    QTest::newRow("variant 01") << QByteArray(good).replace("\"chosen\":1", "\"chosen\":01");
    QTest::newRow("variant as text") << QByteArray(good).replace("\"chosen\":1", "\"chosen\":\"1\"");
    QTest::newRow("answer lacks index") << QByteArray(good).replace("\"index\":2,", "");
    QTest::newRow("answer not an object") << QByteArray(good).replace("\"answers\":[", "\"answers\":[1,");
    // The pattern [^]]* runs up to the first ']'. The answer objects hold no arrays, so that ']'
    // closes the answers list, and the list is replaced by an empty one.
    QTest::newRow("no answers") << QString::fromUtf8(good)
                                       .replace(QRegularExpression(QStringLiteral("\"answers\":\\[[^]]*\\]")),
                                                QStringLiteral("\"answers\":[]"))
                                       .toUtf8();
    QTest::newRow("format 0") << QByteArray(good).replace("\"formatVersion\":1", "\"formatVersion\":0");
    QTest::newRow("format 2") << QByteArray(good).replace("\"formatVersion\":1", "\"formatVersion\":2");
    QTest::newRow("other format") << QByteArray(good).replace("brovinta-result", "brovinta-results");
    // The braces go on both sides of the id. The closing one sits just before the key that follows
    // the id in the written record.
    QTest::newRow("braced id") << QByteArray(good)
                                      .replace("\"id\":\"", "\"id\":\"{")
                                      .replace("\",\"programVersion", "}\",\"programVersion");
    QTest::newRow("not a UUID") << QByteArray(good).replace("\"id\":\"", "\"id\":\"x");
    // Each string below replaces the start time. They include Z and ±00:00, offsets up to and past
    // +14:00, minute 60, hour 24, 30 February, second 60, fractions, missing seconds or offset, a
    // space separator, year 0000 and offsets with no colon.
    const QByteArray time = "2026-12-14T09:05:07+03:00";
    for (const char* other :
         {"2026-12-14T09:05:07Z", "2026-12-14T09:05:07+00:00", "2026-12-14T09:05:07-00:00",
          "2026-12-14T09:05:07-05:30", "2026-12-14T09:05:07+14:00", "2026-12-14T09:05:07+14:59",
          "2026-12-14T09:05:07+15:00", "2026-12-14T09:05:07+03:60", "2026-12-14T24:00:00+03:00",
          "2026-02-30T09:05:07+03:00", "2026-12-14T09:05:60+03:00", "2026-12-14T09:05:07.250+03:00",
          "2026-12-14T09:05+03:00", "2026-12-14T09:05:07", "2026-12-14 09:05:07+03:00",
          "0000-12-14T09:05:07+03:00", "2026-12-14T09:05:07+0300", "2026-12-14T09:05:07+03"})
        QTest::newRow(other) << QByteArray(good).replace(time, other);
    // Filling the optional delivered stamp and conflictOf brings those fields into the comparison.
    ClassRecord delivered = sampleRecord();
    delivered.delivered = delivered.finished.addSecs(5);
    delivered.conflictOf = newRecordId();
    QTest::newRow("delivered, conflict") << recordToJson(delivered);
    // A dash before the conflict id makes it no longer a UUID.
    QTest::newRow("conflict not a UUID")
        << recordToJson(delivered).replace("\"conflictOf\":\"", "\"conflictOf\":\"-");
    const ClassRecord assignment = sampleAssignmentRecord();
    QTest::newRow("assignment") << recordToJson(assignment);
    // Assignment records are written with formatVersion 2, so relabelling one as 1 checks that
    // both readers judge the version against the content alike.
    QTest::newRow("assignment in format 1")
        << recordToJson(assignment).replace("\"formatVersion\":2", "\"formatVersion\":1");
    // Each file in the corpus folder, whose path is set by the build, becomes its own row.
    for (const QFileInfo& file : QDir(QStringLiteral(BROVINTA_CLASSFILES_CORPUS)).entryInfoList(QDir::Files))
        QTest::newRow(qPrintable(QStringLiteral("corpus ") + file.fileName())) << fileBytes(file.filePath());
}

void ClassFolderTest::quickReadingAgreesWithTheFullReader() {
    QFETCH(QByteArray, json);
    // Turns either reader's result into one comparable text. A read record becomes its JSON again
    // followed by each time's milliseconds, timeSpec and offset. A refusal becomes its reason, so
    // both readers must also refuse with the same words.
    const auto read = [&json](ClassRecord (*reader)(const QByteArray&)) -> QString {
        try {
            const ClassRecord r = reader(json);
            QString times;
            // The times are listed apart from the JSON because two readers could write the same
            // text yet hold a different spec or offset.
            for (const QDateTime& t : {r.started, r.finished, r.delivered})
                times += QStringLiteral(" %1/%2/%3")
                             .arg(t.toMSecsSinceEpoch())
                             .arg(int(t.timeSpec()))
                             .arg(t.offsetFromUtc());
            return QString::fromUtf8(recordToJson(r)) + times;
        } catch (const RecordError& e) {
            return QStringLiteral("refused: ") + e.reason;
        }
    };
    QCOMPARE(read(recordFromJson), read(recordFromJsonFully));
}

// Delivered: named by its id, whole, readable by the teachers' group whatever the umask, gone
// from the outbox. A copy stopped after the delivery but before it cleared its outbox delivers
// the record again: the folder still holds it once.
void ClassFolderTest::deliveryMovesTheRecordOnce() {
    QTemporaryDir outbox, folder;
    const ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    QCOMPARE(waitingRecords(outbox.path()), 1);
    // Under umask 077 new files would be owner-only. The delivered file must still come out 0640,
    // so delivery sets its mode itself. The old umask is restored right away.
    const mode_t old = ::umask(077);
    const DeliveryReport report = deliverOutbox(outbox.path(), folder.path());
    ::umask(old);
    QCOMPARE(report.delivered, 1);
    QCOMPARE(report.waiting, 0);
    QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
    QCOMPARE(records(folder.path()), QStringList{r.id + ".json"});
    // A Hidden listing also catches a ".part-" temporary the delivery might have left.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    const ClassRecord arrived = recordFromJson(fileBytes(folder.filePath(r.id + ".json")));
    // The delivered stamp is set during delivery, so it lies within a minute of now.
    QVERIFY(qAbs(arrived.delivered.secsTo(QDateTime::currentDateTime())) < 60);
    // Apart from the delivered stamp, the file must hold exactly the kept record's bytes.
    ClassRecord stamped = r;
    stamped.delivered = arrived.delivered;
    QCOMPARE(fileBytes(folder.filePath(r.id + ".json")), recordToJson(stamped));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder.filePath(r.id + ".json")).constData(), &st), 0);
    // The owner may read and write, the group may read, and others get nothing.
    QCOMPARE(st.st_mode & 0777, mode_t(0640));
    QCOMPARE(waitingRecords(outbox.path()), 0);

    // Delivered again, as a copy stopped before it cleared its outbox does: still once.
    keepRecord(outbox.path(), r);
    // The second delivery finds the id taken by a record that differs only by its delivered stamp.
    // It counts as delivered, not as a conflict, and the file keeps its first bytes.
    const QByteArray before = fileBytes(folder.filePath(r.id + ".json"));
    const DeliveryReport again = deliverOutbox(outbox.path(), folder.path());
    QCOMPARE(again.delivered, 1);
    QCOMPARE(again.conflicts, 0);
    QCOMPARE(waitingRecords(outbox.path()), 0);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QCOMPARE(fileBytes(folder.filePath(r.id + ".json")), before);
}

// An id taken by a file with another run: nothing is replaced, the run arrives under a new id
// that names the old one, and the outbox is empty.
void ClassFolderTest::takenIdIsDeliveredAnew() {
    QTemporaryDir outbox, folder;
    const ClassRecord r = sampleRecord();
    ClassRecord forged = sampleRecord(QStringLiteral("Подмена"));
    // Same id, other content (surname and rightCount 0), written straight into the folder as if by
    // someone else.
    forged.id = r.id;
    forged.rightCount = 0;
    writeFile(folder.filePath(r.id + ".json"), recordToJson(forged));
    keepRecord(outbox.path(), r);
    const DeliveryReport report = deliverOutbox(outbox.path(), folder.path());
    QCOMPARE(report.delivered, 1);
    QCOMPARE(report.conflicts, 1);
    QCOMPARE(waitingRecords(outbox.path()), 0);
    // The file that was there first is never replaced.
    QCOMPARE(fileBytes(folder.filePath(r.id + ".json")), recordToJson(forged));
    const ClassResults results = loadClassFolder(folder.path());
    QCOMPARE(results.records.size(), 2);
    // With two records, the one whose id is not r.id is the moved run.
    const ClassRecord& moved = results.records[0].id == r.id ? results.records[1] : results.records[0];
    QVERIFY(moved.id != r.id);
    // The new record points back to the id it met and keeps the run's own student and score.
    QCOMPARE(moved.conflictOf, r.id);
    QCOMPARE(moved.student, r.student);
    QCOMPARE(moved.rightCount, r.rightCount);
}

// Whatever the umask, a waiting record is its owner's alone, and an outbox an earlier version left
// open is closed at the next keeping.
void ClassFolderTest::outboxIsPrivate() {
    QTemporaryDir base;
    // The nested "data/outbox" does not exist yet, so keeping must create it and its parent.
    const QString outbox = base.filePath(QStringLiteral("data/outbox"));
    // Umask 0 would leave new files open to all unless their modes are set explicitly. The guard
    // restores the old umask even when a check fails.
    const mode_t old = ::umask(0);
    const auto restore = qScopeGuard([old] { ::umask(old); });
    const ClassRecord r = sampleRecord();
    keepRecord(outbox, r);
    const auto mode = [](const QString& path) {
        struct stat st {};
        // A failed stat gives 07777, which matches none of the expected modes, so the check fails.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
    };
    QCOMPARE(mode(outbox), mode_t(0700));
    QCOMPARE(mode(outbox + u'/' + r.id + ".json"), mode_t(0600));
    QCOMPARE(QDir(outbox).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
    // An outbox left at 0755 stands for one an earlier keeping did not close. The next keeping
    // must take it back to 0700.
    QVERIFY(::chmod(QFile::encodeName(outbox).constData(), 0755) == 0);
    keepRecord(outbox, sampleRecord());
    QCOMPARE(mode(outbox), mode_t(0700));
}

void ClassFolderTest::staleDeliveryPartsGo_data() {
    QTest::addColumn<int>("ageMinutes");
    QTest::addColumn<bool>("withNote");
    QTest::addColumn<bool>("removed");
    // A part two hours old that the outbox notes as its own is removed.
    QTest::newRow("two hours old, noted") << 120 << true << true;
    // Ten minutes is under the hour, so the part may still be being written and stays.
    QTest::newRow("ten minutes old: maybe still written") << 10 << true << false;
    // Without a note in this outbox the part belongs to some other copy and is left alone.
    QTest::newRow("not of this outbox") << 120 << false << false;
}

// A copy stopped during delivery leaves a part in the folder, noted in its outbox: a later
// delivery removes it once it is an hour old, even from a folder it cannot list.
void ClassFolderTest::staleDeliveryPartsGo() {
    QFETCH(int, ageMinutes);
    QFETCH(bool, withNote);
    QFETCH(bool, removed);
    QTemporaryDir outbox, folder;
    // The part is named like a delivery temporary, ".part-" followed by a fresh id.
    const QString part = QStringLiteral(".part-") + newRecordId();
    writeFile(folder.filePath(part), "{\"format\":");
    // The modification time is set back by the row's age, so the hour rule sees an old file.
    const QDateTime then = QDateTime::currentDateTime().addSecs(-60 * ageMinutes);
    QFile file(folder.filePath(part));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(then, QFileDevice::FileModificationTime));
    file.close();
    keepRecord(outbox.path(), sampleRecord());
    if (withNote)
        writeFile(QDir(outbox.path()).filePath(part), {});
    // Old parts or not, the waiting record is still delivered.
    QCOMPARE(deliverOutbox(outbox.path(), folder.path()).delivered, 1);
    QCOMPARE(QFileInfo::exists(folder.filePath(part)), !removed);
    // The note goes together with its part, and stays as long as the part does.
    QCOMPARE(QFileInfo::exists(QDir(outbox.path()).filePath(part)), withNote && !removed);
    QCOMPARE(records(folder.path()).size(), 1);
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
    // A plain file stands where the folder should be.
    if (how == QLatin1String("file"))
        writeFile(folder, "not a folder");
    if (how == QLatin1String("read-only")) {
        // Root ignores the permission bits, so a read-only folder would not refuse it.
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only folder; the full-disk test covers a refusing folder");
        QVERIFY(QDir().mkpath(folder));
        // Read and search for the owner but no write, so a record cannot be created inside.
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    // Each way of failing must leave the record waiting and give error text.
    const DeliveryReport failed = deliverOutbox(outbox.path(), folder);
    QCOMPARE(failed.delivered, 0);
    QCOMPARE(failed.waiting, 1);
    QVERIFY(!failed.error.isEmpty());
    QCOMPARE(waitingRecords(outbox.path()), 1);

    // Removes the plain file if there is one. For the other cases it has nothing to do.
    QFile::remove(folder);
    QVERIFY(QDir().mkpath(folder));
    // Gives the owner write again for the read-only case.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The record arrives on the first delivery once the folder works, and a second delivery finds
    // nothing to send.
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 1);
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 0);
    QCOMPARE(records(folder), QStringList{r.id + ".json"});
    // No temporary is left over from the failed attempt.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A real full file system: the partial file goes, the record waits.
void ClassFolderTest::fullDiskKeepsTheRecord() {
    QTemporaryDir outbox, base;
    const QString folder = base.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(folder));
    // A 4 KiB tmpfs mounted on the folder gives a real full file system. Mounting needs root, so
    // otherwise the test is skipped.
    if (::geteuid() != 0 ||
        ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=4k") != 0)
        QSKIP("needs root and a tmpfs mount to make a full disk");
    // A detached unmount runs on every exit, so a failed check never leaves the mount behind.
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH); });
    // Fill it up first, so the record cannot fit.
    QFile filler(folder + QStringLiteral("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    // 64 KiB asked of a 4 KiB disk: the write is cut short and the disk is full. Its result is not
    // checked on purpose.
    filler.write(QByteArray(64 * 1024, 'x'));
    filler.close();
    ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    const DeliveryReport report = deliverOutbox(outbox.path(), folder);
    QCOMPARE(report.delivered, 0);
    QCOMPARE(report.waiting, 1);
    QVERIFY(records(folder).isEmpty());
    // Only the filler remains, so the partial record file was removed after the failed write.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"filler"});
    QVERIFY(QFile::remove(folder + QStringLiteral("/filler")));
    QCOMPARE(deliverOutbox(outbox.path(), folder).delivered, 1);
    QCOMPARE(records(folder), QStringList{r.id + ".json"});
}

// A teacher's program never finds a record by its name before its bytes are on the disk: the
// record is synced before it is given the name.
void ClassFolderTest::recordReachesTheDiskBeforeItsName() {
    QTemporaryDir outbox, folder;
    const ClassRecord r = sampleRecord();
    keepRecord(outbox.path(), r);
    const QString final = folder.filePath(r.id + ".json");
    // For each sync, notes which file it was (by inode) and whether the final name already existed
    // at that moment.
    struct Sync {
        ino_t inode;
        bool named;
    };
    QList<Sync> syncs;
    // Replaces the sync call the text writer uses. It records the sync and then still does the
    // real fsync, so delivery works as usual.
    textfile::setWriterCalls(textfile::WriterCalls{[&](int fd) {
                                                       struct stat st {};
                                                       ::fstat(fd, &st);
                                                       syncs << Sync{st.st_ino, QFile::exists(final)};
                                                       return ::fsync(fd);
                                                   },
                                                   {}});
    // Puts back the usual writer calls so that later tests run without the hook.
    const auto restore = qScopeGuard([] { textfile::setWriterCalls(std::nullopt); });
    QCOMPARE(deliverOutbox(outbox.path(), folder.path()).delivered, 1);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(final).constData(), &st), 0);
    // Some sync was on the inode that now bears the final name, and the name did not exist yet at
    // that sync. That means the bytes were synced before the rename gave them the name.
    QVERIFY(std::any_of(syncs.begin(), syncs.end(),
                        [&](const Sync& s) { return s.inode == st.st_ino && !s.named; }));
}

void ClassFolderTest::twoCopiesOfOneRecordLeaveItOnce() {
    QTemporaryDir a, b, folder;
    // The same record id from two copies with other bytes (ids that met, or a forged one): whatever
    // names the copies write under on the way, the folder ends with both whole records, the second
    // to arrive under a new id that names the one it met.
    const ClassRecord first = sampleRecord();
    // Same id as the first, other content, kept in a second outbox.
    ClassRecord second = sampleRecord(QStringLiteral("Петров"));
    second.id = first.id;
    keepRecord(a.path(), first);
    keepRecord(b.path(), second);
    // Two child processes deliver at once, racing for the same id in one folder.
    QProcess one, two;
    QVERIFY(deliverInChild(a.path(), folder.path(), one));
    QVERIFY(deliverInChild(b.path(), folder.path(), two));
    const bool finished = one.waitForFinished(60000) && two.waitForFinished(60000);
    // On a timeout both children are killed and reaped before the check fails, so neither outlives
    // the test.
    if (!finished) {
        one.kill();
        two.kill();
        one.waitForFinished(5000);
        two.waitForFinished(5000);
    }
    QVERIFY(finished);
    QCOMPARE(one.exitCode(), 0);
    QCOMPARE(two.exitCode(), 0);
    const QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    // Exactly two files and no temporaries, whichever child came first.
    QCOMPARE(files.size(), 2);
    QVERIFY2(files.contains(first.id + ".json"), qPrintable(files.join(u' ')));
    QStringList surnames;
    for (const QString& name : files) {
        const ClassRecord r = recordFromJson(fileBytes(folder.filePath(name)));
        surnames << r.student[Surname];
        // Each record lies under its own id. The one not holding first.id must name first.id as
        // its conflict. Which surname wins the id is not fixed.
        QCOMPARE(name, r.id + ".json");
        if (r.id != first.id)
            QCOMPARE(r.conflictOf, first.id);
    }
    // Sorting makes the check independent of which child arrived first.
    surnames.sort();
    QCOMPARE(surnames, QStringList({first.student[Surname], second.student[Surname]}));
}

// Valid records are read whatever lies beside them; each other file is listed with its reason.
void ClassFolderTest::teacherReadsEverythingReadable() {
    QTemporaryDir folder;
    // The late record finishes one day after the early one. It is written first, so that file
    // order cannot decide the result order.
    const ClassRecord early = sampleRecord(), late = [] {
        ClassRecord r = sampleRecord(QStringLiteral("Петров"));
        r.finished = r.finished.addDays(1);
        return r;
    }();
    writeFile(folder.filePath(late.id + ".json"), recordToJson(late));
    writeFile(folder.filePath(early.id + ".json"), recordToJson(early));
    // A second copy of the same record under another name is counted as a duplicate, not listed as
    // a problem.
    writeFile(folder.filePath("copy-of-" + early.id + ".json"), recordToJson(early)); // a second copy
    // The first 40 bytes only, which is a damaged record.
    writeFile(folder.filePath("damaged.json"), recordToJson(early).left(40));
    writeFile(folder.filePath("notes.txt"), "a teacher's note");
    // A ".part-" file is a delivery in progress. It is expected among neither records nor
    // problems.
    writeFile(folder.filePath(".part-123"), "a delivery in progress");
    // A folder named like a record.
    QVERIFY(QDir(folder.path()).mkdir("sub.json"));
    // A FIFO named like a record. Opening it to read could block, and the check after loading
    // expects released() to still be 0.
    const FifoGuard pipe(folder.filePath("pipe.json"));
    QVERIFY(pipe.made());
    // One byte over MaxRecordBytes, so it is refused for its size.
    writeFile(folder.filePath("huge.json"), QByteArray(MaxRecordBytes + 1, ' '));
    // A symlink to a valid record is listed as a problem, not followed.
    QVERIFY(QFile::link(folder.filePath(early.id + ".json"), folder.filePath("link.json")));

    int lastDone = -1, lastTotal = -1;
    // The progress callback ends with done equal to total.
    const ClassResults results = loadClassFolder(folder.path(), nullptr, [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    });
    // Results are ordered by finish time, not by file name or writing order.
    QCOMPARE(results.records.size(), 2);
    QCOMPARE(results.records[0].id, early.id); // by end time
    QCOMPARE(results.records[1].id, late.id);
    QCOMPARE(results.duplicates, 1);
    QStringList problems;
    for (const FolderProblem& p : results.problems)
        problems << p.file;
    problems.sort();
    // Every unreadable file is listed, notes.txt included, but the ".part-" file is not.
    QCOMPARE(problems,
             QStringList({"damaged.json", "huge.json", "link.json", "notes.txt", "pipe.json", "sub.json"}));
    QCOMPARE(pipe.released(), 0);
    for (const FolderProblem& p : results.problems) {
        QVERIFY2(!p.reason.isEmpty(), qPrintable(p.file));
        if (p.file == QLatin1String("link.json")) // a record is never read through a link
            QCOMPARE(p.reason, QStringLiteral("символическая ссылка или петля ссылок"));
    }
    QCOMPARE(lastDone, lastTotal);

    // A folder that does not exist gives no records and a single problem for it.
    const ClassResults missing = loadClassFolder(folder.filePath("nowhere"));
    QVERIFY(missing.records.isEmpty());
    QCOMPARE(missing.problems.size(), 1);

    // With the cancel flag already set, the load reports itself cancelled.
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
    // Statistics come sorted by question index, so 1 comes before 5.
    QCOMPARE(stats[0].index, 1);
    QCOMPARE(stats[0].right, 1);
    QCOMPARE(stats[0].commonWrong, 2); // 2 and 3 once each: the lower number
    QCOMPARE(stats[1].index, 5);
    QCOMPARE(stats[1].shown, 3);
    QCOMPARE(stats[1].right, 1);
    QCOMPARE(stats[1].commonWrong, 3);
    QCOMPARE(stats[1].commonWrongCount, 2);
    // Counts indexed by variant, with 0 for none: variant 1 none, variant 2 once, variant 3 twice.
    QCOMPARE(stats[1].chosen, (std::array<int, 4>{0, 0, 1, 2}));
    QCOMPARE(stats[1].rightVariant, 2);
}

void ClassFolderTest::pluralOfTimes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Russian plural for "times": "раза" after 2 to 4, except 12 to 14, and "раз" otherwise. So 22
    // and 104 take "раза", while 12 and 112 take "раз".
    for (const auto& [n, t] : std::initializer_list<std::pair<int, const char*>>{{0, "раз"},
                                                                                 {1, "раз"},
                                                                                 {2, "раза"},
                                                                                 {4, "раза"},
                                                                                 {5, "раз"},
                                                                                 {11, "раз"},
                                                                                 {12, "раз"},
                                                                                 {14, "раз"},
                                                                                 {21, "раз"},
                                                                                 {22, "раза"},
                                                                                 {104, "раза"},
                                                                                 {112, "раз"}})
        QTest::addRow("%d", n) << n << QStringLiteral("выбран %1 ").arg(n) + QString::fromUtf8(t);
}

void ClassFolderTest::pluralOfTimes() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(timesChosen(count), text);
}

// Times in the teacher's local time (the program runs with TZ at +05:00 here, the record was made
// at +03:00).
void ClassFolderTest::csvForSpreadsheets() {
    // A surname holding the separator and quotes makes the cell quoted with its quotes doubled.
    ClassRecord r = sampleRecord(QStringLiteral("Иванова; \"Мария\""));
    // A fixed id keeps the expected bytes constant.
    r.id = QStringLiteral("0d4c7a4e-5b7b-4b47-9d59-3c5d4c1c2a10");
    r.remarks = {{RecordRemark::Kind::UnknownTest, QStringLiteral("тест не найден")},
                 {RecordRemark::Kind::SameIdTwice, QStringLiteral("тот же id")}};
    const QByteArray csv = classCsv({r});
    // The UTF-8 byte order mark leads, then ';' separators and CRLF rows. 2 of 3 is shown as 66,7
    // with a decimal comma. The times are moved from +03:00 to the local +05:00. The two remarks
    // are joined with "; " and quoted because of the separator.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Фамилия;Имя;Отчество;Курс;Группа;Подгруппа;Учетная запись;Тест;Файл теста;Верно;Всего;Процент;"
        "Начало;Окончание;Компьютер;Запись;Проверка\r\n"
        "\"Иванова; \"\"Мария\"\"\";Мария;Петровна;2;ИВТ-21;1;mivanova;Карты Карно;Test_0.tr;2;3;66,7;"
        "14.12.2026 11:05:07;14.12.2026 11:15:07;lab-07;0d4c7a4e-5b7b-4b47-9d59-3c5d4c1c2a10;"
        "\"тест не найден; тот же id\"\r\n";
    QCOMPARE(csv, expected);
}

// Each record one row of the spreadsheet, whatever its fields hold.
void ClassFolderTest::csvQuotesLineBreaks() {
    ClassRecord r = sampleRecord();
    // A CR LF pair and a lone LF inside fields. Both are removed rather than quoted.
    r.host = QStringLiteral("lab\r\n07");
    r.testTitle = QStringLiteral("Карты\nКарно");
    const QByteArray csv = classCsv({r, sampleRecord()});
    // A line break inside a field would split a record over two rows: it is taken out.
    QVERIFY(csv.contains(";КартыКарно;"));
    QVERIFY(csv.contains(";lab07;"));
    // Rows as a spreadsheet counts them: line ends outside quotes.
    int rows = 0;
    bool quoted = false;
    for (char c : csv) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted)
            ++rows;
    }
    QCOMPARE(rows, 3);
}

void ClassFolderTest::csvCellsNeverRun_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    // A cell starting with =, +, - or @ is made text by a leading apostrophe and then quoted.
    QTest::newRow("=") << "=2+3"
                       << "\"'=2+3\"";
    QTest::newRow("= with a link") << "=HYPERLINK(\"http://x\";\"y\")"
                                   << "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\"";
    QTest::newRow("+") << "+cmd|' /C calc'!A0"
                       << "\"'+cmd|' /C calc'!A0\"";
    QTest::newRow("-") << "-2+3"
                       << "\"'-2+3\"";
    QTest::newRow("@") << "@SUM(1+1)"
                       << "\"'@SUM(1+1)\"";
    // The leading TAB or CR is removed first, and the '=' then found at the front gets the
    // apostrophe.
    QTest::newRow("TAB") << "\t=1+1"
                         << "\"'=1+1\"";
    QTest::newRow("CR") << "\r=1+1"
                        << "\"'=1+1\"";
    // Controls go: NUL, ESC, LF and U+0085 are removed and the letters joined.
    QTest::newRow("controls go") << QStringLiteral("Ив") + QChar(0) +
                                        QString::fromUtf16(u"ан\u001bов\n\u0085")
                                 << "Иванов";
    // Direction marks and isolates are removed, so the text shows in its stored order.
    QTest::newRow("direction marks go")
        << QString::fromUtf16(u"\u202Eвонави\u202C\u2066x\u2069\u200F") << QString::fromUtf16(u"вонавиx");
    // The BEL is removed before the formula check, so the '=' behind it is still caught.
    QTest::newRow("a formula behind a control") << QString::fromUtf16(u"\u0007=1") << "\"'=1\"";
    // A '-' inside the text is harmless and is not prefixed.
    QTest::newRow("inside, harmless") << "Петров-Водкин"
                                      << "Петров-Водкин";
    QTest::newRow("plain") << "Иванова"
                           << "Иванова";
}

// Every text a student chose reaches the file as text; our own numbers stay numbers.
void ClassFolderTest::csvCellsNeverRun() {
    QFETCH(QString, text);
    QFETCH(QString, cell);
    // The same text goes into the surname, account, title and computer, which are the four
    // student-chosen cells counted below.
    ClassRecord r = sampleRecord(text);
    r.account = text;
    r.testTitle = text;
    r.host = text;
    r.rightCount = 1;
    // mid(3) drops the three byte order mark bytes before splitting the rows.
    const QStringList rows = QString::fromUtf8(classCsv({r}).mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.size(), 3); // header, the row, the empty rest after the last line break
    const QString row = rows[1];
    QVERIFY2(row.startsWith(cell + u';'), qPrintable(row));
    QCOMPARE(row.count(cell), 4); // surname, account, title and computer alike
    // The program's own numbers stay plain: 1 of 3 gives 33,3 with no apostrophe.
    QVERIFY2(row.contains(QStringLiteral(";1;3;33,3;")), qPrintable(row));
}

// Edited tests: the versions the folder held are all known; a kept file whose bytes are not those
// its name says is no version.
void ClassFolderTest::testVersionsOutliveEdits() {
    QTemporaryDir tests;
    // first has one question and second adds another, giving two.
    const QByteArray first = "Логика\n__________\nВопрос\nа\nб\nв\n1\n",
                     second = first + "__________\nЕще\nа\nб\nв\n2\n";
    writeFile(tests.filePath("Test_0.tr"), first);
    // Loading records the current file's version, so it is still known after the file is edited.
    QVERIFY(loadTestVersions(tests.path()).bySha256.contains(sha256Hex(first)));
    writeFile(tests.filePath("Test_0.tr"), second);
    const QByteArray forged = "Логика\n__________\nВопрос\nа\nб\nв\n3\n";
    // A file in the versions folder under a hash-like name that its bytes do not have must not be
    // taken as a version.
    writeFile(QDir(testVersionsFolder(tests.path())).filePath(sha256Hex(first).replace(0, 1, "f") + ".tr"),
              forged);
    const TestVersions versions = loadTestVersions(tests.path());
    // Exactly the two real versions are known, each with its own question count.
    QCOMPARE(versions.bySha256.size(), 2);
    QCOMPARE(versions.bySha256.value(sha256Hex(first)).questions.size(), 1);
    QCOMPARE(versions.bySha256.value(sha256Hex(second)).questions.size(), 2);
}

void ClassFolderTest::rosterReader_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Columns are compared in this order: surname, given name, patronymic, group, account.
    QTest::addColumn<QStringList>("first"); // surname, name, patronymic, group, account
    QTest::addColumn<int>("count");
    const QByteArray utf8 = "Фамилия;Имя;Отчество;Группа;Учетная запись\r\n"
                            "Иванова;Мария;Петровна;ИВТ-21;mivanova\r\nПетров;Иван;;ИВТ-21;\r\n";
    const QStringList maria{"Иванова", "Мария", "Петровна", "ИВТ-21", "mivanova"};
    QTest::newRow("UTF-8, ';'") << utf8 << maria << 2;
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF" + utf8 << maria << 2;
    // A single-byte encoding with ',' separators and no account column. Patronymic and account
    // come out empty.
    QTest::newRow("Windows-1251, ','")
        << QByteArray("\xD4\xE0\xEC\xE8\xEB\xE8\xFF,\xC8\xEC\xFF,\xC3\xF0\xF3\xEF\xEF\xE0\n"
                      "\xC8\xE2\xE0\xED\xEE\xE2\xE0,\xCC\xE0\xF0\xE8\xFF,\xC8\xC2\xD2-21\n")
        << QStringList{"Иванова", "Мария", "", "ИВТ-21", ""} << 1;
    // Quoted fields with commas and doubled quotes inside are read as one field each.
    QTest::newRow("quoted fields, the other separator inside")
        << QByteArray("\"Фамилия\",\"Имя\",\"Группа\"\n\"Иванова, мл.\",\"Мария \"\"Маша\"\"\",\"ИВТ-21\"\n")
        << QStringList{"Иванова, мл.", "Мария \"Маша\"", "", "ИВТ-21", ""} << 1;
    // A learning platform's export with English headers. The first part of "ИВТ-21, Подгруппа 1",
    // before the comma, is taken as the group.
    QTest::newRow("Moodle participants, English")
        << QByteArray("First name,Last name,ID number,Email address,Roles,Groups,Last access to course\n"
                      "Мария,Иванова,,m@school.ru,Student,\"ИВТ-21, Подгруппа 1\",Never\n")
        << QStringList{"Иванова", "Мария", "", "ИВТ-21", ""} << 1;
    // The username column fills the account.
    QTest::newRow("Moodle users, with user names")
        << QByteArray("username,firstname,lastname,email\nmivanova,Мария,Иванова,m@school.ru\n")
        << QStringList{"Иванова", "Мария", "", "", "mivanova"} << 1;
    // A full name in one column is split into surname, name and patronymic. The empty ";" line is
    // skipped, so the count is 1.
    QTest::newRow("full names") << QByteArray("ФИО;Группа\nИванова Мария Петровна;ИВТ-21\n;\n")
                                << maria.mid(0, 4) + QStringList{""} << 1;
}

// A class list from a spreadsheet or a learning platform, in either encoding and separator.
void ClassFolderTest::rosterReader() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, first);
    QFETCH(int, count);
    const QList<RosterStudent> students = parseRoster(bytes);
    QCOMPARE(students.size(), count);
    const RosterStudent& s = students[0];
    QCOMPARE((QStringList{s.surname, s.givenName, s.patronymic, s.group, s.account}), first);
    // Kept as this program writes it, it reads back the same.
    const QList<RosterStudent> again = parseRoster(rosterCsv(students));
    QCOMPARE(again.size(), count);
    QCOMPARE(again[0].surname, s.surname);
    QCOMPARE(again[0].account, s.account);
    // A list with no surname column is refused.
    QVERIFY_THROWS_EXCEPTION(RecordError, parseRoster("Имя;Группа\nМария;ИВТ-21\n"));
}

// Who has not taken a test: by account where the list gives one, else by name and group.
void ClassFolderTest::missingFromTheList() {
    const QList<RosterStudent> roster = parseRoster("Фамилия;Имя;Группа;Учетная запись\n"
                                                    "Иванова;Мария;ИВТ-21;mivanova\n"
                                                    "Ёлкин;Пётр;ИВТ-21;\n"
                                                    "Елкин;Петр;ИВТ-22;\n"
                                                    "Сидоров;Иван;;sidorov\n");
    // The surname differs, but the account mivanova matches Иванова, so she is not missing.
    ClassRecord byAccount = sampleRecord(QStringLiteral("Другая фамилия")); // mivanova
    // The name "елкин ПЕТР" with group ИВТ-21 matches Ёлкин Пётр of ИВТ-21 despite case and ё/е.
    // It does not match Елкин of ИВТ-22, whose group differs.
    ClassRecord byName = sampleRecord(QStringLiteral("елкин"));
    byName.student[GivenName] = QStringLiteral("ПЕТР");
    byName.account = QStringLiteral("someone");
    const QList<ClassRecord> runs{byAccount, byName};
    QStringList missing;
    // The runs are given as a count and an accessor, so the caller need not build a list of
    // records.
    for (const RosterStudent& s :
         missingStudents(roster, runs.size(), [&runs](qsizetype i) -> const ClassRecord& { return runs[i]; }))
        missing << s.surname + u' ' + s.group;
    // Missing students come in roster order. Сидоров has no group, hence the trailing space.
    QCOMPARE(missing, QStringList({"Елкин ИВТ-22", "Сидоров "}));
}

void ClassFolderTest::regradeFindsAlteredRecords_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("remark");
    QTest::newRow("as delivered") << "" << false;
    QTest::newRow("more right than chosen") << "right+1" << true;
    QTest::newRow("a right variant moved") << "variant" << true;
    QTest::newRow("a question the test lacks") << "index" << true;
    QTest::newRow("fewer questions than the test") << "count" << true;
    // A hash no version holds gives UnknownTest, not a regrade remark.
    QTest::newRow("a test never held") << "hash" << false;
    // An assignment gets no regrade and no UnknownTest, though its hash is in no version.
    QTest::newRow("an assignment, checked apart") << "assignment" << false;
}

// The chosen variants graded again against the test the record names.
void ClassFolderTest::regradeFindsAlteredRecords() {
    QFETCH(QString, change);
    QFETCH(bool, remark);
    // Three questions A, B and C, with right variants 1, 2 and 3 given by each question's last
    // line.
    const QByteArray test =
        "Т\n__________\nA\nа\nб\nв\n1\n__________\nB\nа\nб\nв\n2\n__________\nC\nа\nб\nв\n3\n";
    TestVersions versions;
    LoadFault fault;
    // The version map is keyed by the test's hash, the same key the record names.
    versions.bySha256.insert(sha256Hex(test), parseTest(test, fault));
    ClassRecord r = sampleRecord();
    r.testSha256 = sha256Hex(test);
    // Regraded, question 2 chose 3 of right 3 (right), question 0 chose 2 of right 1 (wrong) and
    // question 1 chose 2 of right 2 (right). That makes 2, agreeing with rightCount.
    r.answers = {{2, 3, 3}, {0, 2, 1}, {1, 2, 2}};
    r.rightCount = 2;
    if (change == QLatin1String("right+1"))
        r.rightCount = 3;
    if (change == QLatin1String("variant"))
        r.answers[1] = {0, 2, 2}, r.rightCount = 3;
    if (change == QLatin1String("index"))
        r.answers[0].index = 5;
    if (change == QLatin1String("count"))
        r.questionCount = 2, r.answers.removeLast(), r.rightCount = 1;
    if (change == QLatin1String("hash"))
        r.testSha256 = sha256Hex("another test");
    if (change == QLatin1String("assignment")) {
        // As submitted: it names its .tra file and carries tasks instead of chosen variants.
        r.testFile = QStringLiteral("Задание_1.tra");
        r.testSha256 = sha256Hex("{\"format\": 1}\n");
        r.answers.clear();
        r.questionCount = 1, r.rightCount = 1;
        r.assignment = RecordAssignment{7, 3, QStringLiteral("sop"), QStringLiteral("иванова|мария"), {}};
        r.assignment->tasks << RecordTask{
            3, QStringLiteral("sop"), {1, 3}, QStringLiteral("X1"), QStringLiteral("minimal")};
    }
    QList<ClassRecord> records{r};
    // Adds remarks to the records in place.
    checkRecords(records, versions);
    bool regraded = false, unknown = false;
    for (const RecordRemark& m : records[0].remarks) {
        regraded |= m.kind == RecordRemark::Kind::RegradeDiffers;
        unknown |= m.kind == RecordRemark::Kind::UnknownTest;
    }
    QCOMPARE(regraded, remark);
    QCOMPARE(unknown, change == QLatin1String("hash"));
}

int main(int argc, char** argv) {
    // A child started with "--deliver" delivers and exits here, before any test runs.
    if (const std::optional<int> code = runDeliveryChild(argc, argv))
        return *code;
    // TZ is set before the application starts and before any time is converted, so CSV times come
    // out at +05:00.
    qputenv("TZ", "Asia/Yekaterinburg"); // the teacher's local time, apart from the records' offset
    QCoreApplication app(argc, argv);
    ClassFolderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_classfolder.moc"
