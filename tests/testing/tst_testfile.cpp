// The test-file reader, the discovery of Test_<n>.tr, the shuffle and the run.
#include "AnsiString.h"
#include "FileBytes.h"
#include "PlatformErrors.h"
#include "TestFile.h"
#include "TestRun.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using quiz::TestFile;
using TestFiles = QMap<int, QByteArray>;

namespace {

// The separator line as the reader recognises it. The rows below show that a trailing blank or an
// eleventh underscore turns such a line into ordinary text.
const QByteArray Sep = "__________";

// Encodes through ansi::fromUnicode, the form used for files without a mark. The Cyrillic rows
// only pass if the reader decodes these bytes back to the same text.
QByteArray cp1251(const QString& s) {
    return ansi::fromUnicode(s);
}

// One block in the file's own line order.
QByteArray block(const QByteArray& q, const QByteArray& right, const QByteArray& eol = "\r\n") {
    // Always six lines, each ended by eol: separator, question, the variants "a", "b" and "c",
    // then the right line. For example, block("Q", "2") gives
    // "__________\r\nQ\r\na\r\nb\r\nc\r\n2\r\n".
    return Sep + eol + q + eol + "a" + eol + "b" + eol + "c" + eol + right + eol;
}

// A question as one string, for compact expectations: "text|v1|v2|v3|right".
QString flat(const quiz::Question& q) {
    // The right number is printed from the stored value, so a line "-1" shows here as 255, not -1.
    return QStringList{q.text, q.variants[0], q.variants[1], q.variants[2], QString::number(q.right)}.join(
        u'|');
}

// Keeps file order, so comparing two lists also checks the order of the questions.
QStringList flat(const TestFile& t) {
    QStringList out;
    for (const quiz::Question& q : t.questions)
        out << flat(q);
    return out;
}

// Parses through a real file, as the program reads it; returns the error text or "".
QString load(const QByteArray& bytes, TestFile& test) {
    // The directory and file are removed when dir goes out of scope, which is after readTest has
    // finished with the path.
    QTemporaryDir dir;
    const QString path = dir.filePath("Test_0.tr");
    QFile f(path);
    // A short write returns a text that no reader error has, so the caller's comparison fails
    // instead of testing a partial fixture.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return "cannot write the fixture";
    f.close();
    // If readTest throws, the assignment never happens and test keeps whatever it held before;
    // callers pass a default TestFile.
    try {
        test = quiz::readTest(path);
    } catch (const PlatformError& e) {
        return e.message();
    }
    // An empty string stands for success and matches the "" error column of the data rows.
    return {};
}

// Turns a LoadFault back into the message text by rethrowing it. This lets the buffer path's error
// be compared with the file path's exception. An empty result means raise() did not throw.
QString raised(const quiz::LoadFault& fault) {
    try {
        fault.raise();
    } catch (const PlatformError& e) {
        return e.message();
    }
    return {};
}

// Runs `work` on a thread of its own. A FIFO that `work` waits on is opened by a writer after
// five seconds, which ends the wait, and the check fails instead of hanging.
bool finishesUnblocked(const QString& fifo, const std::function<void()>& work) {
    // std::launch::async forces a new thread, so a work item stuck in a blocking open cannot stall
    // this thread past the five-second wait.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return true;
    // O_NONBLOCK keeps this open from blocking when nobody has the FIFO open for reading. When a
    // reader is waiting in open, this write side releases it, and closing at once gives that
    // reader end of file.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    // Waits for work to return before the captured references in the lambda go out of scope; the
    // false result marks that it had to be released.
    done.wait();
    return false;
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name without the suffix fetches with QFETCH.
class TestFileTest : public QObject {
    Q_OBJECT
private slots:
    void reader_data();
    void reader();
    void blocksPastTheTableAreIgnored_data();
    void blocksPastTheTableAreIgnored();
    void missingFileGivesOpenError();
    void badInputEndsCleanly_data();
    void badInputEndsCleanly();
    void discovery_data();
    void discovery();
    void discoveryStopsAtUnreadableFile();
    void notARegularFile_data();
    void notARegularFile();
    void readsOnlyWhatIsUsed();
    void shuffleIsAUniformPermutation();
    void shuffleSmallCounts();
    void run_data();
    void run();
    void runOfEmptyTestIsFinishedAtOnce();
};

// Columns: raw file bytes, the expected hasText flag, title and questions in flat form, and the
// expected error text ("" for none). When error is set, only the error is compared.
void TestFileTest::reader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<QString>("error");

    // A Cyrillic title makes each encoding row fail if the wrong decoder is chosen.
    const QString title = QStringLiteral("Карты Карно");
    const QString question = QStringLiteral("Сколько клеток?");
    // The empty line between the title and the first block is skipped like any other line outside
    // a block.
    const QByteArray one = cp1251(title) + "\r\n\r\n" + block(cp1251(question), "2");
    const QStringList oneQ{question + "|a|b|c|2"};

    QTest::newRow("ansi, CR LF") << one << true << title << oneQ << "";
    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + title.toUtf8() + "\r\n" +
                                       block(question.toUtf8(), "2")
                                << true << title << oneQ << "";
    {
        // Every character here is in the basic plane, so each QChar is exactly one UTF-16 unit and
        // can be written byte by byte. LE puts the low byte first, BE the high byte.
        const QString all = title + "\n" + QString::fromLatin1(Sep) + "\n" + question + "\na\nb\nc\n2\n";
        QByteArray le("\xFF\xFE"), be("\xFE\xFF");
        for (QChar c : all) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf-16 LE mark") << le << true << title << oneQ << "";
        QTest::newRow("utf-16 BE mark") << be << true << title << oneQ << "";
    }
    QTest::newRow("LF only") << cp1251(title) + "\n" + block(cp1251(question), "2", "\n") << true << title
                             << oneQ << "";
    QTest::newRow("CR only") << cp1251(title) + "\r" + block(cp1251(question), "2", "\r") << true << title
                             << oneQ << "";
    // chopped(2) drops the final "\r\n", so the right line ends at end of file.
    QTest::newRow("no line end at the end")
        << cp1251(title) + "\r\n" + block(cp1251(question), "2").chopped(2) << true << title << oneQ << "";
    QTest::newRow("notes and empty lines ignored")
        << "T\r\nnote\r\n\r\n" + block("Q1", "1") + "\r\nbetween\r\n" + block("Q2", "3") << true << "T"
        << QStringList{"Q1|a|b|c|1", "Q2|a|b|c|3"} << "";
    // Bytes after the NUL are never parsed, so the second block is absent and no error arises.
    QTest::newRow("NUL ends the text") << "T\r\n" + block("Q1", "1") + QByteArray(1, '\0') + block("Q2", "2")
                                       << true << "T" << QStringList{"Q1|a|b|c|1"} << "";
    // Text stops at the NUL, so the last line is "a". The lines counted from the title are T 0,
    // separator 1, Q 2, a 3, and the block's next line, 4, is the first one missing.
    QTest::newRow("NUL inside a block cuts it short")
        << "T\r\n" + Sep + "\r\nQ\r\na" + QByteArray(1, '\0') + "\r\nb\r\nc\r\n1\r\n"
        << true << "T" << QStringList{} << "List index out of bounds (4)";
    // With a trailing blank the line is not a separator, so no block starts and the following
    // lines are treated as notes.
    QTest::newRow("separator with trailing blank") << "T\r\n" + Sep + " \r\nQ\r\na\r\nb\r\nc\r\n1\r\n"
                                                   << true << "T" << QStringList{} << "";
    // Prefixing "_" to the block's separator makes an eleven-underscore line, which no block
    // starts from.
    QTest::newRow("separator with 11 underscores")
        << "T\r\n_" + block("Q", "1") << true << "T" << QStringList{} << "";
    QTest::newRow("title that is a separator is still the title")
        << Sep + "\r\n" + block("Q", "2") << true << QString::fromLatin1(Sep) << QStringList{"Q|a|b|c|2"}
        << "";
    // Lines 1 and 2 are separators: block 1 is lines 2-6, block 2 is lines 3-7.
    QTest::newRow("separator inside a block")
        << "T\r\n" + Sep + "\r\n" + Sep + "\r\n2\r\n3\r\n1\r\n2\r\n3\r\n"
        << true << "T" << QStringList{Sep + "|2|3|1|2", "2|3|1|2|3"} << "";
    // A separator with a trailing blank inside a block is just a variant and is kept verbatim,
    // blank included.
    QTest::newRow("trailing blank separator inside a block")
        << "T\r\n" + Sep + "\r\nQ\r\n" + Sep + " \r\nb\r\nc\r\n1\r\n"
        << true << "T" << QStringList{"Q|" + Sep + " |b|c|1"} << "";
    // An empty question line gives an empty text rather than an error.
    QTest::newRow("empty question line")
        << "T\r\n" + block("", "3") << true << "T" << QStringList{"|a|b|c|3"} << "";
    // A file with only a title and no line end loads with no questions and no error.
    QTest::newRow("title only") << cp1251(QStringLiteral("Только заголовок")) << true
                                << QStringLiteral("Только заголовок") << QStringList{} << "";
    // A title line past the limit is cut there, on a whole character; the blocks after it load.
    {
        // A title of MaxLineBytes + 10 bytes keeps exactly MaxLineBytes characters, and the block
        // after it still loads.
        const qsizetype max = quiz::MaxLineBytes;
        QTest::newRow("title past the limit") << QByteArray(max + 10, 'a') + "\r\n" + block("Q", "2") << true
                                              << QString(max, u'a') << QStringList{"Q|a|b|c|2"} << "";
        // Each Я is two bytes in UTF-8 and "a" takes one, so the cut at MaxLineBytes falls inside
        // a Я. That half character is dropped, leaving max / 2 - 1 of them. The expected count
        // also shows that the three mark bytes are not counted against the limit.
        const QString ya = QStringLiteral("Я").repeated(max / 2 + 5);
        QTest::newRow("utf-8 title cut inside a character")
            << QByteArray("\xEF\xBB\xBF") + ("a" + ya).toUtf8() + "\r\n" + block("Q", "2") << true
            << "a" + ya.left(max / 2 - 1) << QStringList{"Q|a|b|c|2"} << "";
        // Each emoji is a surrogate pair, four bytes in UTF-16, after the two-byte "a". The cut
        // falls inside a pair and drops it whole, so max / 4 - 1 emojis remain, which is twice
        // that many QChars.
        const QString smiles = QStringLiteral("\U0001F600").repeated(max / 4 + 5);
        QByteArray le("\xFF\xFE");
        for (QChar c : "a" + smiles + "\n" + QString::fromLatin1(Sep) + "\nQ\na\nb\nc\n2\n")
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("utf-16 title cut inside a pair of surrogates")
            << le << true << "a" + smiles.left(2 * (max / 4 - 1)) << QStringList{"Q|a|b|c|2"} << "";
    }
    // So is a question or variant line. A right-variant line is still judged by all of its
    // characters: blanks and zeros past the cut keep it a number, a 33rd bit or a letter past the
    // cut does not.
    {
        // Same limits as the title rows, now on the question line and the right line.
        const qsizetype max = quiz::MaxLineBytes;
        const QString ya = QStringLiteral("Я").repeated(max / 2 + 5);
        QTest::newRow("utf-8 question cut inside a character")
            << QByteArray("\xEF\xBB\xBFT\r\n") + block(("a" + ya).toUtf8(), "2") << true << "T"
            << QStringList{"a" + ya.left(max / 2 - 1) + "|a|b|c|2"} << "";
        // The right line is max + 3 blanks followed by "257". Only blanks fit before the cut, yet
        // the whole line still parses as 257, stored as 1.
        const QByteArray blanks(max + 3, ' ');
        QTest::newRow("blanks past the cut, then a number")
            << "T\r\n" + block("Q", blanks + "257") << true << "T" << QStringList{"Q|a|b|c|1"} << "";
        // The line is "-", MaxLineBytes zeros and then "1", which is -1 and is stored as 255.
        QTest::newRow("zeros past the cut") << "T\r\n" + block("Q", "-" + QByteArray(max, '0') + "1") << true
                                            << "T" << QStringList{"Q|a|b|c|255"} << "";
        // The error quotes only the kept part of the line, MaxLineBytes blanks, not the digits or
        // letters past the cut.
        const QString keptBlanks(max, u' ');
        // Three tails fail the whole-line check: one past 32 bits, a letter, and nothing at all, a
        // line of blanks only.
        for (const QByteArray& tail : {QByteArray("4294967297"), QByteArray("1x"), QByteArray()})
            QTest::newRow(("blanks past the cut, then \"" + tail + "\"").constData())
                << "T\r\n" + block("Q", blanks + tail) << true << "T" << QStringList{}
                << QStringLiteral("''%1'' is not a valid integer value").arg(keptBlanks);
        // max / 2 + 1 blanks are max + 2 bytes in UTF-16, so "+7" lies past the cut and still
        // gives 7.
        QByteArray le("\xFF\xFE");
        for (QChar c :
             "T\n" + QString::fromLatin1(Sep) + "\nQ\na\nb\nc\n" + QString(max / 2 + 1, u' ') + "+7\n")
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("utf-16 number past the cut") << le << true << "T" << QStringList{"Q|a|b|c|7"} << "";
    }
    // The last four rows set hasText: an empty file, a leading NUL or a lone mark give false,
    // while a single empty line gives true with an empty title.
    QTest::newRow("empty file") << QByteArray() << false << "" << QStringList{} << "";
    QTest::newRow("NUL first") << QByteArray("\0T\r\n", 4) << false << "" << QStringList{} << "";
    QTest::newRow("one empty line") << QByteArray("\r\n") << true << "" << QStringList{} << "";
    QTest::newRow("only a utf-8 mark") << QByteArray("\xEF\xBB\xBF") << false << "" << QStringList{} << "";

    // The right-variant number: leading blanks and a sign, nothing after the digits, low 8 bits.
    const struct {
        // Each entry becomes one row wrapping its line in block("Q", ...). A non-empty error means
        // no questions are expected.
        const char* name;
        const char* line;
        int stored;
        const char* error;
    } numbers[] = {
        {"257 is stored as 1", "257", 1, ""},
        {"256 is stored as 0", "256", 0, ""},
        {"-255 is stored as 1", "-255", 1, ""},
        {"-1 is stored as 255", "-1", 255, ""},
        {"zero", "0", 0, ""},
        {"blanks and sign", "  +3", 3, ""},
        {"largest integer", "2147483647", 255, ""},
        {"trailing blank", "2 ", 0, "''2 '' is not a valid integer value"},
        {"letter", "два", 0, "''два'' is not a valid integer value"},
        {"empty line", "", 0, "'''' is not a valid integer value"},
        {"past 32 bits", "4294967297", 0, "''4294967297'' is not a valid integer value"},
        {"decimal point", "2.0", 0, "''2.0'' is not a valid integer value"},
    };
    // Only the low 8 bits are kept. 257 = 256 + 1 gives 1, -255 in two's complement ends in byte
    // 0x01 and gives 1, -1 gives 255, and 2147483647 = 0x7FFFFFFF gives 255. Errors quote the line
    // between doubled single quotes.
    for (const auto& n : numbers) {
        const QString line = QString::fromUtf8(n.line);
        const QString error = QString::fromUtf8(n.error);
        // The right line goes through cp1251, so the Cyrillic "два" is a real non-ASCII byte line.
        QTest::newRow(n.name) << "T\r\n" + block("Q", cp1251(line)) << true << "T"
                              << (error.isEmpty() ? QStringList{QStringLiteral("Q|a|b|c|%1").arg(n.stored)}
                                                  : QStringList{})
                              << error;
    }

    // A separator among the last five lines: the index of the first missing line (title = 0).
    QTest::newRow("separator last") << "T\r\n" + block("Q", "1") + Sep + "\r\n"
                                    << true << "T" << QStringList{} << "List index out of bounds (8)";
    // Lines run T 0, separator 1, Q 2, a 3, b 4, c 5, so the right line, 6, is missing.
    QTest::newRow("block one line short") << "T\r\n" + Sep + "\r\nQ\r\na\r\nb\r\nc\r\n"
                                          << true << "T" << QStringList{} << "List index out of bounds (6)";
    QTest::newRow("block short, no final line end")
        << "T\r\n" + Sep + "\r\nQ\r\na" << true << "T" << QStringList{} << "List index out of bounds (4)";
    // The bad number in the complete first block is reported, not the short block after it: the
    // first failure ends the load.
    QTest::newRow("bad number before a short block")
        << "T\r\n" + block("Q", "x") + Sep + "\r\n"
        << true << "T" << QStringList{} << "''x'' is not a valid integer value";
}

// The reader is tested twice: through a real file via load(), then through a QBuffer read in tiny
// chunks. Both paths must agree on error, questions and title.
void TestFileTest::reader() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, hasText);
    QFETCH(QString, title);
    QFETCH(QStringList, questions);
    QFETCH(QString, error);
    TestFile test;
    QCOMPARE(load(bytes, test), error);
    // The file is read in pieces: the same outcome when every line end, mark and character
    // falls across a boundary.
    for (qsizetype chunk : {1, 2, 3, 5}) {
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // The buffer overload reports a failure through fault instead of throwing; the fourth
        // argument is the chunk size in bytes.
        quiz::LoadFault fault;
        const TestFile pieces = quiz::readTest(buffer, fault, nullptr, chunk);
        // fault is true after a failure; raised() rethrows it to get the same text that the file
        // path threw.
        QCOMPARE(fault ? raised(fault) : QString(), error);
        // On error only the message is compared, since whatever was parsed before the failure is
        // not part of the expectation.
        if (error.isEmpty()) {
            QCOMPARE(flat(pieces), flat(test));
            QCOMPARE(pieces.title, test.title);
        }
    }
    if (!error.isEmpty())
        return;
    QCOMPARE(test.hasText, hasText);
    QCOMPARE(test.title, title);
    QCOMPARE(flat(test), questions);
}

