// Individual assignments: the file, the identity, the functions drawn per student, the grading
// and the regrade of a record.
#include "Assignment.h"
#include "ExactMinimiser.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace assignment;

namespace {

// Builds the six identity fields in the order surname, given name, patronymic, course, group,
// subgroup; `identity_data` shows that order after normalising. The defaults make students who
// differ only in surname, so the identity changes in the surname alone.
std::array<QString, 6> student(const QString& surname, const QString& given = QStringLiteral("Мария"),
                               const QString& group = QStringLiteral("ИВТ-21")) {
    return {surname, given, QStringLiteral("Петровна"), QStringLiteral("2"), group, QStringLiteral("1")};
}

// The seed is fixed so that every draw from this assignment repeats. The ones in
// `mappingIsFixed_data` are stated for `sample(5, Forms::Both)`, so changing the fields set here
// can break those expectations. With no arguments it has 4 variables, both forms and 4 tasks.
Assignment sample(int variables = 4, Forms forms = Forms::Both, int tasks = 4) {
    Assignment a;
    a.title = QStringLiteral("Домашнее задание 3");
    a.seed = 271828182845;
    a.taskCount = tasks;
    a.variables = variables;
    a.forms = forms;
    return a;
}

// Sets one bit for each listed minterm; for example `onesOf({5, 6, 7})` sets bits 5, 6 and 7 and
// leaves every other bit clear.
Ones onesOf(std::initializer_list<int> minterms) {
    Ones ones;
    for (int m : minterms)
        ones.set(size_t(m));
    return ones;
}

// Edits one field of the sample's file text. It relies on `toBytes` writing each field as `"key":
// value` on a line of its own, with a trailing comma on all but the last line. The value is
// replaced up to the comma or the line end, so the comma survives. For example, `withField("seed",
// "0")` turns `"seed": 271828182845,` into `"seed": 0,`. The key must appear in that text.
QByteArray withField(const char* key, const QByteArray& value) {
    QByteArray bytes = toBytes(sample());
    const QByteArray needle = QByteArray("\"") + key + "\": ";
    const qsizetype at = bytes.indexOf(needle) + needle.size();
    const qsizetype end = bytes.indexOf('\n', at);
    const bool comma = bytes[end - 1] == ',';
    bytes.replace(at, end - at - (comma ? 1 : 0), value);
    return bytes;
}

// Whether the essential primes of g alone leave some one uncovered: counted here independently
// of the engine's own check, from the primes and the ones.
bool essentialsLeaveOnes(const karnaugh::BooleanFunction& g) {
    // A prime is essential when some of its ones lie in no other prime. For each prime p, `others`
    // collects the minterms of every other prime, and `mine & ~others` is the set of ones that
    // only p covers. When that set is not empty, all of p's ones count as covered. The result is
    // true when some one remains outside every essential prime, so a minimum needs a choice beyond
    // the essentials.
    const auto primes = karnaugh::PrimeImplicants(g);
    karnaugh::MintermSet covered;
    for (const karnaugh::Cube& p : primes) {
        const karnaugh::MintermSet mine = p.minterms(g.variables) & g.ones;
        karnaugh::MintermSet others;
        for (const karnaugh::Cube& q : primes)
            if (!(q == p))
                others |= q.minterms(g.variables);
        if ((mine & ~others).any())
            covered |= mine;
    }
    return (g.ones & ~covered).any();
}

// Answers every drawn task with the engine's proven minimum in that task's form, then spoils the
// second answer. A record of 3 tasks therefore holds 2 right answers. The account "mivanova" is
// what the account rows of `classListRemarks_data` match against.
quiz::ClassRecord honestRecord(const Assignment& a, const std::array<QString, 6>& who) {
    const QList<Task> tasks = drawTasks(a, normalisedIdentity(who));
    QStringList answers;
    QList<Grade> grades;
    for (const Task& t : tasks) {
        const karnaugh::BooleanFunction f{t.variables, t.ones};
        const QString answer = t.form == Form::SumOfProducts
                                   ? karnaugh::FormatSumOfProducts(karnaugh::MinimumSumOfProducts(f))
                                   : karnaugh::FormatProductOfSums(karnaugh::MinimumProductOfSums(f));
        answers << answer;
        grades << grade(t, answer);
    }
    // With a single task nothing is spoiled, so the one-task records in the class-list tests have
    // every answer right.
    if (tasks.size() > 1) {
        answers[1] = QStringLiteral("X1"); // one wrong answer
        // The grade is computed again for the spoiled answer, so the recorded verdict agrees with
        // it. Without this step, a regrade would report the honest record as forged.
        grades[1] = grade(tasks[1], answers[1]);
    }
    quiz::ClassRecord r =
        makeRecord(a, toBytes(a), QStringLiteral("Задание_1.tra"), who, tasks, answers, grades);
    r.account = QStringLiteral("mivanova");
    r.started = r.finished = QDateTime::currentDateTime();
    // Written to JSON and read back, so that the tests see the record exactly as a reader of the
    // class folder would.
    return quiz::recordFromJson(quiz::recordToJson(r));
}

} // namespace

