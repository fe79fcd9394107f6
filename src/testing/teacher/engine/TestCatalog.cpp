/*
 * Keeps the numbered test files of a folder and changes them without ever leaving a gap in the
 * numbers. Each change builds a Change, which checks the account, holds the numbering lock for its
 * whole life, finishes any journal a killed copy left and counts the tests. Only then does it act:
 * retitling rewrites one file in place, while moving and deleting hand a list of renames to
 * renumber. renumber writes the journal in phase A, moves every source to a staged name, rewrites
 * the journal as phase B, moves each staged file to its target and removes the journal last.
 * writeNewTest takes the same lock itself.
 */
#include "TestCatalog.h"

#include "AnsiString.h"
#include "LockFile.h"
#include "PlatformErrors.h"
#include "RegularFile.h"
#include "TeacherAccess.h"
#include "TestFile.h"
#include "TextFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#include <cstdio>

namespace quiz {
namespace {

constexpr auto JournalName = "Test_renumber.journal";
// Phase A parks each source under its name plus this suffix, so a swap such as Test_0.tr and
// Test_1.tr never needs a target that is still taken.
constexpr auto StagedSuffix = ".renumbering";
// A title is rewritten in memory; a test file beyond this is no test a teacher typed.
constexpr qint64 MaxRetitledBytes = 64 * 1024 * 1024;

// Empty unless setRenumberStepHook set it, and then stepDone does nothing.
std::function<void()>& stepHook() {
    static std::function<void()> hook;
    return hook;
}

void stepDone() {
    if (stepHook())
        stepHook()();
}

// One rename of a renumbering: names relative to the folder.
struct Move {
    QString from;
    QString to;
};

struct Journal {
    // False until every source has been staged and the journal rewritten to say so.
    bool phaseB = false;
    QList<Move> moves;
};

QString staged(const QString& name) {
    return name + QLatin1String(StagedSuffix);
}

QByteArray journalBytes(const Journal& j) {
    // For example, swapping tests 0 and 1 gives "renumber 1\nphase
    // A\nTest_0.tr\tTest_1.tr\nTest_1.tr\tTest_0.tr\n".
    QByteArray out = "renumber 1\nphase ";
    out += j.phaseB ? "B\n" : "A\n";
    for (const Move& m : j.moves)
        out += m.from.toUtf8() + '\t' + m.to.toUtf8() + '\n';
    return out;
}

bool parseJournal(const QByteArray& bytes, Journal& j) {
    const QList<QByteArray> lines = bytes.split('\n');
    // A journal with no moves still splits into three lines, the last one empty, because of its
    // final newline. Any phase line other than "phase B" counts as phase A.
    if (lines.size() < 3 || lines[0] != "renumber 1" || !lines[1].startsWith("phase "))
        return false;
    j.phaseB = lines[1] == "phase B";
    for (qsizetype i = 2; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() != 2)
            return false;
        const Move m{QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])};
        // Only names of this folder and its deleted folder, whatever the file says.
        const auto ours = [](const QString& n) {
            // "deleted/Test_3_x.tr" passes. "deleted/a/b" (two slashes), "sub/x", "../x" and "/x"
            // are refused, and so is the whole journal.
            return !n.isEmpty() && !n.contains(QLatin1String("..")) && !n.startsWith(u'/') &&
                   n.count(u'/') <= 1 && (!n.contains(u'/') || n.startsWith(QLatin1String("deleted/")));
        };
        if (!ours(m.from) || !ours(m.to))
            return false;
        j.moves << m;
    }
    return true;
}

bool exists(const QDir& dir, const QString& name) {
    // QFileInfo::exists follows links, so a link whose target is gone is counted through
    // isSymLink.
    return QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink();
}

void renameIn(const QDir& dir, const QString& from, const QString& to) {
    const QString target = dir.filePath(to);
    // std::rename would replace an existing target without a word, so a rename never overwrites a
    // file.
    if (exists(dir, to))
        throw EFCreateError(target, QStringLiteral("The file exists"));
    if (std::rename(QFile::encodeName(dir.filePath(from)).constData(),
                    QFile::encodeName(target).constData()) != 0)
        throw EFCreateError(target, systemErrorReason(errno));
}

