#pragma once
// Test files Test_<n>.tr beside the program: a title line, then question blocks. A line that is
// exactly the separator opens a block of the five lines after it: the question, three variants
// and the number of the right variant. Every other line is ignored.
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>

namespace quiz {

// The question table holds this many entries; blocks after the last of them are ignored.
inline constexpr int MaxQuestions = 1001;
inline constexpr QStringView QuestionSeparator = u"__________";

struct Question {
    QString text;
    std::array<QString, 3> variants;
    // The low 8 bits of the number in the file: 257 is stored as 1, -255 as 1 as well.
    quint8 right = 0;
};

struct TestFile {
    bool hasText = false; // false for a file without any text: no title, no questions
    QString title;
    QList<Question> questions; // at most MaxQuestions
};

// Parses decoded text. Throws EConvertError for a right-variant line that is not an integer and
// EListError (index of the first missing line, the title being 0) for a block cut short by the
// end of the file. Errors in blocks past MaxQuestions are not seen.
TestFile parseTest(QStringView text);

// Reads and parses a file; throws EFOpenError as well.
TestFile readTest(const QString& path);

// "<folder>/Test_<n>.tr"
QString testFilePath(const QString& folder, int number);

struct TestEntry {
    int number = 0; // the n of Test_<n>.tr; list positions differ when empty files are skipped
    QString title;
};

struct Discovery {
    QList<TestEntry> entries;
    QString error; // the text of the error that ended the search early, else empty
};

// Lists Test_0.tr, Test_1.tr, ... in `folder`, stopping at the first number without a file.
// Files without text are skipped. A file that cannot be read ends the search with the entries
// found so far and its error. `perFile` runs once for every file found, before it is read.
Discovery discoverTests(const QString& folder, const std::function<void()>& perFile = {});

} // namespace quiz
