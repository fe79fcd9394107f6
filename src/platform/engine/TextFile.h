#pragma once
// Text files as the program reads and writes them: Windows-1251 unless a byte-order mark says
// UTF-8 or UTF-16; CR LF, LF or a lone CR end a line; a NUL character ends the text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace textfile {

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

struct Text {
    Encoding encoding = Encoding::Ansi;
    QStringList lines;
};

// The text of a file before it is cut into lines: the mark removed, cut at the first NUL.
struct RawText {
    Encoding encoding = Encoding::Ansi;
    QString text;
};

// Walks the lines of a text without copying them, with the same rules as decode(): CR LF, LF or
// a lone CR end a line, and an empty last line is not a line. Costs nothing per line, so a file
// of a hundred million empty lines can be scanned.
class LineCursor {
public:
    explicit LineCursor(QStringView text) : m_text(text) {}
    // The next line, or false when there is none left. The view points into the text.
    bool next(QStringView& line);

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Decodes any bytes; never fails. An odd trailing byte of UTF-16 is dropped, invalid UTF-8
// becomes U+FFFD. The last line is kept only when it is not empty (as a line reader does).
Text decode(const QByteArray& bytes);
RawText decodeText(const QByteArray& bytes);

// Encodes lines with CR LF after each, in the given encoding (with its byte-order mark for the
// Unicode ones). Characters Windows-1251 lacks become '?'.
QByteArray encode(const QStringList& lines, Encoding encoding = Encoding::Ansi);

// Reads a whole file. Throws the platform's EFOpenError when it cannot be opened.
Text readFile(const QString& path);
RawText readFileText(const QString& path);

// Replaces a file with the given bytes, all or nothing: the bytes go to a temporary file beside
// it (beside the file a link points to, so the link stays), which is synced and only then renamed
// over the old one, so the old file stays whole unless the new contents reached the disk
// completely. The new file keeps the old one's permission bits. An existing file that nobody may
// write to is refused, also for root, whom the system would let replace it. Throws EFCreateError
// with the system's reason ("Disk full", "File access denied", ...) when any step fails; no
// temporary file is left behind.
void writeBytes(const QString& path, const QByteArray& data);

// Removes what writeBytes leaves when its copy is stopped between the creation of its temporary
// file and the rename ("<name>.<13 base-36 digits>.tmp", a regular file) once it is older than
// `olderThanMs`, so that a write still under way keeps its file. writeBytes does it in the
// target's folder before each write; the program does it at its start. Failures are ignored.
void removeLeftovers(const QString& folder, qint64 olderThanMs = 60000);

// Replaces several files together: every one is written and synced to its temporary file first,
// and only when all of them are complete are they renamed over the old ones. Throws like
// writeBytes, naming the first file that failed; before the renames nothing is replaced.
using FileBytes = std::pair<QString, QByteArray>;
void writeFilesTogether(const std::vector<FileBytes>& files);

// Writes a whole file safely through writeBytes.
void writeFile(const QString& path, const QStringList& lines, Encoding encoding = Encoding::Ansi);

// A step of the writer that a test makes fail as the system would, with the given errno. A write
// fault lets half of the bytes through first, like a disk that fills up on the way.
enum class WriteStep { Open, Write, Sync, Commit };
struct WriteFault {
    WriteStep step;
    int error;
};
// Every following write fails at that step until the fault is cleared with std::nullopt.
void setWriteFault(std::optional<WriteFault> fault);

// The two calls after which the writer trusts the disk: fsync of each temporary file and its
// rename over the target. A test puts its own in their place to see that they are made and that
// their failure is reported; std::nullopt restores the system's.
struct WriterCalls {
    std::function<int(int fd)> sync;
    std::function<int(const char* from, const char* to)> rename;
};
void setWriterCalls(std::optional<WriterCalls> calls);
// fsync through the same seam, for other writers that must make their bytes last.
int syncFile(int fd);
// Writes all of `size` bytes to `fd`, again after an interrupted or short write. Returns 0, or
// the error number (ENOSPC for a write that wrote nothing).
int writeFully(int fd, const char* data, qsizetype size);

} // namespace textfile
