#pragma once
// Text files as the program reads and writes them: Windows-1251 unless a byte-order mark says
// UTF-8 or UTF-16; CR LF, LF or a lone CR end a line; a NUL character ends the text.
#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Replaces a file with the given bytes, all or nothing: the old file stays whole unless the new
// contents were written completely. Throws EFCreateError or EWriteError.
void writeBytes(const QString& path, const QByteArray& data);

// Writes a whole file safely (a temporary file renamed over the old one). Throws
// EFCreateError when it cannot be created or written.
void writeFile(const QString& path, const QStringList& lines, Encoding encoding = Encoding::Ansi);

} // namespace textfile
