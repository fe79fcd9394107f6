// The teacher password store and the question appender, without windows.
//
// Secrets are compared as booleans only, so that a failing check prints no password or hash.
#include "FileBytes.h"
#include "PasswordStore.h"
#include "QuestionAppender.h"
#include "ReadOnlyFile.h"
#include "TextFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using teacher::ChangeOutcome;
using teacher::Secret;
using Kind = teacher::StoredPassword::Kind;

namespace {

// The password accepted when nothing is stored, taken from a build-time macro.
const QString DefaultPassword = QStringLiteral(BROVINTA_DEFAULT_PASSWORD);

// Encodes text in Windows-1251, covering only what these tests use: А to я (U+0410 to U+044F) map
// to 0xC0 to 0xFF, ASCII passes unchanged, and any other character, Ё and ё among them, becomes
// '?'. For example, 'п' is U+043F, and 0x43F − 0x410 = 0x2F, so it becomes 0xC0 + 0x2F = 0xEF.
QByteArray cp1251(const QString& s) {
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u >= 0x410 && u <= 0x44F)
            out.append(char(0xC0 + (u - 0x410)));
        else if (u < 0x80)
            out.append(char(u));
        else
            out.append('?');
    }
    return out;
}

// UTF-16 little-endian with its byte order mark FF FE; each UTF-16 code unit is written low byte
// first, so 'A' becomes 41 00.
QByteArray utf16le(const QString& s) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// The big-endian counterpart: mark FE FF, then high byte first, so 'A' becomes 00 41.
QByteArray utf16be(const QString& s) {
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

// Every check and change below passes its password through Secret::fromText.
Secret secret(const QString& text) {
    return Secret::fromText(text);
}

bool checks(const QString& folder, const QString& entered) {
    return teacher::checkPassword(folder, secret(entered));
}

ChangeOutcome change(const QString& folder, const QString& oldPassword, const QString& newPassword) {
    return teacher::changePassword(folder, secret(oldPassword), secret(newPassword));
}

// The message of the error `f` throws, or an empty string.
template <class F> QString errorOf(F f) {
    try {
        f();
    } catch (const PlatformError& e) {
        return e.message();
    }
    return {};
}

// Another copy of the program changing the password: this test program started again with
// "--change <folder> <old> <new>". It says "ready", waits for a line on its input (so that two
// copies can be let go together), changes and says its outcome.
constexpr char kChangeChild[] = "--change";

// Child mode for the change races. A new process starts at the default cost, so the minimum is set
// again here. It prints "ready", waits for one line on stdin, then prints "changed", "wrong" or
// "error".
int runChangeChild(const QString& folder, const QString& oldPassword, const QString& newPassword) {
    teacher::setHashCost(teacher::minimumHashCost());
    std::puts("ready");
    std::fflush(stdout);
    char go[8];
    // If stdin closes before any line arrives, it exits with 1, which finishes() reports as a
    // failure.
    if (!std::fgets(go, sizeof go, stdin))
        return 1;
    const QString error = errorOf([&] {
        // When change throws, this puts never runs, so an error prints only "error".
        std::puts(change(folder, oldPassword, newPassword) == ChangeOutcome::Changed ? "changed" : "wrong");
    });
    if (!error.isEmpty())
        std::puts("error");
    std::fflush(stdout);
    // Exits with 0 whatever the outcome, so the parent judges by output alone.
    return 0;
}

// A password check made by another copy: "--check <folder> <password>" prints its answer.
constexpr char kCheckChild[] = "--check";

// Child mode for checkAsNobody. It prints "right", "wrong" or "error: " followed by the message,
// and exits 0 in every case.
int runCheckChild(const QString& folder, const QString& entered) {
    bool right = false;
    const QString error = errorOf([&] { right = checks(folder, entered); });
    const QByteArray answer =
        error.isEmpty() ? QByteArray(right ? "right" : "wrong") : "error: " + error.toUtf8();
    std::puts(answer.constData());
    return 0;
}

// Starts this same executable again; main sees the "--change" argument and runs runChangeChild.
// Passwords go as separate arguments, so blanks in them survive.
void startChangeChild(QProcess& child, const QString& folder, const QString& oldPassword,
                      const QString& newPassword) {
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChangeChild), folder, oldPassword, newPassword});
}

// Bounded: a copy that hangs fails the test instead of holding it. waitForFinished() says false
// for a process that has already ended, so that case is asked first.
bool finishes(QProcess& child) {
    // A child that crashed, or that returned 1 because its input closed, counts as not finished
    // just like one that hangs past 60 seconds.
    if (child.state() != QProcess::NotRunning && !child.waitForFinished(60000))
        return false;
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace

// Checks and changes of the teacher password on the settings file in m_dir. Each slot starts
// without that file, because cleanup removes it.
class PasswordTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_hash;            // a stored hash of HashedPassword at the cost tests write
    QByteArray m_interactiveHash; // one of HashedPassword at the cost earlier versions wrote
    // Holds a capital letter and a blank, so the hashed rows can test case and trailing blanks.
    const QString HashedPassword = QStringLiteral("Пароль 1");

    // m_dir plays the program folder; the settings file lies directly inside it.
    QString folder() const { return m_dir.path(); }
    QString iniPath() const { return m_dir.filePath(QStringLiteral("brovinta.ini")); }
    // The "folder" row leaves a directory under the settings name, which needs a recursive
    // removal. A link, even one to a directory, is removed as a link, never through its target.
    void removeIni() {
        const QFileInfo info(iniPath());
        if (info.isDir() && !info.isSymLink())
            QDir(iniPath()).removeRecursively();
        else
            QFile::remove(iniPath());
    }
    // A null pointer means no file at all; otherwise the exact bytes are written.
    void putIni(const QByteArray* bytes) {
        removeIni();
        if (bytes)
            QVERIFY(writeAll(iniPath(), *bytes));
    }
    // Stores the password in a fresh folder at the given cost, starting from the default password,
    // then puts the minimum cost back. The value is the text after the five characters of "Pass=",
    // trimmed of its line break, so "[Pas]\r\nPass=$argon2id$…\r\n" gives "$argon2id$…".
    QByteArray storedHashOf(const QString& password, teacher::HashCost cost) {
        QTemporaryDir dir;
        teacher::setHashCost(cost);
        change(dir.path(), DefaultPassword, password);
        teacher::setHashCost(teacher::minimumHashCost());
        const QByteArray file = readAll(dir.filePath(QStringLiteral("brovinta.ini")));
        return file.mid(file.indexOf("Pass=") + 5).trimmed();
    }

    // The answer of a check made by a copy of this test running as the user nobody: "right",
    // "wrong" or "error: <message>"; empty when no such copy could run.
    QString checkAsNobody(const QString& entered) {
        // A child running as another user must be able to enter the folder and read its names, so
        // others get read and execute. The guard puts the old bits back however this returns.
        const auto folderPermissions = QFile::permissions(folder());
        QFile::setPermissions(folder(), folderPermissions | QFile::ExeOther | QFile::ReadOther);
        const auto restore = qScopeGuard([&] { QFile::setPermissions(folder(), folderPermissions); });
        QProcess copy;
        // Runs in the child between fork and exec. Supplementary groups are dropped, then the
        // group, then the user, because after setuid the process could no longer change its group.
        // On failure it exits with 3, so finishes() fails, the answer is empty and the caller
        // skips.
        copy.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
        copy.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(kCheckChild), folder(), entered});
        if (!copy.waitForStarted(30000) || !finishes(copy))
            return {};
        // The child's whole output, trimmed: "right", "wrong" or "error: …".
        return QString::fromUtf8(copy.readAllStandardOutput().trimmed());
    }

