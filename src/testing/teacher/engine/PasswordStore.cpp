#include "PasswordStore.h"

#include "PlatformErrors.h"

#include <QScopeGuard>

#include <sodium.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace teacher {
namespace {

// A login may not cost more than the hashes earlier versions wrote (64 MiB, 2 passes), whatever
// a hash string asks for: memory in KiB, and memory times passes.
constexpr unsigned long long MaxMemoryKiB = 64 * 1024;
constexpr unsigned long long MaxWorkKiB = 2 * MaxMemoryKiB;

HashCost& currentCost() {
    static HashCost cost = writtenHashCost();
    return cost;
}

// Constant-time equality of two byte strings of any lengths: their keyed digests are compared,
// so neither the contents nor where they first differ shows in the time taken.
bool sameSecret(const unsigned char* a, std::size_t aSize, const unsigned char* b, std::size_t bSize) {
    std::array<unsigned char, crypto_generichash_KEYBYTES> key{};
    randombytes_buf(key.data(), key.size());
    std::array<unsigned char, crypto_generichash_BYTES> da{}, db{};
    crypto_generichash(da.data(), da.size(), a, aSize, key.data(), key.size());
    crypto_generichash(db.data(), db.size(), b, bSize, key.data(), key.size());
    const bool same = sodium_memcmp(da.data(), db.data(), da.size()) == 0;
    sodium_memzero(key.data(), key.size());
    sodium_memzero(da.data(), da.size());
    sodium_memzero(db.data(), db.size());
    return same;
}

} // namespace

// --- hashing ---

HashCost writtenHashCost() {
    return {2, std::size_t(19) * 1024 * 1024};
}

HashCost minimumHashCost() {
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

void setHashCost(HashCost cost) {
    currentCost() = cost;
}

HashForm hashForm(QByteArrayView stored) {
    // "$argon2id$v=19$m=<KiB>,t=<passes>,p=<lanes>$<salt>$<hash>", salt of 16 bytes and hash of 32 in
    // unpadded Base64, as crypto_pwhash_str writes them.
    if (stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return HashForm::NotAHash;
    QByteArrayView rest = stored;
    const auto literal = [&rest](QByteArrayView l) {
        if (!rest.startsWith(l))
            return false;
        rest = rest.sliced(l.size());
        return true;
    };
    const auto number = [&rest](unsigned long long& n) {
        qsizetype len = 0;
        n = 0;
        while (len < rest.size() && len < 10 && rest[len] >= '0' && rest[len] <= '9')
            n = n * 10 + unsigned(rest[len++] - '0');
        if (len == 0 || rest[0] == '0')
            return false;
        rest = rest.sliced(len);
        return true;
    };
    const auto base64 = [&rest](qsizetype len) {
        if (rest.size() < len)
            return false;
        for (qsizetype i = 0; i < len; ++i) {
            const char c = rest[i];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/'))
                return false;
        }
        rest = rest.sliced(len);
        return true;
    };
    unsigned long long memory = 0, passes = 0, lanes = 0;
    const bool form = literal("$argon2id$v=19$m=") && number(memory) && literal(",t=") && number(passes) &&
                      literal(",p=") && number(lanes) && literal("$") && base64(22) && literal("$") &&
                      base64(43) && rest.isEmpty();
    if (!form)
        return HashForm::NotAHash;
    if (lanes != 1 || memory > MaxMemoryKiB || passes > MaxWorkKiB / memory)
        return HashForm::TooCostly;
    ensureSodium();
    QByteArray terminated(stored.data(), stored.size());
    const bool decodes =
        crypto_pwhash_str_needs_rehash(terminated.constData(), crypto_pwhash_argon2id_OPSLIMIT_MIN,
                                       crypto_pwhash_argon2id_MEMLIMIT_MIN) != -1;
    wipe(terminated);
    return decodes ? HashForm::Hash : HashForm::NotAHash;
}

// --- the stored password ---

bool readStoredValue(const QByteArray& fileBytes, Secret& value, bool* cut) {
    QString decoded;
    const auto wipeDecoded = qScopeGuard([&] { wipe(decoded); });
    if (!readIniValue(fileBytes, "Pas", "Pass", decoded, cut))
        return false;
    value = Secret::fromText(decoded);
    return true;
}

QByteArray withStoredValue(const QByteArray& fileBytes, const QByteArray& value) {
    return withIniValue(fileBytes, "Pas", "Pass", value);
}

namespace {

// Why a stored value that is no hash cannot be an older installation's password in the clear,
// or empty. Such a password was typed into a box: it is not empty, holds printable characters
// only and was read whole; anything else is what a hand edit or a broken write left.
QString clearValueDamage(const Secret& value, bool cut) {
    if (value.size() == 0)
        return QStringLiteral("The stored password is empty");
    if (cut)
        return QStringLiteral("The stored password is longer than %1 characters").arg(SettingValueMax);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value.data()), qsizetype(value.size()));
    bool printable = true;
    for (qsizetype i = 0; i < text.size() && printable; ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        printable = QChar::isPrint(c) && c != QChar::ReplacementCharacter;
    }
    wipe(text);
    return printable ? QString()
                     : QStringLiteral("The stored password holds a character that cannot be typed");
}

StoredPassword storedIn(const QString& path, const QByteArray& bytes) {
    checkForDamage(path, bytes);
    StoredPassword stored;
    Secret value;
    bool cut = false;
    if (!readStoredValue(bytes, value, &cut))
        return stored;
    switch (hashForm(QByteArrayView(value.data(), qsizetype(value.size())))) {
    case HashForm::TooCostly:
        throw ESettingsError(path,
                             QStringLiteral("The password hash asks for more work than a login may take"));
    case HashForm::Hash:
        stored.kind = StoredPassword::Kind::Hashed;
        break;
    case HashForm::NotAHash:
        if (const QString damage = clearValueDamage(value, cut); !damage.isEmpty())
            throw ESettingsError(path, damage);
        stored.kind = StoredPassword::Kind::Clear;
        break;
    }
    stored.value = std::move(value);
    return stored;
}

bool matches(const StoredPassword& stored, const Secret& e) {
    switch (stored.kind) {
    case StoredPassword::Kind::Nothing: {
        static const QByteArray fallback(BROVINTA_DEFAULT_PASSWORD);
        return sameSecret(e.data(), e.size(), reinterpret_cast<const unsigned char*>(fallback.constData()),
                          std::size_t(fallback.size()));
    }
    case StoredPassword::Kind::Clear:
        return sameSecret(e.data(), e.size(), stored.value.data(), stored.value.size());
    case StoredPassword::Kind::Hashed: {
        // The stored string is NUL-terminated in a secret buffer of its own for the library.
        QByteArray terminated(reinterpret_cast<const char*>(stored.value.data()),
                              qsizetype(stored.value.size()));
        const Secret hash(QByteArrayView(terminated.constData(), terminated.size() + 1));
        wipe(terminated);
        return crypto_pwhash_str_verify(reinterpret_cast<const char*>(hash.data()),
                                        reinterpret_cast<const char*>(e.data()), e.size()) == 0;
    }
    }
    return false;
}

} // namespace

