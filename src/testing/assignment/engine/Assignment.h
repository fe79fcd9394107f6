#pragma once
// Individual assignments: a small file (".tra") holds a title, a seed and the shape of the tasks,
// never a function or an answer. Each student's functions are drawn from the seed and his
// normalised identity, so the same student always gets the same tasks and neighbours get others
// of the same difficulty; his typed answers are graded by the trainer's parser and the exact
// minimiser, and the teacher's copy grades a record again from the same seed and identity.
//
// Drawing uses SHA-256 and SplitMix64 only (never the standard library's distributions, whose
// results differ between library versions), so a student's tasks are the same on every machine
// and in every version of the program that reads format 1.
#include "ClassRecord.h"
#include "ClassRoster.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <stdexcept>

namespace assignment {

inline constexpr int FileFormat = 1;
inline constexpr qint64 MaxFileBytes = 16 * 1024; // an assignment file is a few hundred bytes
inline constexpr qint64 MinSeed = 1;
inline constexpr qint64 MaxSeed = 999'999'999'999; // twelve digits: exact in every JSON reader
inline constexpr int MinTasks = 1, MaxTasks = 20;
inline constexpr int MinVariables = 3, MaxVariables = 8;
inline constexpr int MaxTitleLength = 200;
// An answer is kept in a record up to one character past what the parser reads, so that a
// regrade of a too long answer still finds it too long.
inline constexpr int MaxRecordedAnswer = 8001;
inline constexpr const char* FileSuffix = ".tra";

enum class Form { SumOfProducts, ProductOfSums };
enum class Forms { SumOfProducts, ProductOfSums, Both }; // Both: alternating, the first a sum

struct Assignment {
    QString title;
    qint64 seed = MinSeed;
    int taskCount = 10;
    int variables = 4;
    Forms forms = Forms::SumOfProducts;
    bool operator==(const Assignment&) const = default;
};

// A file or a value that is not an assignment this program can use; `reason` is a Russian
// sentence for the user.
struct AssignmentError : std::runtime_error {
    explicit AssignmentError(const QString& reason)
        : std::runtime_error(reason.toStdString()), reason(reason) {}
    QString reason;
};

// Throws AssignmentError when a field is out of its range (an empty title is allowed).
void validate(const Assignment& a);
// UTF-8 JSON ending with a line break. Throws as validate.
QByteArray toBytes(const Assignment& a);
// Throws AssignmentError for bytes that are too many, not JSON, not an assignment, of a newer
// format, or with a field missing or out of range.
Assignment fromBytes(const QByteArray& bytes);

// Reads a file without waiting on a FIFO or a device and without reading more than
// MaxFileBytes + 1 bytes; `bytes` receives what was read (for its hash). Throws AssignmentError.
Assignment readFile(const QString& path, QByteArray* bytes = nullptr);
// Creates "Задание_<n>.tra" with the lowest free number in `folder`, never replacing a file, and
// returns its path. Throws AssignmentError naming the system's reason.
QString writeNewFile(const QString& folder, const Assignment& a);
// A fresh seed in MinSeed..MaxSeed from the system's random source.
qint64 randomSeed();

// The identity the functions are drawn from: the six student fields, each with blanks trimmed and
// runs of blanks made one, in lower case, with ё as е, joined by "|" (a "|" typed in a field
// counts as a blank). Empty when every field is empty.
QString normalisedIdentity(const std::array<QString, 6>& fields);

using Ones = std::bitset<256>; // minterm m gives variable v the value of bit v - 1 of m

struct Task {
    int variables = 0;
    Form form = Form::SumOfProducts;
    Ones ones;
    int minimumLiterals = 0; // of the proven minimum in the form asked
    int minimumProducts = 0; // products of a sum, or sums of a product
    QString minimumForm;     // that minimum in the trainer's notation
    bool operator==(const Task&) const = default;
};

// The difficulty every drawn task meets, for a count of variables: the proven minimum of the form
// asked has between minProducts and maxProducts terms and each term of the drawing between
// minLiterals and maxLiterals literals; from four variables on, the essential terms alone never
// cover the function.
struct Difficulty {
    int minProducts, maxProducts;
    int minLiterals, maxLiterals;
};
Difficulty difficultyFor(int variables);
// The number of terms of task `index`'s minimum: it depends on the seed and the index only, so
// every student gets the same size class.
int sizeClass(const Assignment& a, int index);
Form formOf(const Assignment& a, int index);

// A task of any function, with its minimum proven here (hand-made tasks, tests).
Task makeTask(int variables, Form form, const Ones& ones);

// Task `index` (from 0) of a student. `identity` is taken as it is (normalise it first).
Task drawTask(const Assignment& a, const QString& identity, int index);
QList<Task> drawTasks(const Assignment& a, const QString& identity);

// The ones as the student sees them: "1, 3, 7".
QString onesText(const Task& task);
QList<int> onesList(const Task& task);

enum class Verdict { Minimal, NotMinimal, Wrong };
// "верно и минимально", "верно, но не минимально", "неверно".
QString verdictText(Verdict v);

struct Grade {
    Verdict verdict = Verdict::Wrong;
    QString text; // the verdict and why: the minimum's size, a differing row, or the fault
    int minimumLiterals = 0;
    int minimumProducts = 0;
};
// Grades one answer in the trainer's notation against the task's proven minimum (as drawTask or
// makeTask made it). Never throws for any text; an empty, too long or unreadable answer is wrong
// with the reason.
Grade grade(const Task& task, const QString& answer);

// A share of "верно и минимально" in percent, as the class results show runs.
int markPercent(const QList<Verdict>& verdicts);

// The record of a submitted assignment (the program's version, times and the account are the
// caller's). Answers longer than MaxRecordedAnswer are cut there.
quiz::ClassRecord makeRecord(const Assignment& a, const QByteArray& fileBytes, const QString& fileName,
                             const std::array<QString, 6>& student, const QList<Task>& tasks,
                             const QStringList& answers, const QList<Grade>& grades);

// A regrade of one record.
struct TaskRegrade {
    QString answer;
    QString recordedVerdict;
    QString verdict;     // found now
    QString minimumForm; // a proven minimum in the form asked
    int minimumLiterals = 0;
    int minimumProducts = 0;
};
struct Regrade {
    QStringList remarks; // empty when everything agrees
    QList<TaskRegrade> tasks;
};
// The assignment files of a folder by the SHA-256 of their bytes; files that cannot be read are
// left out.
using AssignmentFiles = QHash<QString, Assignment>;
AssignmentFiles assignmentFilesIn(const QString& folder);

// Rebuilds each task from the record's seed and identity and grades its answer again. Remarks:
// an identity that is not the record's student, a function that is not that student's, a verdict
// that differs, a task count or shape that does not match; with `files`, also a record whose
// assignment file is not among them or whose seed and shape are not that file's. `stop` ends
// early with a remark.
Regrade regrade(const quiz::ClassRecord& record, const std::atomic_bool* stop = nullptr,
                const AssignmentFiles* files = nullptr);

// Remarks across records: an account whose identity differs from the one it used before (in the
// order of the list), and, when there is a class list, a record whose student is not on it (matched
// as quiz::missingStudents matches a run to a listed student). Keyed by record id.
QHash<QString, QStringList> identityRemarks(const QList<quiz::ClassRecord>& records,
                                            const QList<quiz::RosterStudent>& classList = {});

} // namespace assignment
