// The teacher's set of tests in the running program: an account that may not change tests is
// refused at every tool before the password is asked; the window "Тесты" retitles, moves, deletes
// and opens tests, and the testing tab and the export list follow each change at once.
#include "AddQuestion.h"
#include "AnsiString.h"
#include "Authentication.h"
#include "CloseUpComboBox.h"
#include "FileBytes.h"
#include "GenerateTest.h"
#include "MainForm.h"
#include "ManageTests.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PasswordStore.h"
#include "ProgramWindows.h"
#include "QuestionBanks.h"
#include "TeacherAccess.h"
#include "TestCatalog.h"
#include "TestFile.h"
#include "TestingSession.h"
#include "TestingTab.h"

#include <QAction>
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

QByteArray testBytes(const QString& title, int questions) {
    QString text = title + QStringLiteral("\r\n");
    for (int q = 0; q < questions; ++q)
        text += QStringLiteral("__________\r\nВопрос %1\r\nа\r\nб\r\nв\r\n1\r\n").arg(q);
    return ansi::fromUnicode(text);
}

} // namespace

class ManageTestsTest : public QObject {
    Q_OBJECT

    QList<platform::MessageRequest> m_boxes;
    QTemporaryDir m_cwd;
    QTemporaryDir m_folder;
    CloseUpComboBox* m_box = nullptr;

    QStringList listed() const {
        QStringList out;
        for (int i = 0; i < m_box->count(); ++i)
            out << m_box->itemText(i);
        return out;
    }
    QStringList tableColumn(int column) const {
        QStringList out;
        for (int row = 0; row < ManageTests->TestTable->rowCount(); ++row)
            out << ManageTests->TestTable->item(row, column)->text();
        return out;
    }
    void openManageTests() {
        MainForm->findChild<QAction*>("ManageTestsItem")->trigger();
        QVERIFY(Authentication->isVisible());
        QTest::keyClicks(Authentication->Edit2, QStringLiteral(BROVINTA_DEFAULT_PASSWORD));
        QTest::mouseClick(Authentication->Button1, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Authentication->isChecking(), 30000);
        QVERIFY(ManageTests->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!ManageTests->working(), 15000);
    }
    // Clicks a button of the window and waits for the change to be listed.
    void change(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!ManageTests->working(), 15000);
    }

