#pragma once
// The class results folder: every finished run leaves one record there, the teacher's copy reads
// them all. A shared folder of the school's file server (or /var/lib/brovinta/results on one
// machine) is the only meeting place; there is no server of ours.
//
// Writing: a record first waits in the student's own outbox, then is delivered. Delivery creates
// a file under a temporary name nobody used before, writes and syncs it, and only then gives it
// its final name "<id>.json" without ever replacing a file; a teacher never reads half a record.
// A record whose final name already exists with the same run arrived earlier (the copy was
// stopped before it could clear its outbox), so each record is delivered once. A name taken by
// other content is a conflict: the run goes in under a new id that names the old one.
//
// The outbox and its records are private (0700, 0600) whatever the umask: other students on the
// computer can neither read a waiting record nor learn its id.
#include "ClassRecord.h"

#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <atomic>
#include <functional>

namespace quiz {

// The student's outbox: <AppLocalDataLocation>/outbox.
QString defaultOutbox();

// Keeps a record in the outbox, written whole under "<id>.json", readable by its owner alone.
// Throws EFCreateError (with the system's reason) when the outbox cannot be written.
void keepRecord(const QString& outbox, const ClassRecord& record);

// Keeps a record as keepRecord does, without waiting for the disk: the record is there whole at
// once (a program stopped on the way leaves it or nothing), and survives a power failure only
// after syncKeptRecord. Returns its file. Throws EFCreateError.
QString keepRecordUnsynced(const QString& outbox, const ClassRecord& record);
// Waits until the bytes of a record kept that way are on the disk; a record delivered meanwhile
// is no error. Throws EFCreateError with the system's reason.
void syncKeptRecord(const QString& path);

// The number of records waiting in an outbox.
int waitingRecords(const QString& outbox);

struct DeliveryReport {
    int delivered = 0; // records now in the folder (also those that had arrived before)
    int waiting = 0;   // records still in the outbox
    int conflicts = 0; // records delivered under a new id, their own being taken
    QString error;     // why the first record that stayed could not be delivered, else empty
};

// Delivers every record of the outbox into `folder` as described above, stamped with the time of
// delivery, and removes each delivered one from the outbox. Parts that a stopped delivery from
// this outbox left in the folder are removed once they are an hour old. Never throws; a folder that is
// missing, full or closed to writing leaves the records waiting and says why. Stops between records when
// `cancel` is set.
DeliveryReport deliverOutbox(const QString& outbox, const QString& folder,
                             const std::atomic_bool* cancel = nullptr);

// A file of the folder that is not a readable record, with the reason in Russian.
struct FolderProblem {
    QString file;
    QString reason;
};

struct ClassResults {
    // Ordered by end time; each with the facts of its file. A byte-for-byte copy of a record is
    // counted, not kept; the same id with other content is kept twice.
    QList<ClassRecord> records;
    QList<FolderProblem> problems;
    int duplicates = 0;     // further identical copies of a record already read
    bool cancelled = false; // the load was stopped before the end
};

// Largest record file read; anything larger is listed as damaged.
inline constexpr qint64 MaxRecordBytes = 1 << 20;

// Reads every file of the folder. Records in files named "*.json" are kept; other
// files, damaged records, records of a newer format and files that are not regular files are
// listed as problems and never stop the rest. Temporary files of a delivery in progress are
// skipped. `progress(done, total)` is called now and then; `cancel` stops the load between files.
// A folder that cannot be listed gives no records and one problem naming it.
ClassResults loadClassFolder(const QString& folder, const std::atomic_bool* cancel = nullptr,
                             const std::function<void(int, int)>& progress = {});

// How one question of a test fared over a set of records of that test.
struct QuestionStats {
    int index = 0;               // the question's position in the test file
    int shown = 0;               // records that asked it
    int right = 0;               // of them, answered right
    int commonWrong = 0;         // the wrong variant chosen most often (1..3), 0 when none was
    int commonWrongCount = 0;    // how often it was chosen
    std::array<int, 4> chosen{}; // how often each variant (1..3) was chosen; [0]: no answer
    int rightVariant = 0;        // the right variant as the records give it
};

// Per question, ordered by index. A tie between wrong variants goes to the lower number.
QList<QuestionStats> questionStats(const QList<ClassRecord>& records);
// The same over `count` records picked by position.
QList<QuestionStats> questionStats(qsizetype count,
                                   const std::function<const ClassRecord&(qsizetype)>& record);

// "выбран 1 раз", "выбран 2 раза", "выбран 5 раз": the Russian plural of the count.
QString timesChosen(int count);

// The share of right answers of a record, in percent (0 for a test without questions).
double percentRight(const ClassRecord& record);

// The remarks of a record as one line of text; empty when it has none.
QString remarksText(const ClassRecord& record);

// The records as a spreadsheet: UTF-8 with a byte-order mark, ';' between fields, CR LF after
// every row, a field quoted when it holds ';' or a quote. The header row names the columns;
// "Учетная запись" maps to a learning platform's user name and "Процент" to a grade, "Проверка"
// holds the remarks. No cell can be made to run: text from a record loses its control and
// direction characters, and text that begins with '=', '+', '-' or '@' is written with an
// apostrophe before it, quoted (OWASP's rule); the numbers and times are written as such.
QByteArray classCsv(const QList<ClassRecord>& records);

// The class results folder as the settings file of the program folder keeps it (section Class,
// key ResultsFolder); empty when none is set. Both throw as teacher::readSetting and
// teacher::writeSetting do.
QString readResultsFolderSetting(const QString& programFolder);
void writeResultsFolderSetting(const QString& programFolder, const QString& folder);

// Terms: each a subfolder of the first class results folder (the terms' root, key TermsRoot).
// Nothing of an earlier term is moved or deleted.
QString readTermsRootSetting(const QString& programFolder);
void writeTermsRootSetting(const QString& programFolder, const QString& root);

// Makes "<root>/<name>" with the root's owner, group and mode (set-group-id and sticky bits
// included), as far as this account may set them; a mode it cannot set is an error. Returns the
// new folder. Throws EFCreateError (a name that is no plain folder name, a folder that exists,
// no permission).
QString makeTermFolder(const QString& root, const QString& name);

// The root and its subfolders, the root first, then by name.
QStringList termFolders(const QString& root);

} // namespace quiz
