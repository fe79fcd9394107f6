/*
 * Checks the history log: how a result line is built from a title, an optional student, a count, a
 * time and a locale, and how lines go into history.bin in the working directory. The file tests
 * cover keeping the old bytes and encoding, switching to UTF-8, clearing, locking, and refusing
 * bad files without touching the old log. init makes a fresh temporary directory the current one
 * before every test. cleanup removes injected faults, restores the directory and the file's
 * permissions, and then deletes it. With certain arguments main runs a small append or touch
 * routine instead of the suite, so tests can start copies that compete for the lock, might hang,
 * or get killed.
 */
#include "AnsiString.h"
#include "FileBytes.h"
#include "HistoryLog.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

using history::HistoryLog;
using textfile::Encoding;

// Lets QTest data columns and QFETCH carry an optional student and a write step, which need
// registered metatypes.
Q_DECLARE_METATYPE(std::optional<history::Student>)
Q_DECLARE_METATYPE(textfile::WriteStep)

namespace {

// Child modes of the test binary, for faults that lie between processes or that would hang.
constexpr char kAppendChild[] = "--append-child"; // <tag> <count>: appends lines "<tag> <i>"
constexpr char kTouchChild[] = "--touch-child";   // reads and appends once, prints each error

// Appends `count` lines in order, so a parent can check each copy's sequence. The first
// PlatformError stops the loop and gives exit code 1, which tenProcessesAppendTogether counts as a
// failure.
int runAppendChild(const QString& tag, int count) {
    HistoryLog log;
    for (int i = 0; i < count; ++i) {
        try {
            // Lines look like "copy3 0", "copy3 1", and so on, which is the shape the regular
            // expression in tenProcessesAppendTogether expects.
            log.appendLine(QStringLiteral("%1 %2").arg(tag).arg(i));
        } catch (const PlatformError& e) {
            qWarning("%s", qPrintable(e.message()));
            return 1;
        }
    }
    return 0;
}

// The read and the append sit in separate try blocks, so the append is tried even when the read
// throws. Each prints a word or the error text on its own line, and the exit code is always 0, so
// the parent judges by stdout alone.
int runTouchChild() {
    QTextStream out(stdout);
    HistoryLog log;
    try {
        log.read();
        out << "read\n";
    } catch (const PlatformError& e) {
        out << e.message() << '\n';
    }
    try {
        log.appendLine("new");
        out << "appended\n";
    } catch (const PlatformError& e) {
        out << e.message() << '\n';
    }
    return 0;
}

// Truncates and writes exactly these bytes. A failing QVERIFY here only returns from the helper,
// but the test is still marked failed.
void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Copies the string's UTF-16 code units, two bytes each in host byte order, with no mark in front.
QByteArray utf16le(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Shared timestamp. Its one-digit hour shows up in the expected Russian lines as "9:05:07",
// without a leading zero.
const QDateTime kMorning(QDate(2026, 12, 14), QTime(9, 5, 7));

} // namespace

// Each private slot is one test function. A slot ending in _data supplies the rows that its
// namesake reads with QFETCH.
class HistoryLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultLine_data();
    void resultLine();

    void firstRunCreatesOneLine();
    void linesReachTheDiskBeforeTheLockGoes();
    void runsAppendInOrderUntilCleared();
    void clearWithoutLogIsSilent();
    void encodingFollowsLastRead_data();
    void encodingFollowsLastRead();
    void oldBytesKeptWhole_data();
    void oldBytesKeptWhole();
    void bigLogReadsAsItsBytes_data();
    void bigLogReadsAsItsBytes();
    void nameBeyondCodePageTurnsLogToUtf8_data();
    void nameBeyondCodePageTurnsLogToUtf8();
    void readOnlyLogKeepsOldFile_data();
    void readOnlyLogKeepsOldFile();
    void failedWriteKeepsOldLog_data();
    void failedWriteKeepsOldLog();
    void notARegularFileNeverHangs_data();
    void notARegularFileNeverHangs();
    void lockHeldByAnotherCopy();
    void staleLockDoesNotBlock();
    void logFollowsWorkingDirectory();
    void threadsAppendTogether();
    void tenProcessesAppendTogether();
    void killedCopyLeavesLogWhole();

private:
    // Owned. init creates it and cleanup deletes it, so every test function and every data row
    // starts in an empty directory.
    QTemporaryDir* m_dir = nullptr;
    // Restored in cleanup, so the process does not stay inside a directory that is about to be
    // removed.
    QString m_oldCwd;
};

