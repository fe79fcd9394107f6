#include "HistoryLog.h"

#include "LocaleText.h"
#include "PlatformErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace history {
namespace {

QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
    return text;
}

QString lockFailureReason(QLockFile::LockError error) {
    switch (error) {
    case QLockFile::LockFailedError:
        // Windows' words for a file another process holds open.
        return QStringLiteral(
            "The process cannot access the file because it is being used by another process");
    case QLockFile::PermissionError:
        return QString::fromUtf16(platformtext::AccessDenied);
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    return QString::fromUtf16(platformtext::AccessDenied);
}

// A log nobody may write to counts as read-only even for a user the system lets write
// everywhere, and a rename would otherwise replace it behind the flag's back.
bool isReadOnly(const QFileInfo& info) {
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite));
}

} // namespace

QString resultLine(const QString& title, const std::optional<Student>& student, int rightAnswers,
                   const QDateTime& when, const QLocale& locale) {
    const QString who = student ? oneLine(student->surname) + u' ' + oneLine(student->givenName) + u' ' +
                                      oneLine(student->patronymic) + u' ' + oneLine(student->group)
                                : QStringLiteral("студент - неизвестен");
    return QStringLiteral("Тест: ") + oneLine(title) + QStringLiteral(" (") + who + QStringLiteral(")") +
           QStringLiteral(" - правильных ответов: ") + QString::number(rightAnswers) + QStringLiteral(" ") +
           QStringLiteral("Дата: ") + platform::shortDateText(when.date(), locale) + QStringLiteral(" ") +
           QStringLiteral("Время: ") + platform::longTimeText(when.time(), locale);
}

HistoryLog::HistoryLog(QString fileName) : m_fileName(std::move(fileName)) {}

QString HistoryLog::path() const {
    return QDir::cleanPath(QDir::current().absoluteFilePath(m_fileName));
}

bool HistoryLog::exists() const {
    return QFileInfo::exists(path());
}

QStringList HistoryLog::takeBytes(const QByteArray& bytes) {
    textfile::Text text = textfile::decode(bytes);
    m_encoding = text.encoding;
    return std::move(text.lines);
}

QByteArray HistoryLog::bytesFor(const QStringList& lines) const {
    return textfile::encode(lines, m_encoding);
}

QStringList HistoryLog::read() {
    const QString file = path();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(file, fileErrorReason(file, f.error(), f.errorString()));
    return takeBytes(f.readAll());
}

void HistoryLog::appendLine(const QString& line, QStringList& lines) {
    const QString file = path();
    QLockFile lock(file + QStringLiteral(".lock"));
    const bool locked = lock.tryLock(m_lockTimeout);
    // Without the lock the list still shows the log with the new line; only the write is refused.
    QStringList log = QFileInfo::exists(file) ? read() : QStringList();
    log.append(line);
    lines = log;
    if (!locked)
        throw EFCreateError(file, lockFailureReason(lock.error()));
    writeLocked(log);
}

void HistoryLog::writeLocked(const QStringList& lines) {
    const QString file = path();
    if (isReadOnly(QFileInfo(file)))
        throw EFCreateError(file, QString::fromUtf16(platformtext::AccessDenied));
    textfile::writeBytes(file, bytesFor(lines));
}

void HistoryLog::clear() {
    const QString file = path();
    // Waits briefly for a copy that is writing, so its line is not put back after the deletion;
    // clearing goes on without the lock, as a failure of it is never reported.
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.tryLock(1000);
    QFile::remove(file);
}

} // namespace history
