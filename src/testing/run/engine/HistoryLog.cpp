#include "HistoryLog.h"

#include "AnsiString.h"
#include "LocaleText.h"
#include "LockFile.h"
#include "PlatformErrors.h"
#include "RegularFile.h"
#include "TextFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace history {
namespace {

using textfile::Encoding;
using textfile::WriteStep;

constexpr const char16_t* NotARegularFile = u"Not a regular file";
// Windows' words for a file another process holds open.
constexpr const char16_t* InUse =
    u"The process cannot access the file because it is being used by another process";

std::optional<textfile::WriteFault>& appendFault() {
    static std::optional<textfile::WriteFault> fault;
    return fault;
}

std::optional<int> injectedFault(WriteStep step) {
    const auto& f = appendFault();
    if (f && f->step == step)
        return f->error;
    return std::nullopt;
}

// One line of the log: no line break or NUL inside, and no half of a surrogate pair, which no
// encoding of the log can hold (UTF-8 would write '?', UTF-16 an unreadable unit).
QString oneLine(QString text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        QChar& c = text[i];
        if (c == u'\r' || c == u'\n' || c == QChar(0))
            c = u' ';
        else if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QByteArray markOf(Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF");
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE");
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF");
    case Encoding::Ansi:
        break;
    }
    return {};
}

Encoding encodingOf(QByteArrayView head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    if (head.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (head.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    return Encoding::Ansi;
}

bool isUtf16(Encoding e) {
    return e == Encoding::Utf16LE || e == Encoding::Utf16BE;
}

const std::array<char16_t, 256>& ansiTable() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString text = ansi::toUnicode(all);
        for (int b = 0; b < 256; ++b)
            t[b] = text[b].unicode();
        return t;
    }();
    return table;
}

// Every byte of the code page as UTF-8, NUL included, so that the old log re-encoded loses
// nothing; built straight from the bytes, without the whole log as a string in between.
void appendAnsiAsUtf8(QByteArray& out, QByteArrayView bytes) {
    static const std::array<QByteArray, 256> table = [] {
        std::array<QByteArray, 256> t;
        for (int b = 0; b < 256; ++b)
            t[b] = QString(QChar(ansiTable()[b])).toUtf8();
        return t;
    }();
    out.reserve(out.size() + bytes.size() * 2 + 256);
    for (char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        if (c < 0x80)
            out.append(b);
        else
            out.append(table[c]);
    }
}

QByteArray encodeLine(const QString& line, Encoding encoding) {
    switch (encoding) {
    case Encoding::Ansi:
        return ansi::fromUnicode(line);
    case Encoding::Utf8:
        return line.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool be = encoding == Encoding::Utf16BE;
        QByteArray out;
        out.reserve(line.size() * 2);
        for (QChar c : line) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(be ? hi : lo);
            out.append(be ? lo : hi);
        }
        return out;
    }
    }
    return {};
}

QByteArray lineBreak(Encoding encoding) {
    return encodeLine(QStringLiteral("\r\n"), encoding);
}

bool ansiHolds(const QString& line) {
    bool lossy = false;
    ansi::fromUnicode(line, &lossy);
    return !lossy;
}

// What follows the old bytes, given only their size and last two bytes: the old log's own
// bytes are never needed to append to it.
QByteArray suffixFor(qint64 size, QByteArrayView tail, Encoding encoding, const QString& line) {
    QByteArray out;
    const qint64 body = size - markOf(encoding).size();
    bool endsWithBreak = body <= 0;
    if (isUtf16(encoding)) {
        char16_t last = 0;
        if (body % 2) {
            // Half a character at the end: a zero byte completes it, so the new line is read on
            // whole units again.
            out.append('\0');
            const auto b = static_cast<unsigned char>(tail.back());
            last = encoding == Encoding::Utf16LE ? char16_t(b) : char16_t(b << 8);
        } else if (body > 0) {
            const auto a = static_cast<unsigned char>(tail[tail.size() - 2]);
            const auto b = static_cast<unsigned char>(tail.back());
            last = encoding == Encoding::Utf16LE ? char16_t((b << 8) | a) : char16_t((a << 8) | b);
        }
        endsWithBreak = body <= 0 || last == u'\r' || last == u'\n';
    } else if (body > 0) {
        endsWithBreak = tail.back() == '\r' || tail.back() == '\n';
    }
    if (!endsWithBreak)
        out += lineBreak(encoding);
    out += encodeLine(line, encoding);
    out += lineBreak(encoding);
    return out;
}

