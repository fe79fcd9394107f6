// The teacher password store and the question appender, without windows.
//
// Secrets are compared as booleans only, so that a failing check prints no password or hash.
#include "FileBytes.h"
#include "PasswordStore.h"
#include "QuestionAppender.h"
#include "ReadOnlyFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using teacher::PasswordStore;

namespace {

const QString DefaultPassword = QStringLiteral(BROVINTA_DEFAULT_PASSWORD);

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

QByteArray utf16le(const QString& s) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

QByteArray utf16be(const QString& s) {
    QByteArray out("\xFE\xFF", 2);
    for (QChar c : s) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

} // namespace

class PasswordTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_hash; // a stored hash of HashedPassword
    const QString HashedPassword = QStringLiteral("Пароль 1");

    QString iniPath() const { return m_dir.filePath(QStringLiteral("brovinta.ini")); }
    void putIni(const QByteArray* bytes) {
        QFile::remove(iniPath());
        if (bytes)
            QVERIFY(writeAll(iniPath(), *bytes));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        teacher::setHashCost(teacher::minimumHashCost());
        PasswordStore store;
        store.load(m_dir.path());
        store.change(HashedPassword);
        const QByteArray file = readAll(iniPath());
        const qsizetype at = file.indexOf("Pass=");
        QVERIFY(at >= 0);
        m_hash = file.mid(at + 5).trimmed();
        QVERIFY(m_hash.startsWith("$argon2id$"));
        QFile::remove(iniPath());
    }

