/*
 * Keeps the table of the program's windows and creates, wires and destroys them from it. Each
 * entry, built by the entry template, holds the form and class names, whether the window follows
 * the colour scheme, its recoloured panels and three captureless lambdas that create, delete or
 * return the window through its global pointer. createWindows walks the table in order, then
 * connects the testing windows and MainForm's scheme signal; destroyWindows walks it backwards, so
 * MainForm, first in the table, is made first and deleted last.
 */
#include "ProgramWindows.h"

#include "About.h"
#include "AddQuestion.h"
#include "Additionally.h"
#include "AssignmentWindow.h"
#include "Authentication.h"
#include "ClassResults.h"
#include "ColorSchemes.h"
#include "CreateAssignment.h"
#include "FindingPrimeImplicants.h"
#include "GenerateTest.h"
#include "History.h"
#include "KarnaughALL.h"
#include "KarnaughALL2.h"
#include "MainForm.h"
#include "ManageTests.h"
#include "PassChange.h"
#include "QuestionBanks.h"
#include "StudentInfo.h"
#include "TestingSession.h"
#include "TestingWiring.h"
#include "Trainer.h"

#include <type_traits>

namespace {

enum class Scheme { Keeps, Follows };

// global is a reference to the window's global pointer given as a template argument, so the
// lambdas reach it without capturing anything.
template <class Window, Window*& global>
ProgramWindow entry(const char* formName, const char* className, Scheme scheme, QStringList panels = {}) {
    return {formName,
            className,
            scheme == Scheme::Follows,
            std::move(panels),
            [] {
                // The testing windows are views of the program's session.
                if constexpr (std::is_constructible_v<Window, quiz::TestingSession&>)
                    createForm(global, quiz::TestingSession::program());
                else
                    createForm(global);
            },
            [] {
                // Nulled after deletion, so instance() afterwards gives nullptr rather than a
                // dangling pointer.
                delete global;
                global = nullptr;
            },
            []() -> TForm* { return global; }};
}

} // namespace

const std::vector<ProgramWindow>& programWindows() {
    using S = Scheme;
    // A function-local static: the table is built on the first call and the same one is returned
    // after, so create, instance and destroy work on the same pointers on every call.
    static const std::vector<ProgramWindow> windows = {
        entry<TMainForm, MainForm>("MainForm", "TMainForm", S::Follows, {"Panel13", "Panel14"}),
        entry<TAbout, About>("About", "TAbout", S::Follows),
        entry<TAddQuestion, AddQuestion>("AddQuestion", "TAddQuestion", S::Follows),
        entry<THistory, History>("History", "THistory", S::Keeps),
        entry<TFindingPrimeImplicants, FindingPrimeImplicants>(
            "FindingPrimeImplicants", "TFindingPrimeImplicants", S::Follows, {"Panel1"}),
        entry<TStudentInfo, StudentInfo>("StudentInfo", "TStudentInfo", S::Follows),
        entry<TKarnaughALL, KarnaughALL>("KarnaughALL", "TKarnaughALL", S::Follows),
        entry<TKarnaughALL2, KarnaughALL2>("KarnaughALL2", "TKarnaughALL2", S::Follows),
        entry<TAuthentication, Authentication>("Authentication", "TAuthentication", S::Follows),
        entry<TPassChange, PassChange>("PassChange", "TPassChange", S::Follows),
        entry<TAdditionally, Additionally>("Additionally", "TAdditionally", S::Follows),
        // A window the program added to the classic set: the minimisation trainer.
        entry<TTrainer, Trainer>("Trainer", "TTrainer", S::Follows),
        // The teacher's question banks.
        entry<TQuestionBanks, QuestionBanks>("QuestionBanks", "TQuestionBanks", S::Follows),
        entry<TGenerateTest, GenerateTest>("GenerateTest", "TGenerateTest", S::Follows),
        // The teacher's view of the class results folder.
        entry<TClassResults, ClassResults>("ClassResults", "TClassResults", S::Keeps),
        // The teacher's set of tests: retitle, move, delete.
        entry<TManageTests, ManageTests>("ManageTests", "TManageTests", S::Follows),
        // Individual assignments: the teacher's window that writes one, the student's window.
        entry<TCreateAssignment, CreateAssignment>("CreateAssignment", "TCreateAssignment", S::Follows),
        entry<TAssignment, Assignment>("Assignment", "TAssignment", S::Follows),
    };
    return windows;
}

namespace {
QStringList g_creationLog;
}

void noteCreated(const QString& formName, bool handlerDone) {
    // Logs the bare form name, or the name with .FormCreate once the form's handler has run;
    // createWindows clears the log before each creation pass.
    g_creationLog << (handlerDone ? formName + QStringLiteral(".FormCreate") : formName);
}

QStringList creationLog() {
    return g_creationLog;
}

namespace {

// The testing windows ask for the windows they lead to; these exist once all are created.
} // namespace

void createWindows() {
    g_creationLog.clear();
    for (const ProgramWindow& w : programWindows())
        w.create();
    // Runs only after every window exists, since the testing windows are linked to the ones they
    // lead to; a null testing tab is passed when MainForm was not created.
    testingwiring::connectWindows(MainForm ? MainForm->testingTab() : nullptr);
    if (!MainForm)
        return;
    platform::connectHandler(MainForm, &TMainForm::colorSchemeChosen, MainForm, [](const QColor& color) {
        // Gathered at each choice from the instance pointers as they are then, taking only the
        // windows marked Follows together with their panels.
        std::vector<RecolouredWindow> windows;
        for (const ProgramWindow& w : programWindows())
            if (w.followsColorScheme)
                windows.push_back({w.instance(), w.colouredPanels});
        applyColorScheme(color, windows);
    });
}

void destroyWindows() {
    const auto& windows = programWindows();
    // The reverse of the creation order, so windows created later are destroyed before the ones
    // created earlier.
    for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        w->destroy();
}
