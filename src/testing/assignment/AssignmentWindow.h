#pragma once
// "Задание": a student's individual assignment. His tasks are drawn from the file's seed and his
// student data; he answers each in the trainer's notation, his answers are kept in his own data
// folder as he types, and "Сдать" grades them all and sends the record to the class folder.
#include "Assignment.h"
#include "Form.h"
#include "OffThread.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;
class TaskMapView;

namespace quiz {
class TestingSession;
}

class TAssignment : public TForm {
    Q_OBJECT
public:
    // The student is the one named in `session`.
    explicit TAssignment(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~TAssignment() override;

    // Reads the file and, for the student of the testing session, draws his tasks off the
    // window's thread and restores his saved answers; shows the window. A file that cannot be
    // used is reported and changes nothing; without student data it asks for the student dialog
    // (studentFormWanted) and opens the file once the data are given.
    void openFile(const QString& path);
    bool drawing() const { return m_drawing.running(); }

    // Where saved answers live: <AppLocalDataLocation>/assignments unless a test says otherwise.
    static void setAnswersFolder(const QString& folder);
    static QString answersFolder();

    const QList<assignment::Task>& tasks() const { return m_tasks; }
    const QStringList& answers() const { return m_answers; }
    // The file the answers of the open assignment are kept in.
    QString answersFile() const;

    QListWidget* TaskList = nullptr;
    TaskMapView* TaskMap = nullptr;
    QLabel* TaskAxes = nullptr;
    QLineEdit* TaskFunction = nullptr;
    QLabel* TaskFormLabel = nullptr;
    QLineEdit* TaskAnswer = nullptr;
    QLabel* TaskCheck = nullptr;
    QPushButton* SubmitAssignment = nullptr;
    QTableWidget* AssignmentVerdicts = nullptr;
    QLabel* AssignmentMark = nullptr;

signals:
    void tasksReady();
    void submitted(const quiz::ClassRecord& record);
    // The file waits for the student's data: the student dialog should show.
    void studentFormWanted();

public slots:
    void SubmitAssignmentClick();
    void TaskAnswerReturn();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showTask(int index);
    void tasksDrawn(const QList<assignment::Task>& tasks);
    void restoreAnswers();
    void saveAnswers();

    quiz::TestingSession& m_session;
    QString m_path;
    QByteArray m_bytes;
    assignment::Assignment m_assignment;
    std::array<QString, 6> m_student;
    QString m_identity;
    QDateTime m_opened;
    QList<assignment::Task> m_tasks;
    QStringList m_answers;
    int m_current = -1;
    // A file opened again meanwhile starts a newer drawing; only the last one counts.
    platform::OffThread m_drawing{this};
    QTimer* m_saveTimer = nullptr;
    bool m_unsaved = false; // answers typed since the last save
    QString m_pendingPath;  // waits for the student's data
};

extern TAssignment* Assignment;
