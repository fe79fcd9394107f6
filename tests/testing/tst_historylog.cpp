#include "HistoryLog.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using history::HistoryLog;
using textfile::Encoding;

Q_DECLARE_METATYPE(std::optional<history::Student>)
Q_DECLARE_METATYPE(textfile::WriteStep)

namespace {

// The child half of the two-process test: appends `count` lines tagged with `tag` to the log in
// the current directory.
constexpr char kAppendChild[] = "--append-child";

int runAppendChild(const QString& tag, int count) {
    HistoryLog log;
    for (int i = 0; i < count; ++i) {
        QStringList lines;
        try {
            log.appendLine(QStringLiteral("%1 %2").arg(tag).arg(i), lines);
        } catch (const PlatformError& e) {
            qWarning("%s", qPrintable(e.message()));
            return 1;
        }
    }
    return 0;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

const QDateTime kMorning(QDate(2026, 12, 14), QTime(9, 5, 7));

} // namespace

class HistoryLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void resultLine_data();
    void resultLine();

    void firstRunCreatesOneLine();
    void runsAppendInOrderUntilCleared();
    void clearWithoutLogIsSilent();
    void encodingFollowsLastRead_data();
    void encodingFollowsLastRead();
    void oddLogKeepsEveryLineRead_data();
    void oddLogKeepsEveryLineRead();
    void readOnlyLogKeepsOldFile();
    void failedWriteKeepsOldLog_data();
    void failedWriteKeepsOldLog();
    void unreadableLogWritesNothing();
    void lockHeldByAnotherCopy();
    void staleLockDoesNotBlock();
    void logFollowsWorkingDirectory();
    void twoProcessesAppendConcurrently();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_oldCwd;
};

void HistoryLogTest::init() {
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void HistoryLogTest::cleanup() {
    QDir::setCurrent(m_oldCwd);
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

    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const std::optional<history::Student> none;
    QTest::newRow("unknown student")
        << "Карты Карно" << none << 4 << kMorning << ru
        << "Тест: Карты Карно (студент - неизвестен) - правильных ответов: 4 Дата: 14.12.2026 Время: 9:05:07";
    QTest::newRow("student")
        << "T" << std::optional(history::Student{"Иванов", "Иван", "Иванович", "ИВТ-21"}) << 0 << kMorning
        << ru
        << "Тест: T (Иванов Иван Иванович ИВТ-21) - правильных ответов: 0 Дата: 14.12.2026 Время: 9:05:07";
    QTest::newRow("six empty fields")
        << "T" << std::optional(history::Student{}) << 2 << kMorning << ru
        << "Тест: T (   ) - правильных ответов: 2 Дата: 14.12.2026 Время: 9:05:07";
    QTest::newRow("double surname as typed")
        << "T" << std::optional(history::Student{"Петров Водкин", " ", "", "1"}) << 10
        << QDateTime(QDate(2027, 1, 2), QTime(21, 0, 0)) << ru
        << "Тест: T (Петров Водкин    1) - правильных ответов: 10 Дата: 02.01.2027 Время: 21:00:00";
    QTest::newRow("line breaks and NUL stay on one line")
        << "T" << std::optional(history::Student{"a\r\nb", QString(QChar(0)), "c\nd", "e\rf"}) << 1
        << kMorning << ru
        << "Тест: T (a  b   c d e f) - правильных ответов: 1 Дата: 14.12.2026 Время: 9:05:07";
    QTest::newRow("empty title")
        << "" << none << 0 << kMorning << ru
        << "Тест:  (студент - неизвестен) - правильных ответов: 0 Дата: 14.12.2026 Время: 9:05:07";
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
    QStringList lines{"stale list item"};
    log.appendLine("Тест: один", lines);
    QCOMPARE(lines, QStringList{"Тест: один"});
    // Windows-1251, CR LF after the last line too, no byte-order mark.
    QCOMPARE(fileBytes("history.bin"), QByteArray("\xD2\xE5\xF1\xF2: \xEE\xE4\xE8\xED\r\n"));
    QCOMPARE(log.path(), QDir(m_dir->path()).filePath("history.bin"));
    QVERIFY(!QFile::exists("history.bin.lock"));
}

void HistoryLogTest::runsAppendInOrderUntilCleared() {
    HistoryLog log;
    QStringList lines;
    log.appendLine("first", lines);
    log.appendLine("second", lines);
    QCOMPARE(lines, (QStringList{"first", "second"}));
    // Another copy reads what this one wrote.
    HistoryLog other;
    QCOMPARE(other.read(), (QStringList{"first", "second"}));

    log.clear();
    QVERIFY(!log.exists());
    log.appendLine("third", lines);
    QCOMPARE(lines, QStringList{"third"});
    QCOMPARE(fileBytes("history.bin"), QByteArray("third\r\n"));
}

void HistoryLogTest::clearWithoutLogIsSilent() {
    HistoryLog log;
    log.clear();
    QVERIFY(!log.exists());
}

void HistoryLogTest::encodingFollowsLastRead_data() {
    QTest::addColumn<Encoding>("encoding");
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
    writeRaw("history.bin", textfile::encode(old, encoding));

    HistoryLog log;
    QStringList lines;
    log.appendLine("Тест: новый", lines);
    QCOMPARE(lines, old + QStringList{"Тест: новый"});
    const QByteArray written = fileBytes("history.bin");
    QVERIFY(written.startsWith(mark));
    QCOMPARE(written, textfile::encode(lines, encoding));

    // The encoding of the last read outlives the file: a log cleared and begun again keeps it.
    log.clear();
    log.appendLine("again", lines);
    QCOMPARE(fileBytes("history.bin"), textfile::encode({"again"}, encoding));

    // A log read without a mark is written without one from then on.
    writeRaw("history.bin", "plain\r\n");
    log.appendLine("after", lines);
    QCOMPARE(fileBytes("history.bin"), QByteArray("plain\r\nafter\r\n"));
}

void HistoryLogTest::oddLogKeepsEveryLineRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("invalid UTF-8 after the mark") << QByteArray("\xEF\xBB\xBF"
                                                                "a\xC3\x28"
                                                                "b\r\n\xFF\xFEtail\r\n");
    QTest::newRow("binary, no NUL") << QByteArray("\x01\x02\x98\xFF\r\x7F\n\x1A\x1B");
    QTest::newRow("lone CR and LF line ends") << QByteArray("one\rtwo\nthree\r\n\r\nfive");
    QTest::newRow("UTF-16 with an odd last byte") << QByteArray("\xFF\xFE"
                                                                "a\0\r\0\n\0b\0c",
                                                                11);
    QTest::newRow("text after a NUL is not part of the log") << QByteArray("seen\r\n\0unseen\r\n", 16);
    QTest::newRow("empty file") << QByteArray();
}

