/*
 * Shows the background regrade of a class's assignment records. setRecords keeps only the
 * assignment records and starts an OffThread job that regrades each one and counts progress in a
 * shared atomic, while a 100 ms timer redraws the progress line. finished stores the results by
 * record id, redraws the line and the shown record, and emits regradeFinished. showRecord picks
 * the record for the table. refreshShown redraws it from m_checked, so a record picked before its
 * check ends shows a waiting note until finished arrives.
 */
#include "AssignmentRegrade.h"

#include "ConnectHandler.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

namespace {

// Maps a stored verdict key to its display text. Any key other than minimal or notMinimal,
// including an empty one, shows as Wrong.
QString verdictName(const QString& key) {
    if (key == QLatin1String("minimal"))
        return assignment::verdictText(assignment::Verdict::Minimal);
    if (key == QLatin1String("notMinimal"))
        return assignment::verdictText(assignment::Verdict::NotMinimal);
    return assignment::verdictText(assignment::Verdict::Wrong);
}

} // namespace

AssignmentRegradeView::AssignmentRegradeView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AssignmentRegrade"));
    RegradeState = new QLabel(this);
    RegradeState->setObjectName(QStringLiteral("RegradeState"));
    AssignmentRemarks = new QLabel(this);
    AssignmentRemarks->setObjectName(QStringLiteral("AssignmentRemarks"));
    AssignmentRemarks->setWordWrap(true);
    AssignmentRemarks->setTextFormat(Qt::PlainText);
    // Five columns, one for each of the five cells refreshShown writes per task.
    AssignmentTasks = new QTableWidget(0, 5, this);
    AssignmentTasks->setObjectName(QStringLiteral("AssignmentTasks"));
    AssignmentTasks->setAccessibleName(QStringLiteral("Задачи выбранной записи"));
    AssignmentTasks->setHorizontalHeaderLabels({QStringLiteral("Задача"), QStringLiteral("Ответ"),
                                                QStringLiteral("В записи"), QStringLiteral("Проверка"),
                                                QStringLiteral("Минимальная форма")});
    AssignmentTasks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AssignmentTasks->verticalHeader()->hide();
    AssignmentTasks->horizontalHeader()->setStretchLastSection(true);
    AssignmentTasks->setColumnWidth(0, 60);
    AssignmentTasks->setColumnWidth(1, 220);
    AssignmentTasks->setColumnWidth(2, 160);
    AssignmentTasks->setColumnWidth(3, 160);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->addWidget(RegradeState);
    column->addWidget(AssignmentRemarks);
    column->addWidget(AssignmentTasks, 1);

    // Polls the shared counter while the job runs, because the worker only raises an atomic count.
    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, &AssignmentRegradeView::updateState);
}

AssignmentRegradeView::~AssignmentRegradeView() {
    // Halts any regrade under way and its timer before the view's members are destroyed.
    stop();
}

void AssignmentRegradeView::stop() {
    m_regrading.stop();
    m_progress->stop();
}

void AssignmentRegradeView::setRecords(const QList<quiz::ClassRecord>& records, const QString& testFolder,
                                       const QList<quiz::RosterStudent>& classList) {
    // Stops the previous job and timer first. With m_checked cleared, every record reads as still
    // checking until finished runs.
    stop();
    m_checked.clear();
    QList<quiz::ClassRecord> assignments;
    for (const quiz::ClassRecord& r : records)
        if (r.assignment)
            assignments << r;
    m_total = int(assignments.size());
    // Each run gets a fresh counter. An older job still running holds its own pointer and cannot
    // move the new count.
    m_done = std::make_shared<std::atomic_int>(0);
    m_regrading.start(
        [assignments, testFolder, classList, done = m_done](const std::atomic<bool>& cancel) {
            Checked checked;
            // Remarks across records first: they need no search.
            const QHash<QString, QStringList> identities =
                assignment::identityRemarks(assignments, classList);
            const assignment::AssignmentFiles files = assignment::assignmentFilesIn(testFolder);
            for (const quiz::ClassRecord& r : assignments) {
                // Cancellation is checked between records and is also passed into regrade; a break
                // still returns the records checked so far.
                if (cancel)
                    break;
                assignment::Regrade regrade = assignment::regrade(r, &cancel, &files);
                // Cross-record identity remarks for the same id follow the record's own remarks. A
                // record with none gets nothing added, since value() returns an empty list.
                regrade.remarks += identities.value(r.id);
                checked.byId.insert(r.id, std::move(regrade));
                ++*done;
            }
            return checked;
        },
        [this](const Checked& checked) { finished(checked); });
    m_progress->start();
    // Draws "0 из N" at once instead of waiting for the first tick.
    updateState();
}

void AssignmentRegradeView::finished(const Checked& checked) {
    m_progress->stop();
    m_checked = checked.byId;
    updateState();
    refreshShown();
    emit regradeFinished();
}

void AssignmentRegradeView::updateState() {
    int withRemarks = 0;
    for (const assignment::Regrade& r : std::as_const(m_checked))
        withRemarks += !r.remarks.isEmpty();
    // For example, with 3 of 7 records done the line reads "Проверка заданий… 3 из 7".
    if (running())
        RegradeState->setText(QStringLiteral("Проверка заданий… %1 из %2").arg(m_done->load()).arg(m_total));
    else
        RegradeState->setText(QStringLiteral("Заданий проверено: %1, с замечаниями: %2")
                                  .arg(m_checked.size())
                                  .arg(withRemarks));
}

QStringList AssignmentRegradeView::remarksFor(const QString& id) const {
    // A record not yet checked yields a default Regrade, and so empty remarks.
    return m_checked.value(id).remarks;
}

void AssignmentRegradeView::showRecord(const quiz::ClassRecord* record) {
    // A null record or a test record clears m_shown, so refreshShown leaves the table empty; a
    // test record then gets its own note.
    m_shown = record && record->assignment ? record->id : QString();
    refreshShown();
    if (record && !record->assignment)
        AssignmentRemarks->setText(QStringLiteral("Это запись теста, а не задания."));
}

void AssignmentRegradeView::refreshShown() {
    // Cleared first, so that switching to a record with fewer tasks leaves no old rows behind.
    AssignmentTasks->setRowCount(0);
    AssignmentRemarks->clear();
    if (m_shown.isEmpty())
        return;
    const auto found = m_checked.constFind(m_shown);
    if (found == m_checked.constEnd()) {
        AssignmentRemarks->setText(QStringLiteral("Задание ещё проверяется…"));
        return;
    }
    const assignment::Regrade& regrade = *found;
    AssignmentRemarks->setText(regrade.remarks.isEmpty() ? QStringLiteral("Замечаний нет.")
                                                         : QStringLiteral("Замечания: ") +
                                                               regrade.remarks.join(QStringLiteral("; ")));
    AssignmentTasks->setRowCount(int(regrade.tasks.size()));
    for (int i = 0; i < regrade.tasks.size(); ++i) {
        const assignment::TaskRegrade& t = regrade.tasks[i];
        // Answers are cut to 500 characters for display. The "В записи" column shows the verdict
        // stored in the record and "Проверка" shows this regrade's verdict.
        const QStringList cells = {QString::number(i + 1), t.answer.left(500), verdictName(t.recordedVerdict),
                                   verdictName(t.verdict), t.minimumForm};
        for (int c = 0; c < cells.size(); ++c)
            AssignmentTasks->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}
