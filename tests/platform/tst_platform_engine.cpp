/*
 * Qt Test suite that pins down the platform layer: Windows-1251 conversion and 255-character short
 * strings, text decoding and encoding with byte-order marks and line endings, file writes through
 * a temporary file, error message texts, integer parsing, a tick-based delay and a lock helper
 * that copes with stale lock files. Write tests inject failures through textfile::setWriteFault or
 * replace the sync and rename calls with textfile::setWriterCalls, and each clears that global
 * hook afterwards so later tests see the real calls. Delay tests swap the clock through
 * platform::setTickSource and restore it with an empty function. The lock race test reruns this
 * same executable as child processes, which main recognises by the --lock-racer argument before
 * any QCoreApplication exists.
 */
#include "AnsiString.h"
#include "Delay.h"
#include "LockFile.h"
#include "PlatformErrors.h"
#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Each private slot is one test; a slot ending in _data fills the table of rows, and QTest runs
// the slot of the same name once per row.
class PlatformEngineTest : public QObject {
    Q_OBJECT
private slots:
    void cp1251_matchesSystemDecoder();
    void cp1251_roundTrip_data();
    void cp1251_roundTrip();
    void shortString_cutsAt255();
    void decode_data();
    void decode();
    void encode_roundTrip_data();
    void encode_roundTrip();
    void readFile_missingReportsOpenError();
    void writeBytes_failedStepKeepsOldFile_data();
    void writeBytes_failedStepKeepsOldFile();
    void writeBytes_fullDiskKeepsOldFile_data();
    void writeBytes_fullDiskKeepsOldFile();
    void writeFilesTogether_failureReplacesNone();
    void writeBytes_readOnlyTargetKept_data();
    void writeBytes_readOnlyTargetKept();
    void writeBytes_keepsPermissionBits();
    void writeBytes_syncsTemporaryBeforeRename();
    void writeBytes_removesOldLeftovers_data();
    void writeBytes_removesOldLeftovers();
    void writeBytes_reportsFailedSyncAndRename_data();
    void writeBytes_reportsFailedSyncAndRename();
    void errorTexts_data();
    void russianReasonsHaveNoEnglish();
    void errorTexts();
    void strToInt_data();
    void strToInt();
    void delay_endsStrictlyAfterInterval_data();
    void delay_endsStrictlyAfterInterval();
    void delay_handlesEventsWhileWaiting();
    void delay_realClock();
    void lockWithin_data();
    void lockWithin();
    void lockWithinNeverTwoHolders();
};

void PlatformEngineTest::cp1251_matchesSystemDecoder() {
    // Every byte but the unassigned 0x98 must decode as the system's Windows-1251 decoder does.
    QStringDecoder system("windows-1251");
    // Skips instead of failing where Qt offers no decoder under that name.
    if (!system.isValid())
        QSKIP("no system Windows-1251 decoder");
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;
        const QByteArray one(1, char(b));
        QCOMPARE(ansi::toUnicode(one), QString(system(one)));
        // Converting back must give the very same byte, so the mapping is one to one over every
        // byte the loop checks.
        QCOMPARE(ansi::fromUnicode(ansi::toUnicode(one)), one);
    }
}

void PlatformEngineTest::cp1251_roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("lossy");
    QTest::newRow("ascii") << "a+b" << QByteArray("a+b") << false;
    QTest::newRow("cyrillic") << "Автор" << QByteArray("\xC0\xE2\xF2\xEE\xF0") << false;
    QTest::newRow("yo and numero") << "ё№" << QByteArray("\xB8\xB9") << false;
    QTest::newRow("missing char") << "a∧b" << QByteArray("a?b") << true;
    // A character outside the Basic Multilingual Plane is two UTF-16 units, yet it must become a
    // single '?', not two.
    QTest::newRow("outside BMP is one char")
        << QString::fromUcs4(U"x\U0001F600y") << QByteArray("x?y") << true;
    QTest::newRow("empty") << "" << QByteArray() << false;
}

void PlatformEngineTest::cp1251_roundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, lossy);
    // lost starts as the opposite of the expected flag, so the comparison below proves fromUnicode
    // sets it either way rather than leaving it untouched.
    bool lost = !lossy;
    QCOMPARE(ansi::fromUnicode(text, &lost), bytes);
    QCOMPARE(lost, lossy);
    // Lossy rows turn unmappable characters into '?', which cannot decode back to the original
    // text.
    if (!lossy)
        QCOMPARE(ansi::toUnicode(bytes), text);
}