// A log in the code page that cannot hold the line: all of it as UTF-8 with a mark.
QByteArray convertedToUtf8(QByteArrayView old, const QString& line) {
    QByteArray out = markOf(Encoding::Utf8);
    appendAnsiAsUtf8(out, old);
    out +=
        suffixFor(qint64(old.size()) + 3, old.last(std::min<qsizetype>(2, old.size())), Encoding::Utf8, line);
    return out;
}

char16_t unitAt(QByteArrayView data, qsizetype i, Encoding encoding) {
    const auto a = static_cast<unsigned char>(data[i]);
    const auto b = static_cast<unsigned char>(data[i + 1]);
    return encoding == Encoding::Utf16LE ? char16_t((b << 8) | a) : char16_t((a << 8) | b);
}

// Hands each line of `data` from `start` to `onLine` (CR LF, LF or a lone CR end a line) and
// returns where the unfinished rest begins; at the end of the text the rest is a line of its
// own unless it is empty, and an odd last byte of UTF-16 is half a character, not text.
template <typename OnLine>
qsizetype scanLines(QByteArrayView data, qsizetype start, bool atEnd, Encoding encoding, OnLine onLine) {
    const qsizetype step = isUtf16(encoding) ? 2 : 1;
    const qsizetype end = start + (data.size() - start) / step * step;
    auto at = [&](qsizetype i) {
        return step == 2 ? unitAt(data, i, encoding) : char16_t(static_cast<unsigned char>(data[i]));
    };
    for (qsizetype i = start; i < end; i += step) {
        const char16_t c = at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        if (c == u'\r' && i + step == end && !atEnd)
            return start; // a CR LF may be split between two pieces
        onLine(data.sliced(start, i - start));
        if (c == u'\r' && i + step < end && at(i + step) == u'\n')
            i += step;
        start = i + step;
    }
    if (atEnd && start < end)
        onLine(data.sliced(start, end - start));
    return atEnd ? data.size() : start;
}

// One line's bytes as text; NULs are left out.
QString decodeLine(QByteArrayView line, Encoding encoding) {
    QString text;
    if (encoding == Encoding::Utf8) {
        // Stateless, and a mark inside the text stays a character of it.
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = utf8(line);
    } else if (encoding == Encoding::Ansi) {
        const auto& table = ansiTable();
        text.resize(line.size());
        char16_t* d = reinterpret_cast<char16_t*>(text.data());
        for (char b : line)
            *d++ = table[static_cast<unsigned char>(b)];
    } else {
        text.resize(line.size() / 2);
        char16_t* d = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i + 1 < line.size(); i += 2)
            *d++ = unitAt(line, i, encoding);
        return text.remove(QChar(0));
    }
    if (line.contains('\0'))
        text.remove(QChar(0));
    return text;
}

// Cuts a log into lines as it arrives in pieces: memory beyond the lines is one piece and the
// line it ends in.
class LineDecoder {
public:
    void feed(QByteArrayView data, bool atEnd) {
        QByteArray joined;
        if (!m_carry.isEmpty()) {
            joined = m_carry;
            joined.append(data);
            data = joined;
        }
        qsizetype pos = 0;
        if (!m_markSeen) {
            if (data.size() < 3 && !atEnd) {
                m_carry = data.toByteArray();
                return;
            }
            m_encoding = encodingOf(data);
            pos = markOf(m_encoding).size();
            m_markSeen = true;
        }
        pos = scanLines(data, pos, atEnd, m_encoding,
                        [this](QByteArrayView line) { m_lines.append(decodeLine(line, m_encoding)); });
        m_carry = data.sliced(pos).toByteArray();
    }

    LogText take() { return {m_encoding, std::move(m_lines)}; }

private:
    bool m_markSeen = false;
    Encoding m_encoding = Encoding::Ansi;
    QByteArray m_carry;
    QStringList m_lines;
};

[[noreturn]] void throwOpenError(const QString& path, int error) {
    if (error == EISDIR)
        throw EFOpenError(path, QString::fromUtf16(NotARegularFile));
    throw EFOpenError(path, systemErrorReason(error));
}

