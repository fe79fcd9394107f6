#pragma once
// The teacher password of the installation, kept in "brovinta.ini" beside the program (section
// Pas, key Pass). The stored value is libsodium's Argon2id string ("$argon2id$..."); any other
// value is a password in the clear left by an older installation, still accepted and hashed at
// the next change, when it is whole, not empty and printable. Missing file, section or key: the
// installation's default password; a file that is there but cannot be read or parsed, or holds a
// value that is no such password, lets nobody in.
//
// Secrets never leave this unit as text: they live in wiped, non-dumped memory and every
// answer is a yes or no.
#include "PlatformErrors.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace teacher {

// The data folder, where brovinta.ini and the test files lie: the folder the build names (an
// installed package keeps them apart from its read-only program folder), else the folder of the
// program's executable. Tests point it elsewhere; an empty folder restores the real one.
QString programFolder();
void setProgramFolder(const QString& folder);
// The folder the build names, set once by the program's start; empty: the executable's folder.
void setBuildDataFolder(const QString& folder);

// UTF-8 bytes of a secret in memory of its own (kept out of core dumps where the system
// allows), wiped when released.
class Secret {
public:
    Secret() = default;
    explicit Secret(QByteArrayView bytes);
    // The text as UTF-8; the intermediate copy is wiped.
    static Secret fromText(const QString& text);
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release() noexcept;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Overwrites a string's characters once the caller holds its only copy (a shared buffer is left
// alone: wiping it would detach and wipe a fresh copy instead).
void wipe(QString& text);
void wipe(QByteArray& bytes);

// The work factor of new hashes: OWASP's minimum for Argon2id (19 MiB, 2 passes), which a check
// meets in about a tenth of a second. Tests use the library's minimum.
struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};
HashCost writtenHashCost();
HashCost minimumHashCost();
void setHashCost(HashCost cost);

// What a stored value is: a hash this program can verify (the Argon2id string form with the salt
// and hash lengths the library writes); a hash whose cost is beyond what a login may spend (more
// than the 64 MiB x 2 passes earlier versions wrote), which counts as damage, so that a crafted
// file cannot freeze the login; or anything else, a password in the clear.
enum class HashForm { NotAHash, Hash, TooCostly };
HashForm hashForm(QByteArrayView stored);
inline bool isPasswordHash(QByteArrayView stored) {
    return hashForm(stored) == HashForm::Hash;
}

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

// What the settings file holds now. Missing file, section or key: nothing is stored, and the
// installation's default password applies.
struct StoredPassword {
    enum class Kind { Nothing, Clear, Hashed };
    Kind kind = Kind::Nothing;
    Secret value;
};

// Reads the settings file of `folder` afresh, without blocking on what is not a regular file.
// Throws ESettingsError as described above.
StoredPassword readStoredPassword(const QString& folder);

// The password check: the settings file is read at every call, so that a change made by another
// copy of the program holds at once. Exact comparison, letter case and blanks included. Throws
// ESettingsError. Takes as long as one hash at the stored cost: not for the window's thread.
bool checkPassword(const QString& folder, const Secret& entered);

// Changes the password as one step under a lock beside the settings file (beside the file a link
// points to): the stored value is read again, `oldPassword` checked against it, and only then the
// hash of `newPassword` (fresh salt) written under Pas/Pass, keeping everything else the file
// holds. Two copies changing at once: the second finds the first one's password and is told the
// old one is wrong. Throws ESettingsError for a damaged file, ESettingsBusy when another copy holds
// the lock for longer than `lockWaitMs`, and EWriteError ("Unable to write to <path>") when the file
// cannot be replaced; the file then stays as it was.
enum class ChangeOutcome { Changed, WrongOldPassword };
ChangeOutcome changePassword(const QString& folder, const Secret& oldPassword, const Secret& newPassword,
                             int lockWaitMs = 10000);

// The settings file of a folder: the folder, one separator, "brovinta.ini".
QString settingsPathIn(const QString& folder);

// Reads Pas/Pass the way the system's profile functions do: sections and keys without regard
// to letter case, blanks around the value and one pair of enclosing quotes dropped, at most
// 2047 characters; `value` gets it as UTF-8 and `cut` whether it was longer. Returns false when
// the section or key is missing; throws std::bad_alloc when the reader runs out of memory.
bool readStoredValue(const QByteArray& fileBytes, Secret& value, bool* cut = nullptr);

// The file with Pas/Pass set to `value` and every other byte kept; a missing key or section is
// added. The value is ASCII (a hash string).
QByteArray withStoredValue(const QByteArray& fileBytes, const QByteArray& value);

// The same edit for any section and key: every other byte of the file kept, the value (UTF-8,
// written in the file's own encoding) quoted when the reader would otherwise drop blanks or
// quotes around it. Throws std::invalid_argument for a value with a line break or one the file's
// code page cannot hold.
QByteArray withIniValue(const QByteArray& fileBytes, const char* section, const char* key,
                        const QByteArray& utf8Value);
// Reads any section and key as readStoredValue reads Pas/Pass.
bool readIniValue(const QByteArray& fileBytes, const char* section, const char* key, QString& value);

// A plain setting of the folder's settings file, read afresh: empty when the file, section or
// key is missing. Throws ESettingsError for a file that cannot be used.
QString readSetting(const QString& folder, const char* section, const char* key);
// Sets it under the same lock and with the same checks as changePassword: read again inside the
// lock, every other byte kept, written all or nothing. Throws ESettingsError, ESettingsBusy or
// EWriteError.
void writeSetting(const QString& folder, const char* section, const char* key, const QString& value,
                  int lockWaitMs = 10000);

} // namespace teacher