void PlatformEngineTest::shortString_cutsAt255() {
    QCOMPARE(ansi::toShortString(QString(255, u'a')).size(), 255);
    // 256 Cyrillic characters give exactly 255 bytes, so the cut is made in characters, and each
    // character becomes a single byte.
    QCOMPARE(ansi::toShortString(QString(256, u'я')), QByteArray(255, '\xFF'));
    QCOMPARE(ansi::toShortString(QString(10000, u'x')).size(), 255);
    // A surrogate pair is one character of the code page: the cut counts it once.
    QString pairs;
    for (int i = 0; i < 300; ++i)
        pairs += QString::fromUcs4(U"\U0001F600");
    // 300 pairs are 600 UTF-16 units; 255 '?' bytes show that the limit counts 255 pairs, not 255
    // units.
    QCOMPARE(ansi::toShortString(pairs), QByteArray(255, '?'));
    // shortStringOf applies the same cut but returns text instead of bytes.
    QCOMPARE(ansi::shortStringOf(QString(300, u'б')), QString(255, u'б'));
}

void PlatformEngineTest::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    // The encoding column holds the enum cast to int, so the table compares plain integers.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("lines");
    using E = textfile::Encoding;
    // A final line ending adds no empty last line: two CR LF endings give exactly two lines.
    QTest::newRow("ansi crlf") << QByteArray("\xD2\xE5\xF1\xF2\r\nb\r\n") << int(E::Ansi)
                               << QStringList{"Тест", "b"};
    // LF, CR and CR LF each end one line, and a CR LF pair counts once, so "c\r\n\n" gives "c" and
    // then one empty line.
    QTest::newRow("lf and cr mixed") << QByteArray("a\nb\rc\r\n\nd") << int(E::Ansi)
                                     << QStringList{"a", "b", "c", "", "d"};
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF\xD0\xAF\r\n") << int(E::Utf8) << QStringList{"Я"};
    // The explicit length keeps the embedded zero bytes, where a plain literal would stop at the
    // first one.
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE"
                                               "a\0\n\0\x2F\x04",
                                               8)
                                 << int(E::Utf16LE) << QStringList{"a", "Я"};
    QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\0a\0\r\0\n\x04\x2F", 10) << int(E::Utf16BE)
                                 << QStringList{"a", "Я"};
    // Text stops at the first NUL byte; everything after it, later lines included, is dropped.
    QTest::newRow("nul ends text") << QByteArray("ab\0cd\r\nef", 9) << int(E::Ansi) << QStringList{"ab"};
    QTest::newRow("nul at start") << QByteArray("\0abc", 4) << int(E::Ansi) << QStringList{};
    QTest::newRow("nul in utf16") << QByteArray("\xFF\xFE"
                                                "a\0\0\0b\0",
                                                8)
                                  << int(E::Utf16LE) << QStringList{"a"};
    // The odd last byte cannot form a UTF-16 unit and is ignored.
    QTest::newRow("odd utf16 drops last byte") << QByteArray("\xFF\xFE"
                                                             "a\0b",
                                                             5)
                                               << int(E::Utf16LE) << QStringList{"a"};
    QTest::newRow("lone utf16 bom") << QByteArray("\xFF\xFE") << int(E::Utf16LE) << QStringList{};
    QTest::newRow("lone utf8 bom") << QByteArray("\xEF\xBB\xBF") << int(E::Utf8) << QStringList{};
    // The broken sequence becomes one replacement character, and the byte after it survives as
    // '('.
    QTest::newRow("invalid utf8") << QByteArray("\xEF\xBB\xBF"
                                                "a\xC3\x28z")
                                  << int(E::Utf8) << QStringList{QStringLiteral("a\uFFFD(z")};
    // Only the leading mark is stripped; a second one stays in the text as U+FEFF.
    QTest::newRow("second utf8 bom is text") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                           "a")
                                             << int(E::Utf8) << QStringList{QStringLiteral("\uFEFFa")};
    // Empty input is reported as Ansi with no lines.
    QTest::newRow("empty") << QByteArray() << int(E::Ansi) << QStringList{};
    QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx") << int(E::Ansi) << QStringList{"", "", "x"};
}

void PlatformEngineTest::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QStringList, lines);
    const textfile::Text t = textfile::decode(bytes);
    QCOMPARE(int(t.encoding), encoding);
    QCOMPARE(t.lines, lines);
}

void PlatformEngineTest::encode_roundTrip_data() {
    QTest::addColumn<int>("encoding");
    // Runs the four encodings by enum value 0 to 3; the crlf table below assumes this order, with
    // 2 and 3 as little- and big-endian UTF-16.
    for (int e = 0; e < 4; ++e)
        QTest::addRow("encoding %d", e) << e;
}

void PlatformEngineTest::encode_roundTrip() {
    QFETCH(int, encoding);
    // The lines mix Cyrillic, ASCII and an empty line, so each encoding is checked on both
    // alphabets and on a line with no characters.
    const QStringList lines = {"Тест 1", "", "__________", "Вопрос?"};
    const QByteArray bytes = textfile::encode(lines, textfile::Encoding(encoding));
    // Every line ends in CR LF, spelt in the file's encoding.
    const QByteArray crlf[] = {"\r\n", "\r\n", QByteArray("\r\0\n\0", 4), QByteArray("\0\r\0\n", 4)};
    // A CR LF count equal to the line count shows that every line, the last included, ends with
    // exactly one.
    QCOMPARE(bytes.count(crlf[encoding]), lines.size());
    QVERIFY(bytes.endsWith(crlf[encoding]));
    // Decoding must detect the same encoding, so encode has to mark each encoding in a way decode
    // recognises.
    const textfile::Text back = textfile::decode(bytes);
    QCOMPARE(int(back.encoding), encoding);
    QCOMPARE(back.lines, lines);

    // The same lines go through a real file, so writeFile and readFile must agree with encode and
    // decode.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    textfile::writeFile(path, lines, textfile::Encoding(encoding));
    QCOMPARE(textfile::readFile(path).lines, lines);
}