// The rows show the table holds 1001 questions. Blocks past that are not loaded, and a bad number
// or a short block after the 1001st raises no error.
void TestFileTest::blocksPastTheTableAreIgnored_data() {
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("loaded");
    QTest::newRow("1000 blocks") << 1000 << QByteArray() << 1000;
    QTest::newRow("1001 blocks") << 1001 << QByteArray() << 1001;
    QTest::newRow("1002 blocks") << 1002 << QByteArray() << 1001;
    QTest::newRow("10000 blocks") << 10000 << QByteArray() << 1001;
    QTest::newRow("bad number in block 1002") << 1001 << block("Q", "x") << 1001;
    QTest::newRow("short block 1002") << 1001 << Sep + "\r\nQ\r\n" << 1001;
}

void TestFileTest::blocksPastTheTableAreIgnored() {
    QFETCH(int, blocks);
    QFETCH(QByteArray, tail);
    QFETCH(int, loaded);
    QByteArray bytes = "T\r\n";
    for (int i = 0; i < blocks; ++i)
        bytes += block("Q" + QByteArray::number(i), QByteArray::number(i % 3 + 1));
    bytes += tail;
    TestFile test;
    QCOMPARE(load(bytes, test), QString());
    QCOMPARE(test.questions.size(), loaded);
    QCOMPARE(test.questions.first().text, QStringLiteral("Q0"));
    // Q<loaded - 1> as the last text shows that the first blocks are kept and the later ones
    // dropped.
    QCOMPARE(test.questions.last().text, QStringLiteral("Q%1").arg(loaded - 1));
    QCOMPARE(int(test.questions.last().right), (loaded - 1) % 3 + 1);
}

