// The teacher's set of tests: listing, retitling, moving and deleting, renumbering that survives
// a kill at any of its steps, and the refusal of an account that may not change tests.
//
// The program started as `<test> --account <folder> <operation> ...` does one teacher's operation
// on a data folder and ends: the package check runs it as real teacher and student accounts.
#include "AnsiString.h"
#include "FileBytes.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "QuestionAppender.h"
#include "QuestionExchange.h"
#include "QuestionGenerator.h"
#include "TeacherAccess.h"
#include "TestCatalog.h"
#include "TestFile.h"
#include "TestingSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// A title line, then for each question the separator, "Вопрос <q>", three variants and right
// answer 1, all ending in CR LF; two questions give 13 lines.
QByteArray testBytes(const QByteArray& title, int questions) {
    QByteArray out = title + "\r\n";
    for (int q = 0; q < questions; ++q)
        out += "__________\r\nВопрос " + QByteArray::number(q) + "\r\nа\r\nб\r\nв\r\n1\r\n";
    return out;
}

// Test_0.tr .. Test_<n-1>.tr with distinct contents.
// A literal with the NULs in it.
template <std::size_t N> QByteArray raw(const char (&s)[N]) {
    // N counts the terminating NUL, and taking N - 1 bytes keeps embedded NULs that a plain
    // C-string constructor would stop at.
    return QByteArray(s, qsizetype(N - 1));
}

// Test i has i + 1 questions and the title "Test i", so no two files are equal and a misplaced
// file shows in byte comparisons.
void makeTests(const QString& folder, int n) {
    for (int i = 0; i < n; ++i)
        writeFile(quiz::testFilePath(folder, i), testBytes("Test " + QByteArray::number(i), i + 1));
}

// Every file under the folder with its bytes. The numbering lock comes and goes with each change,
// and a deleted test's name carries the time, which is replaced by a mark.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    // Matches "_YYYY-MM-DD_hh-mm-ss" with an optional "_N", so a reference run and a killed run
    // made at different moments compare equal.
    static const QRegularExpression stamp(
        QStringLiteral("_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_\\d+)?"));
    // Subfolders and hidden files are included, so kept deleted tests and hidden files count too.
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QString name = dir.relativeFilePath(it.next());
        if (name == u"Test_new.lock")
            continue;
        name.replace(stamp, QStringLiteral("_<date>"));
        files.insert(name, fileBytes(it.filePath()));
    }
    return files;
}

void copyFolder(const QString& from, const QString& to) {
    // Copies only the top-level files, which is enough for a freshly made set of tests.
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name));
}

// One named change on a folder, shared by the kill child and the parent tests.
struct Operation {
    const char* name;
    std::function<void(const QString&)> run;
};

const QList<Operation>& operations() {
    // Every operation assumes four tests: delete-last removes number 3, and move-up moves number 3
    // up to 2.
    static const QList<Operation> ops = {
        {"delete-first", [](const QString& f) { quiz::deleteTest(f, 0); }},
        {"delete-middle", [](const QString& f) { quiz::deleteTest(f, 1); }},
        {"delete-last", [](const QString& f) { quiz::deleteTest(f, 3); }},
        {"move-down", [](const QString& f) { quiz::moveTest(f, 1, +1); }},
        {"move-up", [](const QString& f) { quiz::moveTest(f, 3, -1); }},
    };
    return ops;
}

// An unknown name gives nullptr, which the callers dereference, so names must come from this list.
const Operation* operationNamed(const QString& name) {
    for (const Operation& op : operations())
        if (name == QLatin1String(op.name))
            return &op;
    return nullptr;
}

// `<test> --renumber-kill <folder> <operation> <step>`: kills itself after that step.
std::optional<int> runKillChild(int argc, char** argv) {
    // Not this mode: main goes on to its next check.
    if (argc != 5 || QByteArray(argv[1]) != "--renumber-kill")
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const int stop = QByteArray(argv[4]).toInt();
    int steps = 0;
    // The hook counts renumbering steps and raises SIGKILL at the requested one, so the process
    // dies without cleanup and the parent sees a crash exit.
    quiz::setRenumberStepHook([&] {
        if (++steps == stop)
            std::raise(SIGKILL);
    });
    operationNamed(QString::fromLocal8Bit(argv[3]))->run(QString::fromLocal8Bit(argv[2]));
    // Reached only when the hook never hits the requested step, for example a step beyond the
    // operation's count.
    return 0;
}

