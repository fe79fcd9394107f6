// Individual assignments in the running program: the teacher writes one behind the password, it
// is listed after the tests, the student answers his own tasks (kept as he types) and submits
// them to the class folder; a damaged file is reported and keeps the saved answers.
#include "Assignment.h"
#include "AssignmentRegrade.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "ClassDelivery.h"
#include "ClassFolder.h"
#include "ClassResults.h"
#include "CloseUpComboBox.h"
#include "CreateAssignment.h"
#include "ExactMinimiser.h"
#include "FileBytes.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "StudentInfo.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWindows.h"
#include "TickGapMeter.h"
#include "Trainer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These are the same six fields as the default `student` of the assignment tests.
quiz::StudentRecord ivanova() {
    return {QStringLiteral("Иванова"), QStringLiteral("Мария"),  QStringLiteral("Петровна"),
            QStringLiteral("2"),       QStringLiteral("ИВТ-21"), QStringLiteral("1")};
}

// Orders the fields as `normalisedIdentity` takes them: surname, given name, patronymic, course,
// group, subgroup.
std::array<QString, 6> fields(const quiz::StudentRecord& s) {
    return {s.surname, s.givenName, s.patronymic, s.course, s.group, s.subgroup};
}

// The proven minimum in the task's own form, which is the answer graded "верно и минимально".
QString minimumOf(const assignment::Task& t) {
    const karnaugh::BooleanFunction f{t.variables, t.ones};
    return t.form == assignment::Form::SumOfProducts
               ? karnaugh::FormatSumOfProducts(karnaugh::MinimumSumOfProducts(f))
               : karnaugh::FormatProductOfSums(karnaugh::MinimumProductOfSums(f));
}

// A submitted record of `who` with every answer the proven minimum.
quiz::ClassRecord submitted(const assignment::Assignment& a, const quiz::StudentRecord& who) {
    const QList<assignment::Task> tasks =
        assignment::drawTasks(a, assignment::normalisedIdentity(fields(who)));
    QStringList answers;
    QList<assignment::Grade> grades;
    for (const assignment::Task& t : tasks) {
        answers << t.minimumForm;
        grades << assignment::grade(t, t.minimumForm);
    }
    quiz::ClassRecord r = assignment::makeRecord(a, assignment::toBytes(a), QStringLiteral("Задание_1.tra"),
                                                 fields(who), tasks, answers, grades);
    r.account = who.surname;
    r.started = r.finished = QDateTime::currentDateTime();
    return r;
}

} // namespace

class AssignmentWindowTest : public QObject {
    Q_OBJECT

    testsupport::BoxLog m_log;
    // This is a reference into `m_log`, so clearing it clears the log that `boxTexts` reads. It
    // must be declared after `m_log`, which has to be built first.
    QList<platform::MessageRequest>& m_boxes = m_log.boxes;
    std::unique_ptr<testsupport::TestingDesk> m_desk;
    // The temporary folders are the working directory, the program and test folder, the saved
    // answers, the delivery outbox and the class results folder, in that order.
    QTemporaryDir m_cwd, m_folder, m_answers, m_outbox, m_results;
    CloseUpComboBox* m_box = nullptr;

