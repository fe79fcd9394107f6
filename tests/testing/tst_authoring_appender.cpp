// The question appender as teachers meet it at a school: several copies of the program adding at
// once, lines that would break the test, files in UTF-16 and files nobody may write to.
#include "AnsiString.h"
#include "FileBytes.h"
#include "QuestionAppender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Name of the environment variable that turns a copy of this executable into a teacher. Its value
// is "folder|name", as twoTeachersAtOnce sets it and main splits it on '|'.
const char* const ChildVariable = "BROVINTA_APPEND_CHILD";
// Presses made by each child copy. The parent therefore expects 2 * 20 = 40 separators in the file
// and a block for every name-number pair.
constexpr int QuestionsPerTeacher = 20;

// Builds the seven editor lines of one question block: an empty line, the separator, the question,
// three variants and the right-variant line, "2" unless given. For example, block("A-3") gives "",
// "__________", "A-3", "a", "b", "c", "2". The empty first line is what ends an unterminated last
// line of the file in the "no final break" rows.
QStringList block(const QString& question, const QString& right = QStringLiteral("2")) {
    return {QString(),           QStringLiteral("__________"), question, QStringLiteral("a"),
            QStringLiteral("b"), QStringLiteral("c"),          right};
}

// Encodes text as UTF-16 little-endian behind the FF FE byte-order mark, writing each QChar as its
// low byte and then its high byte. For example, "T" becomes FF FE 54 00.
QByteArray utf16le(const QString& text) {
    QByteArray out("\xFF\xFE", 2);
    for (QChar c : text)
        out.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return out;
}

// A teacher in a copy of the program of its own: waits for the start signal, then adds its
// questions one press at a time. The exit code counts the presses not reported as added.
int teacherProcess(const QString& folder, const QString& name) {
    // The parent creates this file only after both children have started, so polling for it lines
    // up their presses. The loop polls at most 3000 times at 5 ms each, about 15 s, and then the
    // child goes on without the signal.
    const QString go = QDir(folder).filePath(QStringLiteral("go"));
    for (int i = 0; i < 3000 && !QFile::exists(go); ++i)
        QThread::msleep(5);
    // Counts only presses refused with PlatformError. Any other exception leaves the process
    // uncaught, which the parent sees as a crash rather than a count.
    int failed = 0;
    for (int i = 0; i < QuestionsPerTeacher; ++i) {
        try {
            // Each press appends one block whose question is "name-i", for example "A-7". This
            // lets the parent look for every single press in the file.
            teacher::appendQuestionLines(folder, QStringLiteral("Test_0.tr"),
                                         block(QStringLiteral("%1-%2").arg(name).arg(i)));
        } catch (const PlatformError&) {
            ++failed;
        }
    }
    // The exit code is the number of refused presses, at most 20, so 0 means every press was
    // reported as added.
    return failed;
}

} // namespace

// Runs in the parent process. Every slot writes Test_0.tr in the one temporary folder m_dir,
// overwriting whatever an earlier slot left there.
class AppenderFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Test_0.tr")); }

    // Runs one append and turns the outcome into text: an empty string on success, otherwise the
    // PlatformError message. This lets the rows compare the expected refusal with QCOMPARE.
    QString append(const QStringList& lines) {
        try {
            teacher::appendQuestionLines(m_dir.path(), QStringLiteral("Test_0.tr"), lines);
        } catch (const PlatformError& e) {
            return e.message();
        }
        return {};
    }

