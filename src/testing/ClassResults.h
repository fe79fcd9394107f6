#pragma once
// "Результаты класса": the teacher's view of the class results folder. The folder is read in the
// background; the table, its filters, the figures per question and the export work on what was
// read.
#include "ClassFolder.h"
#include "Form.h"

#include <QFutureWatcher>

#include <atomic>
#include <functional>
#include <memory>

class AssignmentRegradeView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;

namespace classui {
class RecordModel;
class RecordFilter;

// The dialogs the teacher answers; tests put their own answers in.
using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
using SaveFileChooser = std::function<QString(QWidget* parent)>;
QString chooseFolder(QWidget* parent, const QString& current);
QString chooseSaveFile(QWidget* parent);
void setFolderChooser(FolderChooser chooser);
void setSaveFileChooser(SaveFileChooser chooser);

// After the teacher password: asks for the class results folder and stores it in the settings
// file, reporting what could not be done. The setting is written in the background, as another
// copy may hold the settings file's lock; `parent` shows a busy cursor until the outcome shows.
void askForResultsFolder(QWidget* parent);
} // namespace classui

class TClassResults : public TForm {
    Q_OBJECT
public:
    explicit TClassResults(QWidget* parent = nullptr);
    ~TClassResults() override;

    // Reads the folder of the settings (or `folder` when given) again in the background.
    void reload(const QString& folder = {});
    bool isLoading() const;

    // The records that pass the filters, in the table's order.
    QList<quiz::ClassRecord> shownRecords() const;
    // Writes them as a spreadsheet file; reports an error in a message box.
    bool exportTo(const QString& path);

    QComboBox* GroupFilter = nullptr;
    QComboBox* TestFilter = nullptr;
    QDateEdit* DateFrom = nullptr;
    QDateEdit* DateTo = nullptr;
    QLineEdit* NameFilter = nullptr;
    QPushButton* RefreshButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QLabel* LoadState = nullptr;
    QTableView* ResultsTable = nullptr;
    QTableWidget* QuestionTable = nullptr;
    QTableWidget* ProblemList = nullptr;
    // Submitted assignments graded again; kept apart from the runs' columns.
    AssignmentRegradeView* AssignmentCheck = nullptr;

signals:
    void loadFinished();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Loaded {
        quint64 generation = 0;
        QString folder;
        QString error;
        quiz::ClassResults results;
    };
    void showLoaded();
    void filtersChanged();
    void updateState();
    void updateQuestions();
    void ExportButtonClick();

    classui::RecordModel* m_model = nullptr;
    classui::RecordFilter* m_filter = nullptr;
    QFutureWatcher<Loaded> m_watcher;
    std::shared_ptr<std::atomic_bool> m_cancel;
    std::shared_ptr<std::atomic_int> m_done, m_total;
    quint64 m_generation = 0;
    QTimer* m_progress = nullptr;
    QString m_folder;
    int m_problems = 0;
};

extern TClassResults* ClassResults;
