#pragma once
#include "Form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Создать задание": the teacher sets a title, the number of tasks, their variables and form and
// a seed (random unless he types one); the assignment file is written beside the tests. It holds
// no function and no answer: each student's tasks are drawn when he opens it.
class TCreateAssignment : public TForm {
    Q_OBJECT
public:
    explicit TCreateAssignment(QWidget* parent = nullptr);

    // Where the file goes (the tests' folder unless a test says otherwise).
    void setTestFolder(const QString& folder) { m_testFolder = folder; }
    // The file written last; empty before.
    QString writtenFile() const { return m_written; }

    QLineEdit* AssignmentTitle = nullptr;
    QSpinBox* TaskCount = nullptr;
    QSpinBox* TaskVariables = nullptr;
    QComboBox* TaskForm = nullptr;
    QLineEdit* AssignmentSeed = nullptr;
    QPushButton* CreateAssignmentButton = nullptr;
    QLabel* CreateAssignmentStatus = nullptr;

signals:
    void assignmentWritten(const QString& path);

public slots:
    void CreateAssignmentButtonClick();

protected:
    void FormShow() override;

private:
    QString m_testFolder;
    QString m_written;
};

extern TCreateAssignment* CreateAssignment;
