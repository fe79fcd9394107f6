#include "PasswordStore.h"

#include "AnsiString.h"
#include "LockFile.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QScopeGuard>

#include <SimpleIni.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace teacher {
namespace {

// The profile functions hand back at most this many characters of a value.
constexpr int ValueMax = 2047;

// A login may not cost more than the hashes earlier versions wrote (64 MiB, 2 passes), whatever
// a hash string asks for: memory in KiB, and memory times passes.
constexpr unsigned long long MaxMemoryKiB = 64 * 1024;
constexpr unsigned long long MaxWorkKiB = 2 * MaxMemoryKiB;

// A settings file is a few lines; one larger than this is not ours.
constexpr qint64 MaxSettingsBytes = 16 * 1024 * 1024;

QString& folderOverride() {
    static QString folder;
    return folder;
}

QString& buildDataFolder() {
    static QString folder;
    return folder;
}

HashCost& currentCost() {
    static HashCost cost = writtenHashCost();
    return cost;
}

void ensureSodium() {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

// The text of the file as bytes an ASCII parser can read: UTF-16 files become UTF-8, a UTF-8
// mark is dropped. `ansi` tells whether the bytes are Windows-1251.
QByteArray asciiCompatible(const QByteArray& fileBytes, bool& ansi, textfile::Encoding& encoding) {
    ansi = false;
    if (fileBytes.startsWith("\xEF\xBB\xBF")) {
        encoding = textfile::Encoding::Utf8;
        return fileBytes.mid(3);
    }
    if (fileBytes.startsWith("\xFF\xFE") || fileBytes.startsWith("\xFE\xFF")) {
        const bool be = fileBytes.startsWith("\xFE\xFF");
        encoding = be ? textfile::Encoding::Utf16BE : textfile::Encoding::Utf16LE;
        QString text;
        text.reserve((fileBytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < fileBytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(fileBytes[i]);
            const auto b = static_cast<unsigned char>(fileBytes[i + 1]);
            text.append(QChar(be ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
        }
        QByteArray utf8 = text.toUtf8();
        wipe(text);
        return utf8;
    }
    ansi = true;
    encoding = textfile::Encoding::Ansi;
    return fileBytes;
}

QByteArray backToEncoding(const QByteArray& bytes, textfile::Encoding encoding) {
    switch (encoding) {
    case textfile::Encoding::Ansi:
        return bytes;
    case textfile::Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + bytes;
    case textfile::Encoding::Utf16LE:
    case textfile::Encoding::Utf16BE: {
        const bool be = encoding == textfile::Encoding::Utf16BE;
        QString text = QString::fromUtf8(bytes);
        QByteArray out(be ? "\xFE\xFF" : "\xFF\xFE", 2);
        for (QChar c : std::as_const(text)) {
            const char16_t u = c.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out.append(be ? hi : lo);
            out.append(be ? lo : hi);
        }
        return out;
    }
    }
    return bytes;
}

// Keys compare as the profile functions compare them: ASCII letters without case.
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks as the INI reader sees them, so that the writer finds the lines the reader finds.
QByteArrayView trimmed(QByteArrayView v) {
    while (!v.isEmpty() && isBlank(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isBlank(v.back()))
        v.chop(1);
    return v;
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

QString programFolder() {
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (!buildDataFolder().isEmpty())
        return buildDataFolder();
    return QCoreApplication::applicationDirPath();
}

void setProgramFolder(const QString& folder) {
    folderOverride() = folder;
}

void setBuildDataFolder(const QString& folder) {
    buildDataFolder() = folder;
}

// --- Secret ---

Secret::Secret(QByteArrayView bytes) {
    ensureSodium();
    m_size = std::size_t(bytes.size());
    m_data = static_cast<unsigned char*>(sodium_malloc(m_size ? m_size : 1));
    if (!m_data)
        throw std::bad_alloc();
    if (m_size)
        std::copy(bytes.begin(), bytes.end(), m_data);
}

Secret Secret::fromText(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    Secret s(utf8);
    wipe(utf8);
    return s;
}

Secret::~Secret() {
    release();
}

Secret::Secret(Secret&& other) noexcept : m_data(other.m_data), m_size(other.m_size) {
    other.m_data = nullptr;
    other.m_size = 0;
}

Secret& Secret::operator=(Secret&& other) noexcept {
    if (this != &other) {
        release();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void Secret::release() noexcept {
    if (m_data)
        sodium_free(m_data); // wipes before it frees
    m_data = nullptr;
    m_size = 0;
}

void wipe(QString& text) {
    if (text.isDetached() && !text.isEmpty())
        sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void wipe(QByteArray& bytes) {
    if (bytes.isDetached() && !bytes.isEmpty())
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    bytes.clear();
}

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

// --- the settings file ---

QString settingsPathIn(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f.endsWith(u'/') ? f + QStringLiteral("brovinta.ini") : f + QStringLiteral("/brovinta.ini");
}

bool readStoredValue(const QByteArray& fileBytes, Secret& value, bool* cut) {
    bool ansi = false;
    textfile::Encoding encoding{};
    QByteArray text = asciiCompatible(fileBytes, ansi, encoding);
    CSimpleIniA ini;
    const bool loaded = ini.LoadData(text.constData(), std::size_t(text.size())) >= 0;
    if (!ansi)
        wipe(text);
    // With no conversion the reader fails only for want of memory, which must not pass for a
    // file without the key.
    if (!loaded)
        throw std::bad_alloc();
    const char* raw = ini.GetValue("Pas", "Pass", nullptr);
    if (!raw)
        return false;
    QByteArrayView v = trimmed(QByteArrayView(raw));
    // The library's copy of the file is wiped where it held the value.
    const auto wipeRaw = qScopeGuard([raw] { sodium_memzero(const_cast<char*>(raw), std::strlen(raw)); });
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    QByteArray rawCopy = v.toByteArray();
    QString decoded = ansi ? ansi::toUnicode(rawCopy) : QString::fromUtf8(rawCopy);
    wipe(rawCopy);
    if (cut)
        *cut = decoded.size() > ValueMax;
    if (decoded.size() > ValueMax)
        decoded.truncate(ValueMax);
    value = Secret::fromText(decoded);
    wipe(decoded);
    return true;
}

QByteArray withStoredValue(const QByteArray& fileBytes, const QByteArray& value) {
    return withIniValue(fileBytes, "Pas", "Pass", value);
}

QByteArray withIniValue(const QByteArray& fileBytes, const char* section, const char* key,
                        const QByteArray& utf8Value) {
    bool ansi = false;
    textfile::Encoding encoding{};
    const QByteArray text = asciiCompatible(fileBytes, ansi, encoding);
    QByteArray value = utf8Value;
    if (ansi && !QByteArrayView(utf8Value).isValidUtf8())
        throw std::invalid_argument("value is not UTF-8");
    bool ascii = true;
    for (char c : utf8Value)
        ascii = ascii && uchar(c) < 0x80;
    if (ansi && !ascii) {
        bool lossy = false;
        value = ansi::fromUnicode(QString::fromUtf8(utf8Value), &lossy);
        if (lossy)
            throw std::invalid_argument("value cannot be written in the file's code page");
    }
    if (value.contains('\n') || value.contains('\r') || value.contains('\0'))
        throw std::invalid_argument("value holds a line break");
    // The reader drops blanks around a value and one pair of quotes: such a value goes in quotes.
    if (!value.isEmpty() &&
        (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"' || value.front() == '\''))
        value = '"' + value + '"';
    const QByteArray entry = QByteArray(key) + '=' + value;

    // Every Pass line of every Pas section gets the value, so that whichever one a reader
    // takes, it reads the new password. Without one, the key goes after the last entry of the
    // first Pas section.
    QByteArray out;
    out.reserve(text.size() + entry.size() + 16);
    bool inPas = false, inFirstPas = false, sawPas = false, replaced = false;
    qsizetype insertAt = -1;
    bool insertNeedsBreak = false;
    // The INI reader skips a UTF-8 mark at the start of what it is given (a second one, or
    // U+FEFF first in a UTF-16 file): it is no part of the first line.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    out += text.first(pos);
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < text.size() && text[next] == '\r') {
            ++next;
            if (next < text.size() && text[next] == '\n')
                ++next;
        } else if (next < text.size()) {
            ++next;
        }
        const QByteArrayView line(text.constData() + pos, end - pos);
        const QByteArrayView lineBreak(text.constData() + end, next - end);
        const QByteArrayView t = trimmed(line);
        pos = next;

        bool entryLine = false;
        if (t.startsWith('[') && t.indexOf(']') < 0) {
            // The reader takes an unclosed heading as the start of a section of no use to us.
            inPas = inFirstPas = false;
        } else if (t.startsWith('[')) {
            const bool pas = sameName(trimmed(t.sliced(1, t.indexOf(']') - 1)), section);
            inFirstPas = pas && !sawPas;
            sawPas = sawPas || pas;
            inPas = pas;
            entryLine = inFirstPas;
        } else if (inPas && !t.isEmpty() && t.front() != ';' && t.front() != '#') {
            entryLine = inFirstPas;
            const qsizetype eq = t.indexOf('=');
            if (eq > 0 && sameName(trimmed(t.first(eq)), key)) {
                out += entry;
                out += lineBreak;
                replaced = true;
                continue;
            }
        }
        out += line;
        out += lineBreak;
        if (entryLine) {
            insertAt = out.size();
            insertNeedsBreak = lineBreak.isEmpty();
        }
    }
    if (!replaced) {
        if (sawPas) {
            out.insert(insertAt,
                       (insertNeedsBreak ? QByteArrayLiteral("\r\n") : QByteArray()) + entry + "\r\n");
        } else {
            if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
                out += "\r\n";
            out += '[' + QByteArray(section) + "]\r\n" + entry + "\r\n";
        }
    }
    return backToEncoding(out, encoding);
}

// --- the store ---

ESettingsError::ESettingsError(const QString& path, const QString& reason)
    : PlatformError(QStringLiteral("The settings file \"%1\" cannot be used. %2").arg(path, reason)) {}

namespace {

// The file's text as an ASCII parser reads it; a converted copy, which may hold the password, is
// wiped when it goes.
struct AsciiText {
    explicit AsciiText(const QByteArray& fileBytes) : bytes(asciiCompatible(fileBytes, ansi, encoding)) {}
    ~AsciiText() {
        if (!ansi)
            wipe(bytes);
    }
    AsciiText(const AsciiText&) = delete;
    AsciiText& operator=(const AsciiText&) = delete;
    bool ansi = false;
    textfile::Encoding encoding{};
    QByteArray bytes;
};

// The line number of the first section heading the INI reader would misread (an opening bracket
// without its closing one, which it runs on into the next line), or 0.
qsizetype malformedHeadingLine(const QByteArray& fileBytes) {
    const AsciiText ascii(fileBytes);
    const QByteArray& text = ascii.bytes;
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (qsizetype number = 1; pos < text.size(); ++number) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArrayView t = trimmed(QByteArrayView(text.constData() + pos, end - pos));
        if (t.startsWith('[') && t.indexOf(']') < 0)
            return number;
        pos = end;
        if (pos < text.size() && text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            ++pos;
        ++pos;
    }
    return 0;
}

// The line number (from 1) of the first NUL of the text, or 0. The INI reader takes a NUL for
// the end of the file, so that "Pass=ab<NUL>cd" would read as "ab", and a NUL above the section
// as no password at all: the default one.
qsizetype nulLine(const QByteArray& fileBytes) {
    const AsciiText ascii(fileBytes);
    const QByteArray& text = ascii.bytes;
    const qsizetype nul = text.indexOf('\0');
    if (nul < 0)
        return 0;
    qsizetype number = 1;
    for (qsizetype i = 0; i < nul; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++number;
    return number;
}

// Why a settings file cannot be trusted as a whole, or empty.
QString damageIn(const QByteArray& fileBytes) {
    if (const qsizetype line = malformedHeadingLine(fileBytes))
        return QStringLiteral("Line %1: a section heading without \"]\"").arg(line);
    if (const qsizetype line = nulLine(fileBytes))
        return QStringLiteral("Line %1: a NUL character").arg(line);
    return {};
}

// Why a stored value that is no hash cannot be an older installation's password in the clear,
// or empty. Such a password was typed into a box: it is not empty, holds printable characters
// only and was read whole; anything else is what a hand edit or a broken write left.
QString clearValueDamage(const Secret& value, bool cut) {
    if (value.size() == 0)
        return QStringLiteral("The stored password is empty");
    if (cut)
        return QStringLiteral("The stored password is longer than %1 characters").arg(ValueMax);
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

struct SettingsFile {
    bool exists = false;
    QByteArray bytes;
};

// The bytes of the settings file, read without blocking: a FIFO, a device or a folder in its place
// is refused rather than waited on or read without end.
SettingsFile readSettingsFile(const QString& path) {
    SettingsFile file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return file;
        throw ESettingsError(path, systemErrorReason(error));
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw ESettingsError(path, systemErrorReason(errno));
    if (!S_ISREG(st.st_mode))
        throw ESettingsError(path, QStringLiteral("Not a regular file"));
    if (st.st_size > MaxSettingsBytes)
        throw ESettingsError(path, QStringLiteral("The file is larger than %1 bytes").arg(MaxSettingsBytes));
    file.exists = true;
    file.bytes.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < file.bytes.size()) {
        const ssize_t n = ::read(fd, file.bytes.data() + done, std::size_t(file.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            wipe(file.bytes);
            throw ESettingsError(path, systemErrorReason(error));
        }
        if (n == 0)
            break;
        done += n;
    }
    file.bytes.truncate(done);
    return file;
}

StoredPassword storedIn(const QString& path, const QByteArray& bytes) {
    if (const QString damage = damageIn(bytes); !damage.isEmpty())
        throw ESettingsError(path, damage);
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

// A settings file made anew is read by every account (the class folder setting by students, the
// password by every teacher) and written by the group, whatever the mask of the one who made it.
void readableByAll(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::WriteGroup | QFileDevice::ReadOther);
}

// Where the lock goes: beside the file itself, which an installation may keep in a data folder
// and link into the program folder.
QString lockPathFor(const QString& path) {
    const QFileInfo info(path);
    QString target = path;
    if (info.isSymLink())
        target = info.exists() ? info.canonicalFilePath() : info.symLinkTarget();
    return target + QStringLiteral(".lock");
}

// Another copy changing the settings is said as such; a lock that cannot be made at all (a folder
// nobody may write to) is a file that cannot be written.
void lockSettings(QLockFile& lock, const QString& path, int waitMs) {
    if (platform::lockWithin(lock, waitMs))
        return;
    if (lock.error() == QLockFile::LockFailedError)
        throw ESettingsBusy(path);
    throw EWriteError(path);
}

} // namespace

ESettingsBusy::ESettingsBusy(const QString& path)
    : PlatformError(
          QStringLiteral("Настройки сейчас меняет другая копия программы (%1). Повторите попытку позже.")
              .arg(path)) {}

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

    QLockFile lock(lockPathFor(path));
    lockSettings(lock, path, lockWaitMs);
    file = readSettingsFile(path);
    const StoredPassword stored = file.exists ? storedIn(path, file.bytes) : StoredPassword{};
    if (!matches(stored, oldPassword))
        return ChangeOutcome::WrongOldPassword;

    updated = withStoredValue(file.bytes, hashText);
    // What the next check would not read back must not be written.
    Secret readBack;
    if (malformedHeadingLine(updated) != 0 || !readStoredValue(updated, readBack) ||
        QByteArrayView(readBack.data(), qsizetype(readBack.size())) != QByteArrayView(hashText))
        throw EWriteError(path);
    try {
        textfile::writeBytes(path, updated);
    } catch (const PlatformError&) {
        throw EWriteError(path);
    }
    if (!file.exists)
        readableByAll(path);
    return ChangeOutcome::Changed;
}

bool readIniValue(const QByteArray& fileBytes, const char* section, const char* key, QString& value) {
    bool ansi = false;
    textfile::Encoding encoding{};
    const QByteArray text = asciiCompatible(fileBytes, ansi, encoding);
    CSimpleIniA ini;
    if (ini.LoadData(text.constData(), std::size_t(text.size())) < 0)
        throw std::bad_alloc();
    const char* raw = ini.GetValue(section, key, nullptr);
    if (!raw)
        return false;
    QByteArrayView v = trimmed(QByteArrayView(raw));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    value = ansi ? ansi::toUnicode(v.toByteArray()) : QString::fromUtf8(v);
    if (value.size() > ValueMax)
        value.truncate(ValueMax);
    return true;
}

QString readSetting(const QString& folder, const char* section, const char* key) {
    const QString path = settingsPathIn(folder);
    const SettingsFile file = readSettingsFile(path);
    if (!file.exists)
        return {};
    if (const QString damage = damageIn(file.bytes); !damage.isEmpty())
        throw ESettingsError(path, damage);
    QString value;
    readIniValue(file.bytes, section, key, value);
    return value;
}

void writeSetting(const QString& folder, const char* section, const char* key, const QString& value,
                  int lockWaitMs) {
    const QString path = settingsPathIn(folder);
    QLockFile lock(lockPathFor(path));
    lockSettings(lock, path, lockWaitMs);
    SettingsFile file = readSettingsFile(path);
    const auto wipeBytes = qScopeGuard([&] { wipe(file.bytes); });
    if (const QString damage = file.exists ? damageIn(file.bytes) : QString(); !damage.isEmpty())
        throw ESettingsError(path, damage);
    QByteArray updated;
    QString readBack;
    try {
        updated = withIniValue(file.bytes, section, key, value.toUtf8());
    } catch (const std::invalid_argument&) {
        throw EWriteError(path);
    }
    const auto wipeUpdated = qScopeGuard([&] { wipe(updated); });
    // What the next read would not give back must not be written.
    if (malformedHeadingLine(updated) != 0 || !readIniValue(updated, section, key, readBack) ||
        readBack != value)
        throw EWriteError(path);
    try {
        textfile::writeBytes(path, updated);
    } catch (const PlatformError&) {
        throw EWriteError(path);
    }
    if (!file.exists)
        readableByAll(path);
}

} // namespace teacher
