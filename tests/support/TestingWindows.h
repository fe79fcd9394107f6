#pragma once
// What the window tests of the testing wing repeat: an application set up as the program's (its
// fonts), the testing tab and the testing windows as views of a session of the test's own, the
// message boxes a window would show, taken and answered without a modal loop, and the teacher
// password typed into the password dialog, whose check runs off the window's thread.
#include "AddQuestion.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "CloseUpComboBox.h"
#include "CreateAssignment.h"
#include "GenerateTest.h"
#include "History.h"
#include "Look.h"
#include "ManageTests.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "QuestionBanks.h"
#include "StudentInfo.h"
#include "StudentTab.h"
#include "TestingSession.h"
#include "TestingTab.h"
#include "TestingWiring.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <optional>

namespace testsupport {

// The program's fonts, so that the fixed layouts measure as they do in the program.
class TestingApplication : public QApplication {
public:
    TestingApplication(int& argc, char** argv) : QApplication(argc, argv) {
        setQuitOnLastWindowClosed(false);
        look::registerFonts();
        setFont(look::tahoma(11));
    }
};

// The testing tab on a window of its own (pages TabSheet5 and TabSheet6, the student tab) and the
// testing windows in their global pointers, all views of `session`; the tab's links, the test
// list's "Открыть" and a new assignment reach the windows as in the program's main window, and the
// caption follows the test loaded.
class TestingDesk {
public:
    explicit TestingDesk(const QString& testFolder) {
        session.setTestFolder(testFolder);
        window.setObjectName(QStringLiteral("TestingDesk"));
        window.resize(741, 380);
        auto* testing = new QWidget(&window);
        testing->setObjectName(QStringLiteral("TabSheet5"));
        testing->resize(741, 380);
        tab = new TestingTab(testing, session);
        auto* student = new QWidget(&window);
        student->setObjectName(QStringLiteral("TabSheet6"));
        student->hide();
        studenttab::build(student, session);
        QObject::connect(&session, &quiz::TestingSession::testLoaded, &window, &QWidget::setWindowTitle);

        AddQuestion = new TAddQuestion(session);
        History = new THistory(session);
        History->FormCreate();
        StudentInfo = new TStudentInfo(session);
        Authentication = new TAuthentication(session);
        Authentication->FormCreate();
        PassChange = new TPassChange;
        QuestionBanks = new TQuestionBanks(session);
        GenerateTest = new TGenerateTest(session);
        ManageTests = new TManageTests(session);
        CreateAssignment = new TCreateAssignment;
        Assignment = new TAssignment(session);
        testingwiring::connectWindows(tab);
        testingwiring::connectTab(tab, &window);
        tab->findTestFiles();
    }
    ~TestingDesk() {
        deleteWindow(Assignment);
        deleteWindow(CreateAssignment);
        deleteWindow(ManageTests);
        deleteWindow(GenerateTest);
        deleteWindow(QuestionBanks);
        deleteWindow(PassChange);
        deleteWindow(Authentication);
        deleteWindow(StudentInfo);
        deleteWindow(History);
        deleteWindow(AddQuestion);
    }
    TestingDesk(const TestingDesk&) = delete;
    TestingDesk& operator=(const TestingDesk&) = delete;

    // Lists the tests of `folder` anew, as the program does at start.
    void useFolder(const QString& folder) {
        session.setTestFolder(folder);
        tab->findTestFiles();
    }

    // The tab's list of tests as the student sees it.
    QStringList listedTests() const {
        QStringList out;
        if (const auto* box = window.findChild<CloseUpComboBox*>(QStringLiteral("TestBox")))
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
        return out;
    }

    // Declared first: the views go before the session they watch.
    quiz::TestingSession session;
    QWidget window;
    TestingTab* tab = nullptr;

private:
    template <class Window> static void deleteWindow(Window*& global) {
        delete global;
        global = nullptr;
    }
};

// Takes every box while it lives: boxes are kept in order and answered with OK, a question with
// "Да" with `questionAnswer` when one is set.
class BoxLog {
public:
    BoxLog() {
        platform::setMessageInterceptor([this](const platform::MessageRequest& r) {
            boxes << r;
            return questionAnswer && (r.buttons & platform::MbYes) ? *questionAnswer : platform::MbOk;
        });
    }
    ~BoxLog() { platform::setMessageInterceptor({}); }
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;

    QStringList texts() const {
        QStringList out;
        for (const platform::MessageRequest& r : boxes)
            out << r.text;
        return out;
    }

    QList<platform::MessageRequest> boxes;
    std::optional<platform::MsgButton> questionAnswer;
};

// Types `password` into the password dialog, which something has just shown, and presses OK.
// False when the dialog was not shown or its check did not end within 30 s.
[[nodiscard]] inline bool enterTeacherPassword(TAuthentication* dialog, const QString& password) {
    if (!dialog || !dialog->isVisible())
        return false;
    QTest::keyClicks(dialog->Edit2, password);
    QTest::mouseClick(dialog->Button1, Qt::LeftButton);
    return QTest::qWaitFor([dialog] { return !dialog->isChecking(); }, 30000);
}

} // namespace testsupport
