#include "Settings.h"

#include "AnsiString.h"
#include "LockFile.h"
#include "Secret.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <SimpleIni.h>
#include <sodium.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace teacher {
namespace {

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

// The file's text as an ASCII parser reads it; a converted copy, which may hold a password, is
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

// One line of the text from `pos`: its characters, its break (CR LF, LF, CR or none at the end)
// and where the next line starts.
struct Line {
    QByteArrayView text;
    QByteArrayView lineBreak;
    qsizetype next = 0;
};

Line lineAt(const QByteArray& text, qsizetype pos) {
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
    return {QByteArrayView(text.constData() + pos, end - pos),
            QByteArrayView(text.constData() + end, next - end), next};
}

// The INI reader skips a UTF-8 mark at the start of what it is given (a second one, or U+FEFF
// first in a UTF-16 file): it is no part of the first line.
qsizetype firstLineStart(const QByteArray& text) {
    return text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

bool isUnclosedHeading(QByteArrayView trimmedLine) {
    return trimmedLine.startsWith('[') && trimmedLine.indexOf(']') < 0;
}

// The line number of the first section heading the INI reader would misread (an opening bracket
// without its closing one, which it runs on into the next line), or 0.
qsizetype malformedHeadingLine(const QByteArray& fileBytes) {
    const AsciiText ascii(fileBytes);
    const QByteArray& text = ascii.bytes;
    qsizetype number = 1;
    for (qsizetype pos = firstLineStart(text); pos < text.size(); ++number) {
        const Line line = lineAt(text, pos);
        if (isUnclosedHeading(trimmed(line.text)))
            return number;
        pos = line.next;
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

// --- withIniValue, step by step ---

// The value as the file's lines hold it: in the file's code page, and in quotes when the reader
// would otherwise drop blanks or quotes around it.
QByteArray valueAsWritten(const QByteArray& utf8Value, bool ansi) {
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
    if (!value.isEmpty() &&
        (isBlank(value.front()) || isBlank(value.back()) || value.front() == '"' || value.front() == '\''))
        value = '"' + value + '"';
    return value;
}

// The text with every line of the key in every section of that name set to `entry`, and where
// the entry goes if there was none: after the last entry (or the heading) of the first such
// section.
struct ReplacedEntries {
    QByteArray text;
    bool sawSection = false;
    bool replaced = false;
    qsizetype insertAt = -1;
    bool insertNeedsBreak = false;
};

ReplacedEntries replaceEntries(const QByteArray& text, const char* section, const char* key,
                               const QByteArray& entry) {
    ReplacedEntries r;
    QByteArray& out = r.text;
    out.reserve(text.size() + entry.size() + 16);
    bool inSection = false, inFirstSection = false;
    qsizetype pos = firstLineStart(text);
    out += text.first(pos);
    while (pos < text.size()) {
        const Line line = lineAt(text, pos);
        const QByteArrayView t = trimmed(line.text);
        pos = line.next;

        bool entryLine = false;
        if (isUnclosedHeading(t)) {
            // The reader takes an unclosed heading as the start of a section of no use to us.
            inSection = inFirstSection = false;
        } else if (t.startsWith('[')) {
            const bool ours = sameName(trimmed(t.sliced(1, t.indexOf(']') - 1)), section);
            inFirstSection = ours && !r.sawSection;
            r.sawSection = r.sawSection || ours;
            inSection = ours;
            entryLine = inFirstSection;
        } else if (inSection && !t.isEmpty() && t.front() != ';' && t.front() != '#') {
            entryLine = inFirstSection;
            const qsizetype eq = t.indexOf('=');
            if (eq > 0 && sameName(trimmed(t.first(eq)), key)) {
                out += entry;
                out += line.lineBreak;
                r.replaced = true;
                continue;
            }
        }
        out += line.text;
        out += line.lineBreak;
        if (entryLine) {
            r.insertAt = out.size();
            r.insertNeedsBreak = line.lineBreak.isEmpty();
        }
    }
    return r;
}

// Adds the entry the text lacked: into the first section of that name, or in a new section at
// the end.
void addMissingEntry(ReplacedEntries& r, const char* section, const QByteArray& entry) {
    QByteArray& out = r.text;
    if (r.sawSection) {
        out.insert(r.insertAt,
                   (r.insertNeedsBreak ? QByteArrayLiteral("\r\n") : QByteArray()) + entry + "\r\n");
        return;
    }
    if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
        out += "\r\n";
    out += '[' + QByteArray(section) + "]\r\n" + entry + "\r\n";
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

ESettingsError::ESettingsError(const QString& path, const QString& reason)
    : PlatformError(QStringLiteral("The settings file \"%1\" cannot be used. %2").arg(path, reason)) {}

ESettingsBusy::ESettingsBusy(const QString& path)
    : PlatformError(
          QStringLiteral("Настройки сейчас меняет другая копия программы (%1). Повторите попытку позже.")
              .arg(path)) {}

QString settingsPathIn(const QString& folder) {
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f.endsWith(u'/') ? f + QStringLiteral("brovinta.ini") : f + QStringLiteral("/brovinta.ini");
}

bool readIniValue(const QByteArray& fileBytes, const char* section, const char* key, QString& value,
                  bool* cut) {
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
    const char* raw = ini.GetValue(section, key, nullptr);
    if (!raw)
        return false;
    // The library's copy of the file is wiped where it held the value.
    const auto wipeRaw = qScopeGuard([raw] { sodium_memzero(const_cast<char*>(raw), std::strlen(raw)); });
    QByteArrayView v = trimmed(QByteArrayView(raw));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    QByteArray rawCopy = v.toByteArray();
    value = ansi ? ansi::toUnicode(rawCopy) : QString::fromUtf8(rawCopy);
    wipe(rawCopy);
    if (cut)
        *cut = value.size() > SettingValueMax;
    if (value.size() > SettingValueMax)
        value.truncate(SettingValueMax);
    return true;
}

QByteArray withIniValue(const QByteArray& fileBytes, const char* section, const char* key,
                        const QByteArray& utf8Value) {
    bool ansi = false;
    textfile::Encoding encoding{};
    const QByteArray text = asciiCompatible(fileBytes, ansi, encoding);
    const QByteArray entry = QByteArray(key) + '=' + valueAsWritten(utf8Value, ansi);
    // Every line of the key in every section of that name gets the value, so that whichever one a
    // reader takes, it reads the new value.
    ReplacedEntries edited = replaceEntries(text, section, key, entry);
    if (!edited.replaced)
        addMissingEntry(edited, section, entry);
    return backToEncoding(edited.text, encoding);
}

SettingsLock::SettingsLock(const QString& path, int waitMs) : m_lock(lockPathFor(path)) {
    if (platform::lockWithin(m_lock, waitMs))
        return;
    // Another copy changing the settings is said as such; a lock that cannot be made at all (a
    // folder nobody may write to) is a file that cannot be written.
    if (m_lock.error() == QLockFile::LockFailedError)
        throw ESettingsBusy(path);
    throw EWriteError(path);
}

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

void checkForDamage(const QString& path, const QByteArray& fileBytes) {
    if (const qsizetype line = malformedHeadingLine(fileBytes))
        throw ESettingsError(path, QStringLiteral("Line %1: a section heading without \"]\"").arg(line));
    if (const qsizetype line = nulLine(fileBytes))
        throw ESettingsError(path, QStringLiteral("Line %1: a NUL character").arg(line));
}

void writeAllOrNothing(const QString& path, const SettingsFile& before, const QByteArray& updated,
                       const char* section, const char* key, const QString& expected) {
    // What the next read would not give back must not be written.
    QString readBack;
    const auto wipeReadBack = qScopeGuard([&] { wipe(readBack); });
    if (malformedHeadingLine(updated) != 0 || !readIniValue(updated, section, key, readBack) ||
        readBack != expected)
        throw EWriteError(path);
    try {
        textfile::writeBytes(path, updated);
    } catch (const PlatformError&) {
        throw EWriteError(path);
    }
    if (!before.exists)
        readableByAll(path);
}

QString readSetting(const QString& folder, const char* section, const char* key) {
    const QString path = settingsPathIn(folder);
    const SettingsFile file = readSettingsFile(path);
    if (!file.exists)
        return {};
    checkForDamage(path, file.bytes);
    QString value;
    readIniValue(file.bytes, section, key, value);
    return value;
}

void writeSetting(const QString& folder, const char* section, const char* key, const QString& value,
                  int lockWaitMs) {
    const QString path = settingsPathIn(folder);
    const SettingsLock lock(path, lockWaitMs);
    SettingsFile file = readSettingsFile(path);
    const auto wipeBytes = qScopeGuard([&] { wipe(file.bytes); });
    if (file.exists)
        checkForDamage(path, file.bytes);
    QByteArray updated;
    try {
        updated = withIniValue(file.bytes, section, key, value.toUtf8());
    } catch (const std::invalid_argument&) {
        throw EWriteError(path);
    }
    const auto wipeUpdated = qScopeGuard([&] { wipe(updated); });
    writeAllOrNothing(path, file, updated, section, key, value);
}

} // namespace teacher
