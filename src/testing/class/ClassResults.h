#pragma once
// "Результаты класса": the teacher's view of the class results folder. The folder is read and
// every record checked in the background; the table, its filters, the figures per question and the
// export work on what was read.
#include "ClassChecks.h"
#include "ClassFolder.h"
#include "ClassRoster.h"
#include "Form.h"
#include "OffThread.h"

#include <atomic>
#include <functional>
#include <memory>

class AssignmentRegradeView;
namespace quiz {
class TestingSession;
}
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;
class QSpinBox;
class QTabWidget;

namespace classui {
class ChartView;
class ProblemModel;
class StudentModel;
class RecordModel;
struct RecordSet;
// Makes records ready for the table: names, filter keys and every column's order (off the
// window's thread: it takes a while for a large folder).
std::shared_ptr<const RecordSet> prepareRecords(QList<quiz::ClassRecord> records);

// The dialogs the teacher answers; tests put their own answers in.
using FolderChooser = std::function<QString(QWidget* parent, const QString& current)>;
using SaveFileChooser = std::function<QString(QWidget* parent)>;
using OpenFileChooser = std::function<QString(QWidget* parent)>;
QString chooseRosterFile(QWidget* parent);
void setRosterFileChooser(OpenFileChooser chooser);
// The name of a new term, asked of the teacher; empty: none.
using TermNamer = std::function<QString(QWidget* parent, const QString& suggested)>;
QString askTermName(QWidget* parent, const QString& suggested);
void setTermNamer(TermNamer namer);
// Where the class list is kept: beside the tests, for every term.
QString rosterPath();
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
    // `session`: whose outbox the window counts the records waiting in.
    explicit TClassResults(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~TClassResults() override;

    // Reads the folder of the settings (or `folder` when given) again in the background.
    void reload(const QString& folder = {});
    bool isLoading() const;

    // The records that pass the filters, in the table's order.
    QList<quiz::ClassRecord> shownRecords() const;
    // Writes them as a spreadsheet file, and with one test chosen its two pictures as PNG beside
    // it ("<name>-проценты.png", "<name>-вопросы.png"); reports an error in a message box.
    bool exportTo(const QString& path);

    QComboBox* GroupFilter = nullptr;
    QComboBox* TestFilter = nullptr;
    QDateEdit* DateFrom = nullptr;
    QDateEdit* DateTo = nullptr;
    QLineEdit* NameFilter = nullptr;
    QCheckBox* RemarksOnly = nullptr; // only the records the checks found something in
    QPushButton* RefreshButton = nullptr;
    QPushButton* ExportButton = nullptr;
    QLabel* LoadState = nullptr;
    QLabel* FolderState = nullptr; // the folder read, and the records this computer's outbox holds
    QTableView* ResultsTable = nullptr;
    QTableWidget* QuestionTable = nullptr;
    QTableView* ProblemList = nullptr;
    QListWidget* RemarkList = nullptr; // the remarks of the record chosen in the table
    // Submitted assignments graded again; kept apart from the runs' columns.
    AssignmentRegradeView* AssignmentCheck = nullptr;
    QPushButton* RosterButton = nullptr; // "Список группы…"
    QListWidget* MissingList = nullptr;  // listed students without a run of the chosen test
    QTableView* StudentTable = nullptr;  // one row per student and test
    QSpinBox* Mark5Limit = nullptr;      // the least percentage for a 5, and so on
    QSpinBox* Mark4Limit = nullptr;
    QSpinBox* Mark3Limit = nullptr;
    QPushButton* NewTermButton = nullptr; // "Новый семестр…"
    QComboBox* TermFilter = nullptr;      // the term shown: the terms' root or one of its subfolders

    // Makes a new term's folder and points the setting at it, in the background; `termMade`
    // tells when it is done (and the folder is read again).
    void newTerm(const QString& name);

    // Imports a class list from a file, keeps it beside the tests and shows it; reports an error
    // in a message box. Runs in the background; `rosterChanged` tells when it is done.
    void importRoster(const QString& path);

signals:
    void loadFinished();
    void rosterChanged();
    void termMade();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Loaded {
        QString folder;
        QString error;
        int waiting = 0; // records in this account's outbox
        quiz::ClassResults results;
        std::shared_ptr<const quiz::TestVersions> versions;
        std::shared_ptr<const classui::RecordSet> set;
        QList<quiz::RosterStudent> roster;
        QStringList terms;  // the terms' root and its subfolders, when there are terms
        QString markLimits; // "85,70,50" as the settings keep them; empty: the defaults
    };
    // The constructor's steps, each building one area of the window.
    void buildFilters(QWidget* client);
    void buildActions(QWidget* client);
    void buildResultsTable(QWidget* client);
    void buildDetailViews(QWidget* client);
    void buildTermControls(QWidget* client);
    QWidget* buildStudentPage(QWidget* client);
    void buildTabs(QWidget* client, QWidget* studentPage);
    void layOut(QWidget* client);
    void connectHandlers();
    void keepMarkLimits();

    void showLoaded(Loaded loaded);
    void filtersChanged();
    void updateState();
    void updateQuestions();
    void showRemarks();
    void updateStudents();
    void updateMissing();
    // A double click on a row: that run's questions in the order shown, in a window of its own.
    void showRun(const QModelIndex& index);
    void ExportButtonClick();

    classui::RecordModel* m_model = nullptr;
    classui::ProblemModel* m_problemModel = nullptr;
    classui::StudentModel* m_studentModel = nullptr;
    QTabWidget* m_tabs = nullptr;
    classui::ChartView* m_charts = nullptr;
    QList<quiz::RosterStudent> m_roster;
    platform::OffThread m_rosterImport{this};
    platform::OffThread m_termMaking{this};
    QTimer* m_keepLimits = nullptr; // writes the mark limits a moment after the last change
    platform::OffThread m_keepingLimits{this};
    quiz::TestingSession& m_session;
    platform::OffThread m_loading{this};
    // How far the load under way has come, shared with it.
    std::shared_ptr<std::atomic_int> m_done, m_total;
    QTimer* m_progress = nullptr;
    QString m_folder;
    int m_problems = 0;
    int m_remarked = 0;                                   // records with remarks
    std::shared_ptr<const quiz::TestVersions> m_versions; // the tests the records were checked against
};

extern TClassResults* ClassResults;