// `<test> --account <folder> <operation> [arguments]`: one teacher's operation, as the windows do
// it; 0 when done, 3 when refused to the account (the message on standard output), 1 otherwise.
std::optional<int> runAccountChild(int argc, char** argv) {
    if (argc < 4 || QByteArray(argv[1]) != "--account")
        return std::nullopt;
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QByteArray op = argv[3];
    // The i-th argument after the operation, or an empty string when it is absent.
    const auto arg = [&](int i) { return i + 4 < argc ? QString::fromLocal8Bit(argv[i + 4]) : QString(); };
    teacher::setProgramFolder(folder);
    // Sets the hash cost for this process to the lowest the password store accepts.
    teacher::setHashCost(teacher::minimumHashCost());
    try {
        if (op == "import") {
            const QString file = arg(0);
            const quiz::ImportResult r =
                quiz::importQuestions(quiz::exchangeFormatOf(file), quiz::readQuestionFile(file));
            // The new test is titled with the imported category, or "Импорт" when there is none.
            quiz::writeNewTest(folder, r.category.isEmpty() ? QStringLiteral("Импорт") : r.category,
                               r.questions);
        } else if (op == "generate") {
            quiz::GeneratorSettings settings;
            // All generated kinds, three questions.
            settings.kinds = {quiz::AllGeneratedKinds.begin(), quiz::AllGeneratedKinds.end()};
            settings.questions = 3;
            QList<quiz::Question> questions;
            for (const quiz::GeneratedQuestion& g : quiz::generateQuestions(settings))
                questions << g.question;
            quiz::writeNewTest(folder, QStringLiteral("Сгенерированный тест"), questions);
        } else if (op == "retitle") {
            quiz::retitleTest(folder, arg(0).toInt(), arg(1));
        } else if (op == "move") {
            quiz::moveTest(folder, arg(0).toInt(), arg(1).toInt());
        } else if (op == "delete") {
            quiz::deleteTest(folder, arg(0).toInt());
        } else if (op == "list") {
            // What a student may: read the tests and the class folder setting.
            for (const quiz::TestEntry& e : quiz::discoverTests(folder).entries)
                std::printf("%s\n", e.title.toUtf8().constData());
            teacher::readSetting(folder, "Class", "ResultsFolder");
        } else if (op == "append" || op == "password") {
            // The windows ask before they try, as these two do not change the numbering.
            teacher::requireTeacher(folder);
            if (op == "append")
                teacher::appendQuestionLines(folder, arg(0),
                                             {QString(), QStringLiteral("__________"),
                                              QStringLiteral("Ещё вопрос"), QStringLiteral("а"),
                                              QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("2")});
            else if (teacher::changePassword(folder, teacher::Secret::fromText(arg(0)),
                                             teacher::Secret::fromText(arg(1))) !=
                     teacher::ChangeOutcome::Changed)
                return 1;
        } else {
            // Exit 2 marks an unknown operation.
            return 2;
        }
    } catch (const teacher::ETeachersOnly& e) {
        // The refusal message goes to standard output with exit 3; other platform errors print
        // their message and give 1.
        std::fputs(e.message().toUtf8().constData(), stdout);
        return 3;
    } catch (const PlatformError& e) {
        std::fputs(e.message().toUtf8().constData(), stdout);
        return 1;
    }
    return 0;
}

} // namespace

class TestCatalogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void catalogListsEveryNumberedFile();
    void retitleKeepsEveryOtherByte_data();
    void retitleKeepsEveryOtherByte();
    void changesRenumberWithoutGaps_data();
    void changesRenumberWithoutGaps();
    void killedRenumberingLeavesOldOrNewSet_data();
    void killedRenumberingLeavesOldOrNewSet();
    void newTestFinishesALeftRenumbering();
    void refusedAccountChangesNothing_data();
    void refusedAccountChangesNothing();