// Opened without waiting, so that a FIFO or a device cannot hold anything up, and checked on
// the open descriptor, so that nothing can be swapped in between the check and the use.
int openRegular(const QString& path, int flags, struct stat& status) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EFOpenError(path, QString::fromUtf16(NotARegularFile));
    }
    return fd;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int m_fd;
};

QByteArray readAt(int fd, qint64 offset, qint64 count) {
    QByteArray out(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    out.truncate(done);
    return out;
}

// Copies of this process share one lock file; QLockFile is not meant for two threads of one
// process on the same file, so they take turns here first.
std::timed_mutex& processTurn() {
    static std::timed_mutex turn;
    return turn;
}

QString lockFailureReason(QLockFile::LockError error) {
    return error == QLockFile::LockFailedError ? QString::fromUtf16(InUse)
                                               : QString::fromUtf16(platformtext::AccessDenied);
}

// The lock within what is left of `waitMs` since `clock` started.
void lockWithin(QLockFile& lock, const QString& path, const QElapsedTimer& clock, int waitMs) {
    if (platform::lockWithin(lock, int(std::max<qint64>(0, waitMs - clock.elapsed()))))
        return;
    if (lock.error() == QLockFile::LockFailedError)
        throw ELogBusy(path, lockFailureReason(lock.error()));
    throw EFCreateError(path, lockFailureReason(lock.error()));
}

void writeAll(int fd, const QString& path, const QByteArray& data, qint64 oldSize) {
    qsizetype limit = data.size();
    const auto halfThenFail = injectedFault(WriteStep::Write);
    if (halfThenFail)
        limit /= 2;
    int error = textfile::writeFully(fd, data.constData(), limit);
    if (!error && halfThenFail)
        error = *halfThenFail;
    if (!error) {
        const auto syncFault = injectedFault(WriteStep::Sync);
        if (syncFault)
            error = *syncFault;
        else if (textfile::syncFile(fd) != 0)
            error = errno;
    }
    if (error) {
        // What reached the file of a line that failed goes again: the log is as it was.
        while (::ftruncate(fd, off_t(oldSize)) != 0 && errno == EINTR) {
        }
        throw EFCreateError(path, systemErrorReason(error));
    }
}

LogPlace placeOf(const struct stat& status) {
    return {true, quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
            qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

LogPlace placeOfFd(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? placeOf(status) : LogPlace{};
}

std::optional<LogPlace> placeAt(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return placeOf(status);
    if (errno == ENOENT)
        return LogPlace{};
    return std::nullopt;
}

Encoding appendAt(const QString& path, const QString& line, Encoding encodingWhenNew, int lockWaitMs,
                  AppendPlace& place, const BeforeWrite& beforeWrite = {});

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

LogText decodeLog(QByteArrayView bytes) {
    LineDecoder decoder;
    decoder.feed(bytes, true);
    return decoder.take();
}

QByteArray withLine(const QByteArray& old, const QString& line, Encoding encodingWhenNew,
                    Encoding* encoding) {
    const QString text = oneLine(line);
    Encoding e = old.isEmpty() ? encodingWhenNew : encodingOf(old.first(std::min<qsizetype>(3, old.size())));
    QByteArray out;
    if (e == Encoding::Ansi && !ansiHolds(text)) {
        out = convertedToUtf8(old, text);
        e = Encoding::Utf8;
    } else {
        out = old + (old.isEmpty() ? markOf(e) : QByteArray()) +
              suffixFor(old.isEmpty() ? markOf(e).size() : old.size(),
                        old.last(std::min<qsizetype>(2, old.size())), e, text);
    }
    if (encoding)
        *encoding = e;
    return out;
}

LogIndex indexLog(QByteArray bytes) {
    LogIndex index;
    index.m_encoding = encodingOf(bytes.first(std::min<qsizetype>(3, bytes.size())));
    const char* base = bytes.constData();
    scanLines(bytes, markOf(index.m_encoding).size(), true, index.m_encoding,
              [&](QByteArrayView line) { index.m_lines.emplace_back(line.data() - base, line.size()); });
    index.m_bytes = std::move(bytes);
    return index;
}

QString LogIndex::line(qsizetype i) const {
    const auto [start, length] = m_lines[size_t(i)];
    return decodeLine(QByteArrayView(m_bytes).sliced(start, length), m_encoding);
}

QStringList LogIndex::lines() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(line(i));
    return out;
}

LogIndex readLogIndex(const QString& path) {
    LogPlace place;
    return readLogIndex(path, place);
}

LogIndex readLogIndex(const QString& path, LogPlace& place) {
    struct stat status {};
    const int fd = openRegular(path, O_RDONLY, status);
    if (fd < 0)
        throwOpenError(path, errno);
    const Descriptor file(fd);
    place = placeOf(status);
    QByteArray bytes;
    // The size is a hint: the log may grow while it is read.
    bytes.reserve(qsizetype(status.st_size) + 1);
    platform::adviseLargePages(bytes.data(), size_t(bytes.capacity()));
    for (;;) {
        if (bytes.size() == bytes.capacity())
            bytes.reserve(bytes.capacity() * 2);
        const qsizetype before = bytes.size();
        bytes.resize(bytes.capacity());
        const ssize_t n = ::read(fd, bytes.data() + before, size_t(bytes.size() - before));
        const int error = errno;
        bytes.resize(before + std::max<ssize_t>(0, n));
        if (n < 0 && error == EINTR)
            continue;
        if (n < 0)
            throwOpenError(path, error);
        if (n == 0)
            break;
    }
    place.size = bytes.size();
    return indexLog(std::move(bytes));
}

LogLines::LogLines(LogIndex index) : m_index(std::make_shared<const LogIndex>(std::move(index))) {}

qsizetype LogLines::size() const {
    return (m_index ? m_index->size() : 0) + m_added.size();
}

QString LogLines::line(qsizetype i) const {
    const qsizetype indexed = m_index ? m_index->size() : 0;
    return i < indexed ? m_index->line(i) : m_added.at(i - indexed);
}

QStringList LogLines::toList() const {
    QStringList out = m_index ? m_index->lines() : QStringList();
    out += m_added;
    return out;
}

LogText readLog(const QString& path) {
    struct stat status {};
    const int fd = openRegular(path, O_RDONLY, status);
    if (fd < 0)
        throwOpenError(path, errno);
    const Descriptor file(fd);
    LineDecoder decoder;
    constexpr qsizetype Piece = 1 << 20;
    QByteArray piece(Piece, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), size_t(Piece));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throwOpenError(path, errno);
        decoder.feed(QByteArrayView(piece.constData(), n), n == 0);
        if (n == 0)
            break;
    }
    return decoder.take();
}