void writeJournal(const QDir& dir, const Journal& j) {
    textfile::writeBytes(dir.filePath(QLatin1String(JournalName)), journalBytes(j));
}

// Moves every file aside, then each to its new name; the journal records how far it got.
void runJournal(const QDir& dir, Journal j) {
    if (!j.phaseB) {
        // Both checks make a rerun after a kill skip each move already done: its staged name
        // exists or its source has gone.
        for (const Move& m : std::as_const(j.moves))
            if (!exists(dir, staged(m.from)) && exists(dir, m.from)) {
                renameIn(dir, m.from, staged(m.from));
                stepDone();
            }
        // The journal says phase B before any file takes its new name. A restart then skips phase
        // A, which would otherwise stage a file that has just been moved into an old name.
        j.phaseB = true;
        writeJournal(dir, j);
        stepDone();
    }
    // Only files still under a staged name move, so a move finished before a kill is not repeated.
    for (const Move& m : std::as_const(j.moves))
        if (exists(dir, staged(m.from))) {
            renameIn(dir, staged(m.from), m.to);
            stepDone();
        }
    // Removing the journal comes last; until then a restart repeats only the steps not yet done.
    if (!QFile::remove(dir.filePath(QLatin1String(JournalName))))
        throw EFCreateError(dir.filePath(QLatin1String(JournalName)),
                            QStringLiteral("Cannot remove the journal"));
    stepDone();
}

void renumber(const QDir& dir, const QList<Move>& moves) {
    Journal j;
    j.moves = moves;
    // The journal is on disk before the first rename, so a kill at any later point leaves a record
    // of the whole plan.
    writeJournal(dir, j);
    stepDone();
    runJournal(dir, j);
}

// The lock, the unfinished renumbering and the checks every change starts with.
class Change {
public:
    Change(const QString& folder, int number, int lockWaitMs)
        : m_dir(folder), m_lock(numberingLockPath(folder)) {
        // The account is checked before the lock, so a student never touches the lock file.
        teacher::requireTeacher(folder);
        if (!platform::lockWithin(m_lock, lockWaitMs))
            throw EFCreateError(numberingLockPath(folder),
                                m_lock.error() == QLockFile::PermissionError
                                    ? QString::fromUtf16(platformtext::AccessDenied)
                                    : QStringLiteral("Another copy of the program is changing the tests"));
        // This runs before counting, because a half-done renumbering leaves staged names and a gap
        // that would make the count too small.
        finishRenumbering(folder);
        // With Test_0.tr to Test_2.tr present, m_count becomes 3, and number 3 is refused as not
        // found.
        while (QFileInfo(testFilePath(folder, m_count)).isFile())
            ++m_count;
        if (number < 0 || number >= m_count)
            throw EFOpenError(testFilePath(folder, number),
                              QStringLiteral("The specified file was not found"));
    }
    const QDir& dir() const { return m_dir; }
    int count() const { return m_count; }

private:
    QDir m_dir;
    QLockFile m_lock;
    int m_count = 0;
};

QString fileName(int number) {
    return QStringLiteral("Test_%1.tr").arg(number);
}