void TestFileTest::missingFileGivesOpenError() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Test_7.tr");
    try {
        quiz::readTest(path);
        QFAIL("no error");
    } catch (const EFOpenError& e) {
        // A missing file throws EFOpenError specifically, with the full path quoted in the
        // message.
        QCOMPARE(e.message(),
                 QStringLiteral("Cannot open file \"%1\". The specified file was not found").arg(path));
    }
}

void TestFileTest::badInputEndsCleanly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("questions");

    // A fixed seed makes the megabyte of random bytes the same on every run. fillRange writes
    // 32-bit words, hence the size divided by four.
    QRandomGenerator random(8);
    QByteArray binary(1 << 20, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(binary.data()), binary.size() / 4);
    binary.replace('\0', '\1'); // a NUL would end the text early
    // -1 in the questions column means any outcome except a crash is accepted; the slot then
    // checks only the error kinds and the limits.
    QTest::newRow("1 MB of random bytes") << binary << "" << -1;

    QByteArray longLines = "T\r\n" + Sep + "\r\n" + QByteArray(1 << 20, 'q') + "\r\n" +
                           QByteArray(1 << 20, 'a') + "\r\nb\r\nc\r\n1\r\n";
    // Two 1 MB lines in one block still give one question, with both lines cut to MaxLineBytes.
    QTest::newRow("lines of 1 MB") << longLines << "" << 1;
    // A megabyte of 7s in the right line is too large for an integer; the message quotes only the
    // kept MaxLineBytes of them.
    QTest::newRow("right line of 1 MB")
        << "T\r\n" + block("Q", QByteArray(1 << 20, '7'))
        << QStringLiteral("''%1'' is not a valid integer value").arg(QString(quiz::MaxLineBytes, u'7')) << 0;
    QTest::newRow("invalid utf-8 after the mark")
        << QByteArray("\xEF\xBB\xBFT\xC3\r\n") + Sep + "\r\n\xFF\xFE\r\n\xC0\x80\r\nb\r\nc\r\n\xED\xA0\x80"
        << "" << -1;
    // Only empty lines: the title is empty, nothing is loaded and no error arises.
    QTest::newRow("100 MB of line ends") << QByteArray(100 << 20, '\n') << "" << 0;
    QTest::newRow("100 MB title") << QByteArray(100 << 20, 'x') << "" << 0;
    QTest::newRow("100 MB question") << "T\r\n" + block(QByteArray(100 << 20, 'q'), "1") << "" << 1;
    // 20000 separators back to back: the first block takes the next five lines, so its right line
    // is a separator, which fails as a number.
    QByteArray separators;
    for (int i = 0; i < 20000; ++i)
        separators += Sep + "\r\n";
    QTest::newRow("nothing but separators")
        << "T\r\n" + separators << "''__________'' is not a valid integer value" << 0;
}