Encoding appendToLog(const QString& path, const QString& line, Encoding encodingWhenNew, int lockWaitMs) {
    AppendPlace place;
    return appendAt(path, line, encodingWhenNew, lockWaitMs, place);
}

Encoding appendToLog(const QString& path, const QString& line, Encoding encodingWhenNew, int lockWaitMs,
                     AppendPlace& place) {
    return appendAt(path, line, encodingWhenNew, lockWaitMs, place);
}

Encoding appendToLog(const QString& path, const QString& line, Encoding encodingWhenNew, int lockWaitMs,
                     AppendPlace& place, const BeforeWrite& beforeWrite) {
    return appendAt(path, line, encodingWhenNew, lockWaitMs, place, beforeWrite);
}

bool logHoldsLine(const QString& path, qint64 offset, const QString& line) {
    struct stat status {};
    const int fd = openRegular(path, O_RDONLY, status);
    if (fd < 0)
        return false;
    const Descriptor file(fd);
    if (status.st_size <= offset)
        return false;
    const Encoding encoding = encodingOf(readAt(fd, 0, std::min<qint64>(3, status.st_size)));
    QByteArray wanted = textfile::encode({oneLine(line)}, encoding);
    wanted.remove(0, markOf(encoding).size());
    // Other copies may have appended after it; a log grown by more than this since is not searched.
    const qint64 length = std::min<qint64>(status.st_size - offset, qint64(64) << 20);
    return readAt(fd, offset, length).contains(wanted);
}