private:
    // Optional so that init builds a fresh temporary folder for each test function and cleanup
    // removes it.
    std::optional<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestCatalogTest::init() {
    m_dir.emplace();
    QVERIFY(m_dir->isValid());
    m_folder = m_dir->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestCatalogTest::cleanup() {
    // The hooks are reset so a hook set in one test does not reach the next.
    quiz::setRenumberStepHook({});
    teacher::setAccessProbe({});
    m_dir.reset();
}

void TestCatalogTest::catalogListsEveryNumberedFile() {
    writeFile(quiz::testFilePath(m_folder, 0), testBytes(ansi::fromUnicode(QStringLiteral("Логика")), 2));
    // An empty file is listed with a blank title and no questions.
    writeFile(quiz::testFilePath(m_folder, 1), {});
    // A UTF-8 mark makes the file read as UTF-8, check mark and all.
    writeFile(quiz::testFilePath(m_folder, 2), "\xEF\xBB\xBF" + testBytes("Карты ✓", 1));
    writeFile(quiz::testFilePath(m_folder, 3),
              ansi::fromUnicode(QStringLiteral("Сломанный\r\n__________\r\nв\r\n1\r\n2\r\n3\r\nx\r\n")));
    // With no Test_4.tr, the expected rows stop at Test_3, and Test_5 is not listed.
    writeFile(quiz::testFilePath(m_folder, 5), testBytes("After the gap", 1));
    const QList<quiz::CatalogEntry> list = quiz::listCatalog(m_folder);
    QStringList rows;
    for (const quiz::CatalogEntry& e : list)
        rows << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(e.fileName, e.title)
                    .arg(e.questions)
                    .arg(e.encoding)
                    .arg(!e.problem.isEmpty());
    QCOMPARE(rows, QStringList({"Test_0.tr|Логика|2|Windows-1251|0", "Test_1.tr||0|Windows-1251|0",
                                "Test_2.tr|Карты ✓|1|UTF-8|0", "Test_3.tr|Сломанный|0|Windows-1251|1"}));
    // The problem text carries the conversion error for the "x".
    QVERIFY(list[3].problem.contains(QStringLiteral("''x'' is not a valid integer value")));
}

void TestCatalogTest::retitleKeepsEveryOtherByte_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("after");
    const QByteArray body = "\r\n__________\r\nq\r\na\r\nb\r\nc\r\n2\r\n";
    QTest::newRow("windows-1251, CR LF")
        << QByteArray("Old" + body) << QStringLiteral("Новое") << QByteArray("\xCD\xEE\xE2\xEE\xE5" + body);
    // Lone LF endings and bytes after a NUL survive; only the title changes.
    QTest::newRow("lone LF and a text after a NUL")
        << raw("Old\n__________\nq\na\nb\nc\n1\n\0tail") << QStringLiteral("New")
        << raw("New\n__________\nq\na\nb\nc\n1\n\0tail");
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBFOld" + body) << QStringLiteral("Новое ✓")
        << QByteArray("\xEF\xBB\xBF" + QStringLiteral("Новое ✓").toUtf8() + body);
    // A UTF-16 LE file with its mark stays UTF-16 LE.
    QTest::newRow("UTF-16 LE") << raw("\xFF\xFEO\0l\0d\0\r\0\n\0x\0") << QStringLiteral("Ok")
                               << raw("\xFF\xFEO\0k\0\r\0\n\0x\0");
    // Windows-1251 has no check mark: the file becomes UTF-8 with its mark, the lines the same.
    QTest::newRow("a title the code page lacks")
        << QByteArray("Old" + body) << QStringLiteral("Тест ✓")
        << QByteArray("\xEF\xBB\xBF" + QStringLiteral("Тест ✓").toUtf8() + body);
    // The title is simplified: blanks and breaks collapse to single spaces and the ends are
    // trimmed.
    QTest::newRow("title of blanks and breaks made one line")
        << QByteArray("Old" + body) << QStringLiteral("  a\nb  ") << QByteArray("a b" + body);
}

void TestCatalogTest::retitleKeepsEveryOtherByte() {
    QFETCH(QByteArray, before);
    QFETCH(QString, title);
    QFETCH(QByteArray, after);
    makeTests(m_folder, 2);
    writeFile(quiz::testFilePath(m_folder, 1), before);
    const QByteArray other = fileBytes(quiz::testFilePath(m_folder, 0));
    quiz::retitleTest(m_folder, 1, title);
    QCOMPARE(fileBytes(quiz::testFilePath(m_folder, 1)), after);
    // The other test's bytes must be untouched.
    QCOMPARE(fileBytes(quiz::testFilePath(m_folder, 0)), other);
    QString read;
    QVERIFY(quiz::readTitle(quiz::testFilePath(m_folder, 1), read));
    QCOMPARE(read, title.simplified());
}