void PlatformEngineTest::readFile_missingReportsOpenError() {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.tr");
    try {
        // A missing file must raise EFOpenError whose message joins the quoted path and the
        // not-found reason.
        textfile::readFile(path);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Cannot open file \"%1\". The specified file was not found").arg(path));
    }
    try {
        // Parent folders are not created: a path inside a missing directory raises EFCreateError.
        textfile::writeFile(dir.filePath("no/such/dir/x.txt"), {"a"});
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        QVERIFY(e.message().startsWith("Cannot create file \""));
    }
}

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    // Returns a marker text instead of an empty array when the file cannot be opened, so a failed
    // comparison shows why.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// What a folder holds besides the files named: a writer must leave no temporary behind.
QStringList strayFiles(const QString& folder, const QStringList& expected) {
    // Hidden is included so that leftover files whose names begin with a dot are counted too.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& e : expected)
        names.removeAll(e);
    return names;
}

} // namespace

void PlatformEngineTest::writeBytes_failedStepKeepsOldFile_data() {
    // Each row makes one step of the write fail with a chosen errno and gives the reason expected
    // in the message: ENOSPC and EDQUOT read "Disk full", EACCES and EPERM "File access denied",
    // and EIO falls back to the system's strerror text.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    using S = textfile::WriteStep;
    QTest::newRow("open denied") << int(S::Open) << EACCES << "File access denied";
    QTest::newRow("disk fills while writing") << int(S::Write) << ENOSPC << "Disk full";
    QTest::newRow("quota while writing") << int(S::Write) << EDQUOT << "Disk full";
    QTest::newRow("sync fails") << int(S::Sync) << EIO << QString::fromLocal8Bit(strerror(EIO));
    QTest::newRow("rename denied") << int(S::Commit) << EPERM << "File access denied";
}

void PlatformEngineTest::writeBytes_failedStepKeepsOldFile() {
    QFETCH(int, step);
    QFETCH(int, error);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath("history.bin");
    const QByteArray old = "old line\r\n";
    textfile::writeBytes(path, old);
    // The fault stays active until cleared, so it is cleared right after the write, before any
    // check can return early.
    textfile::setWriteFault(textfile::WriteFault{textfile::WriteStep(step), error});
    QString message;
    try {
        // 40000 bytes exceed Qt's 16 KiB write buffer, so the bytes really reach the write step
        // rather than being written only at commit.
        textfile::writeBytes(path, QByteArray(40000, 'n'));
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    textfile::setWriteFault(std::nullopt);
    // Whatever step fails, the error is EFCreateError naming the target path, not the temporary
    // file.
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    QCOMPARE(contents(path), old);
    QCOMPARE(strayFiles(dir.path(), {"history.bin"}), QStringList());
    // A following write must succeed, showing that neither the fault nor any half-done state
    // lingered.
    textfile::writeBytes(path, "new");
    QCOMPARE(contents(path), QByteArray("new"));
}

void PlatformEngineTest::writeBytes_fullDiskKeepsOldFile_data() {
    QTest::addColumn<int>("size");
    // Below Qt's 16 KiB write buffer the bytes would only be written inside QSaveFile::commit().
    QTest::newRow("buffered size") << 1000;
    QTest::newRow("beyond the buffer") << 20000;
    QTest::newRow("larger than the disk") << 200000;
}

void PlatformEngineTest::writeBytes_fullDiskKeepsOldFile() {
    QFETCH(int, size);
    // Mounting needs root, so other users skip this test.
    if (::geteuid() != 0)
        QSKIP("mounting the 64 KiB tmpfs for the full-disk check needs root; "
              "writeBytes_failedStepKeepsOldFile covers the same paths by fault injection");
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // A 64 KiB tmpfs mounted over the temporary folder gives a disk that really fills up.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); the fault-injection test covers "
                                        "the same paths")
                             .arg(QString::fromLocal8Bit(strerror(errno)))));
    // The guard is declared after dir, so it unmounts first and QTemporaryDir then removes the
    // folder underneath; MNT_DETACH unmounts even while files are still open.
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const QString path = dir.filePath("Test_0.tr");
    const QByteArray old = "old test\r\n";
    // The old file is written while there is still room, so there is something to preserve.
    textfile::writeBytes(path, old);
    {
        QFile filler(dir.filePath("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Unbuffered 4 KiB blocks are written until one comes back short, which leaves the tmpfs
        // full.
        while (filler.write(block) == block.size()) {
        }
    }
    QString message;
    try {
        textfile::writeBytes(path, QByteArray(size, 'n'));
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    // All three sizes, buffered or not, must report "Disk full".
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". Disk full").arg(path));
    QCOMPARE(contents(path), old);
    QCOMPARE(strayFiles(dir.path(), {"Test_0.tr", "filler"}), QStringList());
    // Removing the filler gives the space back, so the next write must succeed.
    QFile::remove(dir.filePath("filler"));
    textfile::writeBytes(path, "new");
    QCOMPARE(contents(path), QByteArray("new"));
}

