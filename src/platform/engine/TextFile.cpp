/*
 * Reads and writes text files. decodeText picks the encoding from a byte-order mark and cuts the
 * text at the first NUL, LineCursor splits it into lines, and encode turns lines back into bytes.
 * Each write goes through a PendingFile per target, which writes, syncs and closes a temporary
 * file beside it; writeFilesTogether renames them only after all are complete, then syncs each
 * folder. Two static optionals, the injected fault and the replacement sync and rename calls,
 * steer these steps for every write until they are reset.
 */
#include "TextFile.h"

#include "AnsiString.h"
#include "PlatformErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace textfile {
namespace {

constexpr int TagLength = 13;

QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian) {
    // An odd final byte is left out by the integer division.
    const qsizetype units = (bytes.size() - from) / 2;
    QString s;
    s.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto a = static_cast<unsigned char>(bytes[from + 2 * i]);
        const auto b = static_cast<unsigned char>(bytes[from + 2 * i + 1]);
        s.append(QChar(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a)));
    }
    return s;
}

QStringList splitLines(QStringView text) {
    QStringList lines;
    LineCursor cursor(text);
    for (QStringView line; cursor.next(line);)
        lines.append(line.toString());
    return lines;
}

std::optional<WriteFault>& writeFault() {
    static std::optional<WriteFault> fault;
    return fault;
}

std::optional<int> injectedFault(WriteStep step) {
    const auto& f = writeFault();
    if (f && f->step == step)
        return f->error;
    return std::nullopt;
}

std::optional<WriterCalls>& writerCalls() {
    static std::optional<WriterCalls> calls;
    return calls;
}

int syncCall(int fd) {
    const auto& c = writerCalls();
    return c && c->sync ? c->sync(fd) : ::fsync(fd);
}

int renameCall(const char* from, const char* to) {
    const auto& c = writerCalls();
    return c && c->rename ? c->rename(from, to) : ::rename(from, to);
}

// The rename lives in the folder's entry; syncing the folder makes it last through a crash.
void syncFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file the bytes end up in: a link is followed, so that it stays a link to the new contents.
QString finalPath(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // An existing link is resolved through every level to the real file; a dangling one gives its
    // direct target, so the new file is created where the link points.
    if (info.exists())
        return info.canonicalFilePath();
    return info.symLinkTarget();
}

// The random part of a temporary name: 13 base-36 digits, so that a leftover is told apart from
// a user's own "*.tmp" file by its name alone.
QByteArray temporaryTag() {
    // 36^13 exceeds 2^64, so a 64-bit value never needs more than 13 base-36 digits; shorter ones
    // are padded with zeros to the fixed length isTemporaryName expects.
    return QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(TagLength, '0');
}

bool isTemporaryName(const char* name) {
    const std::size_t length = std::strlen(name);
    constexpr std::size_t tail = 1 + TagLength + 4; // ".<tag>.tmp"
    // tail is 18 characters, and the name needs at least one more before it, e.g.
    // "log.txt.00000000001z9.tmp".
    if (length <= tail || std::strcmp(name + length - 4, ".tmp") != 0 || name[length - tail] != '.')
        return false;
    for (std::size_t i = length - tail + 1; i < length - 4; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z')))
            return false;
    return true;
}

// A temporary file beside the target, complete and synced but not yet renamed into place. It is
// removed unless rename() succeeded.
class PendingFile {
public:
    PendingFile(QString path, QString target) : m_path(std::move(path)), m_target(std::move(target)) {}
    // Closes a descriptor still open after a failure and unlinks the temporary file unless
    // rename() cleared its name, so throwing at any step leaves nothing behind.
    ~PendingFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_temporary.isEmpty())
            ::unlink(m_temporary.constData());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const QString& path() const { return m_path; }
    const QString& target() const { return m_target; }

    [[noreturn]] void fail(int error) const { throw EFCreateError(m_path, systemErrorReason(error)); }

    void write(const QByteArray& data) {
        const QByteArray target = QFile::encodeName(m_target);
        struct stat old {};
        const bool exists = ::stat(target.constData(), &old) == 0;
        // Root may write anywhere, so the permission bits are read as they are meant; a rename
        // would otherwise replace a read-only file behind its flag's back.
        if (exists && (::access(target.constData(), W_OK) != 0 || (old.st_mode & 0222) == 0))
            fail(EACCES);
        if (const auto fault = injectedFault(WriteStep::Open))
            fail(*fault);
        // Clearing old leftovers before each write keeps interrupted writes from piling up in the
        // folder.
        removeLeftovers(QFileInfo(m_target).absolutePath());
        // O_EXCL never reuses an existing file; a name clash draws a new tag, and after about a
        // hundred clashes or on any other error the write fails.
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temporary = target + '.' + temporaryTag() + ".tmp";
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0) {
                const int error = errno;
                // Cleared so that the destructor never unlinks a file this open did not create.
                m_temporary.clear();
                if (error != EEXIST || attempt > 100)
                    fail(error);
            }
        }
        // Copies the old file's permission bits, set-id and sticky bits included, onto the new
        // one.
        if (exists && ::fchmod(m_fd, old.st_mode & 07777) != 0)
            fail(errno);

        qsizetype limit = data.size();
        const auto halfThenFail = injectedFault(WriteStep::Write);
        if (halfThenFail)
            limit /= 2;
        if (const int error = writeFully(m_fd, data.constData(), limit))
            fail(error);
        if (halfThenFail)
            fail(*halfThenFail);
        if (const auto fault = injectedFault(WriteStep::Sync))
            fail(*fault);
        if (syncCall(m_fd) != 0)
            fail(errno);
        // Taking the descriptor first keeps the destructor from closing it again, whatever close
        // returns; a close error is still reported.
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            fail(errno);
    }

    void rename() {
        if (const auto fault = injectedFault(WriteStep::Commit))
            fail(*fault);
        if (renameCall(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
            fail(errno);
        // The temporary name is now the target itself, so it must no longer be unlinked.
        m_temporary.clear();
    }

private:
    QString m_path;
    QString m_target;
    QByteArray m_temporary;
    int m_fd = -1;
};

} // namespace