namespace {

Encoding appendAt(const QString& path, const QString& line, Encoding encodingWhenNew, int lockWaitMs,
                  AppendPlace& place, const BeforeWrite& beforeWrite) {
    place = {};
    const QString text = oneLine(line);
    QElapsedTimer clock;
    clock.start();
    std::unique_lock turn(processTurn(), std::defer_lock);
    if (!turn.try_lock_for(std::chrono::milliseconds(lockWaitMs)))
        throw ELogBusy(path, QString::fromUtf16(InUse));
    QLockFile lock(path + QStringLiteral(".lock"));
    lockWithin(lock, path, clock, lockWaitMs);

    struct stat status {};
    int fd = openRegular(path, O_RDWR | O_APPEND, status);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) {
            if (beforeWrite && !beforeWrite(0))
                return encodingWhenNew;
            Encoding e = encodingWhenNew;
            textfile::writeBytes(path, withLine({}, text, encodingWhenNew, &e));
            place.after = placeAt(path).value_or(LogPlace{});
            return e;
        }
        if (error != EACCES && error != EPERM && error != EROFS && error != ETXTBSY)
            throwOpenError(path, error);
        // Readable but not writable: the log is fine, only this line cannot go in.
        const int reader = openRegular(path, O_RDONLY, status);
        if (reader < 0)
            throwOpenError(path, errno);
        ::close(reader);
        throw EFCreateError(path, systemErrorReason(error));
    }
    const Descriptor file(fd);
    // A log nobody may write to counts as read-only also for a user the system lets write
    // everywhere.
    if (!(status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        throw EFCreateError(path, QString::fromUtf16(platformtext::AccessDenied));
    if (const auto fault = injectedFault(WriteStep::Open))
        throw EFCreateError(path, systemErrorReason(*fault));

    place.before = placeOf(status);
    const qint64 size = status.st_size;
    if (beforeWrite && !beforeWrite(size)) {
        place.after = place.before;
        return size == 0 ? encodingWhenNew : encodingOf(readAt(fd, 0, std::min<qint64>(3, size)));
    }
    const Encoding encoding =
        size == 0 ? encodingWhenNew : encodingOf(readAt(fd, 0, std::min<qint64>(3, size)));
    if (encoding == Encoding::Ansi && !ansiHolds(text)) {
        if (size == 0) {
            // Nothing old to keep: the new log starts as UTF-8 in place.
            writeAll(fd, path, withLine({}, text, Encoding::Utf8), 0);
            place.after = placeOfFd(fd);
            return Encoding::Utf8;
        }
        const QByteArray old = readAt(fd, 0, size);
        if (old.size() != size)
            throw EFOpenError(path, systemErrorReason(EIO));
        textfile::writeBytes(path, convertedToUtf8(old, text));
        place.rewritten = true;
        place.after = placeAt(path).value_or(LogPlace{});
        return Encoding::Utf8;
    }
    const QByteArray tail = readAt(fd, std::max<qint64>(0, size - 2), std::min<qint64>(2, size));
    const QByteArray mark = size == 0 ? markOf(encoding) : QByteArray();
    writeAll(fd, path, mark + suffixFor(size == 0 ? mark.size() : size, tail, encoding, text), size);
    place.after = placeOfFd(fd);
    return encoding;
}

} // namespace

void setAppendFault(std::optional<textfile::WriteFault> fault) {
    appendFault() = fault;
}

HistoryLog::HistoryLog(QString fileName) : m_fileName(std::move(fileName)) {}

QString HistoryLog::path() const {
    return QDir::cleanPath(QDir::current().absoluteFilePath(m_fileName));
}

bool HistoryLog::exists() const {
    return QFileInfo::exists(path());
}

QStringList HistoryLog::read() {
    LogText log = readLog(path());
    m_encoding = log.encoding;
    return std::move(log.lines);
}

void HistoryLog::appendLine(const QString& line) {
    m_encoding = appendToLog(path(), line, m_encoding, m_lockTimeout);
}

void HistoryLog::appendLine(const QString& line, AppendPlace& place) {
    m_encoding = appendToLog(path(), line, m_encoding, m_lockTimeout, place);
}

void HistoryLog::appendLine(const QString& line, AppendPlace& place, const BeforeWrite& beforeWrite) {
    m_encoding = appendToLog(path(), line, m_encoding, m_lockTimeout, place, beforeWrite);
}

LogIndex HistoryLog::readIndex(LogPlace& place) {
    LogIndex index = readLogIndex(path(), place);
    m_encoding = index.encoding();
    return index;
}

std::optional<LogPlace> HistoryLog::place() const {
    return placeAt(path());
}

void HistoryLog::clear() {
    const QString file = path();
    // Waits briefly for a copy that is writing, so its line is not put back after the deletion;
    // clearing goes on without the lock, as a failure of it is never reported.
    QLockFile lock(file + QStringLiteral(".lock"));
    platform::lockWithin(lock, 1000);
    QFile::remove(file);
}

} // namespace history