    // The password check over every form the settings file can take.
    void check_data() {
        QTest::addColumn<bool>("hasFile");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("stored");

        const int nothing = int(PasswordStore::Stored::Nothing), clear = int(PasswordStore::Stored::Clear),
                  hashed = int(PasswordStore::Stored::Hashed);
        const QByteArray clearIni = "[Pas]\r\nPass=secret\r\n";
        const QByteArray hashIni = "; settings\r\n[Pas]\r\nPass=" + m_hash + "\r\n";
        QTest::newRow("no file: default") << false << QByteArray() << DefaultPassword << true << nothing;
        QTest::newRow("no file: other")
            << false << QByteArray() << QStringLiteral("00000") << false << nothing;
        QTest::newRow("no file: empty") << false << QByteArray() << QString() << false << nothing;
        QTest::newRow("no file: default and blank")
            << false << QByteArray() << DefaultPassword + u' ' << false << nothing;
        QTest::newRow("no section") << true << QByteArray("[Other]\r\nPass=secret\r\n") << DefaultPassword
                                    << true << nothing;
        QTest::newRow("no section: other key") << true << QByteArray("[Other]\r\nPass=secret\r\n")
                                               << QStringLiteral("secret") << false << nothing;
        QTest::newRow("no key") << true << QByteArray("[Pas]\r\nPassword=secret\r\n") << DefaultPassword
                                << true << nothing;
        QTest::newRow("empty file") << true << QByteArray() << DefaultPassword << true << nothing;
        QTest::newRow("empty value: empty")
            << true << QByteArray("[Pas]\r\nPass=\r\n") << QString() << true << clear;
        QTest::newRow("empty value: default")
            << true << QByteArray("[Pas]\r\nPass=\r\n") << DefaultPassword << false << clear;
        QTest::newRow("clear") << true << clearIni << QStringLiteral("secret") << true << clear;
        QTest::newRow("clear: default no more") << true << clearIni << DefaultPassword << false << clear;
        QTest::newRow("clear: case") << true << clearIni << QStringLiteral("Secret") << false << clear;
        QTest::newRow("clear: leading blank")
            << true << clearIni << QStringLiteral(" secret") << false << clear;
        QTest::newRow("clear: trailing blank")
            << true << clearIni << QStringLiteral("secret ") << false << clear;
        QTest::newRow("clear: prefix") << true << clearIni << QStringLiteral("secre") << false << clear;
        QTest::newRow("clear: inner blank")
            << true << QByteArray("[Pas]\r\nPass=my pass\r\n") << QStringLiteral("my pass") << true << clear;
        QTest::newRow("clear: inner blank missing")
            << true << QByteArray("[Pas]\r\nPass=my pass\r\n") << QStringLiteral("mypass") << false << clear;
        QTest::newRow("clear: blanks around the value are not part of it")
            << true << QByteArray("[Pas]\r\nPass =  secret  \r\n") << QStringLiteral("secret") << true
            << clear;
        QTest::newRow("clear: quotes are not part of it")
            << true << QByteArray("[Pas]\r\nPass=\"secret\"\r\n") << QStringLiteral("secret") << true
            << clear;
        QTest::newRow("names without case")
            << true << QByteArray("[pAS]\npASS=secret\n") << QStringLiteral("secret") << true << clear;
        QTest::newRow("clear: Windows-1251")
            << true << QByteArray("[Pas]\r\nPass=") + cp1251(QStringLiteral("пароль")) + "\r\n"
            << QStringLiteral("пароль") << true << clear;
        QTest::newRow("clear: UTF-8 with mark")
            << true << QByteArray("\xEF\xBB\xBF[Pas]\r\nPass=") + QStringLiteral("пароль").toUtf8() + "\r\n"
            << QStringLiteral("пароль") << true << clear;
        QTest::newRow("clear: UTF-16") << true << utf16le(QStringLiteral("[Pas]\r\nPass=пароль\r\n"))
                                       << QStringLiteral("пароль") << true << clear;
        QTest::newRow("hashed") << true << hashIni << HashedPassword << true << hashed;
        QTest::newRow("hashed: wrong") << true << hashIni << QStringLiteral("Пароль 2") << false << hashed;
        QTest::newRow("hashed: case") << true << hashIni << QStringLiteral("пароль 1") << false << hashed;
        QTest::newRow("hashed: blank") << true << hashIni << HashedPassword + u' ' << false << hashed;
        QTest::newRow("hashed: the hash itself")
            << true << hashIni << QString::fromLatin1(m_hash) << false << hashed;
        QTest::newRow("hashed: default") << true << hashIni << DefaultPassword << false << hashed;
        const QByteArray cut = m_hash.left(m_hash.size() - 4);
        QTest::newRow("cut hash is clear")
            << true << QByteArray("[Pas]\r\nPass=" + cut) << QString::fromLatin1(cut) << true << clear;
        QTest::newRow("cut hash: password")
            << true << QByteArray("[Pas]\r\nPass=" + cut) << HashedPassword << false << clear;
        const QByteArray dollar = "$argon2id$v=19$m=8,t=1,p=1$abc";
        QTest::newRow("dollar, not a hash")
            << true << QByteArray("[Pas]\r\nPass=" + dollar) << QString::fromLatin1(dollar) << true << clear;
        QTest::newRow("lone dollar") << true << QByteArray("[Pas]\r\nPass=$") << QStringLiteral("$") << true
                                     << clear;
        const QString v2047(2047, u'x');
        QTest::newRow("2047 characters")
            << true << QByteArray("[Pas]\r\nPass=") + v2047.toLatin1() << v2047 << true << clear;
        QTest::newRow("2048 characters read as 2047")
            << true << QByteArray("[Pas]\r\nPass=") + v2047.toLatin1() + "y" << v2047 << true << clear;
        QTest::newRow("2048 characters: all of them")
            << true << QByteArray("[Pas]\r\nPass=") + v2047.toLatin1() + "y" << v2047 + u'y' << false
            << clear;
        QTest::newRow("1 MB line") << true << QByteArray("[Pas]\r\nPass=") + QByteArray(1 << 20, 'a')
                                   << QString(2047, u'a') << true << clear;
    }
    void check() {
        QFETCH(bool, hasFile);
        QFETCH(QByteArray, ini);
        QFETCH(QString, entered);
        QFETCH(bool, accepted);
        QFETCH(int, stored);
        putIni(hasFile ? &ini : nullptr);
        PasswordStore store;
        store.load(m_dir.path());
        QCOMPARE(int(store.stored()), stored);
        const bool result = store.check(entered);
        QVERIFY2(result == accepted,
                 accepted ? "a right password was refused" : "a wrong password was accepted");
    }