void PlatformEngineTest::writeFilesTogether_failureReplacesNone() {
    QTemporaryDir dir;
    // second lies in a folder that does not exist yet, so its write cannot be created.
    const QString first = dir.filePath("a.xml"), second = dir.filePath("missing/b.desktop");
    textfile::writeBytes(first, "old");
    try {
        textfile::writeFilesTogether({{first, "new"}, {second, "new"}});
        QFAIL("no error");
    } catch (const EFCreateError& e) {
        // The error names the file that failed, not the first one.
        QCOMPARE(e.path, second);
    }
    // first keeps its old bytes although its new contents could have been written: the group is
    // all or nothing.
    QCOMPARE(contents(first), QByteArray("old"));
    QCOMPARE(strayFiles(dir.path(), {"a.xml"}), QStringList());
    QDir(dir.path()).mkdir("missing");
    // Once the folder exists, the same call replaces both files.
    textfile::writeFilesTogether({{first, "new"}, {second, "new"}});
    QCOMPARE(contents(first) + contents(second), QByteArray("newnew"));
}

// A file nobody may write to stays as it is, for root as well, whom the system would let rename
// over it; a link to such a file too.
void PlatformEngineTest::writeBytes_readOnlyTargetKept_data() {
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("file") << false;
    QTest::newRow("link to it") << true;
}

void PlatformEngineTest::writeBytes_readOnlyTargetKept() {
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    const QString target = dir.filePath("Test_0.tr");
    const QString path = throughLink ? dir.filePath("link.tr") : target;
    textfile::writeBytes(target, "old");
    // Clearing every write bit makes the file read-only for its owner too.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    if (throughLink)
        QVERIFY(QFile::link(target, path));
    QString message;
    try {
        textfile::writeBytes(path, "new");
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    // The message names the path as given, so the link when writing through one.
    QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". File access denied").arg(path));
    QCOMPARE(contents(target), QByteArray("old"));
    // The 0x7077 mask keeps the owner, group and other bits and drops Qt's user bits, which depend
    // on who runs the test.
    QCOMPARE(QFileInfo(target).permissions() & 0x7077,
             QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // A refused write must not leave its temporary file behind.
    QCOMPARE(strayFiles(dir.path(), {"Test_0.tr", "link.tr"}), QStringList());
}

// The new contents keep the old file's permission bits (a group-writable shared file stays one),
// and a link stays a link to the new contents.
void PlatformEngineTest::writeBytes_keepsPermissionBits() {
    QTemporaryDir dir;
    const QString target = dir.filePath("brovinta.ini"), link = dir.filePath("link.ini");
    textfile::writeBytes(target, "old");
    const auto groupWritable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    QVERIFY(QFile::setPermissions(target, groupWritable));
    QVERIFY(QFile::link(target, link));
    // Writing through the link must replace the contents of the file it points to, not the link
    // itself.
    textfile::writeBytes(link, "new");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(target), QByteArray("new"));
    // The new file carries the group write bit of the old one.
    QCOMPARE(QFileInfo(target).permissions() & 0x7077, groupWritable);
}

namespace {
QString pathOfDescriptor(int fd) {
    // Reads the Linux /proc/self/fd link to learn which file a descriptor refers to.
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}
} // namespace

// The temporary file reaches the disk before it is renamed over the old one: seen at the real
// calls, not at the fault switches in front of them.
void PlatformEngineTest::writeBytes_syncsTemporaryBeforeRename() {
    QTemporaryDir dir;
    const QString path = dir.filePath("history.bin");
    textfile::writeBytes(path, "old");
    QStringList calls;
    // Both replacements log the call and then make the real one, so the write still succeeds.
    textfile::setWriterCalls(textfile::WriterCalls{
        [&](int fd) {
            calls << QStringLiteral("sync ") + pathOfDescriptor(fd);
            return ::fsync(fd);
        },
        [&](const char* from, const char* to) {
            calls << QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to));
            return ::rename(from, to);
        }});
    // The guard puts the real calls back even if a check below returns early.
    const auto restore = qScopeGuard([] { textfile::setWriterCalls(std::nullopt); });
    textfile::writeBytes(path, "new");
    // Exactly two calls: one sync and one rename. A sync of any other file would change the count.
    QCOMPARE(calls.size(), 2);
    QVERIFY2(calls[0].startsWith(QStringLiteral("sync ")), qPrintable(calls.join(u'|')));
    const QString temporary = calls[0].mid(5);
    // The temporary lies beside the target, so the rename stays within one folder and cannot cross
    // file systems.
    QVERIFY(temporary != path && QFileInfo(temporary).absolutePath() == QFileInfo(path).absolutePath());
    // The rename moves exactly the file that was synced onto the target path.
    QCOMPARE(calls[1], QStringLiteral("rename %1 %2").arg(temporary, path));
    QCOMPARE(contents(path), QByteArray("new"));
}