// Time is only logged, never asserted. The checks after the load hold for every row, including
// those that fail, where test stays default.
void TestFileTest::badInputEndsCleanly() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, questions);
    TestFile test;
    QElapsedTimer clock;
    clock.start();
    const QString got = load(bytes, test);
    qInfo("%lld ms", qint64(clock.elapsed()));
    if (questions < 0) // any outcome but a crash; an error must be one of the three
        QVERIFY2(got.isEmpty() || got.contains("not a valid integer") || got.startsWith("List index"),
                 qPrintable(got));
    else {
        QCOMPARE(got, error);
        if (error.isEmpty())
            QCOMPARE(test.questions.size(), questions);
    }
    QVERIFY(test.title.size() <= quiz::MaxLineBytes);
    for (const quiz::Question& q : test.questions)
        for (const QString& s : {q.text, q.variants[0], q.variants[1], q.variants[2]}) {
            // No stored string may keep a line end or a NUL, and none may exceed MaxLineBytes
            // characters.
            QVERIFY(!s.contains(u'\r') && !s.contains(u'\n') && !s.contains(QChar(0)));
            QVERIFY(s.size() <= quiz::MaxLineBytes);
        }
}

// TestFiles maps a file number to its bytes; entries lists "number:title" for each listed test, in
// order.
void TestFileTest::discovery_data() {
    QTest::addColumn<TestFiles>("files");
    QTest::addColumn<QStringList>("entries"); // "n:title"
    QTest::newRow("no files") << TestFiles{} << QStringList{};
    // Test_2 is missing, so the search ends there and Test_3 is never listed.
    QTest::newRow("gap stops the search")
        << TestFiles{{0, "A"}, {1, "B\r\n" + block("Q", "1")}, {3, "D"}} << QStringList{"0:A", "1:B"};
    QTest::newRow("Test_0 missing") << TestFiles{{1, "B"}, {2, "C"}} << QStringList{};
    // An empty file gets no entry, yet the search goes on and keeps the real number 1.
    QTest::newRow("empty file skipped, number kept") << TestFiles{{0, ""}, {1, "B"}} << QStringList{"1:B"};
    QTest::newRow("NUL-first and mark-only files skipped")
        << TestFiles{{0, QByteArray("\0X", 2)}, {1, "\xEF\xBB\xBF"}, {2, "C"}} << QStringList{"2:C"};
    // An empty first line still gives an entry, with an empty title.
    QTest::newRow("empty title is listed") << TestFiles{{0, "\r\nrest"}} << QStringList{"0:"};
    // Three encodings of the same title: cp1251 without a mark, UTF-8 with a mark, and UTF-16 LE
    // with a mark and no line end.
    QTest::newRow("encodings") << TestFiles{{0, cp1251(QStringLiteral("Тест"))},
                                            {1, "\xEF\xBB\xBF" + QStringLiteral("Тест").toUtf8()},
                                            {2, QByteArray("\xFF\xFE\x22\x04\x35\x04", 6)}}
                               << QStringList{QStringLiteral("0:Тест"), QStringLiteral("1:Тест"),
                                              QStringLiteral("2:Те")};
    // Discovery looks only at the title, so a file whose block would fail on load is still listed.
    QTest::newRow("a broken test is still listed")
        << TestFiles{{0, "A\r\n" + Sep + "\r\n"}} << QStringList{"0:A"};
}

