#pragma once
// The history log: one result line per finished test run, in a text file that only ever grows.
// A finished run appends its line to the bytes already there (nothing of the old log is decoded
// and written back, so bytes this program cannot read survive); several copies of the program
// may finish at the same moment, so each append holds a lock file beside the log.
//
// Errors: every function here that touches the disk reports an I/O fault by throwing a typed
// platform error (EFOpenError when the log cannot be opened or read, EFCreateError when it cannot
// be written) and has no other effect then; everything else is a return value. Nothing is
// half-filled before a throw.
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace history {

// The log's name, without a folder: it lies in the current working directory.
inline constexpr char16_t LogFileName[] = u"history.bin";

// Shown by the history window when there is no log.
inline constexpr char16_t ClearedText[] = u"История очищена!";

// How long an append waits for another copy of the program to finish its own.
inline constexpr int DefaultLockWaitMs = 10000;

// The four student fields of the result line, exactly as shown on the student tab.
struct Student {
    QString surname;
    QString givenName;
    QString patronymic;
    QString group;
};

// "Тест: <title> (<student>) - правильных ответов: <n> Дата: <date> Время: <time>", the student
// being "S N P G" or "студент - неизвестен"; date and time in the locale's short date and long
// time formats. Line breaks and NULs inside the parts become blanks (the log holds one run per
// line), and half of a surrogate pair becomes U+FFFD, so every typed character leaves a trace.
QString resultLine(const QString& title, const std::optional<Student>& student, int rightAnswers,
                   const QDateTime& when, const QLocale& locale = QLocale());

// ---------------------------------------------------------------------------------------------
// Free functions: no state, safe to call from any thread, also for the same log at once.

struct LogText {
    textfile::Encoding encoding = textfile::Encoding::Ansi;
    QStringList lines;
};

// The log at `path` as the history window lists it: Windows-1251 unless a byte-order mark says
// UTF-8 or UTF-16; CR LF, LF or a lone CR end a line; an empty last line is not a line. A NUL
// does not end the text (a line appended after one must still be seen); NULs are left out of
// the lines. Throws EFOpenError when the file cannot be opened or is not a regular file ("Not a
// regular file": a FIFO, a device or a folder is never read, so nothing waits on it).
LogText readLog(const QString& path);

// Appends `line` to the log at `path`, creating it when missing, and returns the log's encoding
// afterwards. The new bytes are the line in the log's encoding with CR LF after it, preceded by
// CR LF when the old bytes do not end with a line break (and, in UTF-16, by a zero byte when
// they end with half a character). A log without a byte-order mark that cannot hold a character
// of the line is rewritten once as UTF-8 with a mark, every old byte re-encoded, and the line
// added; that rewrite replaces the file atomically. A new or empty log takes `encodingWhenNew`.
//
// Waits at most `lockWaitMs` for another copy's append, then throws EFCreateError ("being used by
// another process"). Throws EFOpenError when the log exists but cannot be opened or is not a
// regular file, EFCreateError when it cannot be written (no write permission in its mode bits,
// also for root; a full disk); the log's bytes are then exactly what they were.
textfile::Encoding appendToLog(const QString& path, const QString& line, textfile::Encoding encodingWhenNew,
                               int lockWaitMs = DefaultLockWaitMs);

// Which file a log was and how many of its bytes were seen: a list read from it can be extended
// by the next append only when that append found the same file at the same size.
struct LogPlace {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const LogPlace&) const = default;
};

// Where an append put its line, both taken under the log's lock. `rewritten` when the whole log
// was written anew (turned to UTF-8), so that no list of its old lines still holds.
struct AppendPlace {
    LogPlace before;
    LogPlace after;
    bool rewritten = false;
};

// appendToLog, telling where the line went.
textfile::Encoding appendToLog(const QString& path, const QString& line, textfile::Encoding encodingWhenNew,
                               int lockWaitMs, AppendPlace& place);

// The lock was not had in time: another copy is appending, or hangs while it does. The line can
// go in later; every other EFCreateError is a log that will not take it.
struct ELogBusy : EFCreateError {
    using EFCreateError::EFCreateError;
};