private slots:
    void initTestCase() {
        platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
            m_boxes << r;
            return (r.buttons & platform::MbYes) ? platform::MbYes : platform::MbOk;
        });
        QVERIFY(QDir::setCurrent(m_cwd.path()));
        teacher::setHashCost(teacher::minimumHashCost());
        teacher::setProgramFolder(m_folder.path());
        createWindows();
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        m_box = MainForm->findChild<CloseUpComboBox*>("TestBox");
        QVERIFY(m_box);
    }

    void init() {
        QDir(m_folder.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder.path()));
        for (int i = 0; i < 3; ++i)
            writeFile(quiz::testFilePath(m_folder.path(), i),
                      testBytes(QStringLiteral("Тест %1").arg(i), i + 1));
        MainForm->setTestFolder(m_folder.path());
        MainForm->findTestFiles();
        m_boxes.clear();
    }

    void cleanup() {
        teacher::setAccessProbe({});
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
            ManageTests->selectTest(1);
            ManageTests->grab().save(dir + QStringLiteral("/ManageTests.png"));
        }
        destroyWindows();
        teacher::setProgramFolder(QString());
        platform::setMessageInterceptor({});
    }

    // Every tool that changes tests or the password; exporting changes nothing and stays open.
    void accountThatMayNotChangeTestsIsRefused_data() {
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("refused");
        QTest::newRow("authoring link") << "AddQuestions" << true;
        QTest::newRow("import") << "ImportQuestionsItem" << true;
        QTest::newRow("generation") << "GenerateTestItem" << true;
        QTest::newRow("test management") << "ManageTestsItem" << true;
        QTest::newRow("password change") << "PassChange" << true;
        QTest::newRow("export") << "ExportTestItem" << false;
    }

    void accountThatMayNotChangeTestsIsRefused() {
        QFETCH(QString, door);
        QFETCH(bool, refused);
        const QByteArray before = fileBytes(quiz::testFilePath(m_folder.path(), 0));
        QStringList asked;
        teacher::setAccessProbe([&asked](const QString& folder) {
            asked << folder;
            return false;
        });
        if (door == u"AddQuestions")
            MainForm->testingTab()->AddQuestions_forMainClick();
        else if (door == u"PassChange")
            Authentication->Button2Click();
        else
            MainForm->findChild<QAction*>(door)->trigger();
        if (refused) {
            QCOMPARE(m_boxes.size(), 1);
            QCOMPARE(m_boxes.first().text, QString::fromUtf16(teacher::OnlyTeachersText));
            QVERIFY(!asked.isEmpty());
            QCOMPARE(QDir(asked.first()).canonicalPath(), QDir(m_folder.path()).canonicalPath());
            QVERIFY(!Authentication->isVisible());
            QVERIFY(!PassChange->isVisible());
        } else {
            QVERIFY(m_boxes.isEmpty());
            QVERIFY(Authentication->isVisible());
        }
        QCOMPARE(fileBytes(quiz::testFilePath(m_folder.path(), 0)), before);
        QCOMPARE(QDir(m_folder.path()).entryList(QDir::Files).size(), 3);
    }

    void windowChangesTestsAndEveryListFollows() {
        // A run of the first test is under way and goes on through the changes.
        m_box->setCurrentIndex(0);
        MainForm->testingTab()->TestBoxCloseUp();
        QTRY_VERIFY(!quiz::TestingSession::program().testLoading());
        QCOMPARE(quiz::TestingSession::program().run().state(), quiz::TestRun::State::Running);
        QuestionBanks->showPage(false);
        AddQuestion->show();
        QCOMPARE(AddQuestion->ComboBox1->count(), 3);
        openManageTests();
        QCOMPARE(tableColumn(0), (QStringList{"Test_0.tr", "Test_1.tr", "Test_2.tr"}));
        QCOMPARE(tableColumn(1), (QStringList{"Тест 0", "Тест 1", "Тест 2"}));
        QCOMPARE(tableColumn(2), (QStringList{"1", "2", "3"}));
        QCOMPARE(tableColumn(3), (QStringList{"Windows-1251", "Windows-1251", "Windows-1251"}));

        ManageTests->selectTest(2);
        QCOMPARE(ManageTests->TitleEdit->text(), QStringLiteral("Тест 2"));
        ManageTests->TitleEdit->setText(QStringLiteral("Логика"));
        change(ManageTests->RenameButton);
        QCOMPARE(listed(), (QStringList{"Тест 0", "Тест 1", "Логика"}));
        QCOMPARE(QuestionBanks->ExportTest->itemText(2), QStringLiteral("Логика (Test_2.tr)"));

        change(ManageTests->MoveUpButton);
        QCOMPARE(tableColumn(1), (QStringList{"Тест 0", "Логика", "Тест 1"}));
        QCOMPARE(ManageTests->selectedTest(), 1);
        QCOMPARE(listed(), (QStringList{"Тест 0", "Логика", "Тест 1"}));
        QCOMPARE(m_box->currentIndex(), 0); // the choice of the running test stays

        ManageTests->selectTest(0);
        change(ManageTests->DeleteButton);
        QVERIFY(m_boxes.last().text.startsWith(QStringLiteral("Удалить тест «Тест 0» (Test_0.tr)?")));
        QCOMPARE(tableColumn(0), (QStringList{"Test_0.tr", "Test_1.tr"}));
        QCOMPARE(listed(), (QStringList{"Логика", "Тест 1"}));
        QCOMPARE(m_box->currentIndex(), -1); // its test is gone
        QCOMPARE(QuestionBanks->ExportTest->count(), 2);
        QCOMPARE(AddQuestion->ComboBox1->count(), 2);
        QCOMPARE(QDir(quiz::deletedFolder(m_folder.path())).entryList(QDir::Files).size(), 1);
        QCOMPARE(quiz::TestingSession::program().run().state(), quiz::TestRun::State::Running);

        ManageTests->selectTest(1);
        QTest::mouseClick(ManageTests->OpenButton, Qt::LeftButton);
        QVERIFY(AddQuestion->isVisible());
        QCOMPARE(AddQuestion->ComboBox1->currentText(), QStringLiteral("Test_1.tr"));
    }

    // A test written by the import joins the window's table while it is open.
    void newTestShowsInTheOpenWindow() {
        openManageTests();
        QCOMPARE(ManageTests->TestTable->rowCount(), 3);
        writeFile(quiz::testFilePath(m_folder.path(), 3), testBytes(QStringLiteral("Новый"), 1));
        quiz::TestingSession::program().addTest({3, QStringLiteral("Новый")});
        QTRY_COMPARE_WITH_TIMEOUT(ManageTests->TestTable->rowCount(), 4, 15000);
        QCOMPARE(listed().last(), QStringLiteral("Новый"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ManageTestsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_managetests.moc"
