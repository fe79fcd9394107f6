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

// Decodes any bytes; never fails. An odd trailing byte of UTF-16 is dropped, invalid UTF-8
// becomes U+FFFD. The last line is kept only when it is not empty (as a line reader does).
Text decode(const QByteArray& bytes);

// Encodes lines with CR LF after each, in the given encoding (with its byte-order mark for the
// Unicode ones). Characters Windows-1251 lacks become '?'.
QByteArray encode(const QStringList& lines, Encoding encoding = Encoding::Ansi);

// Reads a whole file. Throws the platform's EFOpenError when it cannot be opened.
Text readFile(const QString& path);

// Replaces a file with the given bytes, all or nothing: the old file stays whole unless the new
// contents were written completely. Throws EFCreateError or EWriteError.
void writeBytes(const QString& path, const QByteArray& data);

// Writes a whole file safely (a temporary file renamed over the old one). Throws
// EFCreateError when it cannot be created or written.
void writeFile(const QString& path, const QStringList& lines, Encoding encoding = Encoding::Ansi);

} // namespace textfile