// The log resolves "history.bin" against the current directory, as firstRunCreatesOneLine checks.
// Changing into the new directory here keeps every test's file apart.
void HistoryLogTest::init() {
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void HistoryLogTest::cleanup() {
    // The fault setters are process-wide. Clearing them here also covers tests that stop early on
    // a failed check, so later tests never inherit a fault.
    history::setAppendFault(std::nullopt);
    textfile::setWriteFault(std::nullopt);
    QDir::setCurrent(m_oldCwd);
    // readOnlyLogKeepsOldFile leaves the log read-only, so owner read and write are given back
    // before deleting. When no such file exists, the call simply fails.
    QFile::setPermissions(m_dir->filePath("history.bin"), QFile::ReadOwner | QFile::WriteOwner);
    delete m_dir;
    m_dir = nullptr;
}

void HistoryLogTest::resultLine_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<history::Student>>("student");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("line");

    // Every row but the last uses this locale, so the date and time formats come from it. The
    // fixed Russian words of the line stay the same in every row.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const std::optional<history::Student> none;
    QTest::newRow("unknown student")
        << "Карты Карно" << none << 4 << kMorning << ru
        << "Тест: Карты Карно (студент - неизвестен) - правильных ответов: 4 Дата: 14.12.2026 Время: 9:05:07";
    QTest::newRow("student")
        << "T" << std::optional(history::Student{"Иванов", "Иван", "Иванович", "ИВТ-21"}) << 0 << kMorning
        << ru
        << "Тест: T (Иванов Иван Иванович ИВТ-21) - правильных ответов: 0 Дата: 14.12.2026 Время: 9:05:07";
    // Empty fields are still joined with single spaces, so four empty parts give three spaces
    // between the parentheses.
    QTest::newRow("six empty fields")
        << "T" << std::optional(history::Student{}) << 2 << kMorning << ru
        << "Тест: T (   ) - правильных ответов: 2 Дата: 14.12.2026 Время: 9:05:07";
    // The surname keeps its inner space. A one-space field plus three separators makes the run of
    // four spaces before "1".
    QTest::newRow("double surname as typed")
        << "T" << std::optional(history::Student{"Петров Водкин", " ", "", "1"}) << 10
        << QDateTime(QDate(2027, 1, 2), QTime(21, 0, 0)) << ru
        << "Тест: T (Петров Водкин    1) - правильных ответов: 10 Дата: 02.01.2027 Время: 21:00:00";
    // Each CR, LF and NUL becomes one space. "a\r\nb" turns into "a  b", and the NUL field becomes
    // a single space, so the whole entry stays one line in the log.
    QTest::newRow("line breaks and NUL stay on one line")
        << "T" << std::optional(history::Student{"a\r\nb", QString(QChar(0)), "c\nd", "e\rf"}) << 1
        << kMorning << ru
        << "Тест: T (a  b   c d e f) - правильных ответов: 1 Дата: 14.12.2026 Время: 9:05:07";
    // Unpaired surrogates are replaced by U+FFFD: a low one before "T", a lone high one, and one
    // at the end of "x…". The emoji's valid pair is kept as it is.
    QTest::newRow("half a surrogate pair is kept as U+FFFD, a whole pair as it is")
        << QString(QChar(0xDC00)) + "T"
        << std::optional(history::Student{QString(QChar(0xD83D)), "😀", "x" + QString(QChar(0xD800)), ""}) << 1
        << kMorning << ru
        << "Тест: \uFFFDT (\uFFFD 😀 x\uFFFD ) - правильных ответов: 1 Дата: 14.12.2026 Время: 9:05:07";
    // An empty title still gets the space after the colon, which leaves two spaces before the
    // parenthesis.
    QTest::newRow("empty title")
        << "" << none << 0 << kMorning << ru
        << "Тест:  (студент - неизвестен) - правильных ответов: 0 Дата: 14.12.2026 Время: 9:05:07";
    // The locale changes only the date and time formats. With US English the time turns to 12-hour
    // with AM, while the surrounding words stay Russian.
    QTest::newRow("american locale, no time zone")
        << "T" << none << 3 << kMorning << QLocale(QLocale::English, QLocale::UnitedStates)
        << "Тест: T (студент - неизвестен) - правильных ответов: 3 Дата: 12/14/26 Время: 9:05:07 AM";
}