void TestFileTest::discovery() {
    QFETCH(TestFiles, files);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(quiz::testFilePath(dir.path(), it.key()), it.value());
    QDir(dir.path()).mkdir("Test_x.tr"); // not a number: never looked at
    int calls = 0;
    // The callback fires once for each file found, up to the first gap. In the gap row files 0, 1
    // and 3 exist, present is 2, and so calls is 2.
    const quiz::Discovery found = quiz::discoverTests(dir.path(), [&] { ++calls; });
    QStringList got;
    for (const quiz::TestEntry& e : found.entries)
        got << QStringLiteral("%1:%2").arg(e.number).arg(e.title);
    QCOMPARE(got, entries);
    QCOMPARE(found.error, QString());
    int present = 0;
    while (files.contains(present))
        ++present;
    QCOMPARE(calls, present);
}

void TestFileTest::discoveryStopsAtUnreadableFile() {
    // Running as root would make the locked file readable and the expectation false, so the test
    // is skipped.
    if (::geteuid() == 0)
        QSKIP("the superuser reads every file");
    QTemporaryDir dir;
    for (int n = 0; n < 3; ++n)
        writeFile(quiz::testFilePath(dir.path(), n), "T" + QByteArray::number(n));
    const QString locked = quiz::testFilePath(dir.path(), 1);
    // setPermissions replaces all mode bits, leaving owner-write only, so opening the file for
    // reading fails.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const quiz::Discovery found = quiz::discoverTests(dir.path());
    // The search stops at the unreadable Test_1: only Test_0 is listed, Test_2 is not, and the
    // open error is passed back.
    QCOMPARE(found.entries.size(), 1);
    QCOMPARE(found.entries.first().title, QStringLiteral("T0"));
    QCOMPARE(found.error, QStringLiteral("Cannot open file \"%1\". File access denied").arg(locked));
}

