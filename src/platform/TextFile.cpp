/*
 * Turns file bytes into lines and back, and replaces files through QSaveFile. decode picks the
 * encoding from a byte-order mark, falling back to ansi::toUnicode; it then cuts at the first NUL
 * and splits the text into lines. encode writes the mark and a CR LF after every line, so decoding
 * its output gives the same lines back. Writes go through writeFilesTogether, which fully writes
 * and syncs each temporary before it commits any. A hook set by setWriteFault can make a chosen
 * step fail with a given errno.
 */
#include "TextFile.h"

#include "AnsiString.h"
#include "PlatformErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace textfile {
namespace {

QString decodeUtf16(const QByteArray& bytes, qsizetype from, bool bigEndian) {
    // Only whole 16-bit units are read: 5 bytes with a 2-byte mark give (5 - 2) / 2 = 1 unit, and
    // the last byte is dropped.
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
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(current);
            current.clear();
            // CR followed by LF counts as one break, so "a\r\nb" gives two lines, while "a\n\rb"
            // gives three, the middle one empty.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            current.append(c);
        }
    }
    // A trailing break leaves current empty, so "a\r\n" is one line, while "a\r\n\r\n" keeps an
    // empty second line.
    if (!current.isEmpty())
        lines.append(current);
    return lines;
}

std::optional<WriteFault>& writeFault() {
    static std::optional<WriteFault> fault;
    return fault;
}

// Returns the errno to simulate when the fault set by setWriteFault names this step; otherwise it
// returns nothing.
std::optional<int> injectedFault(WriteStep step) {
    const auto& f = writeFault();
    if (f && f->step == step)
        return f->error;
    return std::nullopt;
}

// Writes straight to the descriptor: QSaveFile buffers up to 16 KiB and writes it only inside
// commit(), whose close reports a failed flush in error() but still returns true and renames the
// truncated temporary over the old file (seen on a full disk with Qt 6.4). Here every byte is
// written, and synced, before commit() is asked to do anything but the rename.
void writeToTemporary(QSaveFile& file, const QString& path, const QByteArray& data) {
    if (const auto fault = injectedFault(WriteStep::Open))
        throw EFCreateError(path, systemErrorReason(*fault));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, fileErrorReason(path, file.error(), file.errorString()));
    const int fd = file.handle();
    qsizetype limit = data.size();
    const auto halfThenFail = injectedFault(WriteStep::Write);
    // A Write fault lets half the data really reach the temporary and then fails, as a disk
    // filling mid-write would.
    if (halfThenFail)
        limit /= 2;
    for (qsizetype done = 0; done < limit;) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(limit - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write() that returns 0 makes no progress, so it is reported as ENOSPC rather than
        // retried forever.
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // Cancelling before the throw makes QSaveFile discard the temporary, so the old file
            // stays as it was.
            file.cancelWriting();
            throw EFCreateError(path, systemErrorReason(error));
        }
        done += n;
    }
    if (halfThenFail) {
        file.cancelWriting();
        throw EFCreateError(path, systemErrorReason(*halfThenFail));
    }
    const auto syncFault = injectedFault(WriteStep::Sync);
    // An injected Sync fault short-circuits the condition, so fsync is not called at all.
    if (syncFault || ::fsync(fd) != 0) {
        const int error = syncFault ? *syncFault : errno;
        file.cancelWriting();
        throw EFCreateError(path, systemErrorReason(error));
    }
}

// The rename lives in the folder's entry; syncing the folder makes it last through a crash.
void syncFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened, or an fsync that fails, is ignored, because the rename has
    // already happened.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

Text decode(const QByteArray& bytes) {
    Text t;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        t.encoding = Encoding::Utf8;
        // Only our own check removes the mark: a second one is a character of the text.
        QStringDecoder dec(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        text = dec(QByteArrayView(bytes).sliced(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        t.encoding = Encoding::Utf16LE;
        text = decodeUtf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        t.encoding = Encoding::Utf16BE;
        text = decodeUtf16(bytes, 2, true);
    } else {
        // Windows-1251 bytes are cut at the first NUL before conversion; the check below does the
        // same for the Unicode encodings.
        const qsizetype nul = bytes.indexOf('\0');
        text = ansi::toUnicode(nul < 0 ? bytes : bytes.left(nul));
    }
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    t.lines = splitLines(text);
    return t;
}

QByteArray encode(const QStringList& lines, Encoding encoding) {
    QString joined;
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
        // The mark is written in the chosen byte order, and then each UTF-16 unit follows as two
        // bytes in that same order.
        QByteArray out(be ? "\xFE\xFF" : "\xFF\xFE", 2);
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

void writeBytes(const QString& path, const QByteArray& data) {
    writeFilesTogether({{path, data}});
}

void writeFilesTogether(const std::vector<FileBytes>& files) {
    // Every temporary is written and synced before any commit, so a failure in that phase throws
    // before any old file is replaced.
    std::vector<std::unique_ptr<QSaveFile>> pending;
    for (const auto& [path, data] : files) {
        pending.push_back(std::make_unique<QSaveFile>(path));
        writeToTemporary(*pending.back(), path, data);
    }
    // QSaveFile's destructor throws away the temporaries not yet committed.
    for (const auto& file : pending) {
        // A Commit fault cancels this file and throws; files committed earlier in this loop stay
        // replaced.
        if (const auto fault = injectedFault(WriteStep::Commit)) {
            file->cancelWriting();
            throw EFCreateError(file->fileName(), systemErrorReason(*fault));
        }
        if (!file->commit())
            throw EFCreateError(file->fileName(),
                                fileErrorReason(file->fileName(), file->error(), file->errorString()));
        syncFolder(file->fileName());
    }
}

// Passing nullopt removes the fault.
void setWriteFault(std::optional<WriteFault> fault) {
    writeFault() = fault;
}

void writeFile(const QString& path, const QStringList& lines, Encoding encoding) {
    writeBytes(path, encode(lines, encoding));
}

} // namespace textfile