StoredPassword readStoredPassword(const QString& folder) {
    const QString path = settingsPathIn(folder);
    SettingsFile file = readSettingsFile(path);
    const auto wipeBytes = qScopeGuard([&] { wipe(file.bytes); });
    if (!file.exists)
        return {};
    return storedIn(path, file.bytes);
}

bool checkPassword(const QString& folder, const Secret& entered) {
    return matches(readStoredPassword(folder), entered);
}

ChangeOutcome changePassword(const QString& folder, const Secret& oldPassword, const Secret& newPassword,
                             int lockWaitMs) {
    ensureSodium();
    const QString path = settingsPathIn(folder);
    // The costly hash of the new password is made before the lock is taken.
    char hash[crypto_pwhash_STRBYTES] = {};
    const HashCost cost = currentCost();
    if (crypto_pwhash_str(hash, reinterpret_cast<const char*>(newPassword.data()), newPassword.size(),
                          cost.opsLimit, cost.memLimit) != 0)
        throw EWriteError(path); // out of memory for the hash: nothing is written
    QByteArray hashText(hash);
    sodium_memzero(hash, sizeof hash);
    SettingsFile file;
    QByteArray updated;
    const auto wipeAll = qScopeGuard([&] {
        wipe(hashText);
        wipe(file.bytes);
        wipe(updated);
    });

    const SettingsLock lock(path, lockWaitMs);
    file = readSettingsFile(path);
    const StoredPassword stored = file.exists ? storedIn(path, file.bytes) : StoredPassword{};
    if (!matches(stored, oldPassword))
        return ChangeOutcome::WrongOldPassword;
    updated = withStoredValue(file.bytes, hashText);
    writeAllOrNothing(path, file, updated, "Pas", "Pass", QString::fromLatin1(hashText));
    return ChangeOutcome::Changed;
}

} // namespace teacher
