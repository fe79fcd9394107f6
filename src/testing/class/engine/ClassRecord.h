#pragma once
// One finished run as the teacher's class folder keeps it: a UTF-8 JSON file, one per run, that
// the student's copy of the program creates and the teacher's copy reads.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <optional>
#include <stdexcept>

namespace quiz {

// The newest format version; a reader takes records of this version and older ones and refuses
// newer ones. Version 2 adds the optional "assignment" part; a record without one is still
// written as version 1, so that an older copy at the teacher's desk reads test runs as before.
inline constexpr int ClassRecordFormat = 2;

struct RecordAnswer {
    int index = 0;  // the question's position in the test file, from 0
    int chosen = 0; // 1..3, or 0 when no variant was chosen
    int right = 0;  // the right variant as the file gives it (its low 8 bits)
};

// What the teacher's copy found out about the file a record was read from; not part of its bytes.
struct RecordFile {
    QString name;      // the file's name in the class folder
    qint64 owner = -1; // the owner's user id, -1 when not known
    QString ownerName; // the owner's account name, empty when this computer has none for the id
    QDateTime changed; // the file's change time (ctime): any write, rename or change of mode moves it
};

// Why the teacher's copy doubts a record. The kind is for code; the text says it in Russian.
struct RecordRemark {
    enum class Kind {
        OwnerMismatch,
        ChangedAfterDelivery,
        UnknownTest,
        RegradeDiffers,
        SameIdTwice,
        IdConflict
    };
    Kind kind;
    QString text;
};

// One task of a submitted assignment: the student's function, his answer and its verdict.
struct RecordTask {
    int variables = 0;
    QString form; // "sop" (a sum of products asked) or "pos"
    QList<int> ones;
    QString answer;  // as typed, at most 8,001 characters
    QString verdict; // "minimal", "notMinimal" or "wrong"
    bool operator==(const RecordTask&) const = default;
};

// A submitted assignment: what the tasks were drawn from. The test's title, file and SHA-256 of
// the record name the assignment file.
struct RecordAssignment {
    qint64 seed = 0;
    int variables = 0;
    QString forms;    // "sop", "pos" or "both"
    QString identity; // the normalised identity the functions were drawn for
    QList<RecordTask> tasks;
    bool operator==(const RecordAssignment&) const = default;
};

// The six student fields, in the order of the student dialog.
enum StudentField { Surname, GivenName, Patronymic, Course, Group, Subgroup };

struct ClassRecord {
    QString id;      // a UUID without braces, unique per run; also the file's name
    QString version; // the program's version
    QString testTitle;
    QString testFile;   // the file name, without its folder
    QString testSha256; // of the file's bytes when the run started, lower-case hex
    std::array<QString, 6> student;
    bool studentNamed = false; // false: nobody entered student data
    QString account, host;
    QDateTime started, finished; // written as ISO 8601 with the UTC offset
    int questionCount = 0;
    int rightCount = 0;
    QList<RecordAnswer> answers;                // in the order shown
    std::optional<RecordAssignment> assignment; // a submitted assignment instead of a test run
    QDateTime delivered; // set as the record enters the class folder; invalid while it waits
    QString conflictOf;  // the id it was made under, when another file in the folder had taken it

    // Filled by the teacher's copy, never written.
    RecordFile file;
    QList<RecordRemark> remarks;
};

// Bytes that are not a record this program can read; `reason` says why, in Russian.
struct RecordError : std::runtime_error {
    explicit RecordError(const QString& reason) : std::runtime_error(reason.toStdString()), reason(reason) {}
    QString reason;
};

// A fresh id (a random UUID without braces).
QString newRecordId();

// The record as compact UTF-8 JSON ending with a line break. "delivered" and "conflictOf" are
// written only when set; a reader of the same format version that does not know them skips them.
QByteArray recordToJson(const ClassRecord& record);

// Reads a record back. Throws RecordError when the bytes are not JSON, not a record, of a newer
// format, or when a field is missing, of the wrong type or out of range (an answer's variant
// outside 0..3, more right answers than questions).
ClassRecord recordFromJson(const QByteArray& json);
// The same through the general JSON reader alone; recordFromJson takes a quicker way for records
// as this program writes them and must read or refuse every input just as this does.
ClassRecord recordFromJsonFully(const QByteArray& json);

// The lower-case hex SHA-256 of bytes.
QString sha256Hex(const QByteArray& bytes);
// The same of a file's bytes, read in pieces whatever its size; empty when the file cannot be
// read, or once `stop` is set.
QString fileSha256Hex(const QString& path, const std::atomic<bool>* stop = nullptr);

} // namespace quiz