class AssignmentTest : public QObject {
    Q_OBJECT
private slots:
    // Twenty tasks over 8 variables still come to under 400 bytes and hold no "ones". The file
    // carries only the parameters, and each student's functions are drawn from them.
    // `writeNewFile` never reuses a name; in an empty folder the first file is `Задание_1.tra`.
    // `readFile` also returns the raw bytes it read, which equal `toBytes` of the result.
    void fileRoundTrip() {
        for (Forms forms : {Forms::SumOfProducts, Forms::ProductOfSums, Forms::Both}) {
            const Assignment a = sample(8, forms, 20);
            const QByteArray bytes = toBytes(a);
            QVERIFY(bytes.size() < 400);
            QVERIFY(!bytes.contains("ones"));
            QCOMPARE(fromBytes(bytes), a);
        }
        QTemporaryDir dir;
        const QString first = writeNewFile(dir.path(), sample());
        const QString second = writeNewFile(dir.path(), sample(5));
        QVERIFY(first != second);
        QVERIFY(first.endsWith(QStringLiteral("Задание_1.tra")));
        QByteArray read;
        QCOMPARE(readFile(second, &read), sample(5));
        QCOMPARE(read, toBytes(sample(5)));
    }

    // Each row passes when its message is contained in the thrown reason. The seed rows fence the
    // seed to whole numbers from 1 to 999999999999, so a 13-digit seed is refused. The task rows
    // refuse 0 and 21, and the variable rows refuse 2 and 9. A `formatVersion` given as the string
    // "1" counts as a missing version. The "huge" row is one byte over `MaxFileBytes`, and is
    // refused for its size.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray() << "повреждён или не является";
        QTest::newRow("cut") << toBytes(sample()).left(40) << "повреждён или не является";
        QTest::newRow("test file") << QByteArray("Карты Карно\r\n1\r\n") << "повреждён или не является";
        QTest::newRow("foreign json")
            << QByteArray(R"({"format":"brovinta-result","formatVersion":1})") << "не является заданием";
        QTest::newRow("newer") << withField("formatVersion", "2")
                               << "более новой версией программы (формат 2)";
        QTest::newRow("no version") << withField("formatVersion", "\"1\"") << "нет версии формата";
        QTest::newRow("seed 0") << withField("seed", "0") << "«seed» не целое число от 1 до 999999999999";
        QTest::newRow("seed 13 digits") << withField("seed", "1000000000000") << "«seed»";
        QTest::newRow("seed negative") << withField("seed", "-5") << "«seed»";
        QTest::newRow("seed fraction") << withField("seed", "12.5") << "«seed»";
        QTest::newRow("seed text") << withField("seed", "\"12\"") << "«seed»";
        QTest::newRow("21 tasks") << withField("tasks", "21") << "«tasks»";
        QTest::newRow("0 tasks") << withField("tasks", "0") << "«tasks»";
        QTest::newRow("9 variables") << withField("variables", "9") << "«variables»";
        QTest::newRow("2 variables") << withField("variables", "2") << "«variables»";
        QTest::newRow("unknown form") << withField("forms", "\"dnf\"") << "неизвестная форма";
        QTest::newRow("long title") << withField("title", '"' + QByteArray(201, 'a') + '"') << "названия";
        QTest::newRow("huge") << QByteArray(MaxFileBytes + 1, ' ') << "слишком велик";
    }
    void badFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        try {
            // Reaching the next line means no exception was thrown, which fails the row.
            fromBytes(bytes);
            QFAIL("read");
        } catch (const AssignmentError& e) {
            QVERIFY2(e.reason.contains(message), qPrintable(e.reason));
        }
    }

    // A FIFO or a folder named as an assignment is refused at once instead of read.
    void notRegularFiles() {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.tra"));
        // mkfifo returns 0 on success; 0600 gives read and write to the owner only.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path : {fifo, dir.path(), dir.filePath(QStringLiteral("missing.tra"))}) {
            try {
                readFile(path);
                QFAIL("read");
            } catch (const AssignmentError& e) {
                QVERIFY2(e.reason.startsWith(QStringLiteral("Не удалось открыть задание")),
                         qPrintable(e.reason));
            }
        }
    }

    // Each row breaks one bound of the same checks that reading applies, so writing enforces them
    // too.
    void writeRefusesOutOfRange_data() {
        QTest::addColumn<Assignment>("assignment");
        Assignment a = sample();
        a.seed = 0;
        QTest::newRow("seed") << a;
        a = sample();
        a.taskCount = 21;
        QTest::newRow("tasks") << a;
        a = sample();
        a.variables = 9;
        QTest::newRow("variables") << a;
    }
    void writeRefusesOutOfRange() {
        QFETCH(Assignment, assignment);
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(AssignmentError, writeNewFile(dir.path(), assignment));
        // The folder stays empty, so the range check runs before any file is created.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Normalising lowers the case and turns ё and Ё into е. Runs of blanks, tabs and no-break
    // spaces become one space and are trimmed at the ends. A "|" inside a field becomes a space,
    // because "|" separates the fields in the identity.
    void identity_data() {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as typed") << "Иванова"
                                  << "Мария"
                                  << "иванова|мария|петровна|2|ивт-21|1";
        QTest::newRow("case") << "ИВАНОВА"
                              << "мАРИЯ"
                              << "иванова|мария|петровна|2|ивт-21|1";
        QTest::newRow("ё") << "Семёнова"
                           << "Алёна"
                           << "семенова|алена|петровна|2|ивт-21|1";
        QTest::newRow("Ё") << "ЁЛКИНА"
                           << "Мария"
                           << "елкина|мария|петровна|2|ивт-21|1";
        QTest::newRow("blanks") << "  Ван  дер\tВаальс "
                                << "Мария\u00A0"
                                << "ван дер ваальс|мария|петровна|2|ивт-21|1";
        QTest::newRow("bar") << "А|Б"
                             << "Мария"
                             << "а б|мария|петровна|2|ивт-21|1";
    }
    void identity() {
        QFETCH(QString, surname);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        QCOMPARE(normalisedIdentity(student(surname, given)), expected);
        // Six empty fields give an empty string, not five bars.
        QCOMPARE(normalisedIdentity({}), QString());
    }

    // The drawing must not change between versions or machines: these are the ones of the first
    // task of assignment `sample(5, Both)` for these identities.
    void mappingIsFixed_data() {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("ones");
        QTest::newRow("иванова") << "иванова|мария|петровна|2|ивт-21|1"
                                 << "6, 7, 9, 11, 13, 15, 18, 22, 25, 27, 29, 31";
        QTest::newRow("петров") << "петров|иван|сергеевич|1|ивт-11|2"
                                << "1, 2, 5, 6, 9, 10, 13, 14, 17, 18, 20, 21, 22, 25, 26, 29, 30";
        QTest::newRow("latin") << "smith|john||3|cs-1|"
                               << "1, 5, 6, 7, 9, 13, 17, 20, 21, 22, 25, 29";
        QTest::newRow("empty") << ""
                               << "3, 11, 13, 15, 29";
    }
    void mappingIsFixed() {
        QFETCH(QString, identity);
        QFETCH(QString, ones);
        // The expected ones are the first task's function, written as minterm numbers in ascending
        // order and joined by ", ".
        QCOMPARE(onesText(drawTask(sample(5, Forms::Both), identity, 0)), ones);
    }

    // Every student's tasks are of the class of their position, whoever he is; the minimum is
    // proven again here and the choice between covers checked independently.
    void difficultyIsEven_data() {
        QTest::addColumn<int>("variables");
        for (int n = MinVariables; n <= MaxVariables; ++n)
            QTest::addRow("%d variables", n) << n;
    }
    // For each of 8 students, the test checks every task of a 6-task assignment, then checks that
    // the draw repeats and how many first functions differ.
    void difficultyIsEven() {
        QFETCH(int, variables);
        const Assignment a = sample(variables, Forms::Both, 6);
        const Difficulty d = difficultyFor(variables);
        QSet<QString> firsts;
        for (int s = 0; s < 8; ++s) {
            const QString identity = normalisedIdentity(student(QStringLiteral("Студент %1").arg(s)));
            const QList<Task> tasks = drawTasks(a, identity);
            QCOMPARE(tasks.size(), 6);
            for (int i = 0; i < tasks.size(); ++i) {
                const Task& t = tasks[i];
                QCOMPARE(t.variables, variables);
                // With both forms, even positions are sums of products and odd positions are
                // products of sums.
                QCOMPARE(t.form, i % 2 ? Form::ProductOfSums : Form::SumOfProducts);
                const karnaugh::BooleanFunction f{t.variables, t.ones};
                // A minimum product of sums of f mirrors the minimum sum of products of f's
                // complement. A product-of-sums task is therefore measured through the complement,
                // with the same counts.
                const karnaugh::BooleanFunction g = t.form == Form::SumOfProducts ? f : f.complement();
                const auto minimum = karnaugh::MinimumSumOfProducts(g);
                // The number of products in the minimum must be the size class that the assignment
                // gives position i. So two students' tasks at one position are equally hard.
                QCOMPARE(int(minimum.size()), sizeClass(a, i));
                QVERIFY(int(minimum.size()) >= std::max(2, d.minProducts));
                QVERIFY(int(minimum.size()) <= d.maxProducts);
                // The literal and product counts stored in the task must equal the cost of the
                // minimum proven here.
                QCOMPARE(karnaugh::CostOf(minimum),
                         (karnaugh::FormCost{t.minimumLiterals, t.minimumProducts}));
                for (const karnaugh::Cube& c : minimum)
                    QVERIFY(c.literals() >= d.minLiterals && c.literals() <= d.maxLiterals);
                // From 4 variables on, the essential primes alone must not cover the function, so
                // each task needs a choice between covers.
                if (variables >= 4)
                    QVERIFY(essentialsLeaveOnes(g));
            }
            firsts << onesText(tasks[0]);
            // Drawing twice for the same identity must give identical tasks.
            QCOMPARE(drawTasks(a, identity), tasks);
        }
        // Three variables have only 256 functions: there neighbours may share one.
        QVERIFY(firsts.size() >= (variables == 3 ? 3 : 8));
    }

    // Sum-of-products rows grade against the ones {3, 4, 5, 6, 7} and product rows against {5, 6,
    // 7}, both over 3 variables. A wrong answer is reported with the first assignment of the
    // variables where it differs. For "X1 + X3" that assignment is X1 = 1, X2 = 0, X3 = 0, where
    // the function is 0 and the answer is 1. A product written where a sum is asked is a syntax
    // error at position 4.
    void verdicts_data() {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("text");
        const int sop = int(Form::SumOfProducts), pos = int(Form::ProductOfSums);
        const int minimal = int(Verdict::Minimal), notMinimal = int(Verdict::NotMinimal),
                  wrong = int(Verdict::Wrong);
        // The sum: X1.X2 + X3; the product: (X1 + X2).X3.
        QTest::newRow("sum minimal") << sop << "X3 + X2.X1" << minimal << "верно и минимально";
        QTest::newRow("sum not minimal")
            << sop << "X1.X2.X3~ + X3" << notMinimal
            << "верно, но не минимально: в минимальной форме 2 произведения и 3 литерала";
        QTest::newRow("sum wrong") << sop << "X1 + X3" << wrong
                                   << "неверно: при X1 = 1, X2 = 0, X3 = 0 функция равна 0, а ваш ответ — 1";
        QTest::newRow("sum as product")
            << sop << "(X1+X3).(X2+X3)" << wrong << "неверно: ошибка в ответе (позиция 4)";
        QTest::newRow("product minimal") << pos << "X3.(X2+X1)" << minimal << "верно и минимально";
        QTest::newRow("product not minimal")
            << pos << "(X1+X2+X3).(X1+X2+X3~).X3" << notMinimal
            << "верно, но не минимально: в минимальной форме 2 суммы и 3 литерала";
        QTest::newRow("product wrong")
            << pos << "X3" << wrong << "неверно: при X1 = 0, X2 = 0, X3 = 1 функция равна 0, а ваш ответ — 1";
        QTest::newRow("empty") << sop << "  " << wrong << "неверно: ответа нет";
        QTest::newRow("unclosed") << pos << "(X1+X2" << wrong
                                  << "неверно: ошибка в ответе (позиция 1): скобка не закрыта";
        // Both very long answers fail at position 8001, so the length is cut off before the
        // nesting is looked at. The 101-bracket answer is only 205 characters long and fails on
        // depth, which is allowed to reach 100.
        QTest::newRow("1 MB") << sop << QString(1 << 20, u'X') << wrong
                              << "неверно: ошибка в ответе (позиция 8001)";
        QTest::newRow("100,000 brackets") << pos << QString(100000, u'(') + "X3" + QString(100000, u')')
                                          << wrong << "неверно: ошибка в ответе (позиция 8001)";
        QTest::newRow("101 brackets")
            << sop << QString(101, u'(') + "X3" + QString(101, u')') << wrong << "глубже 100 раз";
    }
    void verdicts() {
        QFETCH(int, form);
        QFETCH(QString, answer);
        QFETCH(int, verdict);
        QFETCH(QString, text);
        // The function is chosen by form so that each row grades against the function its comment
        // describes.
        const Ones ones = form == int(Form::SumOfProducts) ? onesOf({3, 4, 5, 6, 7}) : onesOf({5, 6, 7});
        const Task task = makeTask(3, Form(form), ones);
        const Grade g = grade(task, answer);
        QCOMPARE(int(g.verdict), verdict);
        // Either a prefix or a part of the text matches. This lets rows whose full text is longer,
        // such as the one on bracket depth, give only the distinctive part.
        QVERIFY2(g.text.startsWith(text) || g.text.contains(text), qPrintable(g.text));
    }

    // The record comes from `honestRecord`, so task 2 is wrong and 2 of 3 answers are right. The
    // test hash is the SHA-256 of the assignment file's bytes.
    void recordRoundTrip() {
        const Assignment a = sample(4, Forms::Both, 3);
        const quiz::ClassRecord r = honestRecord(a, student(QStringLiteral("Иванова")));
        QVERIFY(r.assignment);
        QCOMPARE(r.assignment->tasks.size(), 3);
        QCOMPARE(r.assignment->seed, a.seed);
        QCOMPARE(r.assignment->identity, normalisedIdentity(student(QStringLiteral("Иванова"))));
        QCOMPARE(r.assignment->tasks[1].answer, QStringLiteral("X1"));
        QCOMPARE(r.assignment->tasks[1].verdict, QStringLiteral("wrong"));
        QCOMPARE(r.rightCount, 2);
        QCOMPARE(r.testSha256, quiz::sha256Hex(toBytes(a)));
        QCOMPARE(quiz::recordFromJson(quiz::recordToJson(r)).assignment, r.assignment);
        QVERIFY(quiz::recordToJson(r).contains("\"formatVersion\":2"));
        // A record of the format before assignments ignores such a part; a test run is still
        // written in that format, for older copies of the program.
        QByteArray old = quiz::recordToJson(r);
        old.replace("\"formatVersion\":2", "\"formatVersion\":1");
        // Reading the record as format 1 drops the assignment part altogether.
        QVERIFY(!quiz::recordFromJson(old).assignment);
        quiz::ClassRecord run = r;
        // With no assignment part, the record is written as format 1.
        run.assignment.reset();
        QVERIFY(quiz::recordToJson(run).contains("\"formatVersion\":1"));
    }

    // An empty remark means the regrade must find nothing. Every other row's remark must appear
    // among the regrade's remarks.
    void forgedRecordsAreFlagged_data() {
        QTest::addColumn<QString>("forgery");
        QTest::addColumn<QString>("remark");
        QTest::newRow("honest") << ""
                                << "";
        QTest::newRow("another student's functions") << "functions"
                                                     << "задача 1: функция не та";
        QTest::newRow("verdict raised") << "verdict"
                                        << "задача 2: в записи «верно и минимально», проверка даёт «неверно»";
        QTest::newRow("identity of another") << "identity"
                                             << "задачи выданы для «петрова";
        QTest::newRow("answer changed") << "answer"
                                        << "задача 1: в записи «верно и минимально», проверка даёт «неверно»";
        // Tasks redrawn, answered and recorded for another seed and fewer variables: all agrees
        // but the file.
        QTest::newRow("easier assignment") << "seed"
                                           << "зерно или число и вид задач не те, что в файле задания";
        QTest::newRow("unknown file") << "file"
                                      << "файла задания с такой контрольной суммой нет";
    }
    // Each forgery changes one part of an honest record for Иванова; several of them take that
    // part from an honest record drawn for Петрова.
    void forgedRecordsAreFlagged() {
        QFETCH(QString, forgery);
        QFETCH(QString, remark);
        const Assignment a = sample(5, Forms::Both, 3);
        quiz::ClassRecord r = honestRecord(a, student(QStringLiteral("Иванова")));
        const quiz::ClassRecord other = honestRecord(a, student(QStringLiteral("Петрова")));
        if (forgery == QLatin1String("functions")) {
            // Both the function and its answer are copied, so the answer is right for the
            // function, but the function is not the one drawn for this identity.
            r.assignment->tasks[0].ones = other.assignment->tasks[0].ones;
            r.assignment->tasks[0].answer = other.assignment->tasks[0].answer;
        } else if (forgery == QLatin1String("verdict")) {
            r.assignment->tasks[1].verdict = QStringLiteral("minimal");
            // The count is raised along with the verdict, so the record is consistent with itself,
            // and only grading the answer again exposes it.
            ++r.rightCount;
        } else if (forgery == QLatin1String("identity")) {
            r.assignment = other.assignment;
        } else if (forgery == QLatin1String("answer")) {
            r.assignment->tasks[0].answer = QStringLiteral("X1 + X2");
        } else if (forgery == QLatin1String("seed")) {
            Assignment easier = a;
            easier.seed = 7;
            easier.variables = 3;
            const quiz::ClassRecord made = honestRecord(easier, student(QStringLiteral("Иванова")));
            // A whole consistent record from a different assignment, with seed 7 and 3 variables.
            // It is still filed under the hash of `a`, and only that file's parameters differ from
            // it.
            r.assignment = made.assignment;
            r.rightCount = made.rightCount;
        } else if (forgery == QLatin1String("file")) {
            r.testSha256 = quiz::sha256Hex("another file");
        }
        // Maps the hash of each known file's bytes to its assignment; the regrade looks up the
        // record's test hash here.
        const AssignmentFiles files{{quiz::sha256Hex(toBytes(a)), a}};
        const Regrade result = regrade(r, nullptr, &files);
        QCOMPARE(result.tasks.size(), 3);
        if (remark.isEmpty()) {
            QVERIFY2(result.remarks.isEmpty(), qPrintable(result.remarks.join(u'\n')));
            // In the honest record, task 1 is minimal and task 2 is the spoiled wrong answer;
            // every task gets a minimum form to show.
            QCOMPARE(result.tasks[0].verdict, QStringLiteral("minimal"));
            QCOMPARE(result.tasks[1].verdict, QStringLiteral("wrong"));
            for (const TaskRegrade& t : result.tasks)
                QVERIFY(!t.minimumForm.isEmpty());
        } else {
            QVERIFY2(result.remarks.join(u'\n').contains(remark), qPrintable(result.remarks.join(u'\n')));
        }
    }

    // Two good files are found, and the damaged `Задание_9.tra` is left out without failing the
    // scan. The key is the SHA-256 of the file's bytes as written.
    void assignmentFilesAreFoundByTheirHash() {
        QTemporaryDir dir;
        const QString path = writeNewFile(dir.path(), sample(6));
        writeNewFile(dir.path(), sample(7));
        QFile damaged(dir.filePath(QStringLiteral("Задание_9.tra")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("{");
        damaged.close();
        const AssignmentFiles files = assignmentFilesIn(dir.path());
        QCOMPARE(files.size(), 2);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(files.value(quiz::sha256Hex(file.readAll())), sample(6));
    }

    // All three records come from `honestRecord` and so share the account "mivanova". "ИВАНОВА "
    // normalises to the same identity as "Иванова", so neither draws a remark. The Петрова record
    // under that account is told about the earlier identity. It is also told that the class list
    // names only Иванова Мария of ИВТ-21.
    void identityChangesAreFlagged() {
        const Assignment a = sample(3, Forms::SumOfProducts, 1);
        quiz::ClassRecord first = honestRecord(a, student(QStringLiteral("Иванова")));
        quiz::ClassRecord same = honestRecord(a, student(QStringLiteral("ИВАНОВА ")));
        quiz::ClassRecord changed = honestRecord(a, student(QStringLiteral("Петрова")));
        const auto remarks = identityRemarks({first, same, changed},
                                             quiz::parseRoster("Фамилия;Имя;Группа\nИванова;Мария;ИВТ-21\n"));
        QVERIFY(!remarks.contains(first.id));
        QVERIFY(!remarks.contains(same.id));
        const QString said = remarks.value(changed.id).join(u'\n');
        QVERIFY2(said.contains(QStringLiteral("раньше сдавала задания как «иванова")), qPrintable(said));
        QVERIFY2(
            said.contains(QStringLiteral("студента «Петрова Мария Петровна, ИВТ-21» нет в списке группы")),
            qPrintable(said));
    }

    // When the list has an account column, the account "mivanova" that `honestRecord` sets matches
    // the student even under another name. A listed name tied to another account does not match.
    // Letter case and ё are ignored, but the group must agree.
    void classListRemarks_data() {
        QTest::addColumn<QByteArray>("classList"); // as the teacher imports it; empty: none
        QTest::addColumn<bool>("remark");
        QTest::newRow("no list") << QByteArray() << false;
        QTest::newRow("listed, letter case and ё aside")
            << QByteArray("Фамилия;Имя;Группа\nАЛЕШИНА;мария;ивт-21\n") << false;
        QTest::newRow("listed by account under another name")
            << QByteArray("Фамилия;Имя;Учетная запись\nПетрова;Анна;mivanova\n") << false;
        QTest::newRow("not listed") << QByteArray("Фамилия;Имя;Группа\nПетрова;Мария;ИВТ-21\n") << true;
        QTest::newRow("listed in another group")
            << QByteArray("Фамилия;Имя;Группа\nАлёшина;Мария;ИВТ-22\n") << true;
        QTest::newRow("the name listed with another account")
            << QByteArray("Фамилия;Имя;Учетная запись\nАлёшина;Мария;maleshina\n") << true;
    }

    // A student who is not on the class list is a remark on each of his assignments, matched as the
    // class results match runs to the list; handing one in twice is no remark in itself.
    void classListRemarks() {
        QFETCH(QByteArray, classList);
        QFETCH(bool, remark);
        const QList<quiz::RosterStudent> roster =
            classList.isEmpty() ? QList<quiz::RosterStudent>{} : quiz::parseRoster(classList);
        const Assignment a = sample(3, Forms::SumOfProducts, 1);
        const quiz::ClassRecord first = honestRecord(a, student(QStringLiteral("Алёшина")));
        const quiz::ClassRecord again = honestRecord(a, student(QStringLiteral("Алёшина")));
        // Two submissions of the same assignment get distinct ids, yet the second brings no remark
        // of its own.
        QVERIFY(first.id != again.id);
        const auto remarks = identityRemarks({first, again}, roster);
        for (const quiz::ClassRecord& r : {first, again}) {
            QVERIFY(regrade(r).remarks.isEmpty());
            QCOMPARE(remarks.value(r.id),
                     remark ? QStringList{QStringLiteral(
                                  "студента «Алёшина Мария Петровна, ИВТ-21» нет в списке группы")}
                            : QStringList{});
        }
    }
};

// The tests use no widgets, so the application runs without a GUI.
QTEST_GUILESS_MAIN(AssignmentTest)
#include "tst_assignment.moc"