void TestCatalogTest::changesRenumberWithoutGaps_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QList<int>>("order"); // which original test each number holds afterwards
    QTest::addColumn<int>("deleted");      // the original test kept in "deleted", or -1
    QTest::newRow("delete-first") << "delete-first" << QList<int>{1, 2, 3} << 0;
    QTest::newRow("delete-middle") << "delete-middle" << QList<int>{0, 2, 3} << 1;
    QTest::newRow("delete-last") << "delete-last" << QList<int>{0, 1, 2} << 3;
    QTest::newRow("move-down") << "move-down" << QList<int>{0, 2, 1, 3} << -1;
    QTest::newRow("move-up") << "move-up" << QList<int>{0, 1, 3, 2} << -1;
}

void TestCatalogTest::changesRenumberWithoutGaps() {
    QFETCH(QString, operation);
    QFETCH(QList<int>, order);
    QFETCH(int, deleted);
    makeTests(m_folder, 4);
    QList<QByteArray> original;
    for (int i = 0; i < 4; ++i)
        original << fileBytes(quiz::testFilePath(m_folder, i));
    quiz::TestingSession session;
    // A session over the folder exists during the change, and afterwards it must find as many
    // tests as remain.
    session.setTestFolder(m_folder);
    operationNamed(operation)->run(m_folder);

    QList<QByteArray> expected;
    for (int i : order)
        expected << original[i];
    QList<QByteArray> now;
    // Reads numbers from 0 until a file is missing, so a gap shortens the list and fails the
    // comparison.
    for (int i = 0; QFileInfo::exists(quiz::testFilePath(m_folder, i)); ++i)
        now << fileBytes(quiz::testFilePath(m_folder, i));
    QCOMPARE(now, expected);
    const QStringList kept = QDir(quiz::deletedFolder(m_folder)).entryList(QDir::Files);
    if (deleted < 0) {
        QVERIFY(kept.isEmpty());
    } else {
        QCOMPARE(kept.size(), 1);
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // The kept file is named Test_<old number>_<today>_ followed by the rest, and its bytes
        // are those of the deleted test.
        QVERIFY2(kept[0].startsWith(QStringLiteral("Test_%1_%2_").arg(deleted).arg(day)),
                 qPrintable(kept[0]));
        QCOMPARE(fileBytes(QDir(quiz::deletedFolder(m_folder)).filePath(kept[0])), original[deleted]);
    }
    // No renumbering journal may remain after a finished change.
    QVERIFY(!QFileInfo::exists(quiz::renumberJournalPath(m_folder)));
    QCOMPARE(int(session.findTests().entries.size()), int(order.size()));
}

void TestCatalogTest::killedRenumberingLeavesOldOrNewSet_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("step");
    // Each operation's steps, counted on a dry run, so that a step added later gets its rows.
    for (const char* op : {"delete-first", "delete-middle", "move-down"}) {
        QTemporaryDir dry;
        makeTests(dry.path(), 4);
        int steps = 0;
        quiz::setRenumberStepHook([&] { ++steps; });
        operationNamed(QString::fromLatin1(op))->run(dry.path());
        quiz::setRenumberStepHook({});
        // At least four steps are expected per operation.
        QVERIFY(steps >= 4);
        for (int step = 1; step <= steps; ++step)
            QTest::addRow("%s, killed after step %d of %d", op, step, steps)
                << QString::fromLatin1(op) << step;
    }
}