    // The assignment window of the teacher's menu, behind the password.
    void createViaPassword(const QString& password) {
        // The callback runs only after the teacher's password is accepted. It points the
        // assignment window at the test folder and opens it.
        Authentication->askFor([folder = m_folder.path()] {
            CreateAssignment->setTestFolder(folder);
            CreateAssignment->showOrRaise();
        });
        // This succeeds for a wrong password too. Only the assignment window's visibility tells
        // whether the password was accepted.
        QVERIFY(testsupport::enterTeacherPassword(Authentication, password));
        QVERIFY(!Authentication->isVisible());
    }
    QString boxTexts() const { return m_log.texts().join(u'\n'); }
    // A small assignment written beside the tests.
    QString writeAssignment(int tasks = 3, assignment::Forms forms = assignment::Forms::Both) {
        assignment::Assignment a;
        a.title = QStringLiteral("Лабораторная 2");
        a.seed = 4242;
        a.taskCount = tasks;
        a.variables = 4;
        a.forms = forms;
        return assignment::writeNewFile(m_folder.path(), a);
    }
    void openAndWait(const QString& path) {
        Assignment->openFile(path);
        QVERIFY(Assignment->isVisible());
        // The tasks are drawn while `drawing()` is true. The window is usable only once drawing
        // has ended and the tasks are filled in, and after that the first task is selected.
        QTRY_VERIFY_WITH_TIMEOUT(!Assignment->drawing() && !Assignment->tasks().isEmpty(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Assignment->TaskList->currentRow(), 0, 5000);
    }

private slots:
    void initTestCase() {
        QVERIFY(QDir::setCurrent(m_cwd.path()));
        // Uses the lowest allowed hash cost for the teacher's password.
        teacher::setHashCost(teacher::minimumHashCost());
        teacher::setProgramFolder(m_folder.path());
        TAssignment::setAnswersFolder(m_answers.filePath(QStringLiteral("saved")));
        // The results folder setting is written before the desk is made. Delivery reads it from
        // the program folder.
        quiz::writeResultsFolderSetting(m_folder.path(), m_results.path());
        m_desk = std::make_unique<testsupport::TestingDesk>(m_folder.path());
        m_desk->session.classDelivery().setOutbox(m_outbox.path());
        ClassResults = new TClassResults(m_desk->session);
        m_desk->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_desk->window));
        // The window has to be shown and exposed before the test box is looked up.
        m_box = m_desk->window.findChild<CloseUpComboBox*>("TestBox");
        QVERIFY(m_box);
    }

    void init() {
        // Removes the assignments and tests left by the previous test, so that only "Test" and
        // whatever the next test writes are listed.
        for (const QString& f : QDir(m_folder.path()).entryList({"*.tra", "*.tr"}, QDir::Files))
            QVERIFY(QFile::remove(QDir(m_folder.path()).filePath(f)));
        writeFile(quiz::testFilePath(m_folder.path(), 0),
                  "Test\r\n__________\r\nВопрос\r\nа\r\nб\r\nв\r\n2\r\n");
        m_desk->useFolder(m_folder.path());
        m_desk->session.setStudent(ivanova());
        // Clears the message boxes logged by earlier tests, so each test counts only its own.
        m_boxes.clear();
    }

    void cleanupTestCase() {
        // For a look at the windows: BROVINTA_GRAB_DIR=/tmp/shots ./assignment_window_test
        if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty()) {
            assignment::Assignment a;
            a.variables = 8;
            a.taskCount = 12;
            openAndWait(assignment::writeNewFile(m_folder.path(), a));
            QTest::keyClicks(Assignment->TaskAnswer, QStringLiteral("X1.X2"));
            QTest::keyClick(Assignment->TaskAnswer, Qt::Key_Return);
            QTest::mouseClick(Assignment->SubmitAssignment, Qt::LeftButton);
            for (TForm* w : {static_cast<TForm*>(CreateAssignment), static_cast<TForm*>(Assignment)}) {
                w->show();
                w->grab().save(QStringLiteral("%1/%2.png").arg(dir, w->objectName()));
            }
        }
        // Deliveries still pending must end before the session they run in is destroyed.
        // `ClassResults` was built on that session, so it goes first.
        QVERIFY(m_desk->session.classDelivery().waitUntilIdle(20000));
        delete std::exchange(ClassResults, nullptr);
        m_desk.reset();
        teacher::setProgramFolder(QString());
    }

    void teacherCreatesAnAssignmentListedAfterTheTests() {
        createViaPassword(QStringLiteral("wrong"));
        QVERIFY(!CreateAssignment->isVisible());
        // The wrong password leaves the window closed; the default one opens it.
        createViaPassword(QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QVERIFY(CreateAssignment->isVisible());
        QVERIFY(!CreateAssignment->AssignmentSeed->text().isEmpty()); // random, and shown
        CreateAssignment->AssignmentTitle->setText(QStringLiteral("Домашняя работа"));
        CreateAssignment->TaskCount->setValue(5);
        CreateAssignment->TaskVariables->setValue(6);
        // Index 1 of the form box is product of sums, as the file read back shows.
        CreateAssignment->TaskForm->setCurrentIndex(1);
        CreateAssignment->AssignmentSeed->setText(QStringLiteral("777"));
        QTest::mouseClick(CreateAssignment->CreateAssignmentButton, Qt::LeftButton);
        const QString path = CreateAssignment->writtenFile();
        QCOMPARE(QFileInfo(path).dir().canonicalPath(), QDir(m_folder.path()).canonicalPath());
        const assignment::Assignment a = assignment::readFile(path);
        QCOMPARE(a.title, QStringLiteral("Домашняя работа"));
        QCOMPARE(a.seed, 777);
        QCOMPARE(a.taskCount, 5);
        QCOMPARE(a.variables, 6);
        QCOMPARE(a.forms, assignment::Forms::ProductOfSums);
        // The assignment is listed by its title, after the tests.
        QCOMPARE(m_desk->listedTests(), (QStringList{"Test", "Задание: Домашняя работа"}));
        CreateAssignment->hide();
    }

    // Uses the window left by the previous test. A seed of 0 is refused with the range in the
    // message, and no file appears, since `init` removed the earlier one.
    void seedOutOfRangeWritesNothing() {
        CreateAssignment->AssignmentSeed->setText(QStringLiteral("0"));
        QTest::mouseClick(CreateAssignment->CreateAssignmentButton, Qt::LeftButton);
        QVERIFY2(boxTexts().contains(QStringLiteral("от 1 до 999999999999")), qPrintable(boxTexts()));
        QVERIFY(QDir(m_folder.path()).entryList({"*.tra"}, QDir::Files).isEmpty());
    }

    void studentAnswersAndSubmits() {
        const QString path = writeAssignment();
        m_desk->tab->findTestFiles();
        // Chooses the assignment by its listed name, and closing the box opens it as a student
        // would.
        m_box->setCurrentIndex(int(m_desk->listedTests().indexOf(QStringLiteral("Задание: Лабораторная 2"))));
        QVERIFY(m_box->currentIndex() >= 0);
        m_desk->tab->TestBoxCloseUp();
        QTRY_VERIFY_WITH_TIMEOUT(!Assignment->drawing() && Assignment->tasks().size() == 3, 30000);

        const QList<assignment::Task> mine = assignment::drawTasks(
            assignment::readFile(path), assignment::normalisedIdentity(fields(ivanova())));
        // The window's tasks must equal the tasks drawn for Иванова straight from the file.
        QCOMPARE(Assignment->tasks(), mine);
        QCOMPARE(Assignment->TaskList->count(), 3);
        QCOMPARE(Assignment->TaskFunction->text(), assignment::onesText(mine[0]));
        QCOMPARE(Assignment->TaskMap->model()->rowCount(), 5); // four variables: 4 x 4 and the headers
        QVERIFY(Assignment->TaskFormLabel->text().contains(QStringLiteral("сумму произведений")));

        // Task 1 right, task 2 right but with a redundant sum, task 3 left empty.
        QTest::keyClicks(Assignment->TaskAnswer, minimumOf(mine[0]));
        QTest::keyClick(Assignment->TaskAnswer, Qt::Key_Return);
        QCOMPARE(Assignment->TaskCheck->text(), QStringLiteral("верно и минимально"));
        Assignment->TaskList->setCurrentRow(1);
        QVERIFY(Assignment->TaskFormLabel->text().contains(QStringLiteral("произведение сумм")));
        QCOMPARE(Assignment->TaskAnswer->text(), QString());
        // (X1+X1~) is always 1, so the answer stays right but has one sum too many.
        QTest::keyClicks(Assignment->TaskAnswer, minimumOf(mine[1]) + QStringLiteral(".(X1+X1~)"));
        // Kept as typed, in the student's own folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Assignment->answersFile()), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(Assignment->answersFile()).contains("X1+X1~"), 5000);
        // 0x0077 covers every group and other permission bit, so only the owner may read or write
        // the saved answers.
        QCOMPARE(QFile::permissions(Assignment->answersFile()) & 0x0077, QFileDevice::Permissions());

        // Closed and opened again: the answers are back.
        Assignment->hide();
        openAndWait(path);
        QCOMPARE(Assignment->TaskAnswer->text(), minimumOf(mine[0]));
        Assignment->TaskList->setCurrentRow(1);
        QCOMPARE(Assignment->TaskAnswer->text(), minimumOf(mine[1]) + QStringLiteral(".(X1+X1~)"));

        QTest::mouseClick(Assignment->SubmitAssignment, Qt::LeftButton);
        QCOMPARE(Assignment->AssignmentVerdicts->rowCount(), 3);
        QCOMPARE(Assignment->AssignmentVerdicts->item(0, 2)->text(), QStringLiteral("верно и минимально"));
        QVERIFY(Assignment->AssignmentVerdicts->item(1, 2)->text().startsWith(
            QStringLiteral("верно, но не минимально: ")));
        QCOMPARE(Assignment->AssignmentVerdicts->item(2, 2)->text(), QStringLiteral("неверно: ответа нет"));
        // Only task 1 is right and minimal, so the mark is 1 of 3, which rounds to 33%.
        QCOMPARE(Assignment->AssignmentMark->text(),
                 QStringLiteral("Оценка: 1 из 3 верно и минимально (33%)"));

        // Delivered to the class folder, and graded the same again there.
        QVERIFY(m_desk->session.classDelivery().waitUntilIdle(20000));
        // The submission is delivered through the outbox to the results folder as one JSON record.
        QTRY_COMPARE_WITH_TIMEOUT(QDir(m_results.path()).entryList({"*.json"}, QDir::Files).size(), 1, 20000);
        const quiz::ClassResults results = quiz::loadClassFolder(m_results.path());
        QCOMPARE(results.records.size(), 1);
        const quiz::ClassRecord& r = results.records[0];
        QVERIFY(r.assignment);
        // The record's hash is the hash of the assignment file's bytes, so the regrade finds no
        // remarks.
        QCOMPARE(r.testSha256, quiz::sha256Hex(fileBytes(path)));
        QCOMPARE(r.rightCount, 1);
        QCOMPARE(r.assignment->tasks[1].verdict, QStringLiteral("notMinimal"));
        QCOMPARE(r.assignment->tasks[2].verdict, QStringLiteral("wrong"));
        QCOMPARE(assignment::regrade(r).remarks, QStringList());
        Assignment->hide();
    }

    void damagedFileIsReportedAndKeepsTheAnswers() {
        const QString path = writeAssignment(2);
        openAndWait(path);
        QTest::keyClicks(Assignment->TaskAnswer, QStringLiteral("X1.X2"));
        Assignment->hide(); // saves
        const QString saved = Assignment->answersFile();
        const QByteArray before = fileBytes(saved);
        QVERIFY(before.contains("X1.X2"));

        // The three damages are a newer format version, a seed of 0 and bytes that are not JSON.
        for (const QByteArray& bytes :
             {QByteArray("{\"format\":\"brovinta-assignment\",\"formatVersion\":7}"),
              fileBytes(path).replace("4242", "0"), QByteArray("\xff\xfe garbage")}) {
            m_boxes.clear();
            writeFile(path, bytes);
            Assignment->openFile(path);
            // Each damaged open shows exactly one message and no window, and the saved answers are
            // left untouched.
            QCOMPARE(m_boxes.size(), 1);
            QVERIFY(!Assignment->isVisible());
            QCOMPARE(fileBytes(saved), before);
        }
        QVERIFY(boxTexts().contains(QStringLiteral("повреждён")));
    }

    // The last answer typed and wiped again is kept wiped.
    void aWipedAnswerStaysWiped() {
        const QString path = writeAssignment(1);
        openAndWait(path);
        // Hiding the window saves the answer, and opening it again shows that answer.
        QTest::keyClicks(Assignment->TaskAnswer, QStringLiteral("X4"));
        Assignment->hide();
        openAndWait(path);
        QCOMPARE(Assignment->TaskAnswer->text(), QStringLiteral("X4"));
        Assignment->TaskAnswer->selectAll();
        QTest::keyClick(Assignment->TaskAnswer, Qt::Key_Delete);
        Assignment->hide();
        openAndWait(path);
        // The wipe is saved as an empty answer, not skipped.
        QCOMPARE(Assignment->TaskAnswer->text(), QString());
        Assignment->hide();
    }

    void withoutStudentDataTheDialogOpensFirst() {
        const QString path = writeAssignment(1);
        // With no student data, the opening waits for the student dialog.
        m_desk->session.setStudent({});
        Assignment->openFile(path);
        QVERIFY(boxTexts().contains(QStringLiteral("укажите свои данные")));
        QVERIFY(StudentInfo->isVisible());
        QVERIFY(!Assignment->isVisible());
        m_desk->session.setStudent(ivanova());
        // Once the data is set, the assignment opens without another call to `openFile`.
        QTRY_VERIFY_WITH_TIMEOUT(!Assignment->drawing() && Assignment->tasks().size() == 1, 30000);
        QVERIFY(Assignment->isVisible());
        StudentInfo->hide();
        Assignment->hide();
    }

    // The teacher's window grades every assignment record again: a forged verdict is a remark, the
    // chosen record shows each task with a proven minimum, and the window keeps answering.
    void classResultsRegradeAssignments() {
        QTemporaryDir folder;
        assignment::Assignment a;
        a.seed = 99;
        a.taskCount = 10;
        a.variables = 8; // a check on the window's thread would stand it still for a second or more
        QList<quiz::ClassRecord> records;
        for (int i = 0; i < 60; ++i) {
            quiz::StudentRecord who = ivanova();
            who.surname = QStringLiteral("Студент %1").arg(i);
            records << submitted(a, who);
        }
        records[7].assignment->tasks[3].answer = QStringLiteral("X1");
        // The assignment file lies among the tests, where the check finds it by its hash.
        writeFile(QDir(m_folder.path()).filePath(QStringLiteral("Задание_1.tra")), assignment::toBytes(a));
        for (const quiz::ClassRecord& r : records)
            writeFile(folder.filePath(r.id + QStringLiteral(".json")), quiz::recordToJson(r));
        // The class list kept from an earlier import lacks the last student.
        QByteArray classList = "Фамилия;Имя;Группа\n";
        for (int i = 0; i < 59; ++i)
            classList += QStringLiteral("Студент %1;Мария;ИВТ-21\n").arg(i).toUtf8();
        // The class list is read from this path. The guard removes it and resets the file chooser
        // when the test ends, even when a check fails.
        writeFile(classui::rosterPath(), classList);
        const auto noList = qScopeGuard([] {
            QFile::remove(classui::rosterPath());
            classui::setRosterFileChooser({});
        });

        // The spy and the connection are set up before the reload, so a regrade that finishes
        // during the load is still counted.
        QSignalSpy regraded(ClassResults->AssignmentCheck, &AssignmentRegradeView::regradeFinished);
        // As the table fills, the check has started and says so.
        QString stateOnLoad;
        const auto onLoad = connect(ClassResults, &TClassResults::loadFinished, this, [&] {
            stateOnLoad = ClassResults->AssignmentCheck->RegradeState->text();
        });
        // Measured from before the load starts, so that a regrade run inside it is seen too; far
        // above the good case (tens of ms) and far below a regrade on the window's thread (seconds).
        TickGapMeter meter;
        ClassResults->show();
        ClassResults->reload(folder.path());
        QTRY_VERIFY_WITH_TIMEOUT(!ClassResults->isLoading(), 30000);
        // One finished signal may already have arrived during the load; otherwise the test waits
        // for it.
        QVERIFY(regraded.count() == 1 || regraded.wait(120000));
        disconnect(onLoad);
        // A gap of a second or more would mean the regrade ran on the window's thread.
        QVERIFY2(meter.longestGapMs() < 1000, qPrintable(QString::number(meter.longestGapMs())));
        QVERIFY2(stateOnLoad.startsWith(QStringLiteral("Проверка заданий… ")), qPrintable(stateOnLoad));
        QCOMPARE(ClassResults->AssignmentCheck->RegradeState->text(),
                 QStringLiteral("Заданий проверено: 60, с замечаниями: 2"));
        QVERIFY(ClassResults->AssignmentCheck->remarksFor(records[0].id).isEmpty());
        QCOMPARE(
            ClassResults->AssignmentCheck->remarksFor(records[7].id),
            (QStringList{QStringLiteral("задача 4: в записи «верно и минимально», проверка даёт «неверно»"),
                         QStringLiteral("в записи 10 верных и минимальных ответов, проверка даёт 9")}));
        QCOMPARE(
            ClassResults->AssignmentCheck->remarksFor(records[59].id),
            QStringList{QStringLiteral("студента «Студент 59 Мария Петровна, ИВТ-21» нет в списке группы")});
        // A list imported now, with him and without student 58, is checked against at once.
        QTemporaryDir imported;
        writeFile(imported.filePath(QStringLiteral("list.csv")),
                  QByteArray(classList).replace("Студент 58;", "Студент 59;"));
        classui::setRosterFileChooser(
            [path = imported.filePath(QStringLiteral("list.csv"))](QWidget*) { return path; });
        regraded.clear();
        QSignalSpy listed(ClassResults, &TClassResults::rosterChanged);
        ClassResults->RosterButton->click();
        QVERIFY(listed.wait(30000));
        // Importing a list starts a new regrade at once.
        QVERIFY2(ClassResults->AssignmentCheck->RegradeState->text().startsWith(
                     QStringLiteral("Проверка заданий… ")),
                 qPrintable(ClassResults->AssignmentCheck->RegradeState->text()));
        QVERIFY(regraded.wait(120000));
        QVERIFY(ClassResults->AssignmentCheck->remarksFor(records[59].id).isEmpty());
        QCOMPARE(
            ClassResults->AssignmentCheck->remarksFor(records[58].id),
            QStringList{QStringLiteral("студента «Студент 58 Мария Петровна, ИВТ-21» нет в списке группы")});

        QAbstractItemModel* shown = ClassResults->ResultsTable->model();
        int row = 0;
        // Looks up student 7's row by name, since the order of the table is not fixed here.
        while (row < shown->rowCount() &&
               shown->index(row, 0).data().toString() != QStringLiteral("Студент 7 Мария Петровна"))
            ++row;
        QVERIFY(row < shown->rowCount());
        ClassResults->ResultsTable->setCurrentIndex(shown->index(row, 0));
        QTableWidget* tasks = ClassResults->AssignmentCheck->AssignmentTasks;
        QCOMPARE(tasks->rowCount(), 10);
        // In the task table, column 1 holds the recorded answer and column 3 the verdict found
        // again. The forged answer is graded wrong.
        QCOMPARE(tasks->item(3, 1)->text(), QStringLiteral("X1"));
        QCOMPARE(tasks->item(3, 3)->text(), QStringLiteral("неверно"));
        // The recorded answer of task 1 was the minimum form, and column 4 of that row matches it.
        QCOMPARE(tasks->item(0, 4)->text(), records[7].assignment->tasks[0].answer);
        QVERIFY(
            ClassResults->AssignmentCheck->AssignmentRemarks->text().contains(QStringLiteral("задача 4")));
        ClassResults->hide();
    }
};

// The window tests need a full application with widgets.
QTEST_MAIN(AssignmentWindowTest)
#include "tst_assignment_window.moc"