// A FIFO, a device or a folder where a test file should be: the loading says so at once and
// never waits for a writer or reads without end; the discovery lists it without opening it and
// goes on to the tests after it, up to the first missing number.
void TestFileTest::notARegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("folder") << "folder";
}

void TestFileTest::notARegularFile() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // Test_2 is left missing, so discovery must stop before Test_3 even after listing the odd
    // Test_0.
    writeFile(quiz::testFilePath(dir.path(), 1), "B");
    writeFile(quiz::testFilePath(dir.path(), 3), "D");
    const QString odd = quiz::testFilePath(dir.path(), 0);
    // The FIFO blocks an open for reading until a writer appears. The device case is a symlink to
    // /dev/zero, which never ends. The folder case gets the test file's own name.
    if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(odd).constData(), 0644) == 0);
    else if (kind == "device")
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), odd));
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Test_0.tr")));
    const QString notRegular = QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(odd);

    QString loadError;
    // If readTest blocked in opening the FIFO, finishesUnblocked releases it after five seconds
    // and the check fails with this text.
    QVERIFY2(finishesUnblocked(odd,
                               [&] {
                                   try {
                                       quiz::readTest(odd);
                                   } catch (const PlatformError& e) {
                                       loadError = e.message();
                                   }
                               }),
             "loading waited on the FIFO");
    QCOMPARE(loadError, notRegular);

    quiz::Discovery found;
    QVERIFY2(finishesUnblocked(odd, [&] { found = quiz::discoverTests(dir.path()); }),
             "discovery waited on the FIFO");
    QStringList got;
    for (const quiz::TestEntry& e : found.entries)
        got << QStringLiteral("%1:%2").arg(e.number).arg(e.title);
    // The odd entry is listed under its file name with a label instead of a title, then Test_1
    // follows, and the gap at 2 ends the list.
    QCOMPARE(got, (QStringList{QStringLiteral("0:Test_0.tr (не читается)"), QStringLiteral("1:B")}));
    QCOMPARE(found.error, QString());
}

