// The teacher's question banks on the main window: import, export, generated tests and the set of
// tests, behind the teacher password; every change goes into the session's list, which the testing
// tab follows.
#include "AddQuestion.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "CreateAssignment.h"
#include "GenerateTest.h"
#include "MainForm.h"
#include "ManageTests.h"
#include "MenuIcons.h"
#include "QuestionBanks.h"
#include "TeacherGuard.h"

void TMainForm::CreateAssignmentItemClick() {
    if (teacherui::refusedToStudent(testFolder(), this))
        return;
    Authentication->askFor([this] {
        CreateAssignment->setTestFolder(testFolder());
        CreateAssignment->showOrRaise();
    });
}

void TMainForm::ImportQuestionsItemClick() {
    if (teacherui::refusedToStudent(testFolder(), this))
        return;
    Authentication->askFor([this] { openQuestionBanks(true); });
}

void TMainForm::ExportTestItemClick() {
    Authentication->askFor([this] { openQuestionBanks(false); });
}

void TMainForm::GenerateTestItemClick() {
    if (teacherui::refusedToStudent(testFolder(), this))
        return;
    Authentication->askFor([this] {
        GenerateTest->setTestFolder(testFolder());
        GenerateTest->showOrRaise();
    });
}

void TMainForm::openQuestionBanks(bool import) {
    QuestionBanks->setTestFolder(testFolder());
    QuestionBanks->showPage(import);
}

void TMainForm::ManageTestsItemClick() {
    if (teacherui::refusedToStudent(testFolder(), this))
        return;
    Authentication->askFor([this] {
        ManageTests->setTestFolder(testFolder());
        ManageTests->showOrRaise();
    });
}
