/*
 * Appends new question lines to an existing test file in place, keeping the file's own encoding.
 * appendQuestionLines first resolves the file through questionFilePath and reads the whole file.
 * It then picks the encoding from the leading mark with encodingOf, drops a stray odd byte from
 * UTF-16 text, and adds a line break first when the old text ends inside a line. Last, it writes
 * the old bytes plus the new ones back through textfile::writeBytes. Every failure leaves as an
 * EInOutError. testFileNames lists the "*.tr" files of a folder for the file box.
 */
#include "QuestionAppender.h"

#include "AnsiString.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace teacher {
namespace {

// Wraps a platform text in the exception type the header promises and never returns.
[[noreturn]] void fail(const char16_t* text) {
    throw EInOutError(QString::fromUtf16(text));
}

// Returns the encoding the mark names and sets markSize to the mark's length, so later steps can
// measure the text after it. No mark means the code page and a markSize of 0.
textfile::Encoding encodingOf(const QByteArray& bytes, qsizetype& markSize) {
    markSize = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        markSize = 3;
        return textfile::Encoding::Utf8;
    }
    if (bytes.startsWith("\xFF\xFE")) {
        markSize = 2;
        return textfile::Encoding::Utf16LE;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        markSize = 2;
        return textfile::Encoding::Utf16BE;
    }
    return textfile::Encoding::Ansi;
}

// Whether the text after the mark ends inside a line (has text and no final CR or LF).
bool endsInsideLine(const QByteArray& bytes, textfile::Encoding encoding, qsizetype markSize) {
    // Size of the text alone. A file holding only the 2-byte UTF-16 mark gives 0, which counts as
    // not inside a line, so no break goes before the first new line.
    const qsizetype size = bytes.size() - markSize;
    if (encoding == textfile::Encoding::Utf16LE || encoding == textfile::Encoding::Utf16BE) {
        if (size < 2)
            return false;
        const auto a = static_cast<unsigned char>(bytes[bytes.size() - 2]);
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - 1]);
        // The last code unit is rebuilt from the last two bytes in the file's byte order. For
        // example, bytes 0x0A 0x00 read little-endian give u'\n'.
        const char16_t last =
            encoding == textfile::Encoding::Utf16BE ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
        return last != u'\r' && last != u'\n';
    }
    return size > 0 && bytes.back() != '\r' && bytes.back() != '\n';
}

} // namespace

QString questionFilePath(const QString& folder, const QString& boxText) {
    bool lossy = false;
    // The cut is made after conversion, so the 80 counts bytes of the code page, not characters of
    // the box text.
    const QByteArray name = ansi::fromUnicode(boxText, &lossy).left(FileNameMax);
    // A '?' from the code page would name a different file, a NUL would cut the name short.
    if (lossy || name.isEmpty() || name.contains('\0'))
        return {};
    // The name is converted back from the cut bytes, so the path is the one those bytes name.
    const QString n = ansi::toUnicode(name);
    // A name with a '/' is used as given, and if it is not absolute it resolves against the
    // working folder. A name without one is joined to folder.
    if (n.contains(u'/'))
        return n;
    return QDir(folder).filePath(n);
}

void appendQuestionLines(const QString& folder, const QString& boxText, const QStringList& lines) {
    const QString path = questionFilePath(folder, boxText);
    // An unusable name reports the same error as a missing file.
    if (path.isEmpty())
        fail(platformtext::FileNotFound);
    const QFileInfo info(path);
    if (!info.exists())
        fail(platformtext::FileNotFound);
    // A folder, or any entry that is not a regular file, is refused before anything is read.
    if (info.isDir() || !info.isFile())
        fail(platformtext::AccessDenied);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(fileErrorReason(path, file.error(), file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(fileErrorReason(path, file.error(), file.errorString()));
    file.close();

    qsizetype markSize = 0;
    const textfile::Encoding encoding = encodingOf(bytes, markSize);
    const bool wide = encoding == textfile::Encoding::Utf16LE || encoding == textfile::Encoding::Utf16BE;
    // A dangling half character at the end of a UTF-16 file would shift every new character.
    if (wide && (bytes.size() - markSize) % 2 != 0)
        bytes.chop(1);
    QStringList added = lines;
    // The prepended empty line closes the old last line before the first new one. If lines is
    // empty, nothing is added. If the first new line is empty, it closes the old line itself, so
    // no extra break is needed.
    if (!lines.isEmpty() && !lines.first().isEmpty() && endsInsideLine(bytes, encoding, markSize))
        added.prepend(QString());
    // The encoded lines are cut by the size of that encoding's mark (3 bytes for UTF-8, 2 for
    // UTF-16, none for the code page), so the appended bytes carry no mark of their own.
    bytes += textfile::encode(added, encoding).mid(encoding == textfile::Encoding::Ansi ? 0 : (wide ? 2 : 3));

    try {
        // A create error from the writer is rethrown as EInOutError with its reason, so callers
        // catch one exception type.
        textfile::writeBytes(path, bytes);
    } catch (const EFCreateError& e) {
        throw EInOutError(e.reason);
    }
}

QStringList testFileNames(const QString& folder) {
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.tr")});
    dir.setFilter(QDir::Files);
    // Sorting ignores case, so "b.tr" follows "A.tr". Only files pass the filter, so a folder
    // named "x.tr" is not listed.
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

} // namespace teacher