private slots:
    // Two teachers pressing the button 20 times each at the same moment: every press reported as
    // added is in the file, whole.
    void twoTeachersAtOnce() {
        // The file starts with a title line ending in CRLF, so the first appended block begins on
        // a fresh line.
        QVERIFY(writeAll(path(), "Title\r\n"));
        // Both children run this same executable. Only the environment variable set below makes
        // main send them to teacherProcess.
        QProcess teachers[2];
        for (int t = 0; t < 2; ++t) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // For t = 0 the value is "<folder>|A", and for t = 1 it is "<folder>|B".
            env.insert(QString::fromLatin1(ChildVariable), m_dir.path() + u'|' + QChar(u'A' + t));
            teachers[t].setProcessEnvironment(env);
            teachers[t].start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(teachers[t].waitForStarted(10000));
        }
        // Written only after both waitForStarted calls have succeeded, so neither child can begin
        // adding before the other is running.
        QVERIFY(writeAll(m_dir.filePath(QStringLiteral("go")), "go"));
        bool finished = true;
        // The wait is called before the && so that the second child is still waited for when the
        // first has timed out.
        for (QProcess& p : teachers)
            finished = p.waitForFinished(60000) && finished;
        // Kills any copy still running before a check can return from the slot while the copy is
        // still writing into m_dir.
        for (QProcess& p : teachers) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
        QVERIFY2(finished, "a teacher's copy did not finish within a minute");
        for (QProcess& p : teachers) {
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            // Exit code 0 means the appender reported all 20 presses of this teacher as added.
            QCOMPARE(p.exitCode(), 0);
        }
        // The file is decoded with ansi::toUnicode, the encoding the appender writes into a file
        // that starts with ASCII text.
        const QString text = ansi::toUnicode(readAll(path()));
        // Exactly 40 separators: no press was lost and none was written twice.
        QCOMPARE(text.count(QStringLiteral("__________")), 2 * QuestionsPerTeacher);
        // Each block is looked for with CRLF on both sides, for example
        // "\r\nB-19\r\na\r\nb\r\nc\r\n2\r\n". A match proves the block is whole and not
        // interleaved with the other teacher's lines, even though block() gave the lines with no
        // line breaks.
        for (QChar who : {u'A', u'B'})
            for (int i = 0; i < QuestionsPerTeacher; ++i)
                QVERIFY2(text.contains(QStringLiteral("\r\n%1-%2\r\na\r\nb\r\nc\r\n2\r\n").arg(who).arg(i)),
                         qPrintable(QStringLiteral("%1-%2 lost").arg(who).arg(i)));
    }

    // Lines after which the test would not load: nothing is appended, and the message names the
    // line, counted in the editor or in the file, and what is wrong with it.
    void brokenAppendsRefused_data() {
        // Columns: the file's bytes before the append, the editor lines to add, and the expected
        // refusal message.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        // Opening shared by every refusal except the NUL row, whose message stands alone.
        const QString lead = QStringLiteral("Вопросы не добавлены: с ними тест перестал бы загружаться. ");
        const QString number =
            QStringLiteral(" должна быть номером правильного варианта: целым числом, например 1, 2 или 3.");
        // The template as the editor shows it: its last line is placeholder text, not a number.
        const QStringList untouched = {QString(),
                                       QStringLiteral("__________"),
                                       QStringLiteral("Добавляемый вопрос"),
                                       QStringLiteral("Вариант ответа 1"),
                                       QStringLiteral("Вариант ответа 2"),
                                       QStringLiteral("Вариант ответа 3"),
                                       QStringLiteral("Номер правильного ответа")};
        const QString templateMessage =
            lead + QStringLiteral("Строка 7 добавляемого текста «Номер правильного ответа»") + number;
        QTest::newRow("untouched template") << QByteArray("T\r\n") << untouched << templateMessage;
        // The same refusal for a UTF-16 file shows that the check reads the existing file in its
        // own encoding.
        QTest::newRow("untouched template, UTF-16")
            << utf16le(QStringLiteral("T\r\n")) << untouched << templateMessage;
        QTest::newRow("block without its lines")
            << QByteArray("T\r\n")
            << QStringList{QString(), QStringLiteral("__________"), QStringLiteral("Q"), QStringLiteral("a")}
            << lead +
                   QStringLiteral("За разделителем вопросов в строке 2 добавляемого текста нет пяти строк: "
                                  "нужны вопрос, три варианта ответа и номер правильного варианта, "
                                  "каждый с новой строки.");
        QTest::newRow("no final break: the empty line completes the last one")
            << QByteArray("T\r\nnote") << block(QStringLiteral("Q"), QStringLiteral("два"))
            << lead + QStringLiteral("Строка 7 добавляемого текста «два»") + number;
        QTest::newRow("no final break: a line break goes first")
            << QByteArray("T\r\nnote") << block(QStringLiteral("Q"), QStringLiteral("x")).mid(1)
            << lead + QStringLiteral("Строка 6 добавляемого текста «x»") + number;
        QTest::newRow("already broken in the file")
            << QByteArray("T\r\n__________\r\nQ\r\na\r\nb\r\nc\r\n1 \r\n") << block(QStringLiteral("Q2"))
            << lead + QStringLiteral("Строка 7 файла «1 »") + number;
        // A 500-character answer is quoted as its first 60 characters followed by an ellipsis.
        QTest::newRow("long line quoted in part")
            << QByteArray("T\r\n") << block(QStringLiteral("Q"), QString(500, u'x'))
            << lead + QStringLiteral("Строка 7 добавляемого текста «%1…»").arg(QString(60, u'x')) + number;
        // The length form QByteArray(data, 7) keeps the NUL byte and "old" after it; the plain
        // char* constructor would stop at the NUL.
        QTest::newRow("NUL in the file hides what comes after it")
            << QByteArray("T\r\n\0old", 7) << block(QStringLiteral("Q"))
            << QStringLiteral("Вопросы не добавлены: в файле теста стоит нулевой символ, и всё, что после "
                              "него, тест не читает.");
    }
    // Every row also checks that a refused append leaves the file identical byte for byte.
    void brokenAppendsRefused() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        QVERIFY(writeAll(path(), before));
        QCOMPARE(append(lines), message);
        QCOMPARE(readAll(path()), before);
    }

    // A half character left at the end of a UTF-16 file is dropped, so the new lines stay aligned.
    void utf16OddTrailingByte() {
        // A stray 0x41 byte after a UTF-16 file leaves half a code unit at the end.
        QVERIFY(writeAll(path(), utf16le(QStringLiteral("T\r\n")) + "\x41"));
        QCOMPARE(append(block(QStringLiteral("Вопрос"))), QString());
        // The expected file has the odd byte gone, the new lines in UTF-16 with CRLF, and no
        // second byte-order mark.
        QCOMPARE(readAll(path()),
                 utf16le(QStringLiteral("T\r\n\r\n__________\r\nВопрос\r\na\r\nb\r\nc\r\n2\r\n")));
    }

    // Mode 0444 keeps the file as it is, also for the superuser, whom the system lets write.
    void readOnlyModeAsRoot() {
        // Geteuid checks the effective user, since only uid 0 could write through mode 0444.
        if (::geteuid() != 0)
            QSKIP("only the superuser can write to a file of mode 0444 at all; run as root");
        const QByteArray before = "T\r\n";
        QVERIFY(writeAll(path(), before));
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QString message = append(block(QStringLiteral("Q")));
        // Stat runs before the permissions are put back, so status holds the mode the append left.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &status), 0);
        // Permissions are restored before the checks, which end the slot on failure; the mode
        // under test is already in status.
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(message, QStringLiteral("File access denied"));
        QCOMPARE(readAll(path()), before);
        // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits. The check shows the append did not change the mode to get its write
        // through.
        QCOMPARE(status.st_mode & 07777, mode_t(0444));
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A child started by twoTeachersAtOnce finds the variable set and runs teacherProcess instead
    // of the tests. Its return value becomes the process's exit code.
    const QByteArray child = qgetenv(ChildVariable);
    if (!child.isEmpty()) {
        // value() returns an empty string for a missing part, so a value without '|' gives an
        // empty name rather than an out-of-range access.
        const QStringList parts = QString::fromUtf8(child).split(u'|');
        return teacherProcess(parts.value(0), parts.value(1));
    }
    AppenderFilesTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_authoring_appender.moc"