void HistoryLogTest::resultLine() {
    QFETCH(QString, title);
    QFETCH(std::optional<history::Student>, student);
    QFETCH(int, count);
    QFETCH(QDateTime, when);
    QFETCH(QLocale, locale);
    QFETCH(QString, line);
    QCOMPARE(history::resultLine(title, student, count, when, locale), line);
}

void HistoryLogTest::firstRunCreatesOneLine() {
    HistoryLog log;
    QVERIFY(!log.exists());
    log.appendLine("Тест: один");
    QCOMPARE(log.read(), QStringList{"Тест: один"});
    // Windows-1251, CR LF after the last line too, no byte-order mark.
    QCOMPARE(fileBytes("history.bin"), QByteArray("\xD2\xE5\xF1\xF2: \xEE\xE4\xE8\xED\r\n"));
    // path() is absolute and is resolved in the current directory.
    QCOMPARE(log.path(), QDir(m_dir->path()).filePath("history.bin"));
    // The lock file is gone once appendLine returns.
    QVERIFY(!QFile::exists("history.bin.lock"));
}

// The first line (which makes the file) and a later one are each on the disk before another
// copy may read the log: the file is synced while its lock is still held.
void HistoryLogTest::linesReachTheDiskBeforeTheLockGoes() {
    // One record per sync call: the inode of the synced descriptor, and whether the lock file
    // existed at that moment.
    struct Sync {
        ino_t inode;
        bool locked;
    };
    QList<Sync> syncs;
    // The sync hook only records before calling the real fsync, so the writer's behaviour is
    // unchanged.
    textfile::setWriterCalls(
        textfile::WriterCalls{[&](int fd) {
                                  struct stat st {};
                                  ::fstat(fd, &st);
                                  syncs << Sync{st.st_ino, QFile::exists("history.bin.lock")};
                                  return ::fsync(fd);
                              },
                              {}});
    // The guard puts the default writer calls back even when a check below returns early.
    const auto restore = qScopeGuard([] { textfile::setWriterCalls(std::nullopt); });
    HistoryLog log;
    for (const char* line : {"first", "second"}) {
        // Only the syncs made by this one append count.
        syncs.clear();
        log.appendLine(QString::fromLatin1(line));
        struct stat st {};
        QCOMPARE(::stat("history.bin", &st), 0);
        // The synced inode must be the file now at "history.bin", so a sync of some other file
        // would not count.
        const bool synced = std::any_of(syncs.begin(), syncs.end(),
                                        [&](const Sync& s) { return s.inode == st.st_ino && s.locked; });
        QVERIFY2(synced, line);
    }
    QCOMPARE(fileBytes("history.bin"), QByteArray("first\r\nsecond\r\n"));
}

void HistoryLogTest::runsAppendInOrderUntilCleared() {
    HistoryLog log;
    log.appendLine("first");
    // The CR LF inside the text becomes two spaces, so it reads back as a single line.
    log.appendLine("second\r\nnot a line of its own");
    // Another copy reads what this one wrote.
    HistoryLog other;
    QCOMPARE(other.read(), (QStringList{"first", "second  not a line of its own"}));

    // clear removes the file, and the next append starts a new one with only its own line.
    log.clear();
    QVERIFY(!log.exists());
    log.appendLine("third");
    QCOMPARE(fileBytes("history.bin"), QByteArray("third\r\n"));
}

// Clearing when no log exists throws nothing and creates nothing.
void HistoryLogTest::clearWithoutLogIsSilent() {
    HistoryLog log;
    log.clear();
    QVERIFY(!log.exists());
}

void HistoryLogTest::encodingFollowsLastRead_data() {
    QTest::addColumn<Encoding>("encoding");
    // The first bytes a fresh log must start with in that encoding. Ansi has none.
    QTest::addColumn<QByteArray>("mark");
    QTest::newRow("ansi") << Encoding::Ansi << QByteArray();
    QTest::newRow("utf-8") << Encoding::Utf8 << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("utf-16le") << Encoding::Utf16LE << QByteArray("\xFF\xFE");
    QTest::newRow("utf-16be") << Encoding::Utf16BE << QByteArray("\xFE\xFF");
}

