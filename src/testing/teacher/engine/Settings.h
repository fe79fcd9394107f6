#pragma once
// The installation's settings file, "brovinta.ini" in the data folder: plain settings read and
// written the way the system's profile functions do, and the steps every change of the file
// takes (lock, read, check for damage, change, write all or nothing), which the password store
// shares.
#include "PlatformErrors.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>

namespace teacher {

// The data folder, where brovinta.ini and the test files lie: the folder the build names (an
// installed package keeps them apart from its read-only program folder), else the folder of the
// program's executable. Tests point it elsewhere; an empty folder restores the real one.
QString programFolder();
void setProgramFolder(const QString& folder);
// The folder the build names, set once by the program's start; empty: the executable's folder.
void setBuildDataFolder(const QString& folder);

// A settings file that exists but cannot be trusted: it cannot be read, is no regular file, does
// not parse, holds a NUL, a hash beyond the allowed cost, or a value in the clear that is empty,
// longer than the reader takes or holds a character nobody types. "The settings file "<path>" cannot be used.
// <reason>"; nobody gets in, with the default password least of all.
struct ESettingsError : PlatformError {
    ESettingsError(const QString& path, const QString& reason);
};

// Another copy holds the settings file's lock for longer than a change waits: "Настройки сейчас
// меняет другая копия программы (<path>). Повторите попытку позже."
struct ESettingsBusy : PlatformError {
    explicit ESettingsBusy(const QString& path);
};

// The settings file of a folder: the folder, one separator, "brovinta.ini".
QString settingsPathIn(const QString& folder);

// The profile functions hand back at most this many characters of a value.
constexpr int SettingValueMax = 2047;

// Reads a value the way the system's profile functions do: sections and keys without regard to
// letter case, blanks around the value and one pair of enclosing quotes dropped, at most
// SettingValueMax characters; `cut` tells whether it was longer. Copies of the file's text made
// on the way are wiped. Returns false when the section or key is missing; throws std::bad_alloc
// when the reader runs out of memory.
bool readIniValue(const QByteArray& fileBytes, const char* section, const char* key, QString& value,
                  bool* cut = nullptr);

// The file with the section's key set to the value and every other byte kept; a missing key or
// section is added. The value (UTF-8, written in the file's own encoding) is quoted when the
// reader would otherwise drop blanks or quotes around it. Throws std::invalid_argument for a
// value with a line break or one the file's code page cannot hold.
QByteArray withIniValue(const QByteArray& fileBytes, const char* section, const char* key,
                        const QByteArray& utf8Value);

// A plain setting of the folder's settings file, read afresh: empty when the file, section or
// key is missing. Throws ESettingsError for a file that cannot be used.
QString readSetting(const QString& folder, const char* section, const char* key);
// Sets it under the same lock and with the same checks as a password change: read again inside
// the lock, every other byte kept, written all or nothing. Throws ESettingsError, ESettingsBusy
// or EWriteError.
void writeSetting(const QString& folder, const char* section, const char* key, const QString& value,
                  int lockWaitMs = 10000);

// --- the steps of a change, in their order ---

// Held while the file is read and changed; lives beside the file itself (beside the file a link
// points to). Throws ESettingsBusy when another copy holds it for longer than `waitMs`, and
// EWriteError when it cannot be made at all.
class SettingsLock {
public:
    SettingsLock(const QString& path, int waitMs);

private:
    QLockFile m_lock;
};

// The bytes of the settings file, read without blocking: a FIFO, a device or a folder in its
// place, a file that cannot be read or one too large to be ours throws ESettingsError.
struct SettingsFile {
    bool exists = false;
    QByteArray bytes;
};
SettingsFile readSettingsFile(const QString& path);

// Throws ESettingsError when the file as a whole cannot be trusted: a section heading the reader
// would misread, or a NUL.
void checkForDamage(const QString& path, const QByteArray& fileBytes);

// Writes `updated` over the file in one step, and only when the next read gives back `expected`
// under the section and key; otherwise, or when the write fails, throws EWriteError and the
// file stays as it was. A file made anew is left readable by every account.
void writeAllOrNothing(const QString& path, const SettingsFile& before, const QByteArray& updated,
                       const char* section, const char* key, const QString& expected);

} // namespace teacher
