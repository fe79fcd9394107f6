#pragma once
// What the teacher's copy checks in every record of the class folder. A record is written by the
// student's copy, so its content proves nothing by itself; these checks compare it with what the
// student cannot choose: the file's owner and change time as the file system keeps them, the tests
// this computer's tests folder holds or has held, and the other records of the folder.
//
// They do not see a run made by someone else at the student's keyboard, a test file changed and put
// back between two looks at the folder, nor a record its author wrote whole with the right hash,
// a right grade and his own account.
#include "ClassRecord.h"
#include "TestFile.h"

#include <QHash>
#include <QString>

#include <atomic>

namespace quiz {

// Every version of a test the tests folder has held, by the SHA-256 of its bytes, so that records
// of a test edited since are still checked against the questions they were asked. Kept in
// "<tests folder>/test-versions/<sha256>.tr", the version's own bytes.
QString testVersionsFolder(const QString& testsFolder);

// Keeps `bytes` as a version of a test of the folder, once per hash; a version already kept is not
// written again. False when it cannot be written (a folder the account may not write to).
bool rememberTestVersion(const QString& testsFolder, const QByteArray& bytes);

// The same for a test file about to be replaced or just written at `path`, when it lies in the
// program's tests folder; a test elsewhere is no test of the class.
void rememberTestFileVersion(const QString& path, const QByteArray& bytes);

// The largest test file taken into the index.
inline constexpr qint64 MaxTestVersionBytes = 16 << 20;

struct TestVersions {
    QHash<QString, TestFile> bySha256; // the versions that load as tests
};

// The versions kept, and the tests Test_0.tr, Test_1.tr, ... of the folder as they are now (kept
// as versions on the way, where the folder can be written). Stops early when `cancel` is set.
TestVersions loadTestVersions(const QString& testsFolder, const std::atomic_bool* cancel = nullptr);

struct CheckRules {
    // A file changed later than this after its delivery (or, for a record without a delivery time,
    // after the run's end) was changed after it arrived; delivery itself moves the change time by
    // a moment only.
    qint64 changeSlackSeconds = 600;
};

// Adds to each record the remarks it earns; a record without remarks passed every check.
void checkRecords(QList<ClassRecord>& records, const TestVersions& versions, const CheckRules& rules = {});

// One question of a run as the teacher looks at it afterwards.
struct RunLine {
    int index = 0;    // the question's position in the test file
    QString question; // empty when the test version is not known
    int chosen = 0;   // 0: no answer
    QString chosenText;
    int right = 0; // the right variant by the test when known, else by the record
    QString rightText;
    bool correct = false;
};

// The run's questions in the order shown, with the texts of `test` when it is the version run.
QList<RunLine> runLines(const ClassRecord& record, const TestFile* test);

} // namespace quiz
