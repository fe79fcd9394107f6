#pragma once
// The history log: one result line per finished test run, in a text file rewritten whole.
// Several copies of the program may finish runs at the same moment; the read-append-write of a
// result line is therefore serialised across processes by a lock file beside the log, and the
// log is replaced atomically, so a line is never lost and a failed write leaves the old log whole.
#include "TextFile.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace history {

// The log's name, without a folder: it lies in the current working directory.
inline constexpr char16_t LogFileName[] = u"history.bin";

// Shown by the history window when there is no log.
inline constexpr char16_t ClearedText[] = u"История очищена!";

// The four student fields of the result line, exactly as shown on the student tab.
struct Student {
    QString surname;
    QString givenName;
    QString patronymic;
    QString group;
};

// "Тест: <title> (<student>) - правильных ответов: <n> Дата: <date> Время: <time>", the student
// being "S N P G" or "студент - неизвестен"; date and time in the locale's short date and long
// time formats. Line breaks and NULs inside the parts become blanks: the log holds one run per
// line, and a NUL would end its text for every later reader.
QString resultLine(const QString& title, const std::optional<Student>& student, int rightAnswers,
                   const QDateTime& when, const QLocale& locale = QLocale());

class HistoryLog {
public:
    // `fileName` is resolved against the current working directory at each access.
    explicit HistoryLog(QString fileName = QString::fromUtf16(LogFileName));

    QString path() const;
    bool exists() const;

    // The lines of the log. Throws EFOpenError when it exists but cannot be read. Remembers the
    // encoding it was read in for every later write.
    QStringList read();

    // The end of a run: under the lock, reads the log (when it exists) into `lines`, adds `line`
    // and writes the whole log. Throws EFOpenError when the log cannot be read (`lines` and the
    // file untouched) and EFCreateError when it cannot be written (`lines` then holds the log
    // with the new line, and the old file stays whole).
    void appendLine(const QString& line, QStringList& lines);

    // Deletes the log; a failure is ignored.
    void clear();

    // The encoding of every write: that of the last log read, Windows-1251 until one is read.
    textfile::Encoding encoding() const { return m_encoding; }

    // The pure halves of read and write, for callers that hold the bytes themselves.
    QStringList takeBytes(const QByteArray& bytes);
    QByteArray bytesFor(const QStringList& lines) const;

    // How long appendLine waits for another copy of the program to finish its write.
    void setLockTimeout(int milliseconds) { m_lockTimeout = milliseconds; }

private:
    void writeLocked(const QStringList& lines);

    QString m_fileName;
    textfile::Encoding m_encoding = textfile::Encoding::Ansi;
    int m_lockTimeout = 10000;
};

} // namespace history