// The list needs the title line and a run at most 1001 blocks: nothing after them is read, so a
// huge file costs no more than a small one, and nothing before them is lost.
void TestFileTest::readsOnlyWhatIsUsed() {
    QByteArray head = "Title\r\n";
    // The rows above show that MaxQuestions blocks are kept, so this head is exactly what the
    // reader can use before the 8 MB of junk.
    for (int i = 0; i < quiz::MaxQuestions; ++i)
        head += block("Q" + QByteArray::number(i), QByteArray::number(i % 3 + 1));
    QByteArray bytes = head + QByteArray(8 << 20, 'x');
    QBuffer buffer;
    buffer.setData(bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    quiz::LoadFault fault;
    // A 4096-byte chunk makes the read position a measure of how far the reader went.
    const TestFile test = quiz::readTest(buffer, fault, nullptr, 4096);
    QVERIFY(!fault);
    QCOMPARE(test.questions.size(), quiz::MaxQuestions);
    QCOMPARE(test.questions.last().text, QStringLiteral("Q1000"));
    // Up to two chunks of slack past the head are allowed for reading ahead; anything more would
    // mean the junk was being read.
    QVERIFY2(buffer.pos() <= head.size() + 2 * 4096, qPrintable(QString::number(buffer.pos())));

    // A title and one block in front of a 3 GB hole: the hole is never read.
    QTemporaryDir dir;
    const QString path = quiz::testFilePath(dir.path(), 0);
    QFile sparse(path);
    QVERIFY(sparse.open(QIODevice::WriteOnly));
    const QByteArray front = "Title\r\n" + block("Q", "2");
    QCOMPARE(sparse.write(front), front.size());
    // resize extends the file to 3 GB past the written front; reading all of it would make this
    // test slow.
    QVERIFY(sparse.resize(qint64(3) << 30));
    sparse.close();
    const TestFile loaded = quiz::readTest(path);
    QCOMPARE(flat(loaded), QStringList{"Q|a|b|c|2"});
    // Discovery opens the same large file and reads only its title.
    const quiz::Discovery found = quiz::discoverTests(dir.path());
    QCOMPARE(found.entries.size(), 1);
    QCOMPARE(found.entries.first().title, QStringLiteral("Title"));

    // A damaged file of one line of 64 MB: the list gets the title's first bytes only.
    QFile oneLine(quiz::testFilePath(dir.path(), 1));
    QVERIFY(oneLine.open(QIODevice::WriteOnly));
    QCOMPARE(oneLine.write(QByteArray(64 << 20, 'x')), qint64(64 << 20));
    oneLine.close();
    const quiz::Discovery two = quiz::discoverTests(dir.path());
    QCOMPARE(two.entries.size(), 2);
    // The 64 MB line has no line end, yet the title stops at MaxLineBytes characters.
    QCOMPARE(two.entries.last().title, QString(quiz::MaxLineBytes, u'x'));
}

void TestFileTest::shuffleIsAUniformPermutation() {
    // Every order of three questions about equally often: a shuffle that never leaves an entry in
    // place, or draws from a range one too short, fails this.
    QRandomGenerator random(2026);
    QMap<QList<int>, int> seen;
    const int runs = 6000;
    for (int i = 0; i < runs; ++i)
        ++seen[quiz::shuffledOrder(3, random)];
    QCOMPARE(seen.size(), 6);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value() > 850 && it.value() < 1150, qPrintable(QString::number(it.value())));
}