void HistoryLogTest::encodingFollowsLastRead() {
    QFETCH(Encoding, encoding);
    QFETCH(QByteArray, mark);
    // A character Windows-1251 lacks survives only in the Unicode encodings.
    const QStringList old{encoding == Encoding::Ansi ? "Тест: старый" : "Тест: старый ∧", "second"};
    // The old file is made with the same encoder the comparisons below use, so equal bytes mean
    // the append kept its encoding.
    writeRaw("history.bin", textfile::encode(old, encoding));

    HistoryLog log;
    log.appendLine("Тест: новый");
    const QStringList lines = old + QStringList{"Тест: новый"};
    QCOMPARE(log.read(), lines);
    QCOMPARE(fileBytes("history.bin"), textfile::encode(lines, encoding));

    // The encoding the log was last found in outlives the file: a log begun again keeps it.
    log.clear();
    // The file is gone, but the log object still remembers the encoding it last read.
    log.appendLine("again");
    QCOMPARE(fileBytes("history.bin"), textfile::encode({"again"}, encoding));
    QVERIFY(fileBytes("history.bin").startsWith(mark));

    // A log found without a mark is written without one from then on.
    writeRaw("history.bin", "plain\r\n");
    log.appendLine("after");
    log.clear();
    log.appendLine("anew");
    QCOMPARE(fileBytes("history.bin"), QByteArray("anew\r\n"));
}

void HistoryLogTest::oldBytesKeptWhole_data() {
    // `added` is exactly what appendLine must put after the old bytes. It is in the old file's
    // encoding and begins with a line break when the old bytes lack one.
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("added");
    QTest::addColumn<QStringList>("lines");

    // The length is given because of the embedded NUL. The NUL stays on disk but does not appear
    // in the lines read back.
    QTest::newRow("NUL inside") << QByteArray("seen\r\n\0after\r\n", 14) << QByteArray("new\r\n")
                                << QStringList{"seen", "after", "new"};
    // Each invalid sequence and each stray byte after the mark reads as U+FFFD, while the bytes on
    // disk stay as they were.
    QTest::newRow("invalid UTF-8 after the mark")
        << QByteArray("\xEF\xBB\xBF"
                      "a\xC3\x28"
                      "b\r\n\xFF\xFEtail\r\n")
        << QByteArray("new\r\n") << QStringList{"a\uFFFD(b", "\uFFFD\uFFFDtail", "new"};
    QTest::newRow("no line break at the end")
        << QByteArray("one\r\ntwo") << QByteArray("\r\nnew\r\n") << QStringList{"one", "two", "new"};
    QTest::newRow("lone CR and LF line ends") << QByteArray("one\rtwo\nthree\r") << QByteArray("new\r\n")
                                              << QStringList{"one", "two", "three", "new"};
    // The zeros are kept on disk but dropped when reading. Since "tw" has no break, the append
    // starts with CR LF.
    QTest::newRow("zeros where a crash cut the last write")
        << QByteArray("one\r\ntw\0\0\0\0", 10) << QByteArray("\r\nnew\r\n")
        << QStringList{"one", "tw", "new"};
    // Every byte reads as one character, none is dropped, and the file is still treated as the
    // code page.
    QTest::newRow("binary") << QByteArray("\x01\x98\xFF\x1A") << QByteArray("\r\nnew\r\n")
                            << QStringList{"\u0001\u0098\u044F\u001A", "new"};
    // The odd trailing byte is half a code unit. The append first adds one zero byte to complete
    // it as "c", so the new CR LF falls on even offsets: 11 + 15 = 26 bytes.
    QTest::newRow("UTF-16 ending in half a character")
        << QByteArray("\xFF\xFE"
                      "a\0\r\0\n\0b\0c",
                      11)
        << QByteArray("\0\r\0\n\0n\0e\0w\0\r\0\n\0", 15) << QStringList{"a", "bc", "new"};
    // Without a last break, the big-endian append begins with CR LF before "new".
    QTest::newRow("UTF-16BE without a last line break")
        << QByteArray("\xFE\xFF\0a", 4) << QByteArray("\0\r\0\n\0n\0e\0w\0\r\0\n", 14)
        << QStringList{"a", "new"};
    // A mark with no text holds no line, so no break is added before "new".
    QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QByteArray("new\r\n")
                                     << QStringList{"new"};
    QTest::newRow("empty file") << QByteArray() << QByteArray("new\r\n") << QStringList{"new"};
}

