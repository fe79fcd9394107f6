#pragma once
// Question banks in the plain-text formats of learning platforms (Moodle XML, GIFT, Aiken), each
// read and written in a file of its own; questions brought in become a new test file through
// writeNewTest (TestCatalog.h). Our questions are single-answer multiple choice with exactly three
// variants, so only such questions come in; everything else is listed as skipped with the reason.
#include "PlatformErrors.h"
#include "TestCatalog.h"
#include "TestFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace quiz {

enum class ExchangeFormat { MoodleXml, Gift, Aiken };

// A file that cannot be read or is not a question file of its format at all: the whole import
// is refused with this text, and nothing is created.
struct ExchangeError : PlatformError {
    using PlatformError::PlatformError;
};

struct SkippedQuestion {
    int number = 0; // position among the questions of the file, from 1
    QString name;   // the question's name, or the start of its text
    QString reason;
};

struct ImportResult {
    QString category; // a category or title the file names, else empty
    QList<Question> questions;
    QList<SkippedQuestion> skipped;
    // Questions taken with something the teacher should know: cut to three variants, or a
    // picture the text refers to that did not come along. The reason says which.
    QList<SkippedQuestion> notes;
};

struct ImportOptions {
    // A question of four or more variants with one right is taken with the right one and the
    // first two wrong ones, in the file's order, and noted as shortened; else it is skipped.
    bool keepThree = false;
};

// Exports. Every question whose right-variant number is not 1, 2 or 3 has no right answer to
// offer and is left out; `left` (when given) receives the count of those. All three are UTF-8
// without a byte-order mark.
QByteArray exportMoodleXml(const QString& title, const QList<Question>& questions, int* left = nullptr);
QByteArray exportGift(const QString& title, const QList<Question>& questions, int* left = nullptr);
QByteArray exportAiken(const QList<Question>& questions, int* left = nullptr);
QByteArray exportQuestions(ExchangeFormat format, const QString& title, const QList<Question>& questions,
                           int* left = nullptr);

// The file name extension of each format, without the dot: "xml", "gift", "txt".
QString exchangeExtension(ExchangeFormat format);

// Imports from the bytes of a file: UTF-8 or UTF-16 by a byte-order mark, else UTF-8 when the
// bytes are valid UTF-8, else Windows-1251. Line breaks inside texts become blanks; a text that
// would read as our question separator is skipped. Throws ExchangeError for bytes that are not
// a file of the format (malformed XML, another root than <quiz>).
// A variant that is empty once its markup is gone skips its question; a text that refers to a
// picture (an <img> element, Moodle's <file> or @@PLUGINFILE@@) is taken without it and noted.
ImportResult importMoodleXml(const QByteArray& bytes, const ImportOptions& options = {});
ImportResult importGift(const QByteArray& bytes, const ImportOptions& options = {});
ImportResult importAiken(const QByteArray& bytes, const ImportOptions& options = {});
ImportResult importQuestions(ExchangeFormat format, const QByteArray& bytes,
                             const ImportOptions& options = {});

// The format a file name's extension names: .xml, .gift, anything else Aiken (a plain .txt).
ExchangeFormat exchangeFormatOf(const QString& path);

// Reads a question file from a user's folder: opened without waiting, a regular file only, at
// most a few megabytes. Throws ExchangeError with the file's name and the reason.
QByteArray readQuestionFile(const QString& path);

// The title with " (2)", " (3)", ... added, the first that none of `used` has; the title itself
// when it is free.
QString freeTitle(const QString& title, const QStringList& used);

} // namespace quiz
