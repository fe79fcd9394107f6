/*
 * Defines the program's exception types, each a std::runtime_error with a ready-made message, and
 * the helpers that produce those messages. fileErrorReason and systemErrorReason map a Qt file
 * error or an errno value onto the shared platformtext reasons, which EFOpenError and
 * EFCreateError quote after the path. strToInt parses a decimal integer strictly and throws
 * EConvertError on failure. currentErrorText recovers the text of the exception being handled, so
 * it works only inside a catch block.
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

// Unlike the other errors, this one also keeps path and reason apart, so a catcher can use them
// without parsing the message.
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
    // errno is read as well, as left by the last failing system call. The checks run from most to
    // least specific, so a full disk wins over a permission problem.
    if (error == QFileDevice::ResizeError || errno == ENOSPC)
        return QString::fromUtf16(platformtext::DiskFull);
    if (error == QFileDevice::PermissionsError || errno == EACCES || errno == EPERM)
        return QString::fromUtf16(platformtext::AccessDenied);
    // "Not found" is given only when the path is really absent; an OpenError on an existing path
    // falls through to the checks below.
    if (!info.exists() && (error == QFileDevice::OpenError || errno == ENOENT))
        return QString::fromUtf16(platformtext::FileNotFound);
    if (info.exists() && (info.isDir() || !info.isReadable()))
        return QString::fromUtf16(platformtext::AccessDenied);
    return systemText.isEmpty() ? QString::fromUtf16(platformtext::AccessDenied) : systemText;
}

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

int strToInt(const QString& text) {
    // Blanks may lead, a sign may follow them, then decimal digits and nothing else, within the
    // range of a 32-bit integer.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    if (i == n)
        throw EConvertError(text);
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw EConvertError(text);
        value = value * 10 + (c - u'0');
        // The value is capped at INT_MAX + 1 as digits are read, so a long string cannot overflow
        // qint64. For example, "-2147483648" passes here and becomes INT_MIN, while "2147483648"
        // stays positive and is rejected below.
        if (value > qint64(INT_MAX) + 1)
            throw EConvertError(text);
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        throw EConvertError(text);
    return int(value);
}

QString currentErrorText() {
    try {
        // Rethrows the exception being handled; outside a catch block this calls std::terminate.
        // PlatformError is caught before std::exception, its base, because otherwise its QString
        // message would never be chosen.
        throw;
    } catch (const PlatformError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
