/*
 * Answers the testing windows' request signals by connecting them, through the global window
 * pointers, to the windows that handle them.
 */
#include "TestingWiring.h"

#include "AddQuestion.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "ConnectHandler.h"
#include "CreateAssignment.h"
#include "History.h"
#include "ManageTests.h"
#include "PassChange.h"
#include "StudentInfo.h"
#include "TestingTab.h"

namespace testingwiring {

// A link is made only when both its ends already exist; a missing window leaves that request
// unanswered. The change dialog's passwordChanged is routed back to the password dialog.
void connectWindows(TestingTab* tab) {
    if (Authentication) {
        if (AddQuestion)
            platform::connectHandler(Authentication, &TAuthentication::authoringWanted, AddQuestion,
                                     &TForm::showOrRaise);
        if (PassChange) {
            platform::connectHandler(Authentication, &TAuthentication::passwordChangeWanted, PassChange,
                                     &TForm::showOrRaise);
            platform::connectHandler(PassChange, &TPassChange::passwordChanged, Authentication,
                                     &TAuthentication::passwordChanged);
        }
        if (StudentInfo)
            platform::connectHandler(Authentication, &TAuthentication::studentFormWanted, StudentInfo,
                                     &TForm::showOrRaise);
    }
    if (Assignment && StudentInfo)
        platform::connectHandler(Assignment, &TAssignment::studentFormWanted, StudentInfo,
                                 &TForm::showOrRaise);
    if (ManageTests && AddQuestion)
        platform::connectHandler(ManageTests, &TManageTests::openRequested, AddQuestion,
                                 &TAddQuestion::openTest);
    // Each newly written assignment file makes the tab list its assignments again.
    if (CreateAssignment && tab)
        platform::connectHandler(CreateAssignment, &TCreateAssignment::assignmentWritten, tab,
                                 &TestingTab::listAssignments);
}

// Unlike connectWindows, these lambdas read the global pointers only when a signal fires, so the
// windows may be created after the tab. They must exist by the tab's first request, because the
// lambdas call through them directly.
void connectTab(TestingTab* tab, QObject* context) {
    platform::connectHandler(tab, &TestingTab::studentFormWanted, context,
                             [] { StudentInfo->showOrRaise(); });
    platform::connectHandler(tab, &TestingTab::historyWanted, context, [] { History->showHistory(); });
    platform::connectHandler(tab, &TestingTab::authoringWanted, context,
                             [] { Authentication->showOrRaise(); });
    platform::connectHandler(tab, &TestingTab::assignmentWanted, context,
                             [](const QString& path) { Assignment->openFile(path); });
}

} // namespace testingwiring
