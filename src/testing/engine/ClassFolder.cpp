/*
 * Moves finished-test records from a local outbox into a shared class folder, and reads that
 * folder back for summaries. keepRecord stores each record in the outbox as "<id>.json".
 * deliverOutbox checks each such file, writes it under a fresh ".part-" name in the folder, syncs
 * it, and then gives it its final name without replacing an existing file; only after that does it
 * remove the outbox copy. loadClassFolder reads every entry of the folder, skips part files,
 * parses records, drops repeated ids and sorts by finish time. questionStats, percentRight and
 * classCsv then work on that list.
 */
#include "ClassFolder.h"

#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quiz {
namespace {

const QString kRecordSuffix = QStringLiteral(".json");
// Temporary names of a delivery in progress; a reader skips them.
const QString kPartPrefix = QStringLiteral(".part-");

QString systemReason(int error) {
    return russianSystemReason(error);
}

bool isRecordName(const QString& name) {
    // Chopping the five-character ".json" suffix must leave text that QUuid parses to a non-null
    // id, so temporary and foreign files are neither counted nor delivered.
    return name.endsWith(kRecordSuffix) && !QUuid::fromString(name.chopped(kRecordSuffix.size())).isNull();
}

// Reads a whole small regular file without blocking on a FIFO or a device. Returns the reason
// when it cannot.
QString readSmallFile(const QString& path, QByteArray& bytes) {
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and O_NOFOLLOW makes the open
    // fail when the last path component is a symbolic link.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return systemReason(errno);
    struct stat st {};
    QString reason;
    // fstat runs on the descriptor already open, so the type and size checks describe the very
    // file that is then read.
    if (::fstat(fd, &st) != 0)
        reason = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        reason = QStringLiteral("не обычный файл");
    else if (st.st_size > MaxRecordBytes)
        reason = QStringLiteral("слишком большой файл");
    else {
        // The buffer is sized from fstat. If the file shrinks meanwhile, read returns 0 early and
        // the truncate below keeps only the bytes actually received.
        bytes.resize(qsizetype(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                reason = systemReason(errno);
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    ::close(fd);
    return reason;
}

// The loop is needed because write may take fewer bytes than asked. EINTR retries, and a count of
// zero or below ends with false.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Gives the finished temporary file its final name, never replacing a file: link() refuses an
// existing name on every file system that has it; where it is missing (some shares), rename
// without replacing.
int publish(const QByteArray& part, const QByteArray& final) {
    // link adds the final name to the part file and fails with EEXIST when that name exists. Only
    // the listed not-supported errors fall back to renameat2 with RENAME_NOREPLACE, which refuses
    // an existing name too.
    int error = ::link(part.constData(), final.constData()) == 0 ? 0 : errno;
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS) {
        error = ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, final.constData(), RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
        // After a successful rename the part name is gone, so there is nothing left to unlink.
        if (error == 0)
            return 0;
    }
    // A successful link leaves the part name as a second name, and EEXIST leaves an unneeded copy;
    // both are removed. On other errors the part file remains, and deliverOne unlinks it.
    if (error == 0 || error == EEXIST)
        ::unlink(part.constData());
    return error;
}

// Delivers one record's bytes into the folder. Empty when it is there now (or was before).
QString deliverOne(const QString& folder, const QString& name, const QByteArray& bytes) {
    // Each part name carries a fresh UUID, so concurrent deliveries into one folder do not
    // collide, and O_EXCL refuses a name that already exists.
    const QByteArray dir = QFile::encodeName(QDir(folder).absolutePath());
    const QByteArray part = dir + '/' + QFile::encodeName(kPartPrefix + newRecordId());
    const QByteArray final = dir + '/' + QFile::encodeName(name);
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0)
        return systemReason(errno);
    // The teachers' group reads the records whatever the student's umask.
    bool ok = ::fchmod(fd, 0640) == 0 || errno == EPERM || errno == ENOTSUP;
    // Any failing step leaves errno as the reason. The bytes go through textfile::syncFile before
    // the final name is published.
    ok = ok && writeAll(fd, bytes) && textfile::syncFile(fd) == 0;
    int error = ok ? 0 : errno;
    // A close failure after a good write still counts as failure. A close failure after an earlier
    // failure does not replace that first errno.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(part.constData());
        // errno can be 0 here, for example after a write that returned zero; EIO then supplies a
        // reason.
        return systemReason(error ? error : EIO);
    }
    error = publish(part, final);
    // EEXIST is the "was before" case: a record of that name is already in the folder, so the
    // delivery counts as done.
    if (error != 0 && error != EEXIST) {
        ::unlink(part.constData());
        return systemReason(error);
    }
    return {};
}

QString csvField(const QString& value) {
    // A field is quoted only when it holds ';', a quote or a line break, and inner quotes are
    // doubled: a"b;c becomes "a""b;c".
    if (!value.contains(u';') && !value.contains(u'"') && !value.contains(u'\n') && !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QString defaultOutbox() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/outbox");
}

void keepRecord(const QString& outbox, const ClassRecord& record) {
    if (!QDir().mkpath(outbox))
        throw EFCreateError(outbox, systemErrorReason(EACCES));
    // The file is named by the record's id, so keeping the same record again writes to the same
    // name.
    textfile::writeBytes(QDir(outbox).filePath(record.id + kRecordSuffix), recordToJson(record));
}

int waitingRecords(const QString& outbox) {
    int n = 0;
    // Counts names only; a waiting file that later fails to read or parse is still counted here.
    for (const QString& name : QDir(outbox).entryList(QDir::Files))
        n += isRecordName(name);
    return n;
}

// Names are handled in name order. Once cancel is set, each remaining record is only counted as
// waiting, so delivered plus waiting equals the number of record names listed.
DeliveryReport deliverOutbox(const QString& outbox, const QString& folder, const std::atomic_bool* cancel) {
    DeliveryReport report;
    const QStringList names = QDir(outbox).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!isRecordName(name))
            continue;
        if (cancel && cancel->load()) {
            ++report.waiting;
            continue;
        }
        QByteArray bytes;
        QString reason = readSmallFile(QDir(outbox).filePath(name), bytes);
        if (reason.isEmpty()) {
            try {
                // Parsing here only validates. The folder receives the file's own bytes, not a
                // re-serialised record, and an invalid record stays in the outbox.
                recordFromJson(bytes);
            } catch (const RecordError& e) {
                reason = e.reason;
            }
        }
        if (reason.isEmpty())
            reason = deliverOne(folder, name, bytes);
        // The outbox copy is removed only after delivery. If removal fails, the record stays
        // waiting and is offered again, and publish's EEXIST then lets the retry succeed without a
        // second copy.
        if (reason.isEmpty() && QFile::remove(QDir(outbox).filePath(name))) {
            ++report.delivered;
            continue;
        }
        ++report.waiting;
        // Only the first failure's reason is kept in the report.
        if (report.error.isEmpty())
            report.error = reason.isEmpty() ? QStringLiteral("the outbox cannot be cleared") : reason;
    }
    return report;
}