void TestFileTest::shuffleSmallCounts() {
    QRandomGenerator random(1);
    // Zero entries give an empty order and one entry gives {0}, whatever the generator.
    QCOMPARE(quiz::shuffledOrder(0, random), QList<int>{});
    QCOMPARE(quiz::shuffledOrder(1, random), QList<int>{0});
    // The draws are the only use of the generator: n - 1 of them for n entries.
    QRandomGenerator a(5), b(5);
    // b draws with bounds 1001 down to 2, 1000 draws in all. If shuffledOrder made exactly these
    // draws, both generators are at the same state and their next outputs match.
    quiz::shuffledOrder(1001, a);
    for (int j = 0; j < 1000; ++j)
        b.bounded(quint32(1001 - j));
    QCOMPARE(a.generate(), b.generate());
    // Whatever the generator state, the result is a permutation: sorting it gives 0 to 1000 with
    // no repeats or gaps.
    QList<int> order = quiz::shuffledOrder(1001, a);
    std::sort(order.begin(), order.end());
    for (int j = 0; j < 1001; ++j)
        QCOMPARE(order[j], j);
}

void TestFileTest::run_data() {
    // Rights go through quint8 when the questions are built in run(), so 257 becomes 1 before the
    // run sees it.
    QTest::addColumn<QList<int>>("rights");  // right number of each question, in file order
    QTest::addColumn<QList<int>>("choices"); // chosen per question in file order (0 = none)
    QTest::addColumn<int>("count");
    QTest::newRow("all right") << QList<int>{1, 2, 3, 1, 2} << QList<int>{1, 2, 3, 1, 2} << 5;
    QTest::newRow("all wrong") << QList<int>{1, 2, 3} << QList<int>{2, 3, 1} << 0;
    QTest::newRow("no choice is wrong") << QList<int>{1, 2, 3} << QList<int>{0, 2, 0} << 1;
    // A stored right of 0 equals the choice 0 for no answer, so that question is counted as right.
    QTest::newRow("no choice matches 0") << QList<int>{0, 2} << QList<int>{0, 0} << 1;
    QTest::newRow("257 stored as 1") << QList<int>{257, 258} << QList<int>{1, 1} << 1;
    // Choices run from 0 to 3, so a right value of 4 never matches.
    QTest::newRow("4 is never right") << QList<int>{4, 4} << QList<int>{3, 0} << 0;
}

void TestFileTest::run() {
    QFETCH(QList<int>, rights);
    QFETCH(QList<int>, choices);
    QFETCH(int, count);
    // Whatever the order, each question is shown once and the count follows the choices.
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        TestFile test;
        test.hasText = true;
        for (int i = 0; i < rights.size(); ++i) {
            quiz::Question q;
            q.text = QString::number(i);
            // The cast keeps the low 8 bits, matching what the reader stores for such numbers.
            q.right = quint8(rights[i]);
            test.questions << q;
        }
        QRandomGenerator random(seed);
        quiz::TestRun run;
        QCOMPARE(run.state(), quiz::TestRun::State::Idle);
        run.start(test, random);
        QSet<int> shown;
        while (run.state() == quiz::TestRun::State::Running) {
            // Each question's text is its file index, so this checks that current() is the
            // question at currentIndex().
            QCOMPARE(run.current().text, QString::number(run.currentIndex()));
            shown.insert(run.currentIndex());
            const int before = run.position();
            // Choices are indexed by file order, so the result does not depend on the shuffled
            // order.
            run.answer(choices[run.currentIndex()]);
            QCOMPARE(run.position(), before + 1);
        }
        QCOMPARE(run.state(), quiz::TestRun::State::Finished);
        QCOMPARE(shown.size(), rights.size());
        QCOMPARE(run.rightCount(), count);
        // Once Finished, answer() changes neither the position nor the count.
        run.answer(choices.first()); // after the end nothing moves
        QCOMPARE(run.position(), rights.size());
        QCOMPARE(run.rightCount(), count);
        // reset() returns to Idle and drops the questions.
        run.reset();
        QCOMPARE(run.state(), quiz::TestRun::State::Idle);
        QCOMPARE(run.questionCount(), 0);
    }
}

void TestFileTest::runOfEmptyTestIsFinishedAtOnce() {
    TestFile test;
    test.hasText = true;
    QRandomGenerator random(1);
    quiz::TestRun run;
    run.start(test, random);
    // A test with no questions goes straight from start() to Finished.
    QCOMPARE(run.state(), quiz::TestRun::State::Finished);
    QCOMPARE(run.rightCount(), 0);
}

// Supplies main() with a QCoreApplication; the .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFileTest)
#include "tst_testfile.moc"