// Only the first three bytes are looked at; a file without a byte-order mark is taken as
// Windows-1251.
QString encodingName(const QByteArray& head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (head.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16 LE");
    if (head.startsWith("\xFE\xFF"))
        return QStringLiteral("UTF-16 BE");
    return QStringLiteral("Windows-1251");
}

// The bytes of the file with its first line replaced; false when the file's encoding cannot hold
// the title.
bool withTitle(const QByteArray& bytes, const QString& title, QByteArray& out) {
    const bool le = bytes.startsWith("\xFF\xFE"), be = bytes.startsWith("\xFE\xFF");
    // In UTF-16 the title always fits, since it is written as the same 16-bit units. The scan
    // stops at CR, LF or NUL, or before a trailing odd byte, which mid(end) then keeps.
    if (le || be) {
        qsizetype end = 2;
        for (; end + 1 < bytes.size(); end += 2) {
            const char16_t u = be ? char16_t((uchar(bytes[end]) << 8) | uchar(bytes[end + 1]))
                                  : char16_t((uchar(bytes[end + 1]) << 8) | uchar(bytes[end]));
            if (u == u'\r' || u == u'\n' || u == 0)
                break;
        }
        QByteArray encoded;
        for (QChar c : title) {
            const char16_t u = c.unicode();
            // For example, U+0422 becomes 22 04 in little-endian order and 04 22 in big-endian
            // order.
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            encoded += be ? hi : lo;
            encoded += be ? lo : hi;
        }
        // The byte-order mark and everything from the line break on are kept byte for byte.
        out = bytes.first(2) + encoded + bytes.mid(end);
        return true;
    }
    const bool utf8 = bytes.startsWith("\xEF\xBB\xBF");
    const qsizetype start = utf8 ? 3 : 0;
    qsizetype end = start;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n' && bytes[end] != '\0')
        ++end;
    QByteArray encoded;
    if (utf8) {
        encoded = title.toUtf8();
    } else {
        bool lossy = false;
        encoded = ansi::fromUnicode(title, &lossy);
        // Only a Windows-1251 file can fail here, when the title has a character outside the code
        // page.
        if (lossy)
            return false;
    }
    out = bytes.first(start) + encoded + bytes.mid(end);
    return true;
}

} // namespace

QString renumberJournalPath(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(JournalName));
}

QString deletedFolder(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("deleted"));
}

QString numberingLockPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("Test_new.lock"));
}

void setRenumberStepHook(std::function<void()> hook) {
    stepHook() = std::move(hook);
}

QList<CatalogEntry> listCatalog(const QString& folder) {
    QList<CatalogEntry> out;
    // A problem with a file is stored in its entry rather than thrown, and the entry still carries
    // the title and questions read before the fault.
    for (int n = 0; QFileInfo(testFilePath(folder, n)).isFile(); ++n) {
        CatalogEntry e;
        e.number = n;
        e.fileName = fileName(n);
        try {
            QFile file;
            platform::openRegularFile(file, testFilePath(folder, n));
            // peek leaves the position at 0, so readTest starts at the top of the file.
            e.encoding = encodingName(file.peek(3));
            LoadFault fault;
            const TestFile test = readTest(file, fault);
            e.title = test.title;
            e.questions = int(test.questions.size());
            if (fault) {
                try {
                    fault.raise();
                } catch (const PlatformError& error) {
                    e.problem = error.message();
                }
            }
        } catch (const PlatformError& error) {
            e.problem = error.message();
        }
        out << e;
    }
    return out;
}

bool finishRenumbering(const QString& folder) {
    const QDir dir(folder);
    QFile file(renumberJournalPath(folder));
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(file.fileName(), file.errorString());
    Journal j;
    // A journal that does not parse throws before any rename, and the journal is left in place.
    if (!parseJournal(file.read(1 << 20), j))
        throw EFOpenError(file.fileName(), QStringLiteral("The renumbering journal is damaged"));
    file.close();
    runJournal(dir, j);
    return true;
}

void finishRenumberingAtStart(const QString& folder) {
    // With no journal, or an account that cannot write, the lock is never touched; the two-second
    // wait keeps a start from hanging.
    if (!QFileInfo::exists(renumberJournalPath(folder)) || !teacher::mayChangeTests(folder))
        return;
    QLockFile lock(numberingLockPath(folder));
    if (!platform::lockWithin(lock, 2000))
        return;
    try {
        finishRenumbering(folder);
    } catch (const PlatformError&) {
        // The journal stays for the next copy that may finish it.
    }
}

