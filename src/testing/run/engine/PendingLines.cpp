/*
 * Keeps result lines as small JSON entry files in a per-user folder and later appends them to
 * their logs. keepLine writes an entry through writeEntry. waitingLines reads the entries back in
 * name order, and newId makes each name begin with the time in milliseconds. writeWaitingLines
 * appends each entry through a BeforeWrite hook that runs under the log's lock: it checks that the
 * entry is still there, drops a line already found in the log, and notes the log's size in the
 * entry before any byte goes in. The folder override is one value for the whole process, guarded
 * by folderMutex.
 */
#include "PendingLines.h"

#include "PlatformErrors.h"
#include "TextFile.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace history {
namespace {

const QString kSuffix = QStringLiteral(".line");
// readEntry reads at most this many bytes (1 MiB) of an entry; a longer file is parsed cut short,
// its JSON does not parse, the object is empty and the entry is skipped.
constexpr qint64 MaxPendingBytes = 1 << 20;

QMutex& folderMutex() {
    static QMutex mutex;
    return mutex;
}

QString& folderOverride() {
    static QString folder;
    return folder;
}

QString pathOf(const QString& folder, const QString& id) {
    return folder + u'/' + id + kSuffix;
}

QByteArray toJson(const PendingLine& p) {
    QJsonObject o;
    o[QStringLiteral("log")] = p.logPath;
    o[QStringLiteral("line")] = p.line;
    o[QStringLiteral("encoding")] = int(p.encodingWhenNew);
    o[QStringLiteral("startedAt")] = double(p.startedAt);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Written whole under a temporary name and renamed over, without fsync: a stalled disk must not
// hold the line up, and what the system has taken survives the program.
void writeEntry(const QString& folder, const PendingLine& p) {
    const QString target = pathOf(folder, p.id);
    // The leading dot and the ".tmp" ending keep a half-written entry out of waitingLines'
    // "*.line" filter.
    const QByteArray temporary =
        QFile::encodeName(folder + QStringLiteral("/.") + p.id + QStringLiteral(".tmp"));
    const QByteArray bytes = toJson(p);
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EFCreateError(target, systemErrorReason(errno));
    // A failed close is recorded only when the write succeeded, so the first error is the one
    // reported.
    int error = textfile::writeFully(fd, bytes.constData(), bytes.size());
    if (::close(fd) != 0 && !error)
        error = errno;
    // The rename puts the whole entry in place at once, so a reader sees the old entry or the new
    // one, never part of one.
    if (!error && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        throw EFCreateError(target, systemErrorReason(error));
    }
}

bool readEntry(const QString& folder, const QString& id, PendingLine& p) {
    QFile file(pathOf(folder, id));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(file.read(MaxPendingBytes)).object();
    if (!o.value(QStringLiteral("log")).isString() || !o.value(QStringLiteral("line")).isString())
        return false;
    p.id = id;
    p.logPath = o.value(QStringLiteral("log")).toString();
    p.line = o.value(QStringLiteral("line")).toString();
    // A missing or odd number is clamped into 0..3; a missing field reads as 0.
    p.encodingWhenNew = textfile::Encoding(std::clamp(o.value(QStringLiteral("encoding")).toInt(), 0, 3));
    // A missing startedAt reads as -1: no append began.
    p.startedAt = qint64(o.value(QStringLiteral("startedAt")).toDouble(-1));
    // An entry with an empty log path does not count as a waiting line.
    return !p.logPath.isEmpty();
}

QString newId() {
    static QAtomicInteger<quint32> counter;
    // Example: at 1234 ms with counter 7 the id is "000000000001234-000007-" and a UUID. Names
    // sort by time, and within one millisecond by this process's counter.
    return QStringLiteral("%1-%2-%3")
        .arg(QDateTime::currentMSecsSinceEpoch(), 15, 10, QLatin1Char('0'))
        .arg(counter.fetchAndAddRelaxed(1) % 1000000, 6, 10, QLatin1Char('0'))
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace

QString defaultPendingFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/history-pending");
}

void setPendingFolder(const QString& folder) {
    QMutexLocker lock(&folderMutex());
    folderOverride() = folder;
}

QString pendingFolder() {
    QMutexLocker lock(&folderMutex());
    return folderOverride().isEmpty() ? defaultPendingFolder() : folderOverride();
}

QString keepLine(const QString& folder, const QString& logPath, const QString& line,
                 textfile::Encoding encodingWhenNew) {
    // Any mkpath failure is reported with EACCES's reason; the chmod result is not checked.
    if (!QDir().mkpath(folder))
        throw EFCreateError(folder, systemErrorReason(EACCES));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // startedAt is -1 because no append has begun yet.
    PendingLine p{newId(), logPath, line, encodingWhenNew, -1};
    writeEntry(folder, p);
    return p.id;
}

bool lineWaits(const QString& folder, const QString& id) {
    return QFileInfo::exists(pathOf(folder, id));
}

QList<PendingLine> waitingLines(const QString& folder) {
    QList<PendingLine> lines;
    for (const QString& name :
         QDir(folder).entryList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Name)) {
        PendingLine p;
        if (readEntry(folder, name.chopped(kSuffix.size()), p))
            lines << p;
    }
    return lines;
}

PendingResult writeWaitingLines(const QString& folder, int lockWaitMs, const PendingAppend& append) {
    PendingResult result;
    QStringList busyLogs;
    // waitingLines returns the entries oldest first, so each log gets its lines in the order the
    // runs ended.
    for (PendingLine& p : waitingLines(folder)) {
        // A busy log keeps its later lines behind the one that waits, so that they stay in order.
        if (busyLogs.contains(p.logPath)) {
            result.waiting << p.id;
            continue;
        }
        const QString file = pathOf(folder, p.id);
        // The folder the log was in is gone (a working folder removed since): no log can take
        // the line any more, and nobody is left to tell.
        if (!QFileInfo(QFileInfo(p.logPath).absolutePath()).isDir()) {
            QFile::remove(file);
            result.failed << p.id;
            continue;
        }
        // Set only when the hook lets this copy write the bytes.
        bool mine = false;
        const BeforeWrite claim = [&](qint64 size) {
            // Under the log's lock: another copy may have written it meanwhile, or this line's own
            // append may have got its bytes in before its copy stopped.
            if (!QFileInfo::exists(file))
                return false;
            // An earlier append noted where it began, and the line stands after that offset, so
            // its bytes reached the disk; the entry goes and nothing is written.
            if (p.startedAt >= 0 && logHoldsLine(p.logPath, p.startedAt, p.line)) {
                QFile::remove(file);
                return false;
            }
            // Noting the size means a stop after this point is caught by the logHoldsLine check on
            // the next pass.
            p.startedAt = size;
            try {
                writeEntry(folder, p);
            } catch (const PlatformError&) {
                // Not noted: the line still goes in; only a stop right now could repeat it.
            }
            mine = true;
            return true;
        };
        try {
            if (append) {
                // A caller's append must call claim itself; if it never does, mine stays false.
                append(p, lockWaitMs, claim);
            } else {
                AppendPlace place;
                appendToLog(p.logPath, p.line, p.encodingWhenNew, lockWaitMs, place, claim);
            }
            // A line another copy had already written still counts as written but does not set
            // logTouched.
            result.logTouched = result.logTouched || mine;
            QFile::remove(file);
            result.written << p.id;
        } catch (const ELogBusy&) {
            // Every later entry for this log is kept waiting behind this one through busyLogs.
            busyLogs << p.logPath;
            result.waiting << p.id;
        } catch (...) {
            // Any other failure gives the line up: its entry is removed and the error text is
            // kept.
            result.errors << currentErrorText();
            QFile::remove(file);
            result.failed << p.id;
        }
    }
    return result;
}

} // namespace history