// A writer stopped between its temporary file and the rename leaves "<name>.<tag>.tmp" behind;
// the next write in that folder removes such files once they are a minute old, and nothing
// else: not a write under way, not a user's own .tmp file, not a folder or a link.
void PlatformEngineTest::writeBytes_removesOldLeftovers_data() {
    QTest::addColumn<QString>("name"); // empty: the name the writer itself gives
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("removed");
    // 120 seconds and a day are past the one-minute limit; 0 and 50 seconds are not.
    QTest::newRow("the writer's own, two minutes old") << QString() << "file" << 120 << true;
    QTest::newRow("the writer's own, a day old") << QString() << "file" << 86400 << true;
    QTest::newRow("the writer's own, just made") << QString() << "file" << 0 << false;
    QTest::newRow("the writer's own, 50 s old") << QString() << "file" << 50 << false;
    QTest::newRow("a user's .tmp file") << "notes.backup.tmp"
                                        << "file" << 120 << false;
    // A twelve-letter tag, or a tag in capitals, does not fit the writer's own names, so such
    // files stay.
    QTest::newRow("a shorter tag") << "Test_0.tr.abcdefghijkl.tmp"
                                   << "file" << 120 << false;
    QTest::newRow("capitals in the tag") << "Test_0.tr.ABCDEFGHIJKLM.tmp"
                                         << "file" << 120 << false;
    QTest::newRow("a folder of that name") << QString() << "folder" << 120 << false;
    QTest::newRow("a link of that name") << QString() << "link" << 120 << false;
}

void PlatformEngineTest::writeBytes_removesOldLeftovers() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(int, ageSeconds);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString target = dir.filePath("Test_0.tr");
    QString temporary;
    // Only sync is replaced, to capture the temporary's path; rename is given as nullptr and the
    // write must still succeed.
    textfile::setWriterCalls(textfile::WriterCalls{[&](int fd) {
                                                       temporary = pathOfDescriptor(fd);
                                                       return ::fsync(fd);
                                                   },
                                                   nullptr});
    textfile::writeBytes(target, "old");
    textfile::setWriterCalls(std::nullopt);
    // After a successful write that temporary is gone, so an entry can be made under its exact
    // name.
    QVERIFY(!temporary.isEmpty() && !QFile::exists(temporary));
    const QString leftover = name.isEmpty() ? temporary : dir.filePath(name);
    QTemporaryDir outside;
    // A file in a different folder serves as the link's target, to check that clean-up never
    // follows a link into it.
    const QString pointedAt = outside.filePath("kept");
    QVERIFY(QFile(pointedAt).open(QIODevice::WriteOnly));
    if (kind == "file") {
        QFile f(leftover);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("half");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(leftover));
    } else {
        QVERIFY(QFile::link(pointedAt, leftover));
    }
    // Both times are set back by ageSeconds; AT_SYMLINK_NOFOLLOW ages the link itself, not the
    // file it points to.
    const timespec past{::time(nullptr) - ageSeconds, 0};
    const timespec times[2] = {past, past};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(leftover).constData(), times, AT_SYMLINK_NOFOLLOW), 0);

    // Writing another file in the same folder is what starts the clean-up.
    textfile::writeBytes(dir.filePath("Test_1.tr"), "new");
    // exists() follows links, so isSymLink is checked as well to catch a link that remains.
    QCOMPARE(QFileInfo(leftover).exists() || QFileInfo(leftover).isSymLink(), !removed);
    QVERIFY(QFile::exists(pointedAt));
    QCOMPARE(contents(target), QByteArray("old"));
    // Test_0.tr, Test_1.tr and the leftover make 3 entries, or 2 once it is removed; System also
    // lists a link whose target is gone.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot).size(),
        removed ? 2 : 3);
}

// A sync or a rename that really fails is an error, never a success, and the old file stays.
void PlatformEngineTest::writeBytes_reportsFailedSyncAndRename_data() {
    QTest::addColumn<bool>("atRename");
    QTest::newRow("sync") << false;
    QTest::newRow("rename") << true;
}