ClassResults loadClassFolder(const QString& folder, const std::atomic_bool* cancel,
                             const std::function<void(int, int)>& progress) {
    ClassResults results;
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable()) {
        results.problems << FolderProblem{folder, QStringLiteral("папка недоступна")};
        return results;
    }
    // The listing takes hidden, system and non-file entries, so every foreign entry is reported.
    // The ".part-" names, which start with a dot, would otherwise be missed as hidden.
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QHash<QString, int> seen;
    for (int i = 0; i < names.size(); ++i) {
        if (cancel && cancel->load()) {
            results.cancelled = true;
            break;
        }
        // Progress is reported for entries 0, 256, 512 and so on. After the loop it is reported
        // once more as (total, total), also after cancellation.
        if (progress && i % 256 == 0)
            progress(i, int(names.size()));
        const QString& name = names[i];
        if (name.startsWith(kPartPrefix))
            continue;
        if (!name.endsWith(kRecordSuffix)) {
            results.problems << FolderProblem{name, QStringLiteral("не запись результата")};
            continue;
        }
        QByteArray bytes;
        const QString reason = readSmallFile(dir.filePath(name), bytes);
        if (!reason.isEmpty()) {
            results.problems << FolderProblem{name, reason};
            continue;
        }
        try {
            ClassRecord r = recordFromJson(bytes);
            // Repeated ids are counted, not kept: the first copy in name order wins. Only the keys
            // of seen matter.
            if (seen.contains(r.id)) {
                ++results.duplicates;
                continue;
            }
            seen.insert(r.id, 1);
            results.records << std::move(r);
        } catch (const RecordError& e) {
            results.problems << FolderProblem{name, e.reason};
        }
    }
    if (progress)
        progress(int(names.size()), int(names.size()));
    // The sort is stable, so records finished at the same moment keep their name order.
    std::stable_sort(results.records.begin(), results.records.end(),
                     [](const ClassRecord& a, const ClassRecord& b) { return a.finished < b.finished; });
    return results;
}