private slots:
    // Both hashes are made once, because the data functions below build rows from them.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        teacher::setHashCost(teacher::minimumHashCost());
        m_hash = storedHashOf(HashedPassword, teacher::minimumHashCost());
        QVERIFY(m_hash.startsWith("$argon2id$"));
        // The cost pair is passes and then bytes of memory. 64 << 20 bytes is 65536 KiB, which the
        // hash string writes as m=65536,t=2.
        m_interactiveHash = storedHashOf(HashedPassword, {2, std::size_t(64) << 20});
        QVERIFY(m_interactiveHash.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"));
    }

    void cleanup() { removeIni(); }

    // Who gets in with every kind of settings file. Only a file that is not there, or holds no
    // Pas/Pass, means the default password; one that is there but cannot be read or trusted
    // lets nobody in and says why.
    void whoGetsIn_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("reason"); // of the refusal; empty when the check answers

        // An empty array: for the "file" rows it writes an empty file; the other kinds ignore it.
        const QByteArray none;
        const QString secretWord = QStringLiteral("secret");
        const QString notRegular = QStringLiteral("Not a regular file");
        // No file: the default password gets in, and any other password is refused.
        QTest::newRow("missing: default") << "missing" << none << DefaultPassword << true << QString();
        QTest::newRow("missing: other") << "missing" << none << QStringLiteral("00000") << false << QString();
        QTest::newRow("empty: default") << "file" << none << DefaultPassword << true << QString();
        QTest::newRow("other sections only: default")
            << "file" << QByteArray("[Other]\r\nPass=secret\r\n") << DefaultPassword << true << QString();
        QTest::newRow("other sections only: their value")
            << "file" << QByteArray("[Other]\r\nPass=secret\r\n") << secretWord << false << QString();
        QTest::newRow("section without the key")
            << "file" << QByteArray("[Pas]\r\nPassword=secret\r\n") << DefaultPassword << true << QString();
        // whoGetsIn removes every permission from this file, so reading it fails with access
        // denied.
        QTest::newRow("unreadable") << "unreadable" << QByteArray("[Pas]\r\nPass=secret\r\n")
                                    << DefaultPassword << false << QStringLiteral("File access denied");
        QTest::newRow("folder") << "folder" << none << DefaultPassword << false << notRegular;
        QTest::newRow("FIFO") << "fifo" << none << DefaultPassword << false << notRegular;
        // A link to /dev/zero: the link is followed, and a character device is not a regular file.
        QTest::newRow("device") << "device" << none << DefaultPassword << false << notRegular;
        // A link to itself gives ELOOP; the reason is the platform's own text for that error.
        QTest::newRow("link loop") << "loop" << none << DefaultPassword << false
                                   << QString::fromLocal8Bit(std::strerror(ELOOP));
        // A link to a file that does not exist counts as no file, so the default password still
        // works.
        QTest::newRow("dangling link: as missing")
            << "dangling" << none << DefaultPassword << true << QString();
        QTest::newRow("malformed heading: default")
            << "file" << QByteArray("; x\r\n[Pas\r\nPass=secret\r\n") << DefaultPassword << false
            << QStringLiteral("Line 2: a section heading without \"]\"");
        QTest::newRow("malformed heading: the value")
            << "file" << QByteArray("[Pas]\r\nPass=secret\r\n[Other\r\n") << secretWord << false
            << QStringLiteral("Line 3: a section heading without \"]\"");
        const QString tooCostly =
            QStringLiteral("The password hash asks for more work than a login may take");
        // m_hash with its minimum cost replaced by a far higher one. It is refused even with the
        // default password, because a value is stored.
        QByteArray huge = m_hash;
        huge.replace("m=8,t=1,", "m=262144,t=10,");
        QTest::newRow("huge cost") << "file"
                                   << "[Pas]\r\nPass=" + huge << HashedPassword << false << tooCostly;
        QTest::newRow("huge cost: default")
            << "file"
            << "[Pas]\r\nPass=" + huge << DefaultPassword << false << tooCostly;
        QTest::newRow("clear value") << "file" << QByteArray("[Pas]\r\nPass=secret\r\n") << secretWord << true
                                     << QString();
        // What a hand edit or a broken write leaves is no password, the empty one least of all.
        const QString empty = QStringLiteral("The stored password is empty");
        QTest::newRow("empty value") << "file" << QByteArray("[Pas]\r\nPass=\r\n") << QString() << false
                                     << empty;
        QTest::newRow("empty value: default")
            << "file" << QByteArray("[Pas]\r\nPass=\r\n") << DefaultPassword << false << empty;
        QTest::newRow("empty quotes")
            << "file" << QByteArray("[Pas]\r\nPass=\"\"\r\n") << QString() << false << empty;
        // The explicit lengths keep the bytes after the NUL, which QByteArray(const char*) would
        // cut off.
        QTest::newRow("NUL in the value: what stands before it")
            << "file" << QByteArray("[Pas]\r\nPass=ab\0cd\r\n", 18) << QStringLiteral("ab") << false
            << QStringLiteral("Line 2: a NUL character");
        QTest::newRow("NUL above the section: default")
            << "file" << QByteArray("; x\0\r\n[Pas]\r\nPass=secret\r\n", 26) << DefaultPassword << false
            << QStringLiteral("Line 1: a NUL character");
        // The NUL is still reported with its line number when it comes from a UTF-16 file, after
        // decoding.
        QTest::newRow("NUL in UTF-16")
            << "file" << utf16le(QStringLiteral("[Pas]\r\nPass=ab") + QChar(0) + QStringLiteral("cd\r\n"))
            << QStringLiteral("ab") << false << QStringLiteral("Line 2: a NUL character");
        // The literals are split after \x01 because a hex escape would otherwise also swallow the
        // hex digits 'c' and 'd'.
        QTest::newRow("control character")
            << "file"
            << QByteArray("[Pas]\r\nPass=ab\x01"
                          "cd\r\n")
            << QStringLiteral("ab\x01"
                              "cd")
            << false << QStringLiteral("The stored password holds a character that cannot be typed");
        const QString tooLong = QStringLiteral("The stored password is longer than 2047 characters");
        // The first 2047 characters are entered and still refused: a stored value that is too long
        // is refused whole, never cut to fit.
        QTest::newRow("2048 characters: the first 2047")
            << "file" << QByteArray("[Pas]\r\nPass=") + QByteArray(2047, 'x') + "y" << QString(2047, u'x')
            << false << tooLong;
        // 1 << 20 is 1,048,576 bytes of 'a', far past the limit.
        QTest::newRow("1 MB value: the first 2047")
            << "file" << QByteArray("[Pas]\r\nPass=") + QByteArray(1 << 20, 'a') << QString(2047, u'a')
            << false << tooLong;
        QTest::newRow("clear value: default")
            << "file" << QByteArray("[Pas]\r\nPass=secret\r\n") << DefaultPassword << false << QString();
        // m_hash stores HashedPassword, so only that password is accepted, and the default one is
        // not.
        QTest::newRow("hash") << "file"
                              << "[Pas]\r\nPass=" + m_hash << HashedPassword << true << QString();
        QTest::newRow("hash: default") << "file"
                                       << "[Pas]\r\nPass=" + m_hash << DefaultPassword << false << QString();
        QTest::newRow("hash at the cost earlier versions wrote")
            << "file"
            << "[Pas]\r\nPass=" + m_interactiveHash << HashedPassword << true << QString();
    }
    // Builds the settings file of the kind named by the row, checks the entered password, and
    // then, when the check refused with a reason, tries a change with the same password.
    void whoGetsIn() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, ini);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        QFETCH(QString, reason);
        removeIni();
        // mkfifo needs the path in the file system's own encoding.
        const QByteArray path = QFile::encodeName(iniPath());
        if (kind == "file" || kind == "unreadable") {
            QVERIFY(writeAll(iniPath(), ini));
            if (kind == "unreadable")
                QVERIFY(QFile::setPermissions(iniPath(), {}));
        } else if (kind == "folder") {
            QVERIFY(QDir(folder()).mkdir(QStringLiteral("brovinta.ini")));
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0644), 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), iniPath()));
        } else if (kind == "loop") {
            QVERIFY(QFile::link(iniPath(), iniPath()));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone.ini")), iniPath()));
        }
        bool result = false;
        QString error;
        // Root reads a file whatever its permission bits say, so for root the unreadable row runs
        // in a child that has given root up.
        const bool asNobody = kind == "unreadable" && ::geteuid() == 0;
        if (asNobody) {
            // Root reads any file: a copy of this test running as nobody makes the check.
            const QString answer = checkAsNobody(entered);
            if (answer.isEmpty())
                QSKIP("cannot start a copy of the test as the user nobody");
            result = answer == QStringLiteral("right");
            if (answer.startsWith(QStringLiteral("error: ")))
                error = answer.mid(7);
        } else {
            error = errorOf([&] { result = checks(folder(), entered); });
        }
        // Gives read and write back before any compare can end the slot, so the file never stays
        // unreadable.
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
        if (reason.isEmpty()) {
            QCOMPARE(error, QString());
            QVERIFY2(result == accepted,
                     accepted ? "a right password was refused" : "a wrong password was accepted");
        } else {
            // A refusal names the file path, and then the row's reason.
            QCOMPARE(error,
                     QStringLiteral("The settings file \"%1\" cannot be used. %2").arg(iniPath(), reason));
        }
        // A change is refused the same way: nobody turns a damaged file into their own password.
        if (!reason.isEmpty() && !asNobody) {
            const QString changeError = errorOf([&] { change(folder(), entered, QStringLiteral("mine")); });
            QCOMPARE(changeError, error);
        }
    }

    // The forms a stored value takes: what the profile functions read and how it compares.
    void check_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("stored");

        // Kinds pass through the data table as ints and are compared the same way.
        const int nothing = int(Kind::Nothing), clear = int(Kind::Clear), hashed = int(Kind::Hashed);
        const QByteArray clearIni = "[Pas]\r\nPass=secret\r\n";
        const QByteArray hashIni = "; settings\r\n[Pas]\r\nPass=" + m_hash + "\r\n";
        // No key means Kind::Nothing. Entered text is not trimmed, so the default password with a
        // trailing blank is refused.
        QTest::newRow("no key: default and blank")
            << QByteArray("[Pas]\r\n") << DefaultPassword + u' ' << false << nothing;
        QTest::newRow("no key: empty") << QByteArray("[Pas]\r\n") << QString() << false << nothing;
        QTest::newRow("clear: case") << clearIni << QStringLiteral("Secret") << false << clear;
        QTest::newRow("clear: leading blank") << clearIni << QStringLiteral(" secret") << false << clear;
        QTest::newRow("clear: trailing blank") << clearIni << QStringLiteral("secret ") << false << clear;
        QTest::newRow("clear: prefix") << clearIni << QStringLiteral("secre") << false << clear;
        QTest::newRow("clear: inner blank")
            << QByteArray("[Pas]\r\nPass=my pass\r\n") << QStringLiteral("my pass") << true << clear;
        QTest::newRow("clear: inner blank missing")
            << QByteArray("[Pas]\r\nPass=my pass\r\n") << QStringLiteral("mypass") << false << clear;
        // Blanks around the '=' and around the value are trimmed when the file is read.
        QTest::newRow("clear: blanks around the value are not part of it")
            << QByteArray("[Pas]\r\nPass =  secret  \r\n") << QStringLiteral("secret") << true << clear;
        // Surrounding double quotes are dropped from the stored value.
        QTest::newRow("clear: quotes are not part of it")
            << QByteArray("[Pas]\r\nPass=\"secret\"\r\n") << QStringLiteral("secret") << true << clear;
        // Section and key names match in any case, and bare LF breaks are read as lines.
        QTest::newRow("names without case")
            << QByteArray("[pAS]\npASS=secret\n") << QStringLiteral("secret") << true << clear;
        // The same stored password in Windows-1251, UTF-8 with a mark and UTF-16 is decoded to the
        // same text.
        QTest::newRow("clear: Windows-1251")
            << QByteArray("[Pas]\r\nPass=") + cp1251(QStringLiteral("пароль")) + "\r\n"
            << QStringLiteral("пароль") << true << clear;
        QTest::newRow("clear: UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBF[Pas]\r\nPass=") + QStringLiteral("пароль").toUtf8() + "\r\n"
            << QStringLiteral("пароль") << true << clear;
        QTest::newRow("clear: UTF-16") << utf16le(QStringLiteral("[Pas]\r\nPass=пароль\r\n"))
                                       << QStringLiteral("пароль") << true << clear;
        QTest::newRow("hashed: wrong") << hashIni << QStringLiteral("Пароль 2") << false << hashed;
        QTest::newRow("hashed: case") << hashIni << QStringLiteral("пароль 1") << false << hashed;
        QTest::newRow("hashed: blank") << hashIni << HashedPassword + u' ' << false << hashed;
        // Typing the hash string itself does not match a hashed value.
        QTest::newRow("hashed: the hash itself") << hashIni << QString::fromLatin1(m_hash) << false << hashed;
        // With 4 characters cut off, the value is no longer a complete hash, so it is read as a
        // clear password and matched literally.
        const QByteArray cut = m_hash.left(m_hash.size() - 4);
        QTest::newRow("cut hash is clear")
            << QByteArray("[Pas]\r\nPass=" + cut) << QString::fromLatin1(cut) << true << clear;
        QTest::newRow("cut hash: password")
            << QByteArray("[Pas]\r\nPass=" + cut) << HashedPassword << false << clear;
        // The right prefix with a body too short to be a hash is still a clear value.
        const QByteArray dollar = "$argon2id$v=19$m=8,t=1,p=1$abc";
        QTest::newRow("dollar, not a hash")
            << QByteArray("[Pas]\r\nPass=" + dollar) << QString::fromLatin1(dollar) << true << clear;
        QTest::newRow("lone dollar") << QByteArray("[Pas]\r\nPass=$") << QStringLiteral("$") << true << clear;
        // 2047 characters is the longest stored value accepted.
        const QString v2047(2047, u'x');
        QTest::newRow("2047 characters")
            << QByteArray("[Pas]\r\nPass=") + v2047.toLatin1() << v2047 << true << clear;
    }
    // Checks both the kind read from the file and the answer of the check.
    void check() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        QFETCH(int, stored);
        putIni(&ini);
        QCOMPARE(int(teacher::readStoredPassword(folder()).kind), stored);
        const bool result = checks(folder(), entered);
        QVERIFY2(result == accepted,
                 accepted ? "a right password was refused" : "a wrong password was accepted");
    }

    // What counts as a hash: only the complete string form, with costs a login can afford; a
    // costlier one is damage.
    void hashForm_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("form");
        const int notAHash = int(teacher::HashForm::NotAHash), hash = int(teacher::HashForm::Hash),
                  tooCostly = int(teacher::HashForm::TooCostly);
        // Swaps the cost part of m_hash, so this relies on the minimum cost writing exactly
        // m=8,t=1,p=1.
        const auto withCost = [this](const char* cost) {
            QByteArray h = m_hash;
            return h.replace("m=8,t=1,p=1", cost);
        };
        QTest::newRow("ours") << m_hash << hash;
        QTest::newRow("the cost earlier versions wrote") << m_interactiveHash << hash;
        QTest::newRow("the cost written now") << withCost("m=19456,t=2,p=1") << hash;
        // 65537 KiB is refused although 65537 × 1 is less than 65536 × 2, so memory alone can make
        // a hash too costly.
        QTest::newRow("fewer passes, more memory than ever written")
            << withCost("m=65537,t=1,p=1") << tooCostly;
        // 65536 × 3 = 196608 units of work exceed the 65536 × 2 = 131072 that is accepted.
        QTest::newRow("more passes than ever written") << withCost("m=65536,t=3,p=1") << tooCostly;
        // 32768 × 4 = 131072, equal to 65536 × 2, and accepted.
        QTest::newRow("less memory, more passes: same work") << withCost("m=32768,t=4,p=1") << hash;
        QTest::newRow("4 GiB of memory") << withCost("m=4194304,t=1,p=1") << tooCostly;
        QTest::newRow("endless passes") << withCost("m=8,t=4000000000,p=1") << tooCostly;
        // Only a single lane is accepted.
        QTest::newRow("two lanes") << withCost("m=8,t=1,p=2") << tooCostly;
        // The form is exact: one character missing, one extra, padding or a trailing blank each
        // make the value not a hash.
        QTest::newRow("cut short") << m_hash.left(m_hash.size() - 1) << notAHash;
        QTest::newRow("one more character") << m_hash + "A" << notAHash;
        QTest::newRow("padded") << m_hash + "=" << notAHash;
        QTest::newRow("trailing blank") << m_hash + " " << notAHash;
        QByteArray other = m_hash;
        // Only the argon2id variant counts as a hash.
        other.replace("$argon2id$", "$argon2i$");
        QTest::newRow("argon2i") << other << notAHash;
        QTest::newRow("prefix only") << QByteArray("$argon2id$") << notAHash;
        QTest::newRow("empty") << QByteArray() << notAHash;
    }
    void hashForm() {
        QFETCH(QByteArray, value);
        QFETCH(int, form);
        QCOMPARE(int(teacher::hashForm(value)), form);
    }

    // Bytes no one meant as settings: the check answers or refuses with the file's name, and
    // nothing stored still means the default.
    void badSettingsFiles() {
        // A fixed seed gives every run the same bytes, so a failure can be reproduced.
        QRandomGenerator random(20261216);
        for (int round = 0; round < 200; ++round) {
            // bounded excludes its upper limit, so a file holds between 1 and 3999 bytes.
            QByteArray bytes(int(random.bounded(1, 4000)), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.bounded(256));
            // Every third round starts with the [Pas] heading, so random bytes become a value.
            // Every fifth round then gets a mark in front: UTF-16 LE on odd rounds, UTF-8 on even
            // ones. Round 15 gets both, with the FF FE mark before the heading.
            if (round % 3 == 0)
                bytes.prepend("[Pas]\r\nPass=");
            if (round % 5 == 0)
                bytes.prepend(round % 2 ? "\xFF\xFE" : "\xEF\xBB\xBF");
            putIni(&bytes);
            Kind kind = Kind::Nothing;
            const QString error = errorOf([&] { kind = teacher::readStoredPassword(folder()).kind; });
            // Errors must name the file. When nothing is stored, the default password must work. A
            // random clear or hashed value is read but not checked.
            if (!error.isEmpty())
                QVERIFY2(error.startsWith(QStringLiteral("The settings file \"%1\"").arg(iniPath())),
                         qPrintable(error));
            else if (kind == Kind::Nothing)
                QVERIFY(checks(folder(), DefaultPassword));
        }
    }

    // The file after a change: the value replaced or added, every other byte kept.
    void withStoredValue_data() {
        // "H" is the stored value written in, and each row's "after" is the exact expected file.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // An empty file gets a section and a key, both ending in CRLF.
        QTest::newRow("empty file") << QByteArray() << QByteArray("[Pas]\r\nPass=H\r\n");
        QTest::newRow("other sections")
            << QByteArray("; made by hand\r\n[Main]\r\nKey=1")
            << QByteArray("; made by hand\r\n[Main]\r\nKey=1\r\n[Pas]\r\nPass=H\r\n");
        // Pass under [A] is left alone. Under [Pas] the line "pass = old " is replaced where it
        // stands, since key names match in any case; the lines around it stay.
        QTest::newRow("value replaced") << QByteArray("; c\r\n[A]\r\nPass=keep\r\n\r\n[Pas]\r\n; "
                                                      "note\r\nX=1\r\npass = old \r\nY=2\r\n[B]\r\nZ=3\r\n")
                                        << QByteArray("; c\r\n[A]\r\nPass=keep\r\n\r\n[Pas]\r\n; "
                                                      "note\r\nX=1\r\nPass=H\r\nY=2\r\n[B]\r\nZ=3\r\n");
        // The key goes after the section's last entry, before the blank line and the comment of
        // the next section. It is written with CRLF, while the rest of the file keeps its bare LF.
        QTest::newRow("key added after the section's entries")
            << QByteArray("[Pas]\nX=1\n\n; about B\n[B]\nZ=3\n")
            << QByteArray("[Pas]\nX=1\nPass=H\r\n\n; about B\n[B]\nZ=3\n");
        // A section heading at the very end, with no break, gets a CRLF before the new key.
        QTest::newRow("key added to a section at the end without a break")
            << QByteArray("[A]\r\nK=v\r\n[PAS]") << QByteArray("[A]\r\nK=v\r\n[PAS]\r\nPass=H\r\n");
        QTest::newRow("two sections, two keys: both replaced")
            << QByteArray("[Pas]\r\nPass=a\r\n[Pas]\r\nPass=b\r\n")
            << QByteArray("[Pas]\r\nPass=H\r\n[Pas]\r\nPass=H\r\n");
        // A commented line is no entry, so the new key goes right after the heading, and the
        // comment is kept.
        QTest::newRow("commented key kept")
            << QByteArray("[Pas]\r\n;Pass=a\r\n") << QByteArray("[Pas]\r\nPass=H\r\n;Pass=a\r\n");
        // Files in UTF-8 with a mark and in UTF-16 of either byte order get the new lines in their
        // own encoding.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Ч]\r\nК=д\r\n")
                                         << QByteArray("\xEF\xBB\xBF[Ч]\r\nК=д\r\n[Pas]\r\nPass=H\r\n");
        QTest::newRow("UTF-16 LE") << utf16le(QStringLiteral("[Pas]\r\nPass=старый\r\n; ещё\r\n"))
                                   << utf16le(QStringLiteral("[Pas]\r\nPass=H\r\n; ещё\r\n"));
        QTest::newRow("UTF-16 BE") << utf16be(QStringLiteral("[Ч]\r\n"))
                                   << utf16be(QStringLiteral("[Ч]\r\n[Pas]\r\nPass=H\r\n"));
        // A last value without a break is replaced without adding one; the NUL and 0xFF bytes of
        // the other section are kept. Both arrays are 22 bytes long.
        QTest::newRow("Windows-1251 and a NUL kept")
            << QByteArray("[\xD7]\r\n\x00\xFF\r\n[Pas]\r\nPass=x", 22)
            << QByteArray("[\xD7]\r\n\x00\xFF\r\n[Pas]\r\nPass=H", 22);
    }
    void withStoredValue() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(teacher::withStoredValue(before, "H"), after);
    }

    // A change stores a fresh hash that the next check reads; a clear value of an older
    // installation is replaced, and the rest of the file survives.
    void changeStoresHash() {
        // A clear value written the way an older installation kept it is replaced by a hash, and
        // the lines around it stay.
        const QByteArray before = "; school settings\r\n[Pas]\r\nPass=old\r\n[Other]\r\nA=1\r\n";
        putIni(&before);
        QVERIFY(checks(folder(), QStringLiteral("old")));
        QCOMPARE(change(folder(), QStringLiteral("old"), QStringLiteral("Новый")), ChangeOutcome::Changed);
        QVERIFY(checks(folder(), QStringLiteral("Новый")));
        QVERIFY(!checks(folder(), QStringLiteral("old")));
        QVERIFY(!checks(folder(), DefaultPassword));
        QCOMPARE(teacher::readStoredPassword(folder()).kind, Kind::Hashed);

        const QByteArray after = readAll(iniPath());
        QVERIFY(after.startsWith("; school settings\r\n[Pas]\r\nPass=$argon2id$"));
        QVERIFY(after.endsWith("\r\n[Other]\r\nA=1\r\n"));
        // Neither the old nor the new password is left in the file, in UTF-8 or in Windows-1251.
        QVERIFY(!after.contains("old"));
        QVERIFY(!after.contains(QStringLiteral("Новый").toUtf8()));
        QVERIFY(!after.contains(cp1251(QStringLiteral("Новый"))));
        // The lock taken for the change is gone once the change is done.
        QVERIFY(!QFileInfo::exists(iniPath() + QStringLiteral(".lock")));

        // A fresh salt each time: the same password never gives the same line.
        QCOMPARE(change(folder(), QStringLiteral("Новый"), QStringLiteral("Новый")), ChangeOutcome::Changed);
        // Changing to the same password still gives different bytes, because each change takes a
        // fresh salt.
        QVERIFY(readAll(iniPath()) != after);
    }

    // The cost written in normal use is at least 19 MiB and 2 passes. 19 MiB is 19 × 1024 = 19456
    // KiB, which is the m= in the line written.
    void writtenCost() {
        const teacher::HashCost cost = teacher::writtenHashCost();
        QVERIFY(cost.memLimit >= std::size_t(19) << 20);
        QVERIFY(cost.opsLimit >= 2);
        QTemporaryDir dir;
        teacher::setHashCost(cost);
        change(dir.path(), DefaultPassword, QStringLiteral("x"));
        teacher::setHashCost(teacher::minimumHashCost());
        const QByteArray ini = readAll(dir.filePath(QStringLiteral("brovinta.ini")));
        QVERIFY2(ini.startsWith("[Pas]\r\nPass=$argon2id$v=19$m=19456,t=2,p=1$"), ini.constData());
        // Checked at the minimum cost setting: a hash written at another cost is still verified.
        QVERIFY(teacher::checkPassword(dir.path(), secret(QStringLiteral("x"))));
    }

    // A wrong old password, including the right one with a trailing blank, leaves the file's bytes
    // as they were.
    void wrongOldPasswordChangesNothing() {
        const QByteArray before = "[Pas]\r\nPass=" + m_hash + "\r\n";
        putIni(&before);
        QCOMPARE(change(folder(), DefaultPassword, QStringLiteral("new")), ChangeOutcome::WrongOldPassword);
        QCOMPARE(change(folder(), HashedPassword + u' ', QStringLiteral("new")),
                 ChangeOutcome::WrongOldPassword);
        QCOMPARE(readAll(iniPath()), before);
        // With no file, a wrong old password creates none.
        removeIni();
        QCOMPARE(change(folder(), QStringLiteral("00000"), QStringLiteral("new")),
                 ChangeOutcome::WrongOldPassword);
        QVERIFY(!QFileInfo::exists(iniPath()));
    }

    // An empty new password is allowed through a change. It is stored hashed and accepted
    // afterwards, unlike an empty clear value written into the file.
    void changeCreatesFile() {
        QCOMPARE(change(folder(), DefaultPassword, QString()), ChangeOutcome::Changed);
        QVERIFY(readAll(iniPath()).startsWith("[Pas]\r\nPass=$argon2id$"));
        QVERIFY(checks(folder(), QString()));
        QVERIFY(!checks(folder(), DefaultPassword));
    }

    // A file that cannot be replaced: the error names it, and nothing changes. The permission
    // bits hold for root too, who could otherwise rename over a read-only file.
    void readOnlyFileUnchanged() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        putIni(&before);
        // Read-only for owner, group and others.
        QVERIFY(QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString message =
            errorOf([&] { change(folder(), QStringLiteral("old"), QStringLiteral("new")); });
        QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(iniPath()));
        QCOMPARE(readAll(iniPath()), before);
        // Owner, group and others; the "user" bits say what the running user may do.
        QCOMPARE(QFileInfo(iniPath()).permissions() & 0x7077,
                 QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(checks(folder(), QStringLiteral("old")));
        QVERIFY(!checks(folder(), QStringLiteral("new")));
        // No temporary file is left beside the settings file.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("brovinta.ini")});
        // Gives write permission back to the owner for the slots that follow.
        QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // An installation may keep the file elsewhere and link it into the program folder: the
    // change goes to the linked file, under a lock beside it, and the link stays.
    void changeThroughLink() {
        // The settings file lives in another folder, and a link to it stands in the program
        // folder.
        QTemporaryDir data;
        const QString target = data.filePath(QStringLiteral("brovinta.ini"));
        QVERIFY(writeAll(target, QByteArray()));
        QVERIFY(QFile::link(target, iniPath()));
        // The lock is held beside the target, not beside the link. The change then fails with the
        // busy message, which names the link path.
        QLockFile held(target + QStringLiteral(".lock"));
        QVERIFY(held.tryLock());
        QCOMPARE(
            errorOf([&] { teacher::changePassword(folder(), secret(DefaultPassword), secret("new"), 200); }),
            QStringLiteral("Настройки сейчас меняет другая копия программы (%1). Повторите попытку позже.")
                .arg(iniPath()));
        held.unlock();
        QCOMPARE(change(folder(), DefaultPassword, QStringLiteral("new")), ChangeOutcome::Changed);
        // The link stays a link, the target holds the hash, and no lock or temporary file remains
        // beside the target.
        QVERIFY(QFileInfo(iniPath()).isSymLink());
        QVERIFY(readAll(target).startsWith("[Pas]\r\nPass=$argon2id$"));
        QCOMPARE(QDir(data.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("brovinta.ini")});
    }

    // A full disk is injected at each of the four write steps in turn. Every step gives the same
    // message, and every step leaves the file and its folder unchanged.
    void changeWithFullDisk() {
        const QByteArray before = "; kept\r\n[Pas]\r\nPass=old\r\n";
        putIni(&before);
        for (const auto step : {textfile::WriteStep::Open, textfile::WriteStep::Write,
                                textfile::WriteStep::Sync, textfile::WriteStep::Commit}) {
            textfile::setWriteFault(textfile::WriteFault{step, ENOSPC});
            const QString message =
                errorOf([&] { change(folder(), QStringLiteral("old"), QStringLiteral("new")); });
            // The fault is cleared before the asserts, so a failing compare does not leave it in
            // force for later slots.
            textfile::setWriteFault(std::nullopt);
            QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(iniPath()));
            QCOMPARE(readAll(iniPath()), before);
            QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("brovinta.ini")});
            QVERIFY(checks(folder(), QStringLiteral("old")));
        }
    }

    // A folder that does not exist: the change throws EWriteError and does not create the folder,
    // while a check there finds no file and accepts the default password.
    void changeInMissingFolderFails() {
        const QString gone = m_dir.filePath(QStringLiteral("gone"));
        QVERIFY_THROWS_EXCEPTION(EWriteError, change(gone, DefaultPassword, QStringLiteral("new")));
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(checks(gone, DefaultPassword));
    }

    // A copy of the program that was running before another copy changed the password: it
    // refuses the old password at once, and takes the new one.
    void runningCopySeesOtherCopysChange() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        putIni(&before);
        // This process checks before the other copy changes anything, so the checks after the
        // change show it reads the file anew.
        QVERIFY(checks(folder(), QStringLiteral("old")));
        QProcess other;
        startChangeChild(other, folder(), QStringLiteral("old"), QStringLiteral("new"));
        // The line waits in the pipe until the child reads it, so it can be sent before "ready"
        // arrives.
        other.write("go\n");
        QVERIFY(finishes(other));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("ready\nchanged\n"));
        QVERIFY(!checks(folder(), QStringLiteral("old")));
        QVERIFY(!checks(folder(), DefaultPassword));
        QVERIFY(checks(folder(), QStringLiteral("new")));
    }

    // Two teachers change the password at the same moment from the same old one: one change
    // wins, the other is told the old password is wrong; no one is told of a change that is lost.
    void twoChangesAtOnce_data() {
        // Each row runs the whole race again.
        QTest::addColumn<int>("round");
        // A race is not lost every time: a few rounds make a missing lock show.
        for (int round = 0; round < 3; ++round)
            QTest::addRow("round %d", round) << round;
    }
    // Two children change from the same old password at once: exactly one prints "changed" and one
    // "wrong", and only the winner's password works afterwards.
    void twoChangesAtOnce() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        putIni(&before);
        QProcess copies[2];
        const QString wanted[2] = {QStringLiteral("first"), QStringLiteral("second")};
        // Kills any child still running if the slot ends early, so no copy outlives the slot.
        const auto killAll = qScopeGuard([&] {
            for (QProcess& c : copies)
                if (c.state() != QProcess::NotRunning) {
                    c.kill();
                    c.waitForFinished(5000);
                }
        });
        for (int i = 0; i < 2; ++i)
            startChangeChild(copies[i], folder(), QStringLiteral("old"), wanted[i]);
        // Both children must have said "ready" before either gets its go, so both are past startup
        // and their changes start as close together as possible. Each waits up to 30 seconds in
        // steps of 100 milliseconds.
        for (QProcess& c : copies) {
            QVERIFY(c.waitForStarted(30000));
            QDeadlineTimer ready(30000);
            while (!c.canReadLine() && !ready.hasExpired())
                c.waitForReadyRead(100);
            QCOMPARE(c.readLine(), QByteArray("ready\n"));
        }
        for (QProcess& c : copies)
            c.write("go\n");
        // Flushes both go lines before waiting on either child.
        for (QProcess& c : copies)
            c.waitForBytesWritten(5000);
        QStringList outcomes;
        for (QProcess& c : copies) {
            QVERIFY(finishes(c));
            outcomes << QString::fromLatin1(c.readAllStandardOutput().trimmed());
        }
        QCOMPARE(outcomes.count(QStringLiteral("changed")), 1);
        QCOMPARE(outcomes.count(QStringLiteral("wrong")), 1);
        // The winner is either child, and wanted[winner] is the password now in force.
        const int winner = int(outcomes.indexOf(QStringLiteral("changed")));
        QVERIFY(checks(folder(), wanted[winner]));
        QVERIFY(!checks(folder(), wanted[1 - winner]));
        QVERIFY(!checks(folder(), QStringLiteral("old")));
    }

    // The settings name is joined to the folder with one separator, whether or not the folder ends
    // with one; the root folder included.
    void settingsPath() {
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/opt/brovinta/")),
                 QStringLiteral("/opt/brovinta/brovinta.ini"));
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/opt/brovinta")),
                 QStringLiteral("/opt/brovinta/brovinta.ini"));
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/")), QStringLiteral("/brovinta.ini"));
    }

    // A plain setting that cannot be written as asked: a damaged file is refused as damaged
    // before anything is changed, a value the file cannot hold as a file that cannot be
    // written; either way every byte stays.
    void refusedSettingLeavesFile_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        const QString damaged = QStringLiteral("The settings file \"%1\" cannot be used. ").arg(iniPath());
        const QString unwritable = QStringLiteral("Unable to write to %1").arg(iniPath());
        QTest::newRow("unclosed heading") << QByteArray("[Class\r\nResultsFolder=/a\r\n") << "/b"
                                          << damaged + "Line 1: a section heading without \"]\"";
        QTest::newRow("NUL after the key") << QByteArray("[Class]\r\nResultsFolder=/a\r\n\0x", 29) << "/b"
                                           << damaged + "Line 3: a NUL character";
        // A value holding a line break would add lines of its own to the file, so it is refused as
        // a file that cannot be written.
        QTest::newRow("line break in the value")
            << QByteArray("[Class]\r\nResultsFolder=/a\r\n") << "/b\r\n[Pas]" << unwritable;
        // The character cannot be represented in the file's code page, so the value is refused
        // rather than written with a replacement.
        QTest::newRow("outside the code page")
            << QByteArray("[Class]\r\nResultsFolder=/a\r\n") << QStringLiteral("/家") << unwritable;
    }

    // Both kinds of refusal leave every byte of the file, and no other file appears.
    void refusedSettingLeavesFile() {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QString, error);
        putIni(&before);
        QCOMPARE(errorOf([&] { teacher::writeSetting(folder(), "Class", "ResultsFolder", value); }), error);
        QCOMPARE(readAll(iniPath()), before);
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("brovinta.ini")});
    }
};