void PlatformEngineTest::writeBytes_reportsFailedSyncAndRename() {
    QFETCH(bool, atRename);
    QTemporaryDir dir;
    const QString path = dir.filePath("Test_0.tr");
    textfile::writeBytes(path, "old");
    textfile::WriterCalls calls;
    if (atRename) {
        // Someone puts a folder in the file's place just before the rename, which then fails
        // for real (a file cannot replace a folder); the folder holds the old bytes.
        calls.rename = [&](const char* from, const char* to) {
            QFile::rename(path, dir.filePath("moved"));
            QDir(dir.path()).mkdir("Test_0.tr");
            QFile::rename(dir.filePath("moved"), dir.filePath("Test_0.tr/kept"));
            return ::rename(from, to);
        };
    } else {
        // This sync reports EIO without syncing anything.
        calls.sync = [](int) {
            errno = EIO;
            return -1;
        };
    }
    textfile::setWriterCalls(calls);
    QString message;
    try {
        textfile::writeBytes(path, "new");
    } catch (const EFCreateError& e) {
        message = e.message();
    }
    textfile::setWriterCalls(std::nullopt);
    // Only the prefix is checked, because the reason comes from the system's own text for the real
    // error.
    QVERIFY2(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)),
             qPrintable(message));
    // In the rename case the path is now a folder, so the old bytes are looked for inside it.
    QCOMPARE(contents(atRename ? dir.filePath("Test_0.tr/kept") : path), QByteArray("old"));
    // strayFiles lists files only, so the folder named Test_0.tr is not counted, yet no temporary
    // may remain.
    QCOMPARE(strayFiles(dir.path(), {"Test_0.tr"}), QStringList());
}

void PlatformEngineTest::errorTexts_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("open") << EFOpenError("a.tr", "File access denied").message()
                          << "Cannot open file \"a.tr\". File access denied";
    QTest::newRow("create") << EFCreateError("h.bin", "Disk full").message()
                            << "Cannot create file \"h.bin\". Disk full";
    QTest::newRow("convert") << EConvertError("x1").message() << "''x1'' is not a valid integer value";
    QTest::newRow("list") << EListError(5).message() << "List index out of bounds (5)";
    QTest::newRow("property") << EPropertyError("Brovinta.tr").message()
                              << "Failed to set data for 'Brovinta.tr'";
    QTest::newRow("write") << EWriteError("brovinta.ini").message() << "Unable to write to brovinta.ini";
    QTest::newRow("reason disk full") << systemErrorReason(ENOSPC) << "Disk full";
    QTest::newRow("reason quota") << systemErrorReason(EDQUOT) << "Disk full";
    QTest::newRow("reason denied") << systemErrorReason(EACCES) << "File access denied";
    QTest::newRow("reason read-only") << systemErrorReason(EROFS) << "File access denied";
    QTest::newRow("reason missing") << systemErrorReason(ENOENT) << "The specified file was not found";
    // Errors with no text of their own fall back to strerror's text in the local 8-bit encoding.
    QTest::newRow("reason other") << systemErrorReason(EIO) << QString::fromLocal8Bit(strerror(EIO));
    // Our own Russian messages take their reasons from one Russian table.
    QTest::newRow("russian loop") << russianSystemReason(ELOOP)
                                  << "слишком много уровней символических ссылок";
    QTest::newRow("russian missing") << russianSystemReason(ENOENT) << "файл или папка не найдены";
    QTest::newRow("russian full") << russianSystemReason(ENOSPC) << "на диске нет места";
    QTest::newRow("russian unknown") << russianSystemReason(9999) << "системная ошибка № 9999";
    // The device's error alone, whatever errno was left by other calls.
    errno = 0;
    // applicationFilePath gives a path that exists; the reason must come from the QFileDevice
    // error kind, not from errno or the given system text.
    QTest::newRow("device denied") << fileErrorReason(QCoreApplication::applicationFilePath(),
                                                      QFileDevice::PermissionsError, "system text")
                                   << "File access denied";
    errno = 0;
    QTest::newRow("device full") << fileErrorReason(QCoreApplication::applicationFilePath(),
                                                    QFileDevice::ResizeError, "system text")
                                 << "Disk full";
}

void PlatformEngineTest::errorTexts() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// No system reason comes out in English inside a Russian message, whatever the error number.
void PlatformEngineTest::russianReasonsHaveNoEnglish() {
    // Error numbers 1 to 139 are checked; each must give a non-empty text with no Latin letter.
    for (int error = 1; error < 140; ++error) {
        const QString reason = russianSystemReason(error);
        QVERIFY2(!reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(QStringLiteral("%1: %2").arg(error).arg(reason)));
        QVERIFY(!reason.isEmpty());
    }
}

void PlatformEngineTest::strToInt_data() {
    // The rows define the accepted form: optional leading blanks, one sign directly before decimal
    // digits, nothing after. Values outside the 32-bit int range, hex prefixes and non-ASCII
    // digits are rejected.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    QTest::newRow("plain") << "2" << 2 << true;
    QTest::newRow("blanks and sign") << "  -3" << -3 << true;
    QTest::newRow("plus") << "+1" << 1 << true;
    QTest::newRow("trailing text") << "2a" << 0 << false;
    QTest::newRow("empty") << "" << 0 << false;
    QTest::newRow("trailing blank") << "2 " << 0 << false;
    QTest::newRow("blank after sign") << "- 2" << 0 << false;
    QTest::newRow("sign alone") << "  +" << 0 << false;
    QTest::newRow("leading zeros") << "007" << 7 << true;
    QTest::newRow("largest") << "2147483647" << 2147483647 << true;
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1) << true;
    QTest::newRow("above range") << "2147483648" << 0 << false;
    QTest::newRow("far above range") << "99999999999999999999999" << 0 << false;
    QTest::newRow("hex") << "0x10" << 0 << false;
    QTest::newRow("other digits") << QString::fromUtf16(u"\u0662") << 0 << false;
}