void HistoryLogTest::oldBytesKeptWhole() {
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, added);
    QFETCH(QStringList, lines);
    writeRaw("history.bin", old);
    HistoryLog log;
    log.appendLine("new");
    QCOMPARE(fileBytes("history.bin"), old + added);
    QCOMPARE(HistoryLog().read(), lines);
    // The indexed reader must agree line by line with read().
    QCOMPARE(history::readLogIndex(HistoryLog().path()).lines(), lines);
    // The pure half agrees with the file.
    QCOMPARE(history::withLine(old, "new", Encoding::Ansi), old + added);
}

void HistoryLogTest::bigLogReadsAsItsBytes_data() {
    // The reader takes the file in pieces of 1 MiB; `filler` characters put the given text across
    // the first seam.
    QTest::addColumn<Encoding>("encoding");
    QTest::addColumn<int>("filler");
    QTest::addColumn<QString>("across");
    constexpr int MiB = 1 << 20;
    // 1 MiB − 1 single bytes put the CR on the last byte of the first piece and the LF on the
    // first byte of the next.
    QTest::newRow("ansi CR LF") << Encoding::Ansi << MiB - 1 << "\r\n";
    // The three-byte mark plus MiB − 4 fillers fills MiB − 1 bytes, so the CR LF, or the two bytes
    // of "ж", are split at the seam.
    QTest::newRow("utf-8 CR LF") << Encoding::Utf8 << MiB - 4 << "\r\n";
    QTest::newRow("utf-8 character of two bytes") << Encoding::Utf8 << MiB - 4 << "ж";
    // A two-byte mark plus (MiB/2 − 2) × 2 bytes fills MiB − 2 bytes, so the CR takes the last two
    // bytes of the first piece and the LF starts the second.
    QTest::newRow("utf-16le CR LF") << Encoding::Utf16LE << MiB / 2 - 2 << "\r\n";
    QTest::newRow("utf-16be CR LF") << Encoding::Utf16BE << MiB / 2 - 2 << "\r\n";
}

void HistoryLogTest::bigLogReadsAsItsBytes() {
    QFETCH(Encoding, encoding);
    QFETCH(int, filler);
    QFETCH(QString, across);
    const QString text = QString(filler, u'a') + across + "ё\r\nlast";
    QByteArray bytes = textfile::encode({text}, encoding);
    // encode ends every line with a break: two bytes in Ansi and UTF-8, four in UTF-16. Removing
    // it leaves "last" unterminated.
    bytes.chop(encoding == Encoding::Ansi || encoding == Encoding::Utf8 ? 2 : 4); // no break after "last"
    writeRaw("history.bin", bytes);
    // Decoding the whole buffer at once is the reference that the piecewise readers must match.
    const QStringList lines = history::decodeLog(bytes).lines;
    // A CR LF at the seam adds a line of its own, while "ж" only joins the filler and "ё" on one
    // line.
    QCOMPARE(lines.size(), across == "\r\n" ? 3 : 2);
    QCOMPARE(lines.last(), "last");
    const history::LogText pieces = history::readLog(m_dir->filePath("history.bin"));
    QCOMPARE(pieces.encoding, encoding);
    QVERIFY(pieces.lines == lines);
    QVERIFY(history::readLogIndex(m_dir->filePath("history.bin")).lines() == lines);
}

void HistoryLogTest::nameBeyondCodePageTurnsLogToUtf8_data() {
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QString>("oldText");
    // Every byte of the code page has a character, NUL and the unassigned 0x98 included.
    QTest::newRow("Windows-1251 log") << QByteArray("\xD2\xE5\xF1\xF2: \xEE\xE4\xE8\xED\r\n\x98\0z", 15)
                                      << QStringLiteral("Тест: один\r\n\u0098") + QChar(0) + "z";
    QTest::newRow("no log") << QByteArray() << QString();
}

