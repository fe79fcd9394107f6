#pragma once
// Test files Test_<n>.tr beside the program: a title line, then question blocks. A line that is
// exactly the separator opens a block of the five lines after it: the question, three variants
// and the number of the right variant. Every other line is ignored.
//
// Files are read as a stream and only as far as they are used: the title line for the list, the
// title and at most MaxQuestions blocks for a run. Text ends at the first NUL. A line keeps at most
// MaxLineBytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <atomic>
#include <functional>

class QIODevice;

namespace quiz {

// The question table holds this many entries; blocks after the last of them are ignored.
inline constexpr int MaxQuestions = 1001;
inline constexpr QStringView QuestionSeparator = u"__________";
inline constexpr qsizetype DefaultChunkBytes = 1 << 16;
// A line longer than this many bytes is cut there, on a whole character. No title, question or
// variant comes near it, and a damaged file of huge lines must not hold the window up: the title
// is read at the start of the program for the list, and the window lays out every character of a
// question and its variants. A right-variant line is still judged by all of its characters.
inline constexpr qsizetype MaxLineBytes = 1 << 14;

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

// Why a file does not load. Line numbers count from 0, the title being line 0.
struct LoadFault {
    enum class Kind { None, NotANumber, CutShort };
    Kind kind = Kind::None;
    qsizetype line = 0;    // NotANumber: the right-variant line; CutShort: the separator's line
    qsizetype missing = 0; // CutShort: the first line past the end of the text
    QString text;          // NotANumber: that line's text

    explicit operator bool() const { return kind != Kind::None; }
    // The loading error as the runtime words it: EConvertError or EListError.
    [[noreturn]] void raise() const;
};

// What a reading saw besides the table.
struct ReadStats {
    qsizetype linesRead = 0; // lines the reader went through before it stopped
    bool cutByNul = false;   // the text ended at a NUL before the end of the bytes
};

// Reads a test from a device positioned at the start of the file's bytes, in `chunkBytes` pieces.
// Stops at the first fault, or after MaxQuestions blocks (errors past them are not seen).
TestFile readTest(QIODevice& device, LoadFault& fault, ReadStats* stats = nullptr,
                  qsizetype chunkBytes = DefaultChunkBytes);

// The same over bytes in memory.
TestFile parseTest(const QByteArray& bytes, LoadFault& fault, ReadStats* stats = nullptr);

// The number of lines of a file's bytes, as the reader counts them, all of them.
qsizetype countLines(const QByteArray& bytes, ReadStats* stats = nullptr);

// Reads a file. Throws EFOpenError (a missing file, no permission, "Not a regular file" for a
// FIFO, a device or a folder), EConvertError for a right-variant line that is not an integer
// and EListError (index of the first missing line, the title being 0) for a block cut short by
// the end of the text.
// With `stop`, the reading ends early once it is set; what was read is then of no use.
TestFile readTest(const QString& path, const std::atomic<bool>* stop = nullptr);

// The title line of a file, read without the rest; false when the file has no text.
// Throws EFOpenError like readTest.
bool readTitle(const QString& path, QString& title);

// A title or text made fit for one line of a test file: line breaks and tabs become blanks,
// NULs and other control characters go, blanks at the ends are trimmed.
QString oneLine(const QString& text);

// The bytes of a test file: the title, then a block per question, CR LF after every line;
// Windows-1251 when it holds every character, else UTF-8 with a byte-order mark.
QByteArray encodeTestFile(const QString& title, const QList<Question>& questions);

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

// What the list shows for a FIFO, a device or a folder named Test_<number>.tr.
QString unreadableTitle(int number);

// Lists Test_0.tr, Test_1.tr, ... in `folder`, stopping at the first number with nothing of that
// name. Files without text are skipped. Something there that is no regular file (a FIFO, a device,
// a folder) is listed under unreadableTitle without being opened, and the search goes on; its
// loading gives the error. A regular file that cannot be read ends the search with the entries
// found so far and its error.
// `perFile` runs once for every file found, before it is read.
Discovery discoverTests(const QString& folder, const std::function<void()>& perFile = {});

} // namespace quiz
