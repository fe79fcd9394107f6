#pragma once
#include "Form.h"
#include "MapGridView.h"

#include "OffThread.h"
#include "TrainerTask.h"

#include <QTableView>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableView;
class MapGridModel;
class TrainerLoops;

// The minimisation trainer: a map to minimise by hand, the student's answer checked for
// equivalence and minimality, and every minimal form drawn as loops on the map.
class TTrainer : public TForm {
    Q_OBJECT
public:
    explicit TTrainer(QWidget* parent = nullptr);
    ~TTrainer() override;

    // Makes `task` the current task (the calculator hands over its map this way) and shows the
    // window.
    void takeTask(const karnaugh::TrainerTask& task);
    const karnaugh::TrainerTask& task() const { return m_task; }
    // Seeds the random tasks, so that a run can be repeated.
    void seedTasks(unsigned seed) { m_rng.seed(seed); }
    int solvedAtFirstTry() const { return m_solvedAtFirstTry; }
    // The loop pieces drawn at the moment, in the order of the chosen form's products.
    std::vector<std::vector<karnaugh::LoopPiece>> drawnLoops() const;
    // Whether the check of an answer or the list of minimal forms is still being searched for.
    bool searching() const { return m_check.running() || m_list.running(); }

    QSpinBox* VarCountBox = nullptr;
    QPushButton* NewTaskButton = nullptr;
    MapGridView* TrainerGrid = nullptr;
    QLineEdit* AnswerEdit = nullptr;
    QCheckBox* ProductOfSumsBox = nullptr;
    QPushButton* CheckButton = nullptr;
    QLabel* VerdictLabel = nullptr;
    QPushButton* SolutionsButton = nullptr;
    QListWidget* SolutionsList = nullptr;
    QPushButton* CancelSearchButton = nullptr;

    // How long the list of minimal forms is searched for before it is shown as it stands.
    void setListBudget(std::chrono::milliseconds budget) { m_listBudget = budget; }

public slots:
    void NewTaskButtonClick();
    void CheckButtonClick();
    void SolutionsButtonClick();
    void TrainerGridClick(int column, int row);
    void CancelSearchButtonClick();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void buildTaskRow();
    void buildMapArea();
    void buildAnswerArea();
    void buildSolutionArea();
    void setTask(const karnaugh::TrainerTask& task);
    // Forgets the verdict, the solutions and the marks of the previous task or kind of form.
    void clearAnswerState();
    void showSolution(int index);
    karnaugh::FormKind kind() const;
    void showProgress();
    void showVerdict(const karnaugh::CheckResult& r);
    void showForms(const karnaugh::MinimalForms& forms);
    void showSearching();
    // Stops both searches; says so where one was running when `say` is set.
    void stopSearches(bool say);

    karnaugh::TrainerTask m_task;
    karnaugh::MinimalForms m_forms;
    karnaugh::FormKind m_formsKind = karnaugh::FormKind::SumOfProducts;
    bool m_firstTry = true;
    int m_solvedAtFirstTry = 0;
    std::mt19937 m_rng;
    MapGridModel* m_gridModel = nullptr;
    TrainerLoops* m_loops = nullptr;
    QLabel* m_axes = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_solutionsNote = nullptr;
    std::chrono::milliseconds m_listBudget{1500};
    // One search of each kind at a time; starting another or stopping raises the running one's
    // stop flag, which the search sees within one step.
    platform::OffThread m_check{this};
    platform::OffThread m_list{this};
};

extern TTrainer* Trainer;

// Which variables the map's header digits stand for: "Столбцы: X3 X1; строки: X4 X2".
QString MapAxesText(int variables);

// The trainer's map of a task, read only: for windows that show a function without the trainer
// (an assignment's task). The arrows still walk its cells, which name themselves to a screen
// reader.
class TaskMapView : public MapGridView {
    Q_OBJECT
public:
    explicit TaskMapView(QWidget* parent = nullptr);
    void setFunction(const karnaugh::BooleanFunction& f);

private:
    karnaugh::KarnaughMap m_map;
    MapGridModel* m_model = nullptr;
};