void HistoryLogTest::nameBeyondCodePageTurnsLogToUtf8() {
    QFETCH(QByteArray, old);
    QFETCH(QString, oldText);
    if (!old.isEmpty())
        writeRaw("history.bin", old);
    // These names hold characters the code page lacks, so appending the line forces the log into
    // UTF-8.
    const QString line = history::resultLine("T", history::Student{"Әлиева", "Zoë", "Ñúñez", "1"}, 3,
                                             kMorning, QLocale(QLocale::Russian, QLocale::Russia));
    HistoryLog log;
    log.appendLine(line);
    // The whole old text is rewritten in UTF-8 after a mark, including the 0x98 byte and the NUL.
    // A CR LF is added because the old bytes had no final break.
    const QByteArray converted =
        "\xEF\xBB\xBF" + oldText.toUtf8() + (old.isEmpty() ? "" : "\r\n") + line.toUtf8() + "\r\n";
    QCOMPARE(fileBytes("history.bin"), converted);
    QCOMPARE(log.encoding(), Encoding::Utf8);
    QVERIFY(HistoryLog().read().last().contains("Әлиева Zoë Ñúñez 1"));
    // From then on lines are appended in UTF-8.
    log.appendLine("Тест: два");
    QCOMPARE(fileBytes("history.bin"), converted + "Тест: два\r\n");
}

void HistoryLogTest::readOnlyLogKeepsOldFile_data() {
    QTest::addColumn<QString>("line");
    // The first row is a plain append and the second would need a full UTF-8 rewrite. Both must be
    // refused.
    QTest::newRow("append") << "new line";
    QTest::newRow("turn to UTF-8") << "Zoë";
}

void HistoryLogTest::readOnlyLogKeepsOldFile() {
    QFETCH(QString, line);
    // Root may write any file; the log's mode bits decide all the same.
    const QByteArray old("old line\r\n");
    writeRaw("history.bin", old);
    QVERIFY(QFile::setPermissions("history.bin", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    HistoryLog log;
    try {
        log.appendLine(line);
        QFAIL("a read-only log was written");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Cannot create file \"%1\". File access denied").arg(log.path()));
    }
    // Neither the append nor the rewrite changed a byte.
    QCOMPARE(fileBytes("history.bin"), old);
    // The owner's, group's and others' bits; the "user" ones say what this user may do.
    QCOMPARE(QFileInfo("history.bin").permissions() & 0x7077,
             QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // No temporary file from an attempted rewrite is left beside the log.
    const QStringList leftovers = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList{"history.bin"});
}

void HistoryLogTest::failedWriteKeepsOldLog_data() {
    QTest::addColumn<textfile::WriteStep>("step");
    QTest::addColumn<QString>("line");
    QTest::newRow("open") << textfile::WriteStep::Open << "third";
    QTest::newRow("disk full mid-append") << textfile::WriteStep::Write << "third";
    QTest::newRow("sync") << textfile::WriteStep::Sync << "third";
    QTest::newRow("disk full turning to UTF-8") << textfile::WriteStep::Write << "Zoë";
    QTest::newRow("rename turning to UTF-8") << textfile::WriteStep::Commit << "Zoë";
}

void HistoryLogTest::failedWriteKeepsOldLog() {
    QFETCH(textfile::WriteStep, step);
    QFETCH(QString, line);
    const QByteArray old("first\r\nsecond\r\n");
    writeRaw("history.bin", old);
    HistoryLog log;
    // ENOSPC is what turns into "Disk full" in the expected message.
    const textfile::WriteFault fault{step, ENOSPC};
    // "third" fits the code page, so the append path's fault applies. "Zoë" needs the rewrite, so
    // the text writer's fault applies.
    if (line == "third")
        history::setAppendFault(fault);
    else
        textfile::setWriteFault(fault);
    try {
        log.appendLine(line);
        QFAIL("the write was reported as done");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.message(), QStringLiteral("Cannot create file \"%1\". Disk full").arg(log.path()));
    }
    // Cleared before the checks, so that the final append below really writes.
    history::setAppendFault(std::nullopt);
    textfile::setWriteFault(std::nullopt);
    QCOMPARE(fileBytes("history.bin"), old);
    // No temporary file survives the failed step.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.bin"});
    // The lock went with the failed write: the next run appends.
    log.appendLine("third");
    QCOMPARE(fileBytes("history.bin"), old + "third\r\n");
}