void TestCatalogTest::killedRenumberingLeavesOldOrNewSet() {
    QFETCH(QString, operation);
    QFETCH(int, step);
    makeTests(m_folder, 4);
    const QMap<QString, QByteArray> before = snapshot(m_folder);
    const QString reference = m_dir->filePath(QStringLiteral("reference"));
    // The same operation run to completion on a copy gives the expected after state.
    copyFolder(m_folder, reference);
    operationNamed(operation)->run(reference);
    const QMap<QString, QByteArray> after = snapshot(reference);

    QProcess child;
    // The child is this same program in --renumber-kill mode, killed after the given step.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--renumber-kill"), m_folder, operation, QString::number(step)});
    QVERIFY(child.waitForFinished(60000));
    // A crash exit shows the kill happened before the operation finished.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const bool journalLeft = QFileInfo::exists(quiz::renumberJournalPath(m_folder));

    // The next start: the session lists the tests and finds the set whole.
    quiz::TestingSession session;
    session.setTestFolder(m_folder);
    // Listing the tests in a new session stands for the next start; whatever it does to the folder
    // is what snapshot sees.
    const quiz::Discovery found = session.findTests();
    const QMap<QString, QByteArray> now = snapshot(m_folder);
    // The folder must equal one of the two states, never a mix.
    QVERIFY2(now == before || now == after, qPrintable(QStringList(now.keys()).join(u' ')));
    // Once the journal is written, the change is carried through.
    if (journalLeft)
        QVERIFY(now == after);
    QVERIFY(!QFileInfo::exists(quiz::renumberJournalPath(m_folder)));
    int expected = 0;
    // Counts consecutive Test_<n>.tr files from 0 in the final state, and discovery must list
    // exactly that many.
    while (now.contains(QStringLiteral("Test_%1.tr").arg(expected)))
        ++expected;
    QCOMPARE(int(found.entries.size()), expected);
}

void TestCatalogTest::newTestFinishesALeftRenumbering() {
    makeTests(m_folder, 4);
    QProcess child;
    // Killed with every file moved aside: no Test_<n>.tr is where the journal will put it.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--renumber-kill"), m_folder, QStringLiteral("delete-first"), QStringLiteral("5")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // At the kill, the journal is left and Test_0.tr is gone.
    QVERIFY(QFileInfo::exists(quiz::renumberJournalPath(m_folder)));
    QVERIFY(!QFileInfo::exists(quiz::testFilePath(m_folder, 0)));

    quiz::Question q;
    q.text = QStringLiteral("Новый");
    q.variants = {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в")};
    q.right = 1;
    // writeNewTest first completes the pending deletion: tests 1..3 become 0..2, titled "Test 1"
    // to "Test 3", and the new test gets number 3.
    QCOMPARE(quiz::writeNewTest(m_folder, QStringLiteral("Новый тест"), {q}), 3);
    QString title;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(quiz::readTitle(quiz::testFilePath(m_folder, i), title));
        QCOMPARE(title, QStringLiteral("Test %1").arg(i + 1));
    }
    QVERIFY(quiz::readTitle(quiz::testFilePath(m_folder, 3), title));
    QCOMPARE(title, QStringLiteral("Новый тест"));
}

void TestCatalogTest::refusedAccountChangesNothing_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("retitle") << "retitle";
    QTest::newRow("move") << "move";
    QTest::newRow("delete") << "delete";
    // "new" stands for writeNewTest with no questions.
    QTest::newRow("new test") << "new";
}

void TestCatalogTest::refusedAccountChangesNothing() {
    QFETCH(QString, operation);
    makeTests(m_folder, 3);
    const QMap<QString, QByteArray> before = snapshot(m_folder);
    // The entry names, hidden ones included, are taken too, to show that nothing gets created.
    const QStringList names =
        QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The probe refuses every folder, so each change must throw ETeachersOnly.
    teacher::setAccessProbe([](const QString&) { return false; });
    try {
        if (operation == u"retitle")
            quiz::retitleTest(m_folder, 1, QStringLiteral("x"));
        else if (operation == u"move")
            quiz::moveTest(m_folder, 1, 1);
        else if (operation == u"delete")
            quiz::deleteTest(m_folder, 1);
        else
            quiz::writeNewTest(m_folder, QStringLiteral("x"), {});
        // Reached only if no exception was thrown.
        QFAIL("the change was made");
    } catch (const teacher::ETeachersOnly& e) {
        // The refusal must carry the text OnlyTeachersText.
        QCOMPARE(e.message(), QString::fromUtf16(teacher::OnlyTeachersText));
    }
    QCOMPARE(snapshot(m_folder), before);
    // Not even the numbering lock or the deleted folder.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), names);
}

int main(int argc, char** argv) {
    // The child modes are checked first, each with its own QCoreApplication, so a child process
    // never runs the tests.
    if (const std::optional<int> code = runKillChild(argc, argv))
        return *code;
    if (const std::optional<int> code = runAccountChild(argc, argv))
        return *code;
    QCoreApplication app(argc, argv);
    TestCatalogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testcatalog.moc"