void PlatformEngineTest::strToInt() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(bool, ok);
    try {
        // Either a value comes back and the row must be valid, or EConvertError is thrown with the
        // input quoted in its message.
        QCOMPARE(::strToInt(text), value);
        QVERIFY(ok);
    } catch (const EConvertError& e) {
        QVERIFY(!ok);
        QCOMPARE(e.message(), QStringLiteral("''%1'' is not a valid integer value").arg(text));
    }
}

void PlatformEngineTest::delay_endsStrictlyAfterInterval_data() {
    // start is the fake clock's first reading, and step is how far each reading advances it.
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("wait");
    QTest::addColumn<quint32>("step");
    QTest::newRow("ordinary") << quint32(1000) << 1000 << quint32(250);
    // Starting 256 ticks below the 32-bit limit, a 1000-tick wait wraps the counter.
    QTest::newRow("across the wrap") << quint32(0xFFFFFF00u) << 1000 << quint32(250);
    QTest::newRow("single steps across the wrap") << quint32(0xFFFFFFF0u) << 40 << quint32(1);
    // With single steps, the wait must end at the reading 42 ticks after the start, the first one
    // beyond 41.
    QTest::newRow("wait lands on a tick") << quint32(1000) << 41 << quint32(1);
    // A zero wait still needs one later reading, since the elapsed ticks must exceed zero.
    QTest::newRow("zero waits for a change") << quint32(5) << 0 << quint32(1);
    // A negative wait ends at the second reading, one step later.
    QTest::newRow("negative returns at once") << quint32(5) << -10 << quint32(1);
}

void PlatformEngineTest::delay_endsStrictlyAfterInterval() {
    QFETCH(quint32, start);
    QFETCH(int, wait);
    QFETCH(quint32, step);
    // Each reading advances the fake clock; the wait must end at the first reading more than
    // `wait` ticks after the first one, however the counter wraps.
    quint32 now = start;
    quint32 last = 0;
    int readings = 0;
    // Each call returns the current value and then advances it by step; last keeps the final
    // reading Delay saw.
    platform::setTickSource([&] {
        last = now;
        now += step;
        ++readings;
        return last;
    });
    platform::Delay(wait);
    // An empty function restores the real clock before any check can return.
    platform::setTickSource({});
    // Casting the unsigned difference to qint32 gives the true elapsed ticks across a wrap:
    // starting at 0xFFFFFF00 with step 250, the wait ends at last = 994, and 994 - start wraps to
    // 1250.
    const qint64 elapsed = qint32(last - start);
    QVERIFY(elapsed > wait);
    // Ending more than one step past the wait would mean Delay took an extra reading it did not
    // need.
    QVERIFY(elapsed <= qMax(wait, 0) + qint64(step));
    QVERIFY(readings >= 2);
}

void PlatformEngineTest::delay_handlesEventsWhileWaiting() {
    int fired = 0;
    // A zero-delay timer and a 30 ms timer must both fire within an 80 ms delay, so Delay has to
    // process events while it waits.
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer::singleShot(30, [&] { ++fired; });
    platform::Delay(80);
    QCOMPARE(fired, 2);
}

void PlatformEngineTest::delay_realClock() {
    QElapsedTimer t;
    t.start();
    platform::Delay(1000);
    QVERIFY(t.elapsed() >= 1000);
    // The upper bound leaves 500 ms of slack for a busy machine.
    QVERIFY(t.elapsed() < 1500);
}

void PlatformEngineTest::lockWithin_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("heldHere");
    // taken tells whether lockWithin should obtain the lock within its 100 ms budget.
    QTest::addColumn<bool>("taken");
    // A copy killed between creating its lock and writing its name leaves an empty file; one being
    // written right now is empty for microseconds only.
    QTest::newRow("empty, left a while ago") << QByteArray() << 5000 << false << true;
    // An empty file made just now may belong to a copy that is writing it, so it must not be
    // taken.
    QTest::newRow("empty, just made") << QByteArray() << 0 << false << false;
    // A live QLockFile in this process holds the lock, so its age must not matter.
    QTest::newRow("held by a live lock, old") << QByteArray() << 5000 << true << false;
    // The "-" content means no lock file is created at all.
    QTest::newRow("no lock") << QByteArray("-") << 0 << false << true;
}

