#include "QuestionAppender.h"

#include "AnsiString.h"
#include "ClassChecks.h"
#include "LockFile.h"
#include "RegularFile.h"
#include "TestCatalog.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace teacher {
namespace {

// Another copy's append holds the lock for the time of one file copy.
constexpr int LockWaitMs = 3000;
constexpr qsizetype QuotedMax = 60;

[[noreturn]] void fail(const char16_t* text) {
    throw EInOutError(QString::fromUtf16(text));
}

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
    const qsizetype size = bytes.size() - markSize;
    if (encoding == textfile::Encoding::Utf16LE || encoding == textfile::Encoding::Utf16BE) {
        if (size < 2)
            return false;
        const auto a = static_cast<unsigned char>(bytes[bytes.size() - 2]);
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - 1]);
        const char16_t last =
            encoding == textfile::Encoding::Utf16BE ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
        return last != u'\r' && last != u'\n';
    }
    return size > 0 && bytes.back() != '\r' && bytes.back() != '\n';
}

// A file nobody may write to stays as it is also for a user the system lets write everywhere:
// the rename would otherwise replace it behind its mode's back.
bool isReadOnly(const QFileInfo& info) {
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return !info.isWritable() || !(info.permissions() & anyWrite);
}

QByteArray readLocked(const QString& path) {
    QFile file;
    try {
        platform::openRegularFile(file, path);
    } catch (const EFOpenError& e) {
        throw EInOutError(e.message());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(fileErrorReason(path, file.error(), file.errorString()));
    return bytes;
}

QString quoted(const QString& text) {
    if (text.size() <= QuotedMax)
        return u'«' + text + u'»';
    return u'«' + text.left(QuotedMax) + QStringLiteral("…»");
}

// Where a line of the would-be file came from, for the teacher: the file's own lines up to
// `oldLines`, then the editor's from `firstAdded` on (counted from 0, the title being line 0).
struct LinePlaces {
    qsizetype oldLines = 0;
    qsizetype firstAdded = 0;

    QString name(qsizetype line, const QString& added, const QString& own) const {
        if (line >= oldLines)
            return added.arg(line - firstAdded + 1);
        return own.arg(line + 1);
    }
};

[[noreturn]] void refuse(const quiz::LoadFault& fault, const LinePlaces& places) {
    const QString lead = QStringLiteral("Вопросы не добавлены: с ними тест перестал бы загружаться. ");
    if (fault.kind == quiz::LoadFault::Kind::NotANumber)
        throw EBrokenTest(lead +
                          places.name(fault.line, QStringLiteral("Строка %1 добавляемого текста"),
                                      QStringLiteral("Строка %1 файла")) +
                          u' ' + quoted(fault.text) +
                          QStringLiteral(" должна быть номером правильного варианта: целым числом, "
                                         "например 1, 2 или 3."));
    throw EBrokenTest(lead + QStringLiteral("За разделителем вопросов ") +
                      places.name(fault.line, QStringLiteral("в строке %1 добавляемого текста"),
                                  QStringLiteral("в строке %1 файла")) +
                      QStringLiteral(" нет пяти строк: нужны вопрос, три варианта ответа и номер "
                                     "правильного варианта, каждый с новой строки."));
}

// Reads the would-be file as a run would, and refuses lines the run could not read.
void checkLoads(const QByteArray& after, const LinePlaces& places, bool oldCutByNul) {
    if (oldCutByNul)
        throw EBrokenTest(QStringLiteral("Вопросы не добавлены: в файле теста стоит нулевой символ, "
                                         "и всё, что после него, тест не читает."));
    quiz::LoadFault fault;
    quiz::ReadStats stats;
    quiz::parseTest(after, fault, &stats);
    if (fault)
        refuse(fault, places);
    if (stats.cutByNul)
        throw EBrokenTest(QStringLiteral("Вопросы не добавлены: в добавляемом тексте стоит нулевой "
                                         "символ, и всё, что после него, тест не читает."));
}

void appendLocked(const QString& path, const QStringList& lines) {
    QByteArray bytes = readLocked(path);
    qsizetype markSize = 0;
    const textfile::Encoding encoding = encodingOf(bytes, markSize);
    const bool wide = encoding == textfile::Encoding::Utf16LE || encoding == textfile::Encoding::Utf16BE;
    // A dangling half character at the end of a UTF-16 file would shift every new character.
    if (wide && (bytes.size() - markSize) % 2 != 0)
        bytes.chop(1);

    LinePlaces places;
    quiz::ReadStats stats;
    places.oldLines = quiz::countLines(bytes, &stats);
    places.firstAdded = places.oldLines;
    QStringList added = lines;
    if (!lines.isEmpty() && endsInsideLine(bytes, encoding, markSize)) {
        if (lines.first().isEmpty())
            places.firstAdded = places.oldLines - 1; // the empty first line completes the last one
        else
            added.prepend(QString());
    }
    const QByteArray after =
        bytes +
        textfile::encode(added, encoding).mid(encoding == textfile::Encoding::Ansi ? 0 : (wide ? 2 : 3));
    checkLoads(after, places, stats.cutByNul);

    // Records of runs over the test as it was are checked against that version later.
    quiz::rememberTestFileVersion(path, bytes);
    try {
        textfile::writeBytes(path, after);
    } catch (const EFCreateError& e) {
        throw EInOutError(e.reason);
    }
}

} // namespace

QString questionFilePath(const QString& folder, const QString& boxText) {
    bool lossy = false;
    const QByteArray name = ansi::fromUnicode(boxText, &lossy);
    // A '?' from the code page would name a different file, a NUL would cut the name short, and
    // so would the cut at 80 bytes.
    if (lossy || name.isEmpty() || name.size() > FileNameMax || name.contains('\0'))
        return {};
    const QString n = ansi::toUnicode(name);
    if (n.contains(u'/'))
        return n;
    return QDir(folder).filePath(n);
}

void appendQuestionLines(const QString& folder, const QString& boxText, const QStringList& lines) {
    const QString path = questionFilePath(folder, boxText);
    if (path.isEmpty())
        fail(platformtext::FileNotFound);
    const QFileInfo info(path);
    if (!info.exists())
        fail(platformtext::FileNotFound);
    if (info.isDir() || !info.isFile() || isReadOnly(info))
        fail(platformtext::AccessDenied);

    const auto lockOrFail = [](QLockFile& lock) {
        if (platform::lockWithin(lock, LockWaitMs))
            return;
        if (lock.error() == QLockFile::LockFailedError)
            throw EInOutError(QStringLiteral(
                "The process cannot access the file because it is being used by another process"));
        fail(platformtext::AccessDenied);
    };
    // Another copy renumbering the folder moves its test files: the append waits for it, and
    // finishes a renumbering a killed copy left, so that the name still means the same test.
    const QString testFolder = QFileInfo(info.canonicalFilePath()).absolutePath();
    QLockFile numbering(quiz::numberingLockPath(testFolder));
    lockOrFail(numbering);
    quiz::finishRenumbering(testFolder);
    if (!QFileInfo(path).isFile())
        fail(platformtext::FileNotFound);
    // Beside the file itself, so that a link and the file it points to share one lock.
    QLockFile lock(info.canonicalFilePath() + QStringLiteral(".lock"));
    lockOrFail(lock);
    appendLocked(path, lines);
}

QStringList testFileNames(const QString& folder) {
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.tr")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

} // namespace teacher
