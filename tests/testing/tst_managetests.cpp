// The teacher's set of tests: an account that may not change tests is refused at the authoring
// link and the password change before the password is asked (the menu's tools: the main window's
// test); the window "Тесты" retitles, moves, deletes and opens tests, and the testing tab and the
// export list follow each change at once.
#include "AddQuestion.h"
#include "AnsiString.h"
#include "Authentication.h"
#include "CloseUpComboBox.h"
#include "FileBytes.h"
#include "GenerateTest.h"
#include "ManageTests.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PasswordStore.h"
#include "QuestionBanks.h"
#include "TeacherAccess.h"
#include "TestCatalog.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWindows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the bytes of a test file: the title line, then for each question a line of underscores,
// the question line "Вопрос q", three answer lines and a final line "1", all with CRLF breaks and
// encoded by ansi::fromUnicode. For example, testBytes("Тест 1", 2) gives a title and two such
// blocks. init writes test i with i + 1 questions, so the table's count column reads 1, 2, 3.
QByteArray testBytes(const QString& title, int questions) {
    QString text = title + QStringLiteral("\r\n");
    for (int q = 0; q < questions; ++q)
        text += QStringLiteral("__________\r\nВопрос %1\r\nа\r\nб\r\nв\r\n1\r\n").arg(q);
    return ansi::fromUnicode(text);
}

} // namespace

// Fixture for the whole case: one desk window lives from initTestCase to cleanupTestCase, while
// init rewrites the test folder before each slot and cleanup hides every dialog after it.
class ManageTestsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_cwd;
    // Serves both as the folder of Test_N.tr files and as the teacher program folder; init wipes
    // and refills it before every slot.
    QTemporaryDir m_folder;
    // Collects the message boxes shown; questionAnswer is set to yes, so the delete confirmation
    // goes through without a click.
    std::unique_ptr<testsupport::BoxLog> m_log;
    // Desk built on m_folder; its window holds the testing tab and the "TestBox" combo box, and
    // its session is the test run the slots start and inspect.
    std::unique_ptr<testsupport::TestingDesk> m_desk;
    // Found once by object name in initTestCase and used by every slot, so it is only valid while
    // m_desk lives.
    CloseUpComboBox* m_box = nullptr;

    // Texts of one table column, top row first: column 0 holds file names, 1 titles, 2 question
    // counts and 3 the encoding, as the asserts below read them.
    QStringList tableColumn(int column) const {
        QStringList out;
        for (int row = 0; row < ManageTests->TestTable->rowCount(); ++row)
            out << ManageTests->TestTable->item(row, column)->text();
        return out;
    }
    // As the teacher's menu opens it: behind the password.
    void openManageTests() {
        // The password prompt runs this callback only once the right password is entered; the
        // folder path is copied into it, so the callback does not reach back into the fixture.
        Authentication->askFor([folder = m_folder.path()] {
            ManageTests->setTestFolder(folder);
            ManageTests->showOrRaise();
        });
        // No settings file is written into the wiped folder, so the password asked for is the
        // default one.
        QVERIFY(testsupport::enterTeacherPassword(Authentication, QStringLiteral(BROVINTA_DEFAULT_PASSWORD)));
        QVERIFY(ManageTests->isVisible());
        // The window lists tests in the background; the table is only complete once working()
        // turns false, so this waits up to 15 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!ManageTests->working(), 15000);
    }
    // Clicks a button of the window and waits for the change to be listed.
    void change(QPushButton* button) {
        // The click starts the work and returns; waiting on working() makes the following asserts
        // see the listed result rather than the old rows.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ManageTests->working(), 15000);
    }

