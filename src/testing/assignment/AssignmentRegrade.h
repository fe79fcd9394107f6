#pragma once
// The class results window's check of submitted assignments: every assignment record is graded
// again in the background from its seed and identity, with its progress shown; for the record
// chosen, each task, the answer, both verdicts and a proven minimum, and the remarks.
#include "Assignment.h"
#include "OffThread.h"

#include <QHash>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QTableWidget;
class QTimer;

class AssignmentRegradeView : public QWidget {
    Q_OBJECT
public:
    explicit AssignmentRegradeView(QWidget* parent = nullptr);
    ~AssignmentRegradeView() override;

    // Drops a check under way and checks these records' assignments, each against the assignment
    // file of `testFolder` that it names by its SHA-256 and, when there is one, the class list.
    void setRecords(const QList<quiz::ClassRecord>& records, const QString& testFolder,
                    const QList<quiz::RosterStudent>& classList = {});
    // Shows the check of one record (none: empty).
    void showRecord(const quiz::ClassRecord* record);
    void stop();
    bool running() const { return m_regrading.running(); }
    // The remarks found for a record; empty while its check runs or when all agrees.
    QStringList remarksFor(const QString& id) const;

    QLabel* RegradeState = nullptr;
    QTableWidget* AssignmentTasks = nullptr;
    QLabel* AssignmentRemarks = nullptr;

signals:
    void regradeFinished();

private:
    struct Checked {
        QHash<QString, assignment::Regrade> byId;
    };
    void finished(const Checked& checked);
    void updateState();
    void refreshShown();

    platform::OffThread m_regrading{this};
    std::shared_ptr<std::atomic_int> m_done;
    int m_total = 0;
    QHash<QString, assignment::Regrade> m_checked;
    QString m_shown; // id of the record shown
    QTimer* m_progress = nullptr;
};
