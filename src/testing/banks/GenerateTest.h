#pragma once
#include "Form.h"
#include "OffThread.h"
#include "QuestionGenerator.h"

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace quiz {
class TestingSession;
}

// "Сгенерировать тест": the teacher picks kinds, count, variables and seed; the questions are
// generated off the window's thread and written as a new test file, and on request also as
// GIFT and Moodle XML for a learning platform.
// A written test joins the list of `session`, whose titles a new title is checked against.
class TGenerateTest : public TForm {
    Q_OBJECT
public:
    explicit TGenerateTest(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~TGenerateTest() override;

    // Where the test files live (the program's folder unless a test says otherwise).
    void setTestFolder(const QString& folder) { m_testFolder = folder; }

    QList<QCheckBox*> KindChecks; // one per kind, in the order of quiz::AllGeneratedKinds
    QSpinBox* QuestionCount = nullptr;
    QSpinBox* VariableCount = nullptr;
    QSpinBox* Seed = nullptr;
    QLineEdit* TestTitle = nullptr;
    QCheckBox* AlsoExport = nullptr;
    QLineEdit* ExportFolder = nullptr;
    QPushButton* ChooseExportFolder = nullptr;
    QPushButton* GenerateButton = nullptr;
    QLabel* GenerateStatus = nullptr;

    bool generating() const { return m_generating.running(); }

signals:
    // A new test file Test_<number>.tr was written.
    void testWritten(int number, const QString& title);
    // The last generation ended, written or not.
    void generationFinished();

public slots:
    void GenerateButtonClick();
    void ChooseExportFolderClick();

protected:
    void FormShow() override;

private:
    struct Job;
    void finish(const std::shared_ptr<Job>& job);
    void stopWorker();

    quiz::TestingSession& m_session;
    QString m_testFolder;
    platform::OffThread m_generating{this};
    std::shared_ptr<Job> m_job;
};

extern TGenerateTest* GenerateTest;