void HistoryLogTest::oddLogKeepsEveryLineRead() {
    QFETCH(QByteArray, bytes);
    writeRaw("history.bin", bytes);
    HistoryLog log;
    const QStringList before = log.read();
    QStringList lines;
    log.appendLine("new", lines);
    QCOMPARE(lines, before + QStringList{"new"});
    QCOMPARE(HistoryLog().read(), lines);
}

void HistoryLogTest::readOnlyLogKeepsOldFile() {
    const QByteArray old("old line\r\n");
    writeRaw("history.bin", old);
    QVERIFY(QFile::setPermissions("history.bin", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    HistoryLog log;
    QStringList lines;
    try {
        log.appendLine("new line", lines);
        QFAIL("a read-only log was written");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Cannot create file \"%1\". File access denied").arg(log.path()));
    }
    QCOMPARE(lines, (QStringList{"old line", "new line"}));
    QCOMPARE(fileBytes("history.bin"), old);
    const QStringList leftovers = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftovers, QStringList{"history.bin"});
}

void HistoryLogTest::failedWriteKeepsOldLog_data() {
    QTest::addColumn<textfile::WriteStep>("step");
    QTest::newRow("create") << textfile::WriteStep::Open;
    QTest::newRow("disk full mid-write") << textfile::WriteStep::Write;
    QTest::newRow("sync") << textfile::WriteStep::Sync;
    QTest::newRow("rename") << textfile::WriteStep::Commit;
}

void HistoryLogTest::failedWriteKeepsOldLog() {
    QFETCH(textfile::WriteStep, step);
    const QByteArray old("first\r\nsecond\r\n");
    writeRaw("history.bin", old);
    HistoryLog log;
    QStringList lines;
    textfile::setWriteFault(textfile::WriteFault{step, ENOSPC});
    try {
        log.appendLine("third", lines);
        textfile::setWriteFault(std::nullopt);
        QFAIL("the write was reported as done");
    } catch (const EFCreateError& e) {
        textfile::setWriteFault(std::nullopt);
        QCOMPARE(e.message(), QStringLiteral("Cannot create file \"%1\". Disk full").arg(log.path()));
    }
    QCOMPARE(lines, (QStringList{"first", "second", "third"}));
    QCOMPARE(fileBytes("history.bin"), old);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"history.bin"});
    // The lock went with the failed write: the next run appends.
    log.appendLine("third", lines);
    QCOMPARE(fileBytes("history.bin"), old + "third\r\n");
}

