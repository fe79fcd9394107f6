/*
 * Routes each exchange format to its own exporter and importer, picks a format from a file's
 * extension, and reads a question file within a size limit. freeTitle gives a title that does not
 * clash with the existing ones.
 */
#include "QuestionExchange.h"

#include "PlatformErrors.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quiz {
namespace {

// 16 MiB cap; the error message derives its megabyte count from this value.
constexpr qint64 MaxQuestionFileBytes = 16 * 1024 * 1024;

} // namespace

QString freeTitle(const QString& title, const QStringList& used) {
    QString candidate = title;
    // Tries title, then "title (2)", "title (3)", and so on. E.g. with "Test" and "Test (2)" used,
    // this gives "Test (3)".
    for (int n = 2; used.contains(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)").arg(title).arg(n);
    return candidate;
}

QByteArray exportQuestions(ExchangeFormat format, const QString& title, const QList<Question>& questions,
                           int* left) {
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return exportMoodleXml(title, questions, left);
    case ExchangeFormat::Gift:
        return exportGift(title, questions, left);
    case ExchangeFormat::Aiken:
        // Aiken breaks out of the switch so it shares the final return, which also catches any
        // value outside the enum.
        break;
    }
    return exportAiken(questions, left);
}

QString exchangeExtension(ExchangeFormat format) {
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return QStringLiteral("xml");
    case ExchangeFormat::Gift:
        return QStringLiteral("gift");
    case ExchangeFormat::Aiken:
        break;
    }
    return QStringLiteral("txt");
}

ImportResult importQuestions(ExchangeFormat format, const QByteArray& bytes, const ImportOptions& options) {
    switch (format) {
    case ExchangeFormat::MoodleXml:
        return importMoodleXml(bytes, options);
    case ExchangeFormat::Gift:
        return importGift(bytes, options);
    case ExchangeFormat::Aiken:
        break;
    }
    return importAiken(bytes, options);
}

ExchangeFormat exchangeFormatOf(const QString& path) {
    // Lower-cased, so ".XML" also counts as XML; a name with no extension falls to Aiken.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"xml")
        return ExchangeFormat::MoodleXml;
    if (suffix == u"gift")
        return ExchangeFormat::Gift;
    return ExchangeFormat::Aiken;
}

QByteArray readQuestionFile(const QString& path) {
    const auto fail = [&path](const QString& reason) {
        return ExchangeError(QStringLiteral("Не удалось прочитать файл \"%1\": %2").arg(path, reason));
    };
#ifdef Q_OS_UNIX
    // Opened without waiting and checked on the open descriptor: a FIFO or a device named by
    // the teacher must not hold the window up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw fail(russianSystemReason(errno));
    struct stat status {};
    // Checked with fstat on the open descriptor rather than on the path, so the check applies to
    // the file actually opened.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw fail(QStringLiteral("это не обычный файл"));
    }
    QFile f;
    // On success QFile owns the descriptor and closes it; on failure it is closed here by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw fail(russianSystemReason(EIO));
    }
#else
    QFile f(path);
    if (!QFileInfo(path).isFile())
        throw fail(QStringLiteral("это не обычный файл"));
    if (!f.open(QIODevice::ReadOnly))
        throw fail(fileErrorReason(path, f.error(), f.errorString()));
#endif
    // Reads one byte past the cap, so a file of exactly 16 MiB passes and one byte more is refused
    // without reading the rest.
    QByteArray bytes = f.read(MaxQuestionFileBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw fail(russianSystemReason(EIO));
    if (bytes.size() > MaxQuestionFileBytes)
        throw fail(QStringLiteral("файл больше %1 МБ").arg(MaxQuestionFileBytes / (1024 * 1024)));
    return bytes;
}

} // namespace quiz
