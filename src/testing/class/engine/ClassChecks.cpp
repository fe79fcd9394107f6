/*
 * Indexes every known version of the class tests by the SHA-256 of their bytes and checks class
 * records against that index and against each other. loadTestVersions first reads Test_0.tr,
 * Test_1.tr, ... as they are now, keeping each as a version on the way, then adds the kept
 * versions whose bytes match their file name. checkRecords rebuilds each record's remarks from the
 * file's owner and change time, a regrade against the version the record names, and ids shared or
 * taken over between records. runLines lays one run out question by question, with the texts of a
 * known version.
 */
#include "ClassChecks.h"

#include "RegularFile.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quiz {
namespace {

const QString kVersionSuffix = QStringLiteral(".tr");

// Exactly 64 characters, all digits or lowercase a–f; any other kept file name (another length,
// uppercase) is passed over.
bool isSha256(const QString& text) {
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// A regular file's bytes up to the limit; empty when it cannot be read or is larger.
bool readTestBytes(const QString& path, QByteArray& bytes) {
    QFile file;
    try {
        platform::openRegularFile(file, path);
    } catch (const std::exception&) {
        return false;
    }
    // The size is checked before reading, so an oversized file is never read whole.
    if (file.size() > MaxTestVersionBytes)
        return false;
    // Reading one byte past the limit catches a file that grew after the size check: it comes back
    // longer than the limit and is refused.
    bytes = file.read(MaxTestVersionBytes + 1);
    return bytes.size() <= MaxTestVersionBytes;
}

void addVersion(TestVersions& versions, const QString& sha, const QByteArray& bytes) {
    // The first version added under a hash stays, so the folder's current tests, added first, are
    // not replaced by their kept copies.
    if (versions.bySha256.contains(sha))
        return;
    LoadFault fault;
    // A version that does not parse as a test is left out, and records of it then get UnknownTest.
    TestFile test = parseTest(bytes, fault);
    if (!fault)
        versions.bySha256.insert(sha, std::move(test));
}

RecordRemark remark(RecordRemark::Kind kind, const QString& text) {
    return RecordRemark{kind, text};
}

// The run graded again against the questions it was asked; empty when it agrees.
QString regrade(const ClassRecord& r, const TestFile& test) {
    // The question count is compared first; e.g. a test of 10 questions and a record of 12 give "в
    // тесте 10 вопросов, в записи 12".
    if (r.questionCount != test.questions.size())
        return QStringLiteral("в тесте %1 вопросов, в записи %2")
            .arg(test.questions.size())
            .arg(r.questionCount);
    int right = 0;
    for (const RecordAnswer& a : r.answers) {
        // Question numbers in the messages are one-based, hence index + 1.
        if (a.index >= test.questions.size())
            return QStringLiteral("в записи есть вопрос %1, которого нет в тесте").arg(a.index + 1);
        const int truth = test.questions[a.index].right;
        if (a.right != truth)
            return QStringLiteral("верный вариант вопроса %1 в тесте %2, в записи %3")
                .arg(a.index + 1)
                .arg(truth)
                .arg(a.right);
        // The bool adds 1 for each chosen variant that is the test's right one.
        right += a.chosen == truth;
    }
    // E.g. three answers chosen right but rightCount 4 gives "верно 3, в записи 4".
    if (right != r.rightCount)
        return QStringLiteral("по выбранным вариантам верно %1, в записи %2").arg(right).arg(r.rightCount);
    return {};
}

} // namespace

QString testVersionsFolder(const QString& testsFolder) {
    return QDir(testsFolder).filePath(QStringLiteral("test-versions"));
}

bool rememberTestVersion(const QString& testsFolder, const QByteArray& bytes) {
    // Refused before hashing, so no kept version is larger than loadTestVersions would read.
    if (bytes.size() > MaxTestVersionBytes)
        return false;
    const QString folder = testVersionsFolder(testsFolder);
    const QString path = QDir(folder).filePath(sha256Hex(bytes) + kVersionSuffix);
    // A file already under this hash name counts as kept without being read; loadTestVersions
    // later takes it only if its bytes have that hash.
    if (QFileInfo::exists(path))
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(path);
    // QSaveFile writes aside and renames on commit, so a short write or a failed commit leaves
    // nothing under the hash name.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void rememberTestFileVersion(const QString& path, const QByteArray& bytes) {
    const QString tests = teacher::programFolder();
    // Only a file directly in the tests folder is kept, not one in a subfolder; whether keeping
    // worked is not reported.
    if (QFileInfo(path).absolutePath() == QFileInfo(tests).absoluteFilePath())
        rememberTestVersion(tests, bytes);
}

TestVersions loadTestVersions(const QString& testsFolder, const std::atomic_bool* cancel) {
    TestVersions versions;
    // The scan ends at the first number with no regular file, so a gap hides the tests after it; a
    // file that cannot be read or is too big is skipped without ending it.
    for (int n = 0;; ++n) {
        if (cancel && cancel->load())
            return versions;
        const QString path = testFilePath(testsFolder, n);
        if (!QFileInfo(path).isFile())
            break;
        QByteArray bytes;
        if (!readTestBytes(path, bytes))
            continue;
        // Its result is ignored: the version still enters the index when the versions folder
        // cannot be written.
        rememberTestVersion(testsFolder, bytes);
        addVersion(versions, sha256Hex(bytes), bytes);
    }
    const QDir kept(testVersionsFolder(testsFolder));
    for (const QString& name : kept.entryList({u'*' + kVersionSuffix}, QDir::Files)) {
        if (cancel && cancel->load())
            return versions;
        const QString sha = name.chopped(kVersionSuffix.size());
        QByteArray bytes;
        // A kept file whose bytes are not those its name says is no version of anything.
        if (isSha256(sha) && !versions.bySha256.contains(sha) && readTestBytes(kept.filePath(name), bytes) &&
            sha256Hex(bytes) == sha)
            addVersion(versions, sha, bytes);
    }
    return versions;
}

void checkRecords(QList<ClassRecord>& records, const TestVersions& versions, const CheckRules& rules) {
    // The records of each id seen more than once; counting first spares a list per record.
    QHash<QString, int> idCount;
    // Ids are counted first, so byId holds lists only for ids seen more than once.
    idCount.reserve(records.size());
    for (const ClassRecord& r : std::as_const(records))
        ++idCount[r.id];
    QHash<QString, QList<int>> byId;
    for (int i = 0; i < records.size(); ++i)
        if (idCount.value(records[i].id) > 1)
            byId[records[i].id] << i;
    using Kind = RecordRemark::Kind;
    for (int i = 0; i < records.size(); ++i) {
        ClassRecord& r = records[i];
        // Cleared first, so checking the same records again does not pile up remarks.
        r.remarks.clear();
        // A negative owner means the file's owner is not known, and no owner check is made.
        if (r.file.owner >= 0 && r.file.ownerName != r.account)
            r.remarks << remark(
                Kind::OwnerMismatch,
                r.file.ownerName.isEmpty()
                    ? QStringLiteral("владелец файла (uid %1) не известен на этом компьютере, "
                                     "запись называет «%2»")
                          .arg(r.file.owner)
                          .arg(r.account)
                    : QStringLiteral("файл создан учетной записью «%1», а запись называет «%2»")
                          .arg(r.file.ownerName, r.account));
        const QDateTime arrived = r.delivered.isValid() ? r.delivered : r.finished;
        // secsTo is negative for a change before arrival; e.g. arrival 10:00 and change 10:11 give
        // 660 s, over the default 600, so a remark.
        if (r.file.changed.isValid() && arrived.secsTo(r.file.changed) > rules.changeSlackSeconds)
            r.remarks << remark(Kind::ChangedAfterDelivery, QStringLiteral("файл изменен после сдачи (%1)")
                                                                .arg(r.file.changed.toLocalTime().toString(
                                                                    QStringLiteral("dd.MM.yyyy HH:mm"))));
        // An assignment record names its .tra file, never a test: the assignment regrade checks it.
        if (!r.assignment) {
            const auto test = versions.bySha256.constFind(r.testSha256);
            if (test == versions.bySha256.cend())
                r.remarks << remark(
                    Kind::UnknownTest,
                    QStringLiteral("тест с такой контрольной суммой в папке тестов не найден"));
            else if (const QString differs = regrade(r, *test); !differs.isEmpty())
                r.remarks << remark(Kind::RegradeDiffers, QStringLiteral("повторная проверка: ") + differs);
        }
        // Each record of a shared id names the files of all the others; for A and B, A names B's
        // file and B names A's.
        if (const auto same = byId.constFind(r.id); same != byId.cend()) {
            QStringList others;
            for (int j : *same)
                if (j != i)
                    others << records[j].file.name;
            r.remarks << remark(
                Kind::SameIdTwice,
                QStringLiteral("тот же id, что у записи в файле %1").arg(others.join(QStringLiteral(", "))));
        }
        if (!r.conflictOf.isEmpty())
            r.remarks << remark(
                Kind::IdConflict,
                QStringLiteral("доставлена под новым id: id %1 был занят другим файлом").arg(r.conflictOf));
    }
    // The record whose id another took over at delivery is marked as well.
    QHash<QString, QString> takenBy;
    // Maps the old id to the id the record was delivered under; when two records name the same old
    // id, the later one wins.
    for (const ClassRecord& r : std::as_const(records))
        if (!r.conflictOf.isEmpty())
            takenBy.insert(r.conflictOf, r.id);
    if (takenBy.isEmpty())
        return;
    // Marks the record still holding the old id, naming the new id it was moved to.
    for (ClassRecord& r : records)
        if (const auto it = takenBy.constFind(r.id); it != takenBy.cend())
            r.remarks << remark(
                Kind::IdConflict,
                QStringLiteral("id этой записи был у другой записи, доставленной под id %1").arg(*it));
}

QList<RunLine> runLines(const ClassRecord& record, const TestFile* test) {
    QList<RunLine> lines;
    for (const RecordAnswer& a : record.answers) {
        RunLine line;
        line.index = a.index;
        line.chosen = a.chosen;
        // The record's right variant stands until a known version with this question replaces it.
        line.right = a.right;
        if (test && a.index < test->questions.size()) {
            const Question& q = test->questions[a.index];
            line.question = q.text;
            line.right = q.right;
            // Variants 1–3 map to variants[0..2]; any other number leaves the text empty.
            if (a.chosen >= 1 && a.chosen <= 3)
                line.chosenText = q.variants[size_t(a.chosen - 1)];
            if (q.right >= 1 && q.right <= 3)
                line.rightText = q.variants[size_t(q.right - 1)];
        }
        // Choice 0 means no answer and is never correct, even when the right variant is also 0.
        line.correct = a.chosen != 0 && a.chosen == line.right;
        lines << line;
    }
    return lines;
}

} // namespace quiz