void PlatformEngineTest::lockWithin() {
    QFETCH(QByteArray, content);
    QFETCH(int, ageMs);
    QFETCH(bool, heldHere);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.lock");
    QLockFile holder(path);
    if (heldHere) {
        QVERIFY(holder.tryLock(0));
    } else if (content != "-") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The file is back-dated whether it was written here or created by holder.
    if (QFileInfo::exists(path)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime::currentDateTime().addMSecs(-ageMs), QFileDevice::FileModificationTime));
    }

    QLockFile lock(path);
    QCOMPARE(platform::lockWithin(lock, 100), taken);
    if (taken) {
        QVERIFY(lock.isLocked());
        lock.unlock();
        // Unlocking removes the file, which shows the new lock owns it and did not just sit beside
        // the stale one.
        QVERIFY(!QFileInfo::exists(path));
    } else {
        // LockFailedError means another holder keeps the lock, as opposed to a permission or other
        // error.
        QCOMPARE(lock.error(), QLockFile::LockFailedError);
        QVERIFY(QFileInfo::exists(path));
    }
}

namespace {

constexpr char kLockRacer[] = "--lock-racer"; // <lock> <holder file> <rounds> <tag>

// A copy of the program that takes the lock `rounds` times. Inside, it claims the holder file and
// checks that nobody else did meanwhile; then it leaves the lock as a copy killed while taking it
// would: an empty, old file, its QLockFile never let go. Ends with 0 when it was alone each time.
[[noreturn]] void runLockRacer(char** argv) {
    const QString lockPath = QString::fromLocal8Bit(argv[2]), holderPath = QString::fromLocal8Bit(argv[3]);
    const int rounds = QByteArray(argv[4]).toInt();
    const QByteArray tag = QByteArray(argv[5]) + '\n';
    std::vector<std::unique_ptr<QLockFile>> kept; // never destroyed: that would remove a later lock
    int code = 0;
    for (int i = 0; i < rounds && code == 0; ++i) {
        auto& lock = kept.emplace_back(std::make_unique<QLockFile>(lockPath));
        // 20 seconds leaves room for seven other copies taking the lock 50 times each.
        if (!platform::lockWithin(*lock, 20000)) {
            code = 2;
            break;
        }
        QFile holder(holderPath);
        if (!holder.open(QIODevice::ReadWrite | QIODevice::Append)) {
            code = 3;
            break;
        }
        holder.write(tag);
        holder.flush();
        // The size right after the flush marks where our own line ends.
        const qint64 mine = holder.size();
        // This is the window in which a second holder would have to append its own line.
        QThread::usleep(500);
        // Another holder meanwhile would have written its line after ours.
        if (QFileInfo(holderPath).size() != mine)
            code = 1;
        // Truncating the lock file and dating it 10 seconds back makes it look like the empty file
        // of a copy killed while taking the lock.
        QFile left(lockPath);
        if (!left.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            !left.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime))
            code = 4;
    }
    // _exit skips destructors, so no kept QLockFile removes the lock file; stdout is flushed by
    // hand because _exit does not flush it.
    std::fflush(stdout);
    ::_exit(code);
}

} // namespace

// Copies of the program crowd an empty lock file left by a killed copy, again and again: whoever
// removes it does so only after looking again under a lock of its own, so the lock never has two
// holders at once.
void PlatformEngineTest::lockWithinNeverTwoHolders() {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("x.lock"), holderPath = dir.filePath("holders");
    {
        // The race starts from a stale, empty lock file dated ten seconds back.
        QFile left(lockPath);
        QVERIFY(left.open(QIODevice::WriteOnly));
        QVERIFY(
            left.setFileTime(QDateTime::currentDateTime().addSecs(-10), QFileDevice::FileModificationTime));
    }
    // 8 copies of 50 rounds each must add 400 lines to the holder file.
    constexpr int kCopies = 8, kRounds = 50;
    std::vector<std::unique_ptr<QProcess>> copies;
    // If a check fails early, the guard kills any copy still running so none outlives the test.
    const auto stopAll = qScopeGuard([&] {
        for (auto& c : copies)
            if (c->state() != QProcess::NotRunning) {
                c->kill();
                c->waitForFinished(5000);
            }
    });
    for (int i = 0; i < kCopies; ++i) {
        auto& copy = copies.emplace_back(std::make_unique<QProcess>());
        // Each copy is this executable, started with the racer flag, both paths, the round count
        // and its own tag.
        copy->start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kLockRacer), lockPath, holderPath, QString::number(kRounds),
                     QStringLiteral("copy%1").arg(i)});
    }
    for (auto& copy : copies) {
        QVERIFY(copy->waitForFinished(60000));
        QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
        // Exit code 0 means each copy found itself the only holder in every round.
        QCOMPARE(copy->exitCode(), 0);
    }
    QFile holders(holderPath);
    QVERIFY(holders.open(QIODevice::ReadOnly));
    // 400 lines show that every round of every copy obtained the lock.
    QCOMPARE(holders.readAll().count('\n'), kCopies * kRounds);
}

int main(int argc, char** argv) {
    // Racer copies are dispatched before any QCoreApplication is created and never return; argc 6
    // is the program name, the flag and four values.
    if (argc == 6 && qstrcmp(argv[1], kLockRacer) == 0)
        runLockRacer(argv);
    QCoreApplication app(argc, argv);
    PlatformEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_engine.moc"
