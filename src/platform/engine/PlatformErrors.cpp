/*
 * Builds the runtime's error exceptions and their reason texts, and parses integers by its rules.
 * Failed file and system calls are mapped to one of the three platformtext texts or to the
 * system's own words, which EFOpenError and EFCreateError then carry. strToInt and integerValue
 * run IntegerScan over a whole string. currentErrorText turns whatever is being handled into the
 * error report's text.
 */
#include "PlatformErrors.h"

#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>

PlatformError::PlatformError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

EFOpenError::EFOpenError(const QString& path, const QString& reason)
    : PlatformError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason)) {}

EFCreateError::EFCreateError(const QString& path, const QString& reason)
    : PlatformError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason)), path(path),
      reason(reason) {}

EConvertError::EConvertError(const QString& text)
    : PlatformError(QStringLiteral("''%1'' is not a valid integer value").arg(text)) {}

EListError::EListError(int index)
    : PlatformError(QStringLiteral("List index out of bounds (%1)").arg(index)) {}

EPropertyError::EPropertyError(const QString& name)
    : PlatformError(QStringLiteral("Failed to set data for '%1'").arg(name)) {}

EWriteError::EWriteError(const QString& name)
    : PlatformError(QStringLiteral("Unable to write to %1").arg(name)) {}

QString fileErrorReason(const QString& path, QFileDevice::FileError error, const QString& systemText) {
    const QFileInfo info(path);
    // Reads errno as well as the Qt code, so the caller must leave the failing call's errno in
    // place; the checks run in order, so a full disk wins over a permission fault.
    if (error == QFileDevice::ResizeError || errno == ENOSPC)
        return QString::fromUtf16(platformtext::DiskFull);
    if (error == QFileDevice::PermissionsError || errno == EACCES || errno == EPERM)
        return QString::fromUtf16(platformtext::AccessDenied);
    // Not found is reported only when the path is really missing now; an existing path with an
    // open error falls to the checks below.
    if (!info.exists() && (error == QFileDevice::OpenError || errno == ENOENT))
        return QString::fromUtf16(platformtext::FileNotFound);
    // A folder, or a file that exists but cannot be read, reads as access denied rather than in
    // the system's wording.
    if (info.exists() && (info.isDir() || !info.isReadable()))
        return QString::fromUtf16(platformtext::AccessDenied);
    return systemText.isEmpty() ? QString::fromUtf16(platformtext::AccessDenied) : systemText;
}

// Quota and size limits count as a full disk and a read-only file system as access denied; any
// other number gets strerror's text in the local encoding.
QString systemErrorReason(int errnum) {
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QString::fromUtf16(platformtext::DiskFull);
    case EACCES:
    case EPERM:
    case EROFS:
        return QString::fromUtf16(platformtext::AccessDenied);
    case ENOENT:
        return QString::fromUtf16(platformtext::FileNotFound);
    default:
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

QString russianSystemReason(int errnum) {
    struct Reason {
        int errnum;
        const char16_t* text;
    };
    static constexpr Reason table[] = {
        {ENOENT, u"файл или папка не найдены"},
        {EACCES, u"нет доступа"},
        {EPERM, u"операция не разрешена"},
        {EROFS, u"файловая система только для чтения"},
        {ENOSPC, u"на диске нет места"},
        {EDQUOT, u"превышена дисковая квота"},
        {EFBIG, u"файл слишком большой"},
        {ELOOP, u"слишком много уровней символических ссылок"},
        {ENAMETOOLONG, u"слишком длинное имя файла"},
        {ENOTDIR, u"часть пути не является папкой"},
        {EISDIR, u"это папка"},
        {ENOTEMPTY, u"папка не пуста"},
        {EEXIST, u"файл уже существует"},
        {EIO, u"ошибка ввода-вывода"},
        {EBUSY, u"устройство или ресурс заняты"},
        {ETXTBSY, u"файл занят"},
        {EMFILE, u"открыто слишком много файлов"},
        {ENFILE, u"в системе открыто слишком много файлов"},
        {ENOMEM, u"недостаточно памяти"},
        {EINVAL, u"недопустимый аргумент"},
        {EAGAIN, u"ресурс временно недоступен"},
        {EINTR, u"вызов прерван"},
        {ENXIO, u"устройство не найдено"},
        {ENODEV, u"устройство не найдено"},
        {EXDEV, u"файлы на разных файловых системах"},
        {EOPNOTSUPP, u"операция не поддерживается"},
        {ESTALE, u"сетевой файл больше недоступен"},
        {ETIMEDOUT, u"время ожидания истекло"},
        {EHOSTDOWN, u"сетевой узел недоступен"},
        {EHOSTUNREACH, u"сетевой узел недоступен"},
        {ENETDOWN, u"сеть недоступна"},
        {ENETUNREACH, u"сеть недоступна"},
        {ENOTCONN, u"нет соединения"},
        {ECONNREFUSED, u"в соединении отказано"},
        {ECONNRESET, u"соединение разорвано"},
    };
    for (const Reason& r : table)
        if (r.errnum == errnum)
            return QString::fromUtf16(r.text);
    // An unknown number keeps its value, so the message still tells which error it was.
    return QStringLiteral("системная ошибка № %1").arg(errnum);
}

int strToInt(const QString& text) {
    if (const std::optional<int> value = integerValue(text))
        return *value;
    throw EConvertError(text);
}

std::optional<int> integerValue(const QString& text) {
    IntegerScan scan;
    for (qsizetype i = 0; i < text.size() && !scan.invalid(); ++i)
        scan.feed(text[i].unicode());
    return scan.value();
}

void IntegerScan::feed(char16_t c) {
    switch (m_state) {
    // Only spaces are skipped, and only before the sign or first digit; a tab or a trailing space
    // makes the text invalid.
    case State::Blanks:
        if (c == u' ')
            return;
        if (c == u'+' || c == u'-') {
            m_negative = c == u'-';
            m_state = State::Signed;
            return;
        }
        [[fallthrough]];
    case State::Signed:
    case State::Digits:
        if (c < u'0' || c > u'9') {
            m_state = State::Invalid;
            return;
        }
        m_value = m_value * 10 + (c - u'0');
        // The magnitude may reach INT_MAX + 1 so that "-2147483648" fits; one more digit past that
        // makes the scan invalid, which also keeps m_value far from overflowing qint64.
        m_state = m_value > qint64(INT_MAX) + 1 ? State::Invalid : State::Digits;
        return;
    case State::Invalid:
        return;
    }
}

std::optional<int> IntegerScan::value() const {
    const qint64 value = m_negative ? -m_value : m_value;
    // Only Digits counts, so empty text, blanks alone or a lone sign give nothing. Example:
    // "2147483648" stays Digits with 2147483648 but exceeds INT_MAX and is refused, while
    // "-2147483648" becomes -2147483648 and is returned.
    if (m_state != State::Digits || value > INT_MAX)
        return std::nullopt;
    return int(value);
}

QString currentErrorText() {
    // Rethrows the exception being handled, so it must run inside a catch block; PlatformError is
    // caught before std::exception because it is one too, and its QString message is returned as
    // it is.
    try {
        throw;
    } catch (const PlatformError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