void HistoryLogTest::unreadableLogWritesNothing() {
    QVERIFY(QDir(m_dir->path()).mkdir("history.bin"));
    HistoryLog log;
    QStringList lines{"kept"};
    QVERIFY_THROWS_EXCEPTION(EFOpenError, log.appendLine("new", lines));
    QCOMPARE(lines, QStringList{"kept"});
    QVERIFY(QFileInfo(log.path()).isDir());
    try {
        log.read();
        QFAIL("a folder was read as the log");
    } catch (const EFOpenError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(log.path())),
                 qPrintable(e.message()));
    }
}

void HistoryLogTest::lockHeldByAnotherCopy() {
    writeRaw("history.bin", "old\r\n");
    QLockFile other(m_dir->filePath("history.bin.lock"));
    QVERIFY(other.tryLock(0));

    HistoryLog log;
    log.setLockTimeout(50);
    QStringList lines;
    try {
        log.appendLine("new", lines);
        QFAIL("wrote while another copy held the lock");
    } catch (const EFCreateError& e) {
        QVERIFY2(e.message().contains("being used by another process"), qPrintable(e.message()));
    }
    QCOMPARE(lines, (QStringList{"old", "new"}));
    QCOMPARE(fileBytes("history.bin"), QByteArray("old\r\n"));

    other.unlock();
    log.appendLine("new", lines);
    QCOMPARE(fileBytes("history.bin"), QByteArray("old\r\nnew\r\n"));
}

void HistoryLogTest::staleLockDoesNotBlock() {
    // A copy that died while appending leaves its lock file behind.
    QProcess dead;
    dead.start("true");
    QVERIFY(dead.waitForFinished());
    const qint64 pid = dead.processId() ? dead.processId() : 999999;
    writeRaw("history.bin.lock",
             QByteArray::number(pid) + "\nbrovinta\n" + QSysInfo::machineHostName().toUtf8() + "\n");

    HistoryLog log;
    log.setLockTimeout(2000);
    QStringList lines;
    log.appendLine("after a crash", lines);
    QCOMPARE(fileBytes("history.bin"), QByteArray("after a crash\r\n"));
}

void HistoryLogTest::logFollowsWorkingDirectory() {
    HistoryLog log;
    QStringList lines;
    log.appendLine("here", lines);
    QTemporaryDir elsewhere;
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QVERIFY(!log.exists());
    log.appendLine("there", lines);
    QCOMPARE(lines, QStringList{"there"});
    QCOMPARE(fileBytes(elsewhere.filePath("history.bin")), QByteArray("there\r\n"));
    QCOMPARE(fileBytes(m_dir->filePath("history.bin")), QByteArray("here\r\n"));
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void HistoryLogTest::twoProcessesAppendConcurrently() {
    constexpr int kPerChild = 200;
    QProcess children[2];
    for (int i = 0; i < 2; ++i) {
        children[i].setWorkingDirectory(m_dir->path());
        children[i].setProcessChannelMode(QProcess::ForwardedChannels);
        children[i].start(
            QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(kAppendChild), QStringLiteral("copy%1").arg(i), QString::number(kPerChild)});
    }
    for (QProcess& child : children) {
        QVERIFY(child.waitForFinished(300000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
    const QStringList lines = HistoryLog().read();
    QCOMPARE(lines.size(), 2 * kPerChild);
    QSet<QString> seen(lines.cbegin(), lines.cend());
    for (int c = 0; c < 2; ++c) {
        int previous = -1;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("copy%1 ").arg(c))) {
                // Each copy's lines keep their order.
                const int n = line.section(u' ', 1).toInt();
                QCOMPARE(n, previous + 1);
                previous = n;
            }
        QCOMPARE(previous, kPerChild - 1);
    }
    QCOMPARE(seen.size(), 2 * kPerChild);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], kAppendChild) == 0)
        return runAppendChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    HistoryLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_historylog.moc"
