#include "ClassFolder.h"

#include "PlatformErrors.h"
#include "Settings.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quiz {
namespace {

const QString kRecordSuffix = QStringLiteral(".json");
// Temporary names of a delivery in progress; a reader skips them.
const QString kPartPrefix = QStringLiteral(".part-");

QString systemReason(int error) {
    // The records are never read through a link: O_NOFOLLOW answers a symbolic link with ELOOP.
    if (error == ELOOP)
        return QStringLiteral("символическая ссылка или петля ссылок");
    return russianSystemReason(error);
}

// A part older than this was left by a copy that was stopped during delivery: no copy still
// writes it.
constexpr qint64 kStalePartSeconds = 3600;

bool isRecordName(const QString& name) {
    return name.endsWith(kRecordSuffix) && !QUuid::fromString(name.chopped(kRecordSuffix.size())).isNull();
}

// Reads a whole small regular file without blocking on a FIFO or a device; a relative path is
// taken in the open folder `at`. Returns the reason when it cannot.
QString readSmallFile(const QString& path, QByteArray& bytes, struct stat* facts = nullptr,
                      int at = AT_FDCWD) {
    const int fd =
        ::openat(at, QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return systemReason(errno);
    struct stat own {};
    struct stat& st = facts ? *facts : own;
    QString reason;
    if (::fstat(fd, &st) != 0)
        reason = systemReason(errno);
    else if (!S_ISREG(st.st_mode))
        reason = QStringLiteral("не обычный файл");
    else if (st.st_size > MaxRecordBytes)
        reason = QStringLiteral("слишком большой файл");
    else {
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

// False with errno set, as the system calls around it, when the bytes could not all be written.
bool writeAll(int fd, const QByteArray& bytes) {
    if (const int error = textfile::writeFully(fd, bytes.constData(), bytes.size())) {
        errno = error;
        return false;
    }
    return true;
}

// Gives the finished temporary file its final name, never replacing a file: link() refuses an
// existing name on every file system that has it; where it is missing (some shares), rename
// without replacing.
int publish(const QByteArray& part, const QByteArray& final) {
    int error = ::link(part.constData(), final.constData()) == 0 ? 0 : errno;
    if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS) {
        error = ::renameat2(AT_FDCWD, part.constData(), AT_FDCWD, final.constData(), RENAME_NOREPLACE) == 0
                    ? 0
                    : errno;
        if (error == 0)
            return 0;
    }
    if (error == 0 || error == EEXIST)
        ::unlink(part.constData());
    return error;
}

// The outbox keeps a note of every part a delivery creates, by the same name: a drop box cannot be
// listed by a student, so a later delivery finds a part that a stopped copy left only this way.
QByteArray partNote(const QString& outbox, const QString& partName) {
    return QFile::encodeName(QDir(outbox).absoluteFilePath(partName));
}

enum class Placed { Delivered, NameTaken, Failed };

struct Placement {
    Placed placed = Placed::Failed;
    QString reason;
};

// Puts one record's bytes into the folder under `name`, never replacing a file.
Placement placeRecord(const QString& outbox, const QString& folder, const QString& name,
                      const QByteArray& bytes) {
    const QByteArray dir = QFile::encodeName(QDir(folder).absolutePath());
    const QString partName = kPartPrefix + newRecordId();
    const QByteArray part = dir + '/' + QFile::encodeName(partName);
    const QByteArray final = dir + '/' + QFile::encodeName(name);
    const QByteArray note = partNote(outbox, partName);
    const int noteFd = ::open(note.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (noteFd >= 0)
        ::close(noteFd);
    const auto done = [&](Placed placed, QString reason = {}) {
        ::unlink(note.constData());
        return Placement{placed, std::move(reason)};
    };
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0)
        return done(Placed::Failed, systemReason(errno));
    // The teachers' group reads the records whatever the student's umask.
    bool ok = ::fchmod(fd, 0640) == 0 || errno == EPERM || errno == ENOTSUP;
    ok = ok && writeAll(fd, bytes) && textfile::syncFile(fd) == 0;
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(part.constData());
        return done(Placed::Failed, systemReason(error ? error : EIO));
    }
    error = publish(part, final);
    if (error == EEXIST)
        return done(Placed::NameTaken);
    if (error != 0) {
        ::unlink(part.constData());
        return done(Placed::Failed, systemReason(error));
    }
    return done(Placed::Delivered);
}

// Removes the parts of this outbox's deliveries that a stopped copy left in the folder, once they
// are an hour old (a younger one may still be written by another copy of the same student).
void clearStaleParts(const QString& outbox, const QString& folder) {
    const QStringList notes =
        QDir(outbox).entryList({kPartPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString& name : notes) {
        const QByteArray part = QFile::encodeName(QDir(folder).absoluteFilePath(name));
        const QByteArray note = partNote(outbox, name);
        struct stat st {};
        if (::lstat(part.constData(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < kStalePartSeconds ||
                ::unlink(part.constData()) != 0)
                continue;
        } else if (errno != ENOENT || ::lstat(note.constData(), &st) != 0 ||
                   now - st.st_mtime < kStalePartSeconds) {
            continue;
        }
        ::unlink(note.constData());
    }
}

// Two copies of one run: equal but for the time each was delivered.
bool sameRun(ClassRecord a, ClassRecord b) {
    a.delivered = b.delivered = QDateTime();
    return recordToJson(a) == recordToJson(b);
}

// Creates the outbox folder for its owner alone and keeps it so, whatever the umask: another
// student on the same computer must not read a waiting record, nor learn its id.
bool makePrivateFolder(const QString& outbox) {
    const QByteArray path = QFile::encodeName(QDir(outbox).absolutePath());
    if (!QDir().mkpath(QFileInfo(QDir(outbox).absolutePath()).path()))
        return false;
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
        ::chmod(path.constData(), 0700);
    return true;
}

// Writes a file only its owner may read, created that way whatever the umask, under a fresh name
// and renamed into place once written (and synced, when `sync`). Returns the reason when it cannot.
QString writePrivateFile(const QString& path, const QByteArray& bytes, bool sync = true) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new-" + newRecordId().toLatin1();
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return systemReason(errno);
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && (!sync || textfile::syncFile(fd) == 0);
    int error = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        return systemReason(error ? error : EIO);
    }
    return {};
}

// Characters a spreadsheet cell must not carry: controls, which can hide or break a cell, and the
// marks that turn the direction of text, which can show a name as another.
bool unsafeInCell(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString csvField(const QString& value) {
    QString clean;
    clean.reserve(value.size());
    for (const char32_t c : QStringView(value).toUcs4())
        if (!unsafeInCell(c))
            clean += QString::fromUcs4(&c, 1);
    // A spreadsheet runs a cell that begins like a formula: such text is written as text (OWASP).
    const bool formula = !clean.isEmpty() && QStringView(u"=+-@\t\r").contains(clean.front());
    if (formula)
        clean.prepend(u'\'');
    if (!formula && !clean.contains(u';') && !clean.contains(u'"'))
        return clean;
    clean.replace(u'"', QStringLiteral("\"\""));
    return u'"' + clean + u'"';
}

// The account name of a user id on this computer, looked up once per id; empty when it has none.
QString accountName(uid_t uid, QHash<uint, QString>& known) {
    const auto it = known.constFind(uint(uid));
    if (it != known.cend())
        return *it;
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    QString name;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    known.insert(uint(uid), name);
    return name;
}

} // namespace

QString defaultOutbox() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/outbox");
}

void keepRecord(const QString& outbox, const ClassRecord& record) {
    if (!makePrivateFolder(outbox))
        throw EFCreateError(outbox, systemErrorReason(errno ? errno : EACCES));
    const QString path = QDir(outbox).filePath(record.id + kRecordSuffix);
    const QString reason = writePrivateFile(path, recordToJson(record));
    if (!reason.isEmpty())
        throw EFCreateError(path, reason);
}

QString keepRecordUnsynced(const QString& outbox, const ClassRecord& record) {
    if (!makePrivateFolder(outbox))
        throw EFCreateError(outbox, systemErrorReason(errno ? errno : EACCES));
    const QString path = QDir(outbox).filePath(record.id + kRecordSuffix);
    const QString reason = writePrivateFile(path, recordToJson(record), false);
    if (!reason.isEmpty())
        throw EFCreateError(path, reason);
    return path;
}

void syncKeptRecord(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return; // delivered meanwhile
        throw EFCreateError(path, systemReason(errno));
    }
    const int error = textfile::syncFile(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (error)
        throw EFCreateError(path, systemReason(error));
}

int waitingRecords(const QString& outbox) {
    int n = 0;
    for (const QString& name : QDir(outbox).entryList(QDir::Files))
        n += isRecordName(name);
    return n;
}

DeliveryReport deliverOutbox(const QString& outbox, const QString& folder, const std::atomic_bool* cancel) {
    DeliveryReport report;
    // An outbox an earlier version made readable for all is closed before anything is delivered.
    if (QFileInfo::exists(outbox))
        makePrivateFolder(outbox);
    const QStringList names = QDir(outbox).entryList(QDir::Files, QDir::Name);
    bool partsCleared = false;
    for (const QString& name : names) {
        if (!isRecordName(name))
            continue;
        if (cancel && cancel->load()) {
            ++report.waiting;
            continue;
        }
        if (!partsCleared) {
            clearStaleParts(outbox, folder);
            partsCleared = true;
        }
        const QString kept = QDir(outbox).filePath(name);
        QByteArray bytes;
        QString reason = readSmallFile(kept, bytes);
        ClassRecord record;
        if (reason.isEmpty()) {
            try {
                record = recordFromJson(bytes);
            } catch (const RecordError& e) {
                reason = e.reason;
            }
        }
        bool delivered = false;
        QString keptNow = kept;
        if (reason.isEmpty()) {
            record.delivered = QDateTime::currentDateTime();
            Placement placement = placeRecord(outbox, folder, name, recordToJson(record));
            if (placement.placed == Placed::NameTaken) {
                QByteArray there;
                bool same = readSmallFile(QDir(folder).filePath(name), there).isEmpty();
                try {
                    same = same && sameRun(recordFromJson(there), record);
                } catch (const RecordError&) {
                    same = false;
                }
                if (same) {
                    placement.placed = Placed::Delivered;
                } else {
                    // Another file holds this id: the run goes in under a new one that names the
                    // old, and the teacher's copy marks both. The outbox takes the new id first,
                    // so that a copy stopped halfway does not deliver the run twice.
                    ++report.conflicts;
                    ClassRecord moved = record;
                    moved.id = newRecordId();
                    moved.conflictOf = record.id;
                    moved.delivered = QDateTime();
                    try {
                        keepRecord(outbox, moved);
                        keptNow = QDir(outbox).filePath(moved.id + kRecordSuffix);
                        QFile::remove(kept);
                        moved.delivered = QDateTime::currentDateTime();
                        placement =
                            placeRecord(outbox, folder, moved.id + kRecordSuffix, recordToJson(moved));
                        if (placement.placed == Placed::NameTaken)
                            placement.reason = QStringLiteral("запись с таким id уже есть в папке");
                    } catch (const PlatformError& e) {
                        placement = Placement{Placed::Failed, e.message()};
                    }
                }
            }
            delivered = placement.placed == Placed::Delivered;
            reason = placement.reason;
        }
        if (delivered && QFile::remove(keptNow)) {
            ++report.delivered;
            continue;
        }
        ++report.waiting;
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
    // Every entry, in name order, from one pass over the folder: QDir would look at each entry.
    // The files are opened relative to the open folder, so their path is not looked up each time.
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(
        ::opendir(QFile::encodeName(dir.absolutePath()).constData()), ::closedir);
    QStringList names;
    if (listing)
        while (const dirent* entry = ::readdir(listing.get()))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names << QFile::decodeName(entry->d_name);
    std::sort(names.begin(), names.end());
    const int at = listing ? ::dirfd(listing.get()) : AT_FDCWD;

    // Files are read and parsed by a few threads, each a share of the names; what they found is
    // then taken in name order, as one thread would have.
    struct Read {
        std::optional<ClassRecord> record;
        QString problem; // empty: a record, or a part to skip when no record either
    };
    std::vector<Read> read(size_t(names.size()));
    const QString base = dir.path() + u'/';
    std::atomic_int done{0};
    std::atomic_bool stopped{false};
    const auto work = [&](qsizetype from, qsizetype to) {
        // The readers give way to the window's thread, which must stay free to paint.
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), 10);
        for (qsizetype i = from; i < to; ++i) {
            if ((cancel && cancel->load()) || stopped.load()) {
                stopped = true;
                return;
            }
            const QString& name = names[i];
            Read& out = read[size_t(i)];
            if (name.startsWith(kPartPrefix)) {
            } else if (!name.endsWith(kRecordSuffix)) {
                // A term's subfolder is no problem of this folder.
                struct stat st {};
                if (::lstat(QFile::encodeName(base + name).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
                    ++done;
                    continue;
                }
                out.problem = QStringLiteral("не запись результата");
            } else {
                QByteArray bytes;
                struct stat st {};
                out.problem = readSmallFile(at == AT_FDCWD ? base + name : name, bytes, &st, at);
                if (out.problem.isEmpty()) {
                    try {
                        ClassRecord r = recordFromJson(bytes);
                        r.file.name = name;
                        r.file.owner = qint64(st.st_uid);
                        // One conversion to local time: each takes the C library's time zone lock.
                        r.file.changed = QDateTime::fromMSecsSinceEpoch(qint64(st.st_ctim.tv_sec) * 1000 +
                                                                        st.st_ctim.tv_nsec / 1000000);
                        out.record = std::move(r);
                    } catch (const RecordError& e) {
                        out.problem = e.reason;
                    }
                }
            }
            ++done;
        }
    };
    const int threads = int(std::clamp<qsizetype>(names.size() / 2048, 1,
                                                  qBound(1, int(std::thread::hardware_concurrency()), 4)));
    std::vector<std::thread> pool;
    const qsizetype share = (names.size() + threads - 1) / threads;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t * share, std::min(names.size(), (t + 1) * share));
    std::thread first(work, 0, std::min(names.size(), share));
    // This thread tells of the progress meanwhile.
    while (progress && done.load() < names.size() && !stopped.load()) {
        progress(done.load(), int(names.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    first.join();
    for (std::thread& t : pool)
        t.join();
    if (stopped.load()) {
        results.cancelled = true;
        return results;
    }

    QHash<QString, int> seen; // id -> the first record read with it
    QHash<uint, QString> owners;
    results.records.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        Read& r = read[size_t(i)];
        if (!r.record) {
            if (!r.problem.isEmpty())
                results.problems << FolderProblem{names[i], r.problem};
            continue;
        }
        // A byte-for-byte copy of a run adds nothing; the same id with other content is shown
        // twice, and the checks say so.
        const auto firstSeen = seen.constFind(r.record->id);
        if (firstSeen != seen.cend() && sameRun(results.records[*firstSeen], *r.record)) {
            ++results.duplicates;
            continue;
        }
        r.record->file.ownerName = accountName(uid_t(r.record->file.owner), owners);
        if (firstSeen == seen.cend())
            seen.insert(r.record->id, int(results.records.size()));
        results.records << std::move(*r.record);
    }
    if (progress)
        progress(int(names.size()), int(names.size()));
    // By end time, in name order among equals; the records are moved once, not at every step.
    std::vector<std::pair<qint64, qsizetype>> byEnd(size_t(results.records.size()));
    for (qsizetype i = 0; i < results.records.size(); ++i)
        byEnd[size_t(i)] = {results.records[i].finished.toMSecsSinceEpoch(), i};
    std::sort(byEnd.begin(), byEnd.end());
    QList<ClassRecord> sorted;
    sorted.reserve(results.records.size());
    for (const auto& [end, i] : byEnd)
        sorted << std::move(results.records[i]);
    results.records = std::move(sorted);
    return results;
}

QList<QuestionStats> questionStats(const QList<ClassRecord>& records) {
    return questionStats(records.size(),
                         [&records](qsizetype i) -> const ClassRecord& { return records[i]; });
}

QList<QuestionStats> questionStats(qsizetype count,
                                   const std::function<const ClassRecord&(qsizetype)>& record) {
    QHash<int, int> place; // question index -> position in `out`
    QList<QuestionStats> out;
    for (qsizetype i = 0; i < count; ++i)
        for (const RecordAnswer& a : record(i).answers) {
            auto it = place.constFind(a.index);
            if (it == place.cend()) {
                it = place.insert(a.index, int(out.size()));
                out << QuestionStats{};
                out.last().index = a.index;
            }
            QuestionStats& s = out[*it];
            s.rightVariant = a.right;
            ++s.shown;
            if (a.chosen >= 0 && a.chosen <= 3)
                ++s.chosen[size_t(a.chosen)];
            if (a.chosen == a.right)
                ++s.right;
        }
    for (QuestionStats& s : out)
        for (int v = 1; v <= 3; ++v)
            if (v != s.rightVariant && s.chosen[size_t(v)] > s.commonWrongCount) {
                s.commonWrong = v;
                s.commonWrongCount = s.chosen[size_t(v)];
            }
    std::sort(out.begin(), out.end(),
              [](const QuestionStats& a, const QuestionStats& b) { return a.index < b.index; });
    return out;
}

QString timesChosen(int count) {
    const int tens = count % 100, ones = count % 10;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QStringLiteral("выбран %1 %2")
        .arg(count)
        .arg(few ? QStringLiteral("раза") : QStringLiteral("раз"));
}

double percentRight(const ClassRecord& record) {
    return record.questionCount > 0 ? 100.0 * record.rightCount / record.questionCount : 0.0;
}

QString remarksText(const ClassRecord& record) {
    QStringList texts;
    for (const RecordRemark& remark : record.remarks)
        texts << remark.text;
    return texts.join(QStringLiteral("; "));
}

QByteArray classCsv(const QList<ClassRecord>& records) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QStringList rows;
    rows << QStringLiteral("Фамилия;Имя;Отчество;Курс;Группа;Подгруппа;Учетная запись;Тест;Файл теста;"
                           "Верно;Всего;Процент;Начало;Окончание;Компьютер;Запись;Проверка");
    const QString timeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
    // Only text from records goes through csvField; the numbers and times are ours and stay numbers.
    // Times are the teacher's local time, whatever offset the student's computer had.
    for (const ClassRecord& r : records) {
        QStringList fields;
        for (const QString& s : r.student)
            fields << csvField(s);
        fields << csvField(r.account) << csvField(r.testTitle) << csvField(r.testFile)
               << QString::number(r.rightCount) << QString::number(r.questionCount)
               << russian.toString(percentRight(r), 'f', 1) << r.started.toLocalTime().toString(timeFormat)
               << r.finished.toLocalTime().toString(timeFormat) << csvField(r.host) << csvField(r.id)
               << csvField(remarksText(r));
        rows << fields.join(u';');
    }
    return QByteArray("\xEF\xBB\xBF") + rows.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QString readResultsFolderSetting(const QString& programFolder) {
    return teacher::readSetting(programFolder, "Class", "ResultsFolder");
}

void writeResultsFolderSetting(const QString& programFolder, const QString& folder) {
    teacher::writeSetting(programFolder, "Class", "ResultsFolder", folder);
}

QString readTermsRootSetting(const QString& programFolder) {
    return teacher::readSetting(programFolder, "Class", "TermsRoot");
}

void writeTermsRootSetting(const QString& programFolder, const QString& root) {
    teacher::writeSetting(programFolder, "Class", "TermsRoot", root);
}

QString makeTermFolder(const QString& root, const QString& name) {
    const QString clean = name.trimmed();
    const QString path = QDir(root).absoluteFilePath(clean);
    if (clean.isEmpty() || clean.startsWith(u'.') || clean.contains(u'/') || clean.contains(QChar(0)))
        throw EFCreateError(path, QStringLiteral("недопустимое имя папки"));
    struct stat parent {};
    const QByteArray rootBytes = QFile::encodeName(QDir(root).absolutePath());
    if (::stat(rootBytes.constData(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        throw EFCreateError(root, systemReason(errno ? errno : ENOTDIR));
    const QByteArray bytes = QFile::encodeName(path);
    if (::mkdir(bytes.constData(), 0700) != 0)
        throw EFCreateError(path, errno == EEXIST ? QStringLiteral("папка уже есть") : systemReason(errno));
    // The owner as far as this account may give it (root may; a teacher keeps his own), the group
    // likewise; the mode last, as a change of owner clears set-group-id.
    if (::chown(bytes.constData(), parent.st_uid, parent.st_gid) != 0)
        (void)::chown(bytes.constData(), uid_t(-1), parent.st_gid);
    if (::chmod(bytes.constData(), parent.st_mode & 07777) != 0)
        throw EFCreateError(path, systemReason(errno));
    return path;
}

QStringList termFolders(const QString& root) {
    QStringList folders{root};
    const QDir dir(root);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!name.endsWith(kRecordSuffix))
            folders << dir.filePath(name);
    return folders;
}

} // namespace quiz
