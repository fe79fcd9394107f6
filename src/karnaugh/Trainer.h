#pragma once
#include "Form.h"

#include "TrainerTask.h"

#include <random>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableView;
class TrainerGridModel;
class TrainerLoops;

// The minimisation trainer: a map to minimise by hand, the student's answer checked for
// equivalence and minimality, and every minimal form drawn as loops on the map.
class TTrainer : public TForm {
    Q_OBJECT
public:
    explicit TTrainer(QWidget* parent = nullptr);

    // Makes `task` the current task (the calculator hands over its map this way) and shows the
    // window.
    void takeTask(const karnaugh::TrainerTask& task);
    const karnaugh::TrainerTask& task() const { return m_task; }
    // Seeds the random tasks, so that a run can be repeated.
    void seedTasks(unsigned seed) { m_rng.seed(seed); }
    int solvedAtFirstTry() const { return m_solvedAtFirstTry; }
    // The loop pieces drawn at the moment, in the order of the chosen form's products.
    std::vector<std::vector<karnaugh::LoopPiece>> drawnLoops() const;

    QSpinBox* VarCountBox = nullptr;
    QPushButton* NewTaskButton = nullptr;
    QTableView* TrainerGrid = nullptr;
    QLineEdit* AnswerEdit = nullptr;
    QCheckBox* ProductOfSumsBox = nullptr;
    QPushButton* CheckButton = nullptr;
    QLabel* VerdictLabel = nullptr;
    QPushButton* SolutionsButton = nullptr;
    QListWidget* SolutionsList = nullptr;

public slots:
    void NewTaskButtonClick();
    void CheckButtonClick();
    void SolutionsButtonClick();
    void TrainerGridClick(int column, int row);

private:
    void buildControls();
    QLabel* addCaption(const QString& text, int left, int top, const char* name);
    void setTask(const karnaugh::TrainerTask& task);
    // Forgets the verdict, the solutions and the marks of the previous task or kind of form.
    void clearAnswerState();
    void showSolution(int index);
    karnaugh::FormKind kind() const;
    void showProgress();

    karnaugh::TrainerTask m_task;
    karnaugh::MinimalForms m_forms;
    karnaugh::FormKind m_formsKind = karnaugh::FormKind::SumOfProducts;
    bool m_firstTry = true;
    int m_solvedAtFirstTry = 0;
    std::mt19937 m_rng;
    TrainerGridModel* m_gridModel = nullptr;
    TrainerLoops* m_loops = nullptr;
    QLabel* m_axes = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_solutionsNote = nullptr;
};

extern TTrainer* Trainer;
