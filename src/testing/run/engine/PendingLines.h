#pragma once
// Result lines on their way into a history log. A finished run's line is first kept here, in the
// student's own folder, and only then appended; it leaves this folder once it is in its log. So
// a line whose log another copy holds locked, or whose write hangs when the program quits, is not
// lost: it waits here and goes in later (when the lock frees, or at the next start), once and in
// the order the runs ended.
//
// Exactly once: every line is appended under its log's lock, and only while its waiting file is
// still here, so that two copies never both write it. Just before its bytes go in, the place they
// go to is noted beside the line; a copy stopped after that point has its line found there later
// instead of written again.
#include "HistoryLog.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace history {

// The folder of waiting lines: <AppLocalDataLocation>/history-pending, private to the user.
QString defaultPendingFolder();
// Tests put it elsewhere; an empty folder restores the default.
void setPendingFolder(const QString& folder);
QString pendingFolder();

struct PendingLine {
    QString id; // the file's name, which orders the lines by the time they were kept
    QString logPath;
    QString line;
    textfile::Encoding encodingWhenNew = textfile::Encoding::Ansi;
    qint64 startedAt = -1; // where an append of it began, -1 when none did
};

// Keeps a line for the log at `logPath` (absolute) and returns its id. The file is written
// without waiting for the disk, so that storage that stalls cannot hold this up; a private
// folder (0700) and file (0600), as the line names the student. Throws EFCreateError.
QString keepLine(const QString& folder, const QString& logPath, const QString& line,
                 textfile::Encoding encodingWhenNew);

// Whether the line of `id` still waits.
bool lineWaits(const QString& folder, const QString& id);

// The lines waiting, oldest first. Files that cannot be read as a waiting line are left alone.
QList<PendingLine> waitingLines(const QString& folder);

struct PendingResult {
    QStringList written; // ids now in their logs (also those another copy had written)
    QStringList waiting; // ids still waiting for a busy log
    QStringList failed;  // ids whose log will not take them: given up, with the errors below
    QStringList errors;  // the standard error report's texts of those
    bool logTouched = false;
};

// The append itself, so that the caller can follow its log: appendToLog with the hook.
using PendingAppend =
    std::function<void(const PendingLine& line, int lockWaitMs, const BeforeWrite& beforeWrite)>;

// Appends every waiting line to its log in order, each waiting at most `lockWaitMs` for its log's
// lock. A busy log keeps its line and every later line of the same log waiting; a log that will
// not take a line (read-only, full, not a file) gives it up with its error, as a direct append
// would report it; a line whose log's folder is gone is given up without one.
PendingResult writeWaitingLines(const QString& folder, int lockWaitMs, const PendingAppend& append = {});

} // namespace history
