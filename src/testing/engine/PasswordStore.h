#pragma once
// The teacher password of the installation, kept in "brovinta.ini" beside the program (section
// Pas, key Pass). The stored value is libsodium's Argon2id string ("$argon2id$..."); any other
// value is a password in the clear left by an older installation, still accepted and hashed at
// the next change. Missing file, section or key: the installation's default password.
//
// Secrets never leave this unit as text: they live in wiped, non-dumped memory and every
// answer is a yes or no.
#include <QByteArray>
#include <QString>

#include <cstddef>

namespace teacher {

// The folder of the program's executable, where brovinta.ini and the test files lie. Tests
// point it elsewhere; an empty folder restores the real one.
QString programFolder();
void setProgramFolder(const QString& folder);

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

// The work factor of new hashes. Interactive by default; tests use the library's minimum,
// since one interactive hash takes a noticeable fraction of a second.
struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;
};
HashCost interactiveHashCost();
HashCost minimumHashCost();
void setHashCost(HashCost cost);

// Whether a stored value is a hash this program can verify: the Argon2id string form with the
// salt and hash lengths the library writes and a work factor that a login can afford. A value
// cut short, padded or with absurd costs is not one, and so counts as a password in the clear.
bool isPasswordHash(QByteArrayView stored);

class PasswordStore {
public:
    enum class Stored { Nothing, Clear, Hashed };

    // Reads the settings file of `folder`. A file that is missing or cannot be read, a missing
    // section or key all mean nothing is stored. Never throws.
    void load(const QString& folder);

    // The password check: exact comparison, letter case and blanks included.
    bool check(const QString& entered) const;

    // Stores the hash of `newPassword` (fresh salt) under Pas/Pass, keeping everything else the
    // file holds, and makes it current. Throws EWriteError ("Unable to write to <path>") when
    // the file cannot be replaced; then the file and the current password stay as they were.
    void change(const QString& newPassword);

    QString settingsPath() const;
    Stored stored() const { return m_stored; }

private:
    QString m_folder;
    Stored m_stored = Stored::Nothing;
    Secret m_value;
};

// The current password both teacher dialogs share: a change made in one holds for the other.
PasswordStore& installationPassword();

// The settings file of a folder: the folder, one separator, "brovinta.ini".
QString settingsPathIn(const QString& folder);

// Reads Pas/Pass the way the system's profile functions do: sections and keys without regard
// to letter case, blanks around the value and one pair of enclosing quotes dropped, at most
// 2047 characters; `value` gets it as UTF-8. Returns false when the section or key is missing.
bool readStoredValue(const QByteArray& fileBytes, Secret& value);

// The file with Pas/Pass set to `value` and every other byte kept; a missing key or section is
// added. The value is ASCII (a hash string).
QByteArray withStoredValue(const QByteArray& fileBytes, const QByteArray& value);

} // namespace teacher