void HistoryLogTest::notARegularFileNeverHangs_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    // history.bin becomes a symbolic link to this endless device.
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("folder") << "folder";
}

void HistoryLogTest::notARegularFileNeverHangs() {
    QFETCH(QString, kind);
    const QString path = m_dir->filePath("history.bin");
    if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    else if (kind == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir("history.bin"));
    else
        QVERIFY(QFile::link(kind, path));

    // In a child, so that a hang is a failure and not the end of the whole test.
    QProcess child;
    child.setWorkingDirectory(m_dir->path());
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kTouchChild)});
    // After 30 seconds the child is killed and reaped, so none outlives the test.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
        QFAIL("reading or appending to the log hung");
    }
    // The read and the append must each be refused with the same message.
    const QString refusal = QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), refusal + '\n' + refusal + '\n');
    // Nothing replaced the path with a regular file.
    QVERIFY(!QFileInfo(path).isFile());
}

void HistoryLogTest::lockHeldByAnotherCopy() {
    writeRaw("history.bin", "old\r\n");
    // The log uses this lock file name, as firstRunCreatesOneLine shows, so holding it here blocks
    // the log.
    QLockFile other(m_dir->filePath("history.bin.lock"));
    QVERIFY(other.tryLock(0));

    HistoryLog log;
    // A 50 ms timeout lets the refusal come quickly.
    log.setLockTimeout(50);
    try {
        log.appendLine("new");
        QFAIL("wrote while another copy held the lock");
    } catch (const EFCreateError& e) {
        QVERIFY2(e.message().contains("being used by another process"), qPrintable(e.message()));
    }
    QCOMPARE(fileBytes("history.bin"), QByteArray("old\r\n"));

    // Once the lock is released, the same object appends normally.
    other.unlock();
    log.appendLine("new");
    QCOMPARE(fileBytes("history.bin"), QByteArray("old\r\nnew\r\n"));
}

void HistoryLogTest::staleLockDoesNotBlock() {
    // A copy that died while appending leaves its lock file behind.
    QProcess dead;
    // A process that has already exited gives a process id that is no longer running. 999999 is
    // used when the id reads as 0.
    dead.start("true");
    QVERIFY(dead.waitForFinished());
    const qint64 pid = dead.processId() ? dead.processId() : 999999;
    // The lock file names that process and this host, so its holder looks like a dead local
    // process.
    writeRaw("history.bin.lock",
             QByteArray::number(pid) + "\nbrovinta\n" + QSysInfo::machineHostName().toUtf8() + "\n");

    HistoryLog log;
    // The stale lock must be taken over within 2000 ms, or the append throws.
    log.setLockTimeout(2000);
    log.appendLine("after a crash");
    QCOMPARE(fileBytes("history.bin"), QByteArray("after a crash\r\n"));
}

void HistoryLogTest::logFollowsWorkingDirectory() {
    HistoryLog log;
    log.appendLine("here");
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    // The path is resolved again in the new directory, where there is no log yet.
    QVERIFY(!log.exists());
    log.appendLine("there");
    QCOMPARE(fileBytes(elsewhere.filePath("history.bin")), QByteArray("there\r\n"));
    QCOMPARE(fileBytes(m_dir->filePath("history.bin")), QByteArray("here\r\n"));
    // Back in the test directory, so cleanup restores and deletes the right one.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void HistoryLogTest::threadsAppendTogether() {
    // The free function serves a worker thread; two at once must not lose a line either.
    constexpr int kThreads = 4, kPerThread = 25;
    const QString path = m_dir->filePath("history.bin");
    // Shared by all threads, so the counter must be atomic.
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                try {
                    // Each thread calls the free function directly, with no HistoryLog object.
                    history::appendToLog(path, QStringLiteral("t%1 %2").arg(t).arg(i), Encoding::Ansi);
                } catch (const PlatformError&) {
                    ++failures;
                }
        });
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
    const QStringList lines = history::readLog(path).lines;
    QCOMPARE(lines.size(), kThreads * kPerThread);
    // Each "tN i" is unique, so 100 distinct lines means none was lost or duplicated.
    QCOMPARE(QSet<QString>(lines.cbegin(), lines.cend()).size(), kThreads * kPerThread);
}