bool LineCursor::next(QStringView& line) {
    const qsizetype size = m_text.size();
    if (m_pos >= size)
        return false;
    qsizetype end = m_pos;
    while (end < size && m_text[end] != u'\r' && m_text[end] != u'\n')
        ++end;
    line = m_text.sliced(m_pos, end - m_pos);
    m_pos = end;
    // CR LF is skipped as one break, and a lone CR or LF as one. Example: "a\r\n\nb\n" gives "a",
    // "", "b"; the final LF leaves m_pos at size, so no empty last line follows.
    if (m_pos < size) {
        if (m_text[m_pos] == u'\r' && m_pos + 1 < size && m_text[m_pos + 1] == u'\n')
            ++m_pos;
        ++m_pos;
    }
    return true;
}

RawText decodeText(const QByteArray& bytes) {
    RawText t;
    QString& text = t.text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.encoding = Encoding::Utf8;
        // Only our own check removes the mark: a second one is a character of the text.
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // The three-byte mark is sliced off here; ConvertInitialBom keeps a second mark as a
        // U+FEFF character instead of dropping it.
        text = dec(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        t.encoding = Encoding::Utf16LE;
        text = decodeUtf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        t.encoding = Encoding::Utf16BE;
        text = decodeUtf16(bytes, 2, true);
    } else {
        const qsizetype nul = bytes.indexOf('\0');
        // Without a mark the bytes are cut at the first NUL byte before ansi::toUnicode sees them.
        text = ansi::toUnicode(nul < 0 ? bytes : bytes.left(nul));
    }
    // The Unicode branches are cut at their first NUL character here.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return t;
}

Text decode(const QByteArray& bytes) {
    const RawText raw = decodeText(bytes);
    return {raw.encoding, splitLines(raw.text)};
}

QByteArray encode(const QStringList& lines, Encoding encoding) {
    QString joined;
    // Every line, the last included, gets CR LF, so decode() reads the same lines back; an empty
    // list gives only the mark for the Unicode encodings.
    for (const QString& l : lines) {
        joined += l;
        joined += QStringLiteral("\r\n");
    }
    switch (encoding) {
    case Encoding::Ansi:
        return ansi::fromUnicode(joined);
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + joined.toUtf8();
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool be = encoding == Encoding::Utf16BE;
        QByteArray out(be ? "\xFE\xFF" : "\xFF\xFE", 2);
        // Each UTF-16 code unit, surrogates included, is written as two bytes in the order of the
        // mark.
        for (QChar c : joined) {
            const char16_t u = c.unicode();
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out.append(be ? hi : lo);
            out.append(be ? lo : hi);
        }
        return out;
    }
    }
    return {};
}

Text readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(path, fileErrorReason(path, f.error(), f.errorString()));
    return decode(f.readAll());
}

RawText readFileText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(path, fileErrorReason(path, f.error(), f.errorString()));
    return decodeText(f.readAll());
}

void writeBytes(const QString& path, const QByteArray& data) {
    writeFilesTogether({{path, data}});
}

void writeFilesTogether(const std::vector<FileBytes>& files) {
    std::vector<std::unique_ptr<PendingFile>> pending;
    // A failing write throws with the earlier temporary files still in pending; their destructors
    // remove them, and no rename has happened yet.
    for (const auto& [path, data] : files) {
        pending.push_back(std::make_unique<PendingFile>(path, finalPath(path)));
        pending.back()->write(data);
    }
    // Renames run one by one in the given order, and each folder is synced after its rename; if a
    // rename throws, the files renamed before it stay replaced and the rest are removed.
    for (const auto& file : pending) {
        file->rename();
        syncFolder(file->target());
    }
}

int syncFile(int fd) {
    return syncCall(fd);
}

int writeFully(int fd, const char* data, qsizetype size) {
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        // An interrupted write is retried from the same offset, and a short write advances by the
        // count written.
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero bytes reports ENOSPC, so the loop cannot spin forever.
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

void setWriteFault(std::optional<WriteFault> fault) {
    writeFault() = fault;
}

void removeLeftovers(const QString& folder, qint64 olderThanMs) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.isEmpty() ? "." : path.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        struct stat status {};
        // Only regular files of the folder itself, never what a link points to.
        if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        // Age is compared in milliseconds at whole-second resolution: with the default 60000, a
        // file changed 30 s ago gives 30000 and is kept, while one from 90 s ago is removed.
        if ((qint64(now) - qint64(status.st_mtim.tv_sec)) * 1000 < olderThanMs)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

void setWriterCalls(std::optional<WriterCalls> calls) {
    writerCalls() = std::move(calls);
}

void writeFile(const QString& path, const QStringList& lines, Encoding encoding) {
    writeBytes(path, encode(lines, encoding));
}

} // namespace textfile
