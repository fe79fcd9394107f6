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
#include "Secret.h"
#include "Settings.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace teacher {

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

// Reads Pas/Pass as readIniValue reads any key; `value` gets it as UTF-8 and `cut` whether it was
// longer than the reader takes. Returns false when the section or key is missing; throws
// std::bad_alloc when the reader runs out of memory.
bool readStoredValue(const QByteArray& fileBytes, Secret& value, bool* cut = nullptr);

// The file with Pas/Pass set to `value` and every other byte kept; a missing key or section is
// added. The value is ASCII (a hash string).
QByteArray withStoredValue(const QByteArray& fileBytes, const QByteArray& value);

} // namespace teacher