// Called under the log's lock just before the first byte is written, with the log's size then
// (0 for a log not yet there); false leaves the log as it is and ends the append.
using BeforeWrite = std::function<bool(qint64 size)>;
textfile::Encoding appendToLog(const QString& path, const QString& line, textfile::Encoding encodingWhenNew,
                               int lockWaitMs, AppendPlace& place, const BeforeWrite& beforeWrite);

// Whether `line` stands in the log at `path` somewhere after byte `offset`: whether an append
// that began there got as far as the disk before its copy stopped.
bool logHoldsLine(const QString& path, qint64 offset, const QString& line);

// The log as its bytes and where each line lies in them, for a view that decodes only the lines
// it shows: about the file's size plus 16 bytes a line, where readLog's strings take about three
// times the file's size and a memory block per line.
class LogIndex {
public:
    textfile::Encoding encoding() const { return m_encoding; }
    qsizetype size() const { return qsizetype(m_lines.size()); }
    // Line `i` (0 <= i < size()) exactly as readLog gives it.
    QString line(qsizetype i) const;
    QStringList lines() const;
    // The bytes the index was made from.
    qsizetype byteSize() const { return m_bytes.size(); }

private:
    friend LogIndex indexLog(QByteArray bytes);
    textfile::Encoding m_encoding = textfile::Encoding::Ansi;
    QByteArray m_bytes;
    std::vector<std::pair<qsizetype, qsizetype>> m_lines; // start and length in m_bytes
};

// readLog's rules and errors, kept as an index.
LogIndex readLogIndex(const QString& path);
// The same, telling which file was read (its size being the bytes read).
LogIndex readLogIndex(const QString& path, LogPlace& place);

// A log's lines as a list that is cheap to copy and to extend: an index read once, shared by
// every copy, and the lines added since, so that a finished run costs its own line only.
class LogLines {
public:
    LogLines() = default;
    explicit LogLines(LogIndex index);

    qsizetype size() const;
    QString line(qsizetype i) const;
    void append(const QString& line) { m_added.append(line); }
    QStringList toList() const;

private:
    std::shared_ptr<const LogIndex> m_index;
    QStringList m_added;
};

// The pure halves, for callers that hold the bytes themselves.
LogText decodeLog(QByteArrayView bytes);
LogIndex indexLog(QByteArray bytes);
// What appendToLog leaves in a log whose bytes were `old`; `encoding` receives the log's encoding
// afterwards.
QByteArray withLine(const QByteArray& old, const QString& line, textfile::Encoding encodingWhenNew,
                    textfile::Encoding* encoding = nullptr);

// A step of the append that a test makes fail as the system would (Open, Write: half the bytes
// then the error, Sync). The rewrite of a log turned to UTF-8 honours textfile::setWriteFault.
void setAppendFault(std::optional<textfile::WriteFault> fault);

// ---------------------------------------------------------------------------------------------
// The log of one program copy: it resolves its name against the current working directory at
// each access and remembers the encoding the log was last found in, which a log begun anew
// (after clearing) is written in. Not for use from two threads at once; the free functions are.
class HistoryLog {
public:
    explicit HistoryLog(QString fileName = QString::fromUtf16(LogFileName));

    QString path() const;
    bool exists() const;

    // readLog on path(); remembers the encoding.
    QStringList read();

    // appendToLog on path() with the remembered encoding for a new log; remembers the result.
    void appendLine(const QString& line);
    void appendLine(const QString& line, AppendPlace& place);
    void appendLine(const QString& line, AppendPlace& place, const BeforeWrite& beforeWrite);

    // readLogIndex on path(); remembers the encoding.
    LogIndex readIndex(LogPlace& place);
    // Where the log is now, without reading it; a log that cannot be looked at counts as unknown.
    std::optional<LogPlace> place() const;

    // Deletes the log; a failure is ignored.
    void clear();

    textfile::Encoding encoding() const { return m_encoding; }

    void setLockTimeout(int milliseconds) { m_lockTimeout = milliseconds; }
    int lockTimeout() const { return m_lockTimeout; }

private:
    QString m_fileName;
    textfile::Encoding m_encoding = textfile::Encoding::Ansi;
    int m_lockTimeout = DefaultLockWaitMs;
};

} // namespace history