void retitleTest(const QString& folder, int number, const QString& title, int lockWaitMs) {
    const Change change(folder, number, lockWaitMs);
    const QString path = testFilePath(folder, number);
    QFile file;
    platform::openRegularFile(file, path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > MaxRetitledBytes)
        throw EFCreateError(path,
                            QStringLiteral("The file is larger than %1 MB").arg(MaxRetitledBytes >> 20));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(path, file.errorString());
    file.close();
    const QString line = oneLine(title);
    QByteArray out;
    if (!withTitle(bytes, line, out)) {
        // The file's text, whole, in UTF-8 with a mark: every line stays as the reader sees it.
        const textfile::Text text = textfile::decode(bytes);
        QStringList lines = text.lines;
        if (lines.isEmpty())
            lines << QString();
        lines[0] = line;
        out = textfile::encode(lines, textfile::Encoding::Utf8);
    }
    textfile::writeBytes(path, out);
}

void moveTest(const QString& folder, int number, int delta, int lockWaitMs) {
    const Change change(folder, number, lockWaitMs);
    // Only the sign of delta counts, and 0 acts like +1. Moving test 0 up gives other -1, so the
    // call returns with nothing changed.
    const int other = number + (delta < 0 ? -1 : 1);
    if (other < 0 || other >= change.count())
        return;
    renumber(change.dir(), {{fileName(number), fileName(other)}, {fileName(other), fileName(number)}});
}

QString deleteTest(const QString& folder, int number, int lockWaitMs) {
    const Change change(folder, number, lockWaitMs);
    // Checked before mkpath, so the permissions below are copied only onto a folder this call
    // created.
    const bool made = !QFileInfo(deletedFolder(folder)).isDir();
    if (!change.dir().mkpath(QStringLiteral("deleted")))
        throw EFCreateError(deletedFolder(folder), QString::fromUtf16(platformtext::AccessDenied));
#ifdef Q_OS_UNIX
    // The data folder's own permissions, whatever this account's mask: in the package every teacher
    // restores from it and deletes into it.
    struct stat data {};
    if (made && ::stat(QFile::encodeName(folder).constData(), &data) == 0)
        ::chmod(QFile::encodeName(deletedFolder(folder)).constData(), data.st_mode & 07777);
#endif
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString kept = QStringLiteral("deleted/Test_%1_%2.tr").arg(number).arg(stamp);
    // A second deletion of the same number within the same second gets the suffix _2, then _3, and
    // so on.
    for (int i = 2; exists(change.dir(), kept); ++i)
        kept = QStringLiteral("deleted/Test_%1_%2_%3.tr").arg(number).arg(stamp).arg(i);
    // With four tests, deleting test 1 gives Test_1 to the deleted folder, Test_2 to Test_1 and
    // Test_3 to Test_2. Phase A stages all three first, so none of them collides.
    QList<Move> moves{{fileName(number), kept}};
    for (int n = number + 1; n < change.count(); ++n)
        moves << Move{fileName(n), fileName(n - 1)};
    renumber(change.dir(), moves);
    return change.dir().filePath(kept);
}

int writeNewTest(const QString& folder, const QString& title, const QList<Question>& questions,
                 int lockWaitMs) {
    teacher::requireTeacher(folder);
    // The file is encoded before the lock is taken, so a title that cannot be encoded fails
    // without waiting for the lock.
    const QByteArray bytes = encodeTestFile(title, questions);
    QLockFile lock(numberingLockPath(folder));
    if (!platform::lockWithin(lock, lockWaitMs))
        throw EFCreateError(numberingLockPath(folder),
                            lock.error() == QLockFile::PermissionError
                                ? QString::fromUtf16(platformtext::AccessDenied)
                                : QStringLiteral("Another copy of the program is adding a test"));
    // A renumbering a killed copy left would make the first free number a wrong one.
    finishRenumbering(folder);
    int n = 0;
    while (QFileInfo::exists(testFilePath(folder, n)))
        ++n;
    textfile::writeBytes(testFilePath(folder, n), bytes);
    // Every teacher edits it, everyone reads it, whatever this account's mask.
    QFile::setPermissions(testFilePath(folder, n), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                       QFileDevice::ReadOther);
    return n;
}

} // namespace quiz