private slots:
    // Runs once before all slots: message boxes, working directory, hash cost and program folder
    // are set before the desk is built on that folder.
    void initTestCase() {
        m_log = std::make_unique<testsupport::BoxLog>();
        // Every question box is answered yes.
        m_log->questionAnswer = platform::MbYes;
        // Relative paths written by the code under test land in a throwaway folder instead of the
        // build directory.
        QVERIFY(QDir::setCurrent(m_cwd.path()));
        // The lowest cost keeps each password check in openManageTests quick.
        teacher::setHashCost(teacher::minimumHashCost());
        // The teacher functions read the settings and access rights of the same folder that holds
        // the tests, which is also what the access probe is asked about.
        teacher::setProgramFolder(m_folder.path());
        m_desk = std::make_unique<testsupport::TestingDesk>(m_folder.path());
        m_desk->window.show();
        // The window must be exposed before the combo box is driven and before the other windows
        // open over it.
        QVERIFY(QTest::qWaitForWindowExposed(&m_desk->window));
        m_box = m_desk->window.findChild<CloseUpComboBox*>("TestBox");
        QVERIFY(m_box);
    }

    // Each slot starts from exactly three tests, Test_0.tr to Test_2.tr, titled "Тест 0" to "Тест
    // 2".
    void init() {
        // Removing the whole folder also clears the deleted-tests folder left by an earlier slot,
        // so the count checked after a delete starts from zero.
        QDir(m_folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder.path()));
        for (int i = 0; i < 3; ++i)
            writeFile(quiz::testFilePath(m_folder.path(), i),
                      testBytes(QStringLiteral("Тест %1").arg(i), i + 1));
        // Points the desk at the rewritten files, so its list matches them before the slot begins.
        m_desk->useFolder(m_folder.path());
        // Each slot sees only its own boxes; the refusal test compares the whole list.
        m_log->boxes.clear();
    }

    void cleanup() {
        // A refusing probe set by one slot would otherwise refuse every later slot.
        teacher::setAccessProbe({});
        // Hides every dialog, so the visibility checks of the next slot start from hidden windows.
        for (TForm* w : {static_cast<TForm*>(ManageTests), static_cast<TForm*>(AddQuestion),
                         static_cast<TForm*>(QuestionBanks), static_cast<TForm*>(GenerateTest),
                         static_cast<TForm*>(Authentication), static_cast<TForm*>(PassChange)})
            w->hide();
    }

    void cleanupTestCase() {
        // For a look at the window: BROVINTA_GRAB_DIR=/tmp/shots ./managetests_test
        if (const QString dir = qEnvironmentVariable("BROVINTA_GRAB_DIR"); !dir.isEmpty()) {
            ManageTests->show();
            QTRY_VERIFY_WITH_TIMEOUT(!ManageTests->working(), 15000);
            // Selects row 1 so the picture shows the title box filled in.
            ManageTests->selectTest(1);
            ManageTests->grab().save(dir + QStringLiteral("/ManageTests.png"));
        }
        m_desk.reset();
        teacher::setProgramFolder(QString());
        m_log.reset();
    }

    // Each row names one entry point; both must refuse before any password prompt is shown.
    void accountThatMayNotChangeTestsIsRefused_data() {
        QTest::addColumn<QString>("door");
        QTest::newRow("authoring link") << "AddQuestions";
        QTest::newRow("password change") << "PassChange";
    }

    void accountThatMayNotChangeTestsIsRefused() {
        QFETCH(QString, door);
        // Bytes of test 0 before the attempt, to show below that the refusal changed nothing.
        const QByteArray before = fileBytes(quiz::testFilePath(m_folder.path(), 0));
        QStringList asked;
        // Records the folder asked about and answers false, which makes the account one that may
        // not change tests.
        teacher::setAccessProbe([&asked](const QString& folder) {
            asked << folder;
            return false;
        });
        // Calls the handlers directly, as a click on the authoring link or on the password-change
        // button would.
        if (door == u"AddQuestions")
            m_desk->tab->AddQuestions_forMainClick();
        else
            Authentication->Button2Click();
        // Exactly one box is shown, and it carries the refusal text.
        QCOMPARE(m_log->texts(), QStringList{QString::fromUtf16(teacher::OnlyTeachersText)});
        QVERIFY(!asked.isEmpty());
        // Compared as canonical paths, so another spelling of the same folder still matches.
        QCOMPARE(QDir(asked.first()).canonicalPath(), QDir(m_folder.path()).canonicalPath());
        // Both windows stay hidden: the refusal comes before the password is asked for.
        QVERIFY(!Authentication->isVisible());
        QVERIFY(!PassChange->isVisible());
        QCOMPARE(fileBytes(quiz::testFilePath(m_folder.path(), 0)), before);
        // Still three files: nothing was created or removed.
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files).size(), 3);
    }

    void windowChangesTestsAndEveryListFollows() {
        // A run of the first test is under way and goes on through the changes.
        m_box->setCurrentIndex(0);
        m_desk->tab->TestBoxCloseUp();
        QTRY_VERIFY(!m_desk->session.testLoading());
        QCOMPARE(m_desk->session.run().state(), quiz::TestRun::State::Running);
        // QuestionBanks and AddQuestion are opened before the changes, so their test lists can be
        // checked to follow each one.
        QuestionBanks->showPage(false);
        AddQuestion->show();
        QCOMPARE(AddQuestion->ComboBox1->count(), 3);
        openManageTests();
        QCOMPARE(tableColumn(0), (QStringList{"Test_0.tr", "Test_1.tr", "Test_2.tr"}));
        QCOMPARE(tableColumn(1), (QStringList{"Тест 0", "Тест 1", "Тест 2"}));
        QCOMPARE(tableColumn(2), (QStringList{"1", "2", "3"}));
        QCOMPARE(tableColumn(3), (QStringList{"Windows-1251", "Windows-1251", "Windows-1251"}));

        // Selecting a row fills the title box from the table, which the next assert reads.
        ManageTests->selectTest(2);
        QCOMPARE(ManageTests->TitleEdit->text(), QStringLiteral("Тест 2"));
        ManageTests->TitleEdit->setText(QStringLiteral("Логика"));
        // Renaming only retitles the test; the tab list and the export entry "title (file)" show
        // the new title at once.
        change(ManageTests->RenameButton);
        QCOMPARE(m_desk->listedTests(), (QStringList{"Тест 0", "Тест 1", "Логика"}));
        QCOMPARE(QuestionBanks->ExportTest->itemText(2), QStringLiteral("Логика (Test_2.tr)"));

        // Moves "Логика" from row 2 to row 1; the selection follows the moved test.
        change(ManageTests->MoveUpButton);
        QCOMPARE(tableColumn(1), (QStringList{"Тест 0", "Логика", "Тест 1"}));
        QCOMPARE(ManageTests->selectedTest(), 1);
        QCOMPARE(m_desk->listedTests(), (QStringList{"Тест 0", "Логика", "Тест 1"}));
        // Test 0 did not move, so the running test's entry stays chosen.
        QCOMPARE(m_box->currentIndex(), 0); // the choice of the running test stays

        ManageTests->selectTest(0);
        // The confirmation names both the title and the file; the log answers it with yes.
        change(ManageTests->DeleteButton);
        QVERIFY(m_log->boxes.last().text.startsWith(QStringLiteral("Удалить тест «Тест 0» (Test_0.tr)?")));
        // Two file names remain, Test_0.tr and Test_1.tr, not Test_1.tr and Test_2.tr: the tests
        // left are numbered anew, and the removed file is kept in the deleted folder checked
        // below.
        QCOMPARE(tableColumn(0), (QStringList{"Test_0.tr", "Test_1.tr"}));
        QCOMPARE(m_desk->listedTests(), (QStringList{"Логика", "Тест 1"}));
        // The running test's file was removed, so the box no longer selects any entry.
        QCOMPARE(m_box->currentIndex(), -1); // its test is gone
        QCOMPARE(QuestionBanks->ExportTest->count(), 2);
        QCOMPARE(AddQuestion->ComboBox1->count(), 2);
        QCOMPARE(QDir(quiz::deletedFolder(m_folder.path())).entryList(QDir::Files).size(), 1);
        // The run loaded before the delete goes on.
        QCOMPARE(m_desk->session.run().state(), quiz::TestRun::State::Running);

        // After the delete, row 1 is Test_1.tr; Open shows the authoring window with that file
        // chosen.
        ManageTests->selectTest(1);
        QTest::mouseClick(ManageTests->OpenButton, Qt::LeftButton);
        QVERIFY(AddQuestion->isVisible());
        QCOMPARE(AddQuestion->ComboBox1->currentText(), QStringLiteral("Test_1.tr"));
    }

    // Opening the window lists the tests anew for every view: a test another copy wrote meanwhile
    // shows in the table and in the testing tab alike.
    void showingListsTheTestsForEveryView() {
        // Written straight to disk as Test_3.tr, bypassing the window, so the tab still lists
        // three tests until the window opens.
        writeFile(quiz::testFilePath(m_folder.path(), 3), testBytes(QStringLiteral("Чужой"), 2));
        QCOMPARE(m_desk->listedTests().size(), 3);
        openManageTests();
        // Opening the window listed the folder again, and the tab took the same list.
        QCOMPARE(tableColumn(1).last(), QStringLiteral("Чужой"));
        QCOMPARE(m_desk->listedTests().last(), QStringLiteral("Чужой"));
    }

    // A test written by the import joins the window's table while it is open.
    void newTestShowsInTheOpenWindow() {
        // The window is open with three rows before the import happens.
        openManageTests();
        QCOMPARE(ManageTests->TestTable->rowCount(), 3);
        writeFile(quiz::testFilePath(m_folder.path(), 3), testBytes(QStringLiteral("Новый"), 1));
        // Announcing the test to the session, as the import does, is what makes the open table
        // grow; the file must already exist for it to be listed.
        m_desk->session.addTest({3, QStringLiteral("Новый")});
        QTRY_COMPARE_WITH_TIMEOUT(ManageTests->TestTable->rowCount(), 4, 15000);
        QCOMPARE(m_desk->listedTests().last(), QStringLiteral("Новый"));
    }
};

// Runs the case under a full QApplication, since the slots show and click widgets.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ManageTestsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_managetests.moc"
