#pragma once
// The errors the runtime raises for file, number and list faults, with the texts users know
// from it. They reach the standard error report when a handler does not catch them.
#include <QFileDevice>
#include <QString>
#include <optional>
#include <stdexcept>

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct EFOpenError : PlatformError {
    // "Cannot open file "<path>". <reason>"
    EFOpenError(const QString& path, const QString& reason);
};
struct EFCreateError : PlatformError {
    // "Cannot create file "<path>". <reason>"
    EFCreateError(const QString& path, const QString& reason);
    QString path, reason;
};
struct EConvertError : PlatformError {
    // "''<text>'' is not a valid integer value"
    explicit EConvertError(const QString& text);
};
struct EListError : PlatformError {
    // "List index out of bounds (<index>)"
    explicit EListError(int index);
};
struct EPropertyError : PlatformError {
    // "Failed to set data for '<name>'"
    explicit EPropertyError(const QString& name);
};
struct EWriteError : PlatformError {
    // "Unable to write to <name>"
    explicit EWriteError(const QString& name);
};

namespace platformtext {
inline constexpr const char16_t* FileNotFound = u"The specified file was not found";
inline constexpr const char16_t* AccessDenied = u"File access denied";
inline constexpr const char16_t* DiskFull = u"Disk full";
} // namespace platformtext

// The reason text for a failed open of `path`: not found, access denied, disk full, or the
// system's own words.
QString fileErrorReason(const QString& path, QFileDevice::FileError error, const QString& systemText = {});

// The text the standard error report shows for the exception being handled: a platform error's
// message, a standard exception's what(), else "Unknown error". Call inside a catch block; work
// off the window's thread hands this text back for the window to show.
QString currentErrorText();

// The reason text for a failed system call's errno: disk full, access denied, not found, or the
// system's own words.
QString systemErrorReason(int errnum);

// The reason for a failed system call's errno in Russian, for the program's own Russian messages
// (the runtime's English texts keep systemErrorReason): one table for every number those messages
// meet, and the number itself for any other.
QString russianSystemReason(int errnum);

// StrToInt: leading blanks, an optional sign and decimal digits with nothing after them, within
// the 32-bit range; else EConvertError.
int strToInt(const QString& text);
// The same without the error: nothing when the text is no such number.
std::optional<int> integerValue(const QString& text);

// The rules of strToInt followed one character at a time, for text too long to hold whole.
class IntegerScan {
public:
    void feed(char16_t c);
    // No character can make the text a number any more.
    bool invalid() const { return m_state == State::Invalid; }
    // The number, when the characters fed so far are one.
    std::optional<int> value() const;

private:
    enum class State { Blanks, Signed, Digits, Invalid };
    State m_state = State::Blanks;
    bool m_negative = false;
    qint64 m_value = 0;
};