QList<QuestionStats> questionStats(const QList<ClassRecord>& records) {
    // byIndex is a QMap, so the output is ordered by question index. wrong[index][1..3] counts
    // each wrong choice, and element 0 of the array is never used.
    QMap<int, QuestionStats> byIndex;
    QMap<int, std::array<int, 4>> wrong;
    for (const ClassRecord& r : records)
        for (const RecordAnswer& a : r.answers) {
            QuestionStats& s = byIndex[a.index];
            s.index = a.index;
            ++s.shown;
            // A chosen value of 0 means no answer, as recordFromJson reads null. It counts as
            // shown, but never as a wrong choice.
            if (a.chosen == a.right)
                ++s.right;
            else if (a.chosen >= 1 && a.chosen <= 3)
                ++wrong[a.index][size_t(a.chosen)];
        }
    QList<QuestionStats> out;
    for (QuestionStats s : byIndex) {
        const auto& counts = wrong.value(s.index, {0, 0, 0, 0});
        // Only a strictly larger count replaces the current one, so the lowest choice wins a tie:
        // counts 2, 2, 1 for choices 1 to 3 give commonWrong 1.
        for (int v = 1; v <= 3; ++v)
            if (counts[size_t(v)] > s.commonWrongCount) {
                s.commonWrong = v;
                s.commonWrongCount = counts[size_t(v)];
            }
        out << s;
    }
    return out;
}

double percentRight(const ClassRecord& record) {
    // For example, 7 right of 9 gives 77.77…, which classCsv writes as "77,8" in the Russian
    // locale. Zero questions give 0 instead of dividing by zero.
    return record.questionCount > 0 ? 100.0 * record.rightCount / record.questionCount : 0.0;
}

QByteArray classCsv(const QList<ClassRecord>& records) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QStringList rows;
    rows << QStringLiteral("Фамилия;Имя;Отчество;Курс;Группа;Подгруппа;Учетная запись;Тест;Файл теста;"
                           "Верно;Всего;Процент;Начало;Окончание;Компьютер;Запись");
    const QString timeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    for (const ClassRecord& r : records) {
        QStringList fields;
        for (const QString& s : r.student)
            fields << csvField(s);
        fields << csvField(r.account) << csvField(r.testTitle) << csvField(r.testFile)
               << QString::number(r.rightCount) << QString::number(r.questionCount)
               << russian.toString(percentRight(r), 'f', 1) << r.started.toString(timeFormat)
               << r.finished.toString(timeFormat) << csvField(r.host) << r.id;
        // The six student fields come first, in the order of the header's first six columns.
        rows << fields.join(u';');
    }
    // The rows follow a UTF-8 byte order mark and are joined by CRLF, with a CRLF after the last
    // row as well.
    return QByteArray("\xEF\xBB\xBF") + rows.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QString readResultsFolderSetting(const QString& programFolder) {
    return teacher::readSetting(programFolder, "Class", "ResultsFolder");
}

void writeResultsFolderSetting(const QString& programFolder, const QString& folder) {
    teacher::writeSetting(programFolder, "Class", "ResultsFolder", folder);
}

} // namespace quiz