    // What counts as a hash: only the complete string form, with costs a login can afford.
    void isPasswordHash_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("hash");
        QTest::newRow("ours") << m_hash << true;
        QTest::newRow("cut short") << m_hash.left(m_hash.size() - 1) << false;
        QTest::newRow("one more character") << m_hash + "A" << false;
        QTest::newRow("padded") << m_hash + "=" << false;
        QTest::newRow("trailing blank") << m_hash + " " << false;
        QByteArray huge = m_hash;
        huge.replace("m=8,", "m=4194304,");
        QTest::newRow("4 GiB of memory") << huge << false;
        QByteArray slow = m_hash;
        slow.replace(",t=1,", ",t=4000000000,");
        QTest::newRow("endless passes") << slow << false;
        QByteArray other = m_hash;
        other.replace("$argon2id$", "$argon2i$");
        QTest::newRow("argon2i") << other << false;
        QTest::newRow("prefix only") << QByteArray("$argon2id$") << false;
        QTest::newRow("dollar") << QByteArray("$") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void isPasswordHash() {
        QFETCH(QByteArray, value);
        QFETCH(bool, hash);
        QCOMPARE(teacher::isPasswordHash(value), hash);
    }

    // Bytes no one meant as settings: loading never fails, and the dialogs still answer.
    void badSettingsFiles() {
        QRandomGenerator random(20261216);
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes(int(random.bounded(1, 4000)), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(random.bounded(256));
            if (round % 3 == 0)
                bytes.prepend("[Pas]\r\nPass=");
            if (round % 5 == 0)
                bytes.prepend(round % 2 ? "\xFF\xFE" : "\xEF\xBB\xBF");
            putIni(&bytes);
            PasswordStore store;
            store.load(m_dir.path());
            store.check(DefaultPassword);
            if (store.stored() == PasswordStore::Stored::Nothing)
                QVERIFY(store.check(DefaultPassword));
        }
    }

