#pragma once
// The testing tab of the main window, a view of the session: the list of tests, the question,
// its variants, "Далее" and the result pane, and the links to the student dialog, the history
// and the authoring window. The windows those open are the program's business: the tab asks for
// them by its signals.
#include <QObject>

class CloseUpComboBox;
class QCommandLinkButton;
class QLabel;
class QTextEdit;
class QTimer;
class QWidget;
class RadioGroup;

namespace quiz {
class TestingSession;
}

class TestingTab : public QObject {
    Q_OBJECT
public:
    // Builds the controls on `page` (the main window's TabSheet5), which owns the view.
    TestingTab(QWidget* page, quiz::TestingSession& session);

    // Lists the tests of the session's folder in TestBox (part of the main window's FormCreate).
    void findTestFiles();
    void LoadTest(int Index);
    void LoadQuestion(int Index);
    // A `.tr` file named on the command line is listed (or found in the list) and loaded as if
    // chosen there, its loading errors reported; false when the argument is no test file.
    bool openTestArgument(const QString& argument);
    // Lists the assignment files of the test folder after the tests, marked as assignments.
    void listAssignments();

public slots:
    void TestBoxCloseUp();
    void TestButtonClick();
    void Label277Click();
    void HistoryLabelClick();
    void AddQuestions_forMainClick();

signals:
    // "Указать студента": the student dialog should show.
    void studentFormWanted();
    // "История": the History window should show the session's log.
    void historyWanted();
    // "Добавить вопрос" past the teacher check: the password dialog in front of the authoring
    // window should show.
    void authoringWanted();
    // An assignment chosen in TestBox: its window should open the file.
    void assignmentWanted(const QString& path);

private:
    // The constructor's steps, each building one area of the page.
    void buildHeader();
    void buildQuestionArea();
    void buildResultArea();
    // The session's changes shown, its errors and waiting records reported.
    void followSession();

    // TestBox anew from the session's list, keeping the choice when its test is still listed.
    void showTests();
    void runChanged();
    void runFinished(int rightAnswers);

    QWidget* m_page;
    quiz::TestingSession& m_session;
    CloseUpComboBox* m_testBox = nullptr;
    QLabel* m_question = nullptr;
    RadioGroup* m_answerGroup = nullptr;
    QTextEdit* m_resultPane = nullptr;
    QCommandLinkButton* m_testButton = nullptr;
    QTimer* m_loadingShown = nullptr;
};