// Appending question lines to a test file in m_dir, with the named file checked before anything is
// written.
class AppenderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Every file of the folder with its bytes, to show that a failed append touched nothing.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, readAll(path(name)));
        return files;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The bytes appended to a file, in the file's own encoding.
    void append_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("after");
        // The block starts with an empty line, which gives blockAnsi its leading CRLF.
        const QStringList block = {
            QString(),           QStringLiteral("__________"), QStringLiteral("Вопрос"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"),          QStringLiteral("2")};
        const QByteArray blockAnsi =
            "\r\n__________\r\n" + cp1251(QStringLiteral("Вопрос")) + "\r\na\r\nb\r\nc\r\n2\r\n";
        QTest::newRow("Windows-1251") << QByteArray("T\r\n") << block << QByteArray("T\r\n") + blockAnsi;
        // The file ends without a break, so the block's empty first line ends the last line and no
        // blank line appears.
        QTest::newRow("no final break: the empty line completes it")
            << QByteArray("T\r\n__________\r\nq\r\n1\r\n2\r\n3\r\n1") << block
            << QByteArray("T\r\n__________\r\nq\r\n1\r\n2\r\n3\r\n1") + blockAnsi;
        // Without the empty line, a CRLF is put in first, so the first text does not join the line
        // "T".
        QTest::newRow("no final break: a text line starts a line of its own")
            << QByteArray("T") << block.mid(1) << QByteArray("T") + blockAnsi;
        // A lone CR already ends the line, so nothing is added before "x".
        QTest::newRow("final lone CR")
            << QByteArray("T\r") << QStringList{QStringLiteral("x")} << QByteArray("T\rx\r\n");
        // An empty file gets the line with no break in front of it.
        QTest::newRow("empty file") << QByteArray() << QStringList{QStringLiteral("x")}
                                    << QByteArray("x\r\n");
        // A character the code page lacks is written as '?'.
        QTest::newRow("missing character")
            << QByteArray("T\r\n") << QStringList{QStringLiteral("a✓b")} << QByteArray("T\r\na?b\r\n");
        QTest::newRow("UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBFT\r\n") << block
            << QByteArray("\xEF\xBB\xBFT\r\n") +
                   QStringLiteral("\r\n__________\r\nВопрос\r\na\r\nb\r\nc\r\n2\r\n").toUtf8();
        // A file holding only the mark counts as empty, and the line is written in UTF-8.
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{QStringLiteral("✓")}
                                         << QByteArray("\xEF\xBB\xBF") + QStringLiteral("✓\r\n").toUtf8();
        // The missing break is added in UTF-16 as well.
        QTest::newRow("UTF-16 LE without final break")
            << utf16le(QStringLiteral("T")) << QStringList{QStringLiteral("Вопрос✓")}
            << utf16le(QStringLiteral("T\r\nВопрос✓\r\n"));
        QTest::newRow("UTF-16 BE") << utf16be(QStringLiteral("T\r\n")) << block
                                   << utf16be(QStringLiteral(
                                          "T\r\n\r\n__________\r\nВопрос\r\na\r\nb\r\nc\r\n2\r\n"));
        // An empty list leaves the file as it was.
        QTest::newRow("nothing to add") << QByteArray("T\r\n") << QStringList() << QByteArray("T\r\n");
    }
    void append() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, after);
        QVERIFY(writeAll(path(QStringLiteral("Test_0.tr")), before));
        teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_0.tr"), lines);
        QCOMPARE(readAll(path(QStringLiteral("Test_0.tr"))), after);
    }

    // Names typed into the file box: the named file or an error, never another file.
    void badNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString notFound = QStringLiteral("The specified file was not found");
        const QString denied = QStringLiteral("File access denied");
        // The box's placeholder text is not a file.
        QTest::newRow("the box's own text") << QStringLiteral("Выберите тест") << notFound;
        QTest::newRow("empty") << QString() << notFound;
        // ".", "..", and folders, with or without a trailing separator, are refused as access
        // denied.
        QTest::newRow("parent folder") << QStringLiteral("..") << denied;
        QTest::newRow("this folder") << QStringLiteral(".") << denied;
        QTest::newRow("a folder") << QStringLiteral("sub.tr") << denied;
        QTest::newRow("folder with separator") << m_dir.filePath(QStringLiteral("sub.tr")) + u'/' << denied;
        // The path climbs out of the folder and back down into a subfolder that does not exist.
        QTest::newRow("up and back") << QStringLiteral("../x/Test_0.tr") << notFound;
        // 9 + 291 = 300 characters.
        QTest::newRow("300 characters") << QStringLiteral("Test_0.tr") + QString(291, u'x') << notFound;
        QTest::newRow("line break") << QStringLiteral("Test_0.tr\n") << notFound;
        QTest::newRow("NUL") << QStringLiteral("Test_0.tr") + QChar(0) + QStringLiteral("x") << notFound;
        QTest::newRow("tab") << QStringLiteral("Test_0\t.tr") << notFound;
        // The missing character is not turned into '?' for matching, so the name does not reach
        // Test_0.tr.
        QTest::newRow("character the code page lacks") << QStringLiteral("Test_0.t✓") << notFound;
        // The '?' is not expanded as a wildcard, even though Test_0.tr and Test_1.tr both exist.
        QTest::newRow("wildcard") << QStringLiteral("Test_?.tr") << notFound;
    }
    // Two test files and the folder "sub.tr" exist for each row. The snapshot holds files only, so
    // the expected message and the unchanged bytes together show that nothing was written.
    void badNames() {
        QFETCH(QString, name);
        QFETCH(QString, error);
        QVERIFY(writeAll(path(QStringLiteral("Test_0.tr")), "T\r\n"));
        QVERIFY(writeAll(path(QStringLiteral("Test_1.tr")), "T\r\n"));
        QDir(m_dir.path()).mkpath(QStringLiteral("sub.tr"));
        const auto before = snapshot();
        QString message;
        try {
            teacher::appendQuestionLines(m_dir.path(), name, {QStringLiteral("x")});
        } catch (const teacher::EInOutError& e) {
            message = e.message();
        }
        QCOMPARE(message, error);
        QCOMPARE(snapshot(), before);
    }

    // A name longer than the 80 bytes the box passes on is no file, even where its first 80
    // bytes name one: the cut would append to another test.
    void nameLongerThan80IsNotFound() {
        // 1 + 76 + 3 = 80 characters; a name of that length is still appended to.
        const QString name80 = QStringLiteral("Т") + QString(76, u'x') + QStringLiteral(".tr");
        QCOMPARE(name80.size(), 80);
        QVERIFY(writeAll(path(name80), "T\r\n"));
        teacher::appendQuestionLines(m_dir.path(), name80, {QStringLiteral("x")});
        QCOMPARE(readAll(path(name80)), QByteArray("T\r\nx\r\n"));
        const auto before = snapshot();
        QString message;
        try {
            // Four more characters: the first 80 name the file above, yet the append reports it as
            // not found.
            teacher::appendQuestionLines(m_dir.path(), name80 + QStringLiteral("yyyy"),
                                         {QStringLiteral("y")});
        } catch (const teacher::EInOutError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("The specified file was not found"));
        QCOMPARE(snapshot(), before);
        // Longer than 80 characters, the path comes back empty.
        QCOMPARE(teacher::questionFilePath(QStringLiteral("/f"), QString(81, u'a')), QString());
    }

    // The append goes to the link's target, and the link stays a link.
    void appendThroughLink() {
        QTemporaryDir data;
        const QString target = data.filePath(QStringLiteral("Test_5.tr"));
        QVERIFY(writeAll(target, "T\r\n"));
        QVERIFY(QFile::link(target, path(QStringLiteral("Test_5.tr"))));
        teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_5.tr"), {QStringLiteral("x")});
        QVERIFY(QFileInfo(path(QStringLiteral("Test_5.tr"))).isSymLink());
        QCOMPARE(readAll(target), QByteArray("T\r\nx\r\n"));
        // Removes the link, so later snapshots of the folder do not list it.
        QFile::remove(path(QStringLiteral("Test_5.tr")));
    }

    // A write that fails at any step, a full disk half-way included, leaves the file as it was.
    void writeFaultLeavesFile_data() {
        // Each row injects one errno at one write step, and expects the message that step reports.
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot create")
            << int(textfile::WriteStep::Open) << EACCES << QStringLiteral("File access denied");
        QTest::newRow("disk full half-way")
            << int(textfile::WriteStep::Write) << ENOSPC << QStringLiteral("Disk full");
        // EIO has no text of its own here, so the platform's message is expected.
        QTest::newRow("sync") << int(textfile::WriteStep::Sync) << EIO
                              << QString::fromLocal8Bit(std::strerror(EIO));
        QTest::newRow("rename") << int(textfile::WriteStep::Commit) << ENOSPC << QStringLiteral("Disk full");
    }
    void writeFaultLeavesFile() {
        QFETCH(int, step);
        QFETCH(int, error);
        QFETCH(QString, message);
        QVERIFY(writeAll(path(QStringLiteral("Test_0.tr")), "T\r\n__________\r\nq\r\n1\r\n2\r\n3\r\n1\r\n"));
        const auto before = snapshot();
        // Applies to every write until it is cleared, which happens before the compares.
        textfile::setWriteFault(textfile::WriteFault{textfile::WriteStep(step), error});
        QString caught;
        try {
            teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_0.tr"),
                                         {QString(), QStringLiteral("__________"), QStringLiteral("q2"),
                                          QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                          QStringLiteral("1")});
        } catch (const teacher::EInOutError& e) {
            caught = e.message();
        }
        textfile::setWriteFault(std::nullopt);
        QCOMPARE(caught, message);
        QCOMPARE(snapshot(), before);
    }

    void readOnlyFileUnchanged() {
        QVERIFY(writeAll(path(QStringLiteral("Test_0.tr")), "T\r\n"));
        const auto before = snapshot();
        // Makes the test file read-only for as long as guard lives; the slot is skipped where this
        // cannot be done.
        ReadOnlyFile guard(path(QStringLiteral("Test_0.tr")));
        if (!guard.ok())
            QSKIP(ReadOnlyFile::whyNot());
        QString message;
        try {
            teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_0.tr"), {QStringLiteral("x")});
        } catch (const teacher::EInOutError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("File access denied"));
        QCOMPARE(snapshot(), before);
    }

    // Lists only regular files ending in ".tr" in any case. Hidden files, folders, "notes.txt" and
    // "x.tr.bak" are left out. The rest are sorted without regard to case, so "c.TR" comes before
    // "Test_1.tr".
    void testFileNames() {
        QTemporaryDir dir;
        for (const char* name : {"b.tr", "Test_1.tr", "a.tr", "c.TR", "notes.txt", "x.tr.bak", ".hidden.tr"})
            QVERIFY(writeAll(dir.filePath(QString::fromLatin1(name)), "T\r\n"));
        QDir(dir.path()).mkpath(QStringLiteral("folder.tr"));
        QCOMPARE(teacher::testFileNames(dir.path()),
                 (QStringList{QStringLiteral("a.tr"), QStringLiteral("b.tr"), QStringLiteral("c.TR"),
                              QStringLiteral("Test_1.tr")}));
    }
};

// QCoreApplication comes first, because both child modes and QTest use applicationFilePath.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child modes return before any test runs, so a started copy only does its one check or
    // change.
    if (argc == 4 && qstrcmp(argv[1], kCheckChild) == 0)
        return runCheckChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && qstrcmp(argv[1], kChangeChild) == 0)
        return runChangeChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                              QString::fromLocal8Bit(argv[4]));
    // Each object lives in its own block, so its temporary folder is gone before the next one
    // runs. Their statuses are ORed, so a failure in either gives a non-zero exit.
    int status = 0;
    {
        PasswordTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        AppenderTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_password.moc"