    // The file after a change: the value replaced or added, every other byte kept.
    void withStoredValue_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("empty file") << QByteArray() << QByteArray("[Pas]\r\nPass=H\r\n");
        QTest::newRow("other sections")
            << QByteArray("; made by hand\r\n[Main]\r\nKey=1")
            << QByteArray("; made by hand\r\n[Main]\r\nKey=1\r\n[Pas]\r\nPass=H\r\n");
        QTest::newRow("value replaced") << QByteArray("; c\r\n[A]\r\nPass=keep\r\n\r\n[Pas]\r\n; "
                                                      "note\r\nX=1\r\npass = old \r\nY=2\r\n[B]\r\nZ=3\r\n")
                                        << QByteArray("; c\r\n[A]\r\nPass=keep\r\n\r\n[Pas]\r\n; "
                                                      "note\r\nX=1\r\nPass=H\r\nY=2\r\n[B]\r\nZ=3\r\n");
        QTest::newRow("key added after the section's entries")
            << QByteArray("[Pas]\nX=1\n\n; about B\n[B]\nZ=3\n")
            << QByteArray("[Pas]\nX=1\nPass=H\r\n\n; about B\n[B]\nZ=3\n");
        QTest::newRow("key added to a section at the end without a break")
            << QByteArray("[A]\r\nK=v\r\n[PAS]") << QByteArray("[A]\r\nK=v\r\n[PAS]\r\nPass=H\r\n");
        QTest::newRow("two sections, two keys: both replaced")
            << QByteArray("[Pas]\r\nPass=a\r\n[Pas]\r\nPass=b\r\n")
            << QByteArray("[Pas]\r\nPass=H\r\n[Pas]\r\nPass=H\r\n");
        QTest::newRow("commented key kept")
            << QByteArray("[Pas]\r\n;Pass=a\r\n") << QByteArray("[Pas]\r\nPass=H\r\n;Pass=a\r\n");
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[Ч]\r\nК=д\r\n")
                                         << QByteArray("\xEF\xBB\xBF[Ч]\r\nК=д\r\n[Pas]\r\nPass=H\r\n");
        QTest::newRow("UTF-16 LE") << utf16le(QStringLiteral("[Pas]\r\nPass=старый\r\n; ещё\r\n"))
                                   << utf16le(QStringLiteral("[Pas]\r\nPass=H\r\n; ещё\r\n"));
        QTest::newRow("UTF-16 BE") << utf16be(QStringLiteral("[Ч]\r\n"))
                                   << utf16be(QStringLiteral("[Ч]\r\n[Pas]\r\nPass=H\r\n"));
        QTest::newRow("Windows-1251 and a NUL kept")
            << QByteArray("[\xD7]\r\n\x00\xFF\r\n[Pas]\r\nPass=x", 22)
            << QByteArray("[\xD7]\r\n\x00\xFF\r\n[Pas]\r\nPass=H", 22);
    }
    void withStoredValue() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QCOMPARE(teacher::withStoredValue(before, "H"), after);
    }

    // A change stores a fresh hash that a later start reads back; a clear value of an older
    // installation is replaced, and the rest of the file survives.
    void changeStoresHash() {
        const QByteArray before = "; school settings\r\n[Pas]\r\nPass=old\r\n[Other]\r\nA=1\r\n";
        putIni(&before);
        PasswordStore store;
        store.load(m_dir.path());
        QVERIFY(store.check(QStringLiteral("old")));
        store.change(QStringLiteral("Новый"));
        QVERIFY(store.check(QStringLiteral("Новый")));
        QVERIFY(!store.check(QStringLiteral("old")));

        const QByteArray after = readAll(iniPath());
        QVERIFY(after.startsWith("; school settings\r\n[Pas]\r\nPass=$argon2id$"));
        QVERIFY(after.endsWith("\r\n[Other]\r\nA=1\r\n"));
        QVERIFY(!after.contains("old"));
        QVERIFY(!after.contains(QStringLiteral("Новый").toUtf8()));
        QVERIFY(!after.contains(cp1251(QStringLiteral("Новый"))));

        PasswordStore restarted;
        restarted.load(m_dir.path());
        QCOMPARE(restarted.stored(), PasswordStore::Stored::Hashed);
        QVERIFY(restarted.check(QStringLiteral("Новый")));
        QVERIFY(!restarted.check(DefaultPassword));

        // A fresh salt each time: the same password never gives the same line.
        store.change(QStringLiteral("Новый"));
        QVERIFY(readAll(iniPath()) != after);
    }

    void changeCreatesFile() {
        putIni(nullptr);
        PasswordStore store;
        store.load(m_dir.path());
        store.change(QString());
        QVERIFY(readAll(iniPath()).startsWith("[Pas]\r\nPass=$argon2id$"));
        QVERIFY(store.check(QString()));
        QVERIFY(!store.check(DefaultPassword));
    }

    // A file that cannot be replaced: the error names it, and nothing changes.
    void changeFailureChangesNothing() {
        const QByteArray before = "[Pas]\r\nPass=old\r\n";
        putIni(&before);
        PasswordStore store;
        store.load(m_dir.path());
        {
            ReadOnlyFile guard(iniPath());
            if (!guard.ok())
                QSKIP(ReadOnlyFile::whyNot());
            QString message;
            try {
                store.change(QStringLiteral("new"));
            } catch (const PlatformError& e) {
                message = e.message();
            }
            QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(iniPath()));
        }
        QCOMPARE(readAll(iniPath()), before);
        QVERIFY(store.check(QStringLiteral("old")));
        QVERIFY(!store.check(QStringLiteral("new")));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("brovinta.ini")});
    }

    // An installation may keep the file elsewhere and link it into the program folder: the
    // change goes to the linked file and the link stays.
    void changeThroughLink() {
        QTemporaryDir data;
        const QString target = data.filePath(QStringLiteral("brovinta.ini"));
        QVERIFY(writeAll(target, QByteArray()));
        QFile::remove(iniPath());
        QVERIFY(QFile::link(target, iniPath()));
        PasswordStore store;
        store.load(m_dir.path());
        store.change(QStringLiteral("new"));
        QVERIFY(QFileInfo(iniPath()).isSymLink());
        QVERIFY(readAll(target).startsWith("[Pas]\r\nPass=$argon2id$"));
        QFile::remove(iniPath());
    }

    // The INI reader runs an unclosed heading on into the next line, so this file's Pass is in
    // no Pas section it knows: a hash written there would be lost at the next start.
    void changeRefusesWhatItCannotReadBack() {
        const QByteArray before = "[\r\n[Pas]\r\nPass=old\r\n";
        putIni(&before);
        PasswordStore store;
        store.load(m_dir.path());
        QVERIFY(store.check(DefaultPassword));
        QVERIFY_THROWS_EXCEPTION(EWriteError, store.change(QStringLiteral("new")));
        QCOMPARE(readAll(iniPath()), before);
        QVERIFY(store.check(DefaultPassword));
    }

    void changeWithFullDisk() {
        const QByteArray before = "; kept\r\n[Pas]\r\nPass=old\r\n";
        putIni(&before);
        PasswordStore store;
        store.load(m_dir.path());
        for (const auto step : {textfile::WriteStep::Open, textfile::WriteStep::Write,
                                textfile::WriteStep::Sync, textfile::WriteStep::Commit}) {
            textfile::setWriteFault(textfile::WriteFault{step, ENOSPC});
            QString message;
            try {
                store.change(QStringLiteral("new"));
            } catch (const PlatformError& e) {
                message = e.message();
            }
            textfile::setWriteFault(std::nullopt);
            QCOMPARE(message, QStringLiteral("Unable to write to %1").arg(iniPath()));
            QCOMPARE(readAll(iniPath()), before);
            QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("brovinta.ini")});
            QVERIFY(store.check(QStringLiteral("old")));
            QVERIFY(!store.check(QStringLiteral("new")));
        }
    }

    void changeInMissingFolderFails() {
        PasswordStore store;
        const QString gone = m_dir.filePath(QStringLiteral("gone"));
        store.load(gone);
        QVERIFY_THROWS_EXCEPTION(EWriteError, store.change(QStringLiteral("new")));
        QVERIFY(!QFileInfo::exists(gone));
        QVERIFY(store.check(DefaultPassword));
    }

    void settingsPath() {
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/opt/brovinta/")),
                 QStringLiteral("/opt/brovinta/brovinta.ini"));
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/opt/brovinta")),
                 QStringLiteral("/opt/brovinta/brovinta.ini"));
        QCOMPARE(teacher::settingsPathIn(QStringLiteral("/")), QStringLiteral("/brovinta.ini"));
    }
};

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
        const QStringList block = {
            QString(),           QStringLiteral("__________"), QStringLiteral("Вопрос"), QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"),          QStringLiteral("2")};
        const QByteArray blockAnsi =
            "\r\n__________\r\n" + cp1251(QStringLiteral("Вопрос")) + "\r\na\r\nb\r\nc\r\n2\r\n";
        QTest::newRow("Windows-1251") << QByteArray("T\r\n") << block << QByteArray("T\r\n") + blockAnsi;
        QTest::newRow("no final break: the empty line completes it")
            << QByteArray("T\r\n__________\r\nq\r\n1\r\n2\r\n3\r\n1") << block
            << QByteArray("T\r\n__________\r\nq\r\n1\r\n2\r\n3\r\n1") + blockAnsi;
        QTest::newRow("no final break: a text line starts a line of its own")
            << QByteArray("T") << block.mid(1) << QByteArray("T") + blockAnsi;
        QTest::newRow("final lone CR")
            << QByteArray("T\r") << QStringList{QStringLiteral("x")} << QByteArray("T\rx\r\n");
        QTest::newRow("empty file") << QByteArray() << QStringList{QStringLiteral("x")}
                                    << QByteArray("x\r\n");
        QTest::newRow("missing character")
            << QByteArray("T\r\n") << QStringList{QStringLiteral("a✓b")} << QByteArray("T\r\na?b\r\n");
        QTest::newRow("UTF-8 with mark")
            << QByteArray("\xEF\xBB\xBFT\r\n") << block
            << QByteArray("\xEF\xBB\xBFT\r\n") +
                   QStringLiteral("\r\n__________\r\nВопрос\r\na\r\nb\r\nc\r\n2\r\n").toUtf8();
        QTest::newRow("UTF-8 mark only") << QByteArray("\xEF\xBB\xBF") << QStringList{QStringLiteral("✓")}
                                         << QByteArray("\xEF\xBB\xBF") + QStringLiteral("✓\r\n").toUtf8();
        QTest::newRow("UTF-16 LE without final break")
            << utf16le(QStringLiteral("T")) << QStringList{QStringLiteral("Вопрос✓")}
            << utf16le(QStringLiteral("T\r\nВопрос✓\r\n"));
        QTest::newRow("UTF-16 BE") << utf16be(QStringLiteral("T\r\n")) << block
                                   << utf16be(QStringLiteral(
                                          "T\r\n\r\n__________\r\nВопрос\r\na\r\nb\r\nc\r\n2\r\n"));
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
        QTest::newRow("the box's own text") << QStringLiteral("Выберите тест") << notFound;
        QTest::newRow("empty") << QString() << notFound;
        QTest::newRow("parent folder") << QStringLiteral("..") << denied;
        QTest::newRow("this folder") << QStringLiteral(".") << denied;
        QTest::newRow("a folder") << QStringLiteral("sub.tr") << denied;
        QTest::newRow("folder with separator") << m_dir.filePath(QStringLiteral("sub.tr")) + u'/' << denied;
        QTest::newRow("up and back") << QStringLiteral("../x/Test_0.tr") << notFound;
        QTest::newRow("300 characters") << QStringLiteral("Test_0.tr") + QString(291, u'x') << notFound;
        QTest::newRow("line break") << QStringLiteral("Test_0.tr\n") << notFound;
        QTest::newRow("NUL") << QStringLiteral("Test_0.tr") + QChar(0) + QStringLiteral("x") << notFound;
        QTest::newRow("tab") << QStringLiteral("Test_0\t.tr") << notFound;
        QTest::newRow("character the code page lacks") << QStringLiteral("Test_0.t✓") << notFound;
        QTest::newRow("wildcard") << QStringLiteral("Test_?.tr") << notFound;
    }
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
        const QString name80 = QStringLiteral("Т") + QString(76, u'x') + QStringLiteral(".tr");
        QCOMPARE(name80.size(), 80);
        QVERIFY(writeAll(path(name80), "T\r\n"));
        teacher::appendQuestionLines(m_dir.path(), name80, {QStringLiteral("x")});
        QCOMPARE(readAll(path(name80)), QByteArray("T\r\nx\r\n"));
        const auto before = snapshot();
        QString message;
        try {
            teacher::appendQuestionLines(m_dir.path(), name80 + QStringLiteral("yyyy"),
                                         {QStringLiteral("y")});
        } catch (const teacher::EInOutError& e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("The specified file was not found"));
        QCOMPARE(snapshot(), before);
        QCOMPARE(teacher::questionFilePath(QStringLiteral("/f"), QString(81, u'a')), QString());
    }

    void appendThroughLink() {
        QTemporaryDir data;
        const QString target = data.filePath(QStringLiteral("Test_5.tr"));
        QVERIFY(writeAll(target, "T\r\n"));
        QVERIFY(QFile::link(target, path(QStringLiteral("Test_5.tr"))));
        teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_5.tr"), {QStringLiteral("x")});
        QVERIFY(QFileInfo(path(QStringLiteral("Test_5.tr"))).isSymLink());
        QCOMPARE(readAll(target), QByteArray("T\r\nx\r\n"));
        QFile::remove(path(QStringLiteral("Test_5.tr")));
    }

    // A write that fails at any step, a full disk half-way included, leaves the file as it was.
    void writeFaultLeavesFile_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("cannot create")
            << int(textfile::WriteStep::Open) << EACCES << QStringLiteral("File access denied");
        QTest::newRow("disk full half-way")
            << int(textfile::WriteStep::Write) << ENOSPC << QStringLiteral("Disk full");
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

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
