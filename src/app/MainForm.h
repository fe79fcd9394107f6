#pragma once
#include "Form.h"
#include "TestRun.h"

#include <QColor>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWindow;
class LessonTabs;
class TestingTab;

// The main window: six tabs, the menu, the status bar with date, clock and the current tab's
// name, and the links that open the other windows.
class TMainForm : public TForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    void FormCreate() override;

    // Empties the comment panes and the test-result pane, then writes the date panel.
    void FormActivate();
    void Timer1Timer();
    void TabSheet1Show();
    void TabSheet2Show();
    void TabSheet3Show();
    void TabSheet4Show();
    void TabSheet5Show();

    // Testing tab, a view of the program's testing session. Test files are looked for in the
    // program's folder; tests point this elsewhere and list the files again.
    void setTestFolder(const QString& folder);
    QString testFolder() const;
    // Fills TestBox with the titles of the test files (part of FormCreate).
    void findTestFiles();
    const quiz::TestRun& testRun() const;
    TestingTab* testingTab() const { return m_testingTab; }
    // A `.tr` file named by the command line (a test opened from the desktop) is listed on the
    // testing tab and loaded as if chosen there; other arguments are not its business.
    void openTestArgument(const QStringList& arguments);

    QString statusPanelText(int panel) const;
    LessonTabs* lessons() const { return m_lessons; }
    QTabWidget* pageControl() const { return m_pageControl; }

    // Fed with every change of the focused top-level window of the program (nullptr when the
    // program loses the focus to another application). FormActivate runs when the main window
    // becomes the program's active window after another window of the program was.
    void programWindowActivated(QWidget* window);

signals:
    // A scheme of the "Вид" menu was chosen; the program's window table recolours its windows.
    void colorSchemeChosen(const QColor& color);

public slots:
    void N14Click();
    void N3Click();
    void N44Click();
    void N45Click();
    void N46Click();
    void N47Click();
    void N48Click();
    void N49Click();
    void N10Click();
    void N11Click();
    void N12Click();
    void N6Click();
    void N7Click();
    void N21Click();
    void N27Click();
    void N18Click();
    void N41Click();
    void N42Click();
    void N13Click();
    void N4Click();
    void Button1Click();
    // Teacher's question banks (behind the password).
    void ImportQuestionsItemClick();
    void ExportTestItemClick();
    void GenerateTestItemClick();
    void ManageTestsItemClick();
    void CreateAssignmentItemClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildFrame();
    void buildMenu();
    void openQuestionBanks(bool import);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                     int icon, void (TMainForm::*handler)());
    void setStatus(int panel, const QString& text);

    QTabWidget* m_pageControl = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_panels[3] = {};
    QTimer* m_timer = nullptr;
    LessonTabs* m_lessons = nullptr;
    QWidget* m_lastProgramWindow = nullptr;
    TestingTab* m_testingTab = nullptr;
};

extern TMainForm* MainForm;