void HistoryLogTest::tenProcessesAppendTogether() {
    constexpr int kCopies = 10, kPerCopy = 50;
    std::vector<std::unique_ptr<QProcess>> copies;
    for (int i = 0; i < kCopies; ++i) {
        auto& copy = copies.emplace_back(std::make_unique<QProcess>());
        copy->setWorkingDirectory(m_dir->path());
        // Forwarded channels show a child's warning in the test output.
        copy->setProcessChannelMode(QProcess::ForwardedChannels);
        copy->start(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kAppendChild), QStringLiteral("copy%1").arg(i), QString::number(kPerCopy)});
    }
    // One deadline for all, well inside the test's own limit; a copy still running then is killed.
    QDeadlineTimer deadline(120000);
    bool allDone = true;
    for (auto& copy : copies)
        allDone = copy->waitForFinished(int(std::max<qint64>(1, deadline.remainingTime()))) && allDone;
    for (auto& copy : copies)
        if (copy->state() != QProcess::NotRunning) {
            copy->kill();
            copy->waitForFinished(5000);
        }
    QVERIFY2(allDone, "the copies did not finish within two minutes");
    for (auto& copy : copies) {
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        QCOMPARE(copy->exitCode(), 0);
    }

    const QStringList lines = HistoryLog().read();
    QCOMPARE(lines.size(), kCopies * kPerCopy);
    // One digit is enough because the copies are numbered 0 to 9.
    const QRegularExpression whole(QStringLiteral("^copy(\\d) (\\d+)$"));
    std::vector<int> next(kCopies, 0);
    for (const QString& line : lines) {
        const auto match = whole.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        // Each copy's lines keep their order.
        int& expected = next[match.captured(1).toInt()];
        QCOMPARE(match.captured(2).toInt(), expected);
        ++expected;
    }
    for (int n : next)
        QCOMPARE(n, kPerCopy);
}

void HistoryLogTest::killedCopyLeavesLogWhole() {
    // The old line in the code page, followed by a CR LF.
    const QByteArray old = ansi::fromUnicode("Тест: старый") + "\r\n";
    writeRaw("history.bin", old);
    QProcess copy;
    copy.setWorkingDirectory(m_dir->path());
    // 100000 lines is far more than the copy can write before the kill.
    copy.start(QCoreApplication::applicationFilePath(),
               {QString::fromLatin1(kAppendChild), "killed", "100000"});
    QVERIFY(copy.waitForStarted(10000));
    // Killed at some moment of its appends, as a power cut or a kill from the task manager would.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_dir->filePath("history.bin")).size() > old.size() + 200, 30000);
    copy.kill();
    QVERIFY(copy.waitForFinished(10000));

    // Appending after the kill must still produce whole lines, even after a cut last line.
    HistoryLog().appendLine("after");
    const QByteArray bytes = fileBytes("history.bin");
    QVERIFY(bytes.startsWith(old));
    const QStringList lines = HistoryLog().read();
    QCOMPARE(lines.first(), "Тест: старый");
    QCOMPARE(lines.last(), "after");
    // Every line the copy finished is whole and in order; at most the one it was writing is cut.
    const QStringList written = lines.mid(1, lines.size() - 2);
    QVERIFY(written.size() >= 2);
    // A cut line must be a prefix of its full text, such as "kill" for "killed 12", and only the
    // last one may be cut.
    for (int i = 0; i < written.size(); ++i)
        if (written[i] != QStringLiteral("killed %1").arg(i))
            QVERIFY2(i == written.size() - 1 && QStringLiteral("killed %1").arg(i).startsWith(written[i]),
                     qPrintable(written[i]));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The four arguments are the program, the flag, the tag and the count.
    if (argc == 4 && qstrcmp(argv[1], kAppendChild) == 0)
        return runAppendChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc == 2 && qstrcmp(argv[1], kTouchChild) == 0)
        return runTouchChild();
    // With no child flag, the arguments go to QTest as usual.
    HistoryLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historylog.moc"
