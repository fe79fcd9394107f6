/*
 * Runs a student's assignment window. openFile reads the file, requires student data from the
 * testing session, and draws the tasks off the GUI thread. tasksDrawn then fills the list and
 * restores the answers saved for this assignment and student. Each edit updates m_answers and
 * restarts a 400 ms single-shot timer that writes every answer as JSON. Hiding the window, opening
 * another file, submitting and destruction also save. Enter grades only the shown task; "Сдать"
 * grades them all, shows the mark and the verdicts, and sends a ClassRecord through the session's
 * class delivery.
 */
#include "AssignmentWindow.h"

#include "Announce.h"

#include "ClassDelivery.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "SystemServices.h"
#include "TestingSession.h"
#include "Trainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>

TAssignment* Assignment = nullptr;

namespace {

// Empty means the standard location, and it changes only through setAnswersFolder.
QString g_answersFolder;
// Saved answers are what the answer boxes can hold: 20 boxes of 32,767 characters.
constexpr qint64 MaxAnswersFileBytes = 8 << 20;

// Kept in the student dialog's field order; normalisedIdentity and makeRecord take the fields in
// this order.
std::array<QString, 6> fieldsOf(const quiz::StudentRecord& s) {
    return {s.surname, s.givenName, s.patronymic, s.course, s.group, s.subgroup};
}

// Any form other than SumOfProducts gets the product-of-sums prompt.
QString formText(assignment::Form form) {
    return form == assignment::Form::SumOfProducts
               ? QStringLiteral("Запишите минимальную сумму произведений (ДНФ), например X1.X2~+X3")
               : QStringLiteral("Запишите минимальное произведение сумм (КНФ), например (X1+X2~).X3");
}

} // namespace

TAssignment::TAssignment(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("Assignment"), QStringLiteral("Задание"), parent), m_session(session) {
    setClientSize(760, 560);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    TaskList = new QListWidget(c);
    TaskList->setObjectName(QStringLiteral("TaskList"));
    TaskList->setGeometry(8, 8, 150, 340);
    TaskList->setAccessibleName(QStringLiteral("Задачи"));
    TaskMap = new TaskMapView(c);
    TaskMap->setObjectName(QStringLiteral("TaskMap"));
    TaskMap->move(170, 8);
    TaskMap->setAccessibleName(QStringLiteral("Карта Карно задачи"));
    TaskMap->setAccessibleDescription(QStringLiteral("Только для чтения; стрелки выбирают клетку"));
    TaskAxes = look::placedLabel(c, "TaskAxes", QString(), 170, 308, look::tahoma(11));
    TaskAxes->setFixedWidth(582);
    look::placedLabel(c, "TaskFunctionLabel", QStringLiteral("Единицы функции:"), 170, 330, look::tahoma(11));
    TaskFunction = new QLineEdit(c);
    TaskFunction->setObjectName(QStringLiteral("TaskFunction"));
    TaskFunction->setReadOnly(true);
    TaskFunction->setGeometry(300, 326, 452, 21);
    TaskFunction->setAccessibleName(QStringLiteral("Единицы функции"));
    TaskFormLabel = look::placedLabel(c, "TaskFormLabel", QString(), 8, 356, look::tahoma(11, true));
    TaskFormLabel->setFixedWidth(744);
    TaskAnswer = new QLineEdit(c);
    TaskAnswer->setObjectName(QStringLiteral("TaskAnswer"));
    TaskAnswer->setGeometry(8, 376, 744, 23);
    TaskAnswer->setAccessibleName(QStringLiteral("Ваш ответ"));
    TaskAnswer->setAccessibleDescription(QStringLiteral("Ввод проверяет ответ на показанную задачу"));
    TaskCheck = new QLabel(c);
    TaskCheck->setObjectName(QStringLiteral("TaskCheck"));
    TaskCheck->setGeometry(8, 402, 744, 32);
    TaskCheck->setWordWrap(true);
    SubmitAssignment = new QPushButton(QStringLiteral("Сдать"), c);
    SubmitAssignment->setObjectName(QStringLiteral("SubmitAssignment"));
    SubmitAssignment->setGeometry(8, 436, 100, 25);
    AssignmentMark = new QLabel(c);
    AssignmentMark->setObjectName(QStringLiteral("AssignmentMark"));
    AssignmentMark->setGeometry(120, 436, 632, 25);
    AssignmentVerdicts = new QTableWidget(0, 3, c);
    AssignmentVerdicts->setObjectName(QStringLiteral("AssignmentVerdicts"));
    AssignmentVerdicts->setGeometry(8, 466, 744, 88);
    AssignmentVerdicts->setAccessibleName(QStringLiteral("Оценки ответов"));
    AssignmentVerdicts->setHorizontalHeaderLabels(
        {QStringLiteral("Задача"), QStringLiteral("Ответ"), QStringLiteral("Оценка ответа")});
    AssignmentVerdicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AssignmentVerdicts->horizontalHeader()->setStretchLastSection(true);
    AssignmentVerdicts->verticalHeader()->hide();

    // Debounces typing: every edit restarts the 400 ms countdown, so the answers are written only
    // after a pause.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(400);
    connect(m_saveTimer, &QTimer::timeout, this, &TAssignment::saveAnswers);

    platform::connectHandler(TaskList, &QListWidget::currentRowChanged, this, &TAssignment::showTask);
    platform::connectHandler(TaskAnswer, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Ignored while tasks are still being drawn, when m_current is -1.
        if (m_current < 0 || m_current >= m_answers.size())
            return;
        m_answers[m_current] = text;
        m_unsaved = true;
        m_saveTimer->start();
    });
    platform::connectHandler(TaskAnswer, &QLineEdit::returnPressed, this, &TAssignment::TaskAnswerReturn);
    platform::connectHandler(SubmitAssignment, &QPushButton::clicked, this,
                             &TAssignment::SubmitAssignmentClick);
    // Reopens a file that was waiting for student data once the session's student changes.
    // std::exchange empties m_pendingPath first, so a later change does not reopen it, and
    // openFile can park it again if the data are still empty.
    connect(&m_session, &quiz::TestingSession::studentChanged, this, [this] {
        if (!m_pendingPath.isEmpty())
            openFile(std::exchange(m_pendingPath, QString()));
    });
}

TAssignment::~TAssignment() {
    // Writes any answers typed in the last 400 ms that the timer has not saved yet.
    saveAnswers();
}

void TAssignment::setAnswersFolder(const QString& folder) {
    g_answersFolder = folder;
}

QString TAssignment::answersFolder() {
    return g_answersFolder.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                     QStringLiteral("/assignments")
               : g_answersFolder;
}

QString TAssignment::answersFile() const {
    // One file per assignment and student, so that two students of one account keep theirs apart.
    const QString key = quiz::sha256Hex(m_bytes + '|' + m_identity.toUtf8()).left(32);
    return answersFolder() + u'/' + key + QStringLiteral(".json");
}

void TAssignment::openFile(const QString& path) {
    assignment::Assignment a;
    QByteArray bytes;
    // A failed read returns before any member changes, so the open assignment stays as it was.
    try {
        a = assignment::readFile(path, &bytes);
    } catch (const assignment::AssignmentError& e) {
        platform::showErrorReport(e.reason, this);
        return;
    }
    const std::optional<quiz::StudentRecord> student = m_session.student();
    const QString identity = student ? assignment::normalisedIdentity(fieldsOf(*student)) : QString();
    // An empty identity, including the case of no student at all, postpones the file instead of
    // drawing tasks.
    if (identity.isEmpty()) {
        platform::showPlainMessage(
            QStringLiteral("Задачи задания составляются для каждого студента: укажите свои данные."), this);
        m_pendingPath = path;
        emit studentFormWanted();
        return;
    }
    // Saves the previous assignment's answers while m_bytes and m_identity still name its file;
    // this must run before they are overwritten.
    saveAnswers();
    m_path = path;
    m_bytes = bytes;
    m_assignment = a;
    m_student = fieldsOf(*student);
    m_identity = identity;
    m_opened = QDateTime::currentDateTime();
    // With no tasks and m_current at -1, saveAnswers and the edit handler do nothing until the new
    // tasks arrive.
    m_tasks.clear();
    m_answers.clear();
    m_current = -1;
    setWindowTitle(
        QStringLiteral("Задание: %1").arg(a.title.isEmpty() ? QFileInfo(path).fileName() : a.title));
    TaskList->clear();
    TaskList->addItem(QStringLiteral("Задачи готовятся…"));
    TaskAnswer->clear();
    TaskCheck->clear();
    AssignmentMark->clear();
    AssignmentVerdicts->setRowCount(0);
    for (QWidget* w : {static_cast<QWidget*>(TaskAnswer), static_cast<QWidget*>(SubmitAssignment)})
        w->setEnabled(false);
    // The worker gets copies of the assignment and the identity.
    m_drawing.start([a, identity] { return assignment::drawTasks(a, identity); },
                    [this](const QList<assignment::Task>& tasks) { tasksDrawn(tasks); });
    showOrRaise();
}

void TAssignment::tasksDrawn(const QList<assignment::Task>& tasks) {
    m_tasks = tasks;
    // One empty answer per task before the restore. restoreAnswers fills only as many as both
    // lists share.
    m_answers = QStringList(m_tasks.size(), QString());
    restoreAnswers();
    TaskList->clear();
    for (qsizetype i = 0; i < m_tasks.size(); ++i)
        TaskList->addItem(QStringLiteral("Задача %1 (%2)")
                              .arg(i + 1)
                              .arg(m_tasks[i].form == assignment::Form::SumOfProducts
                                       ? QStringLiteral("ДНФ")
                                       : QStringLiteral("КНФ")));
    TaskAnswer->setEnabled(true);
    SubmitAssignment->setEnabled(true);
    // After the clear the current row is -1, so moving to row 0 fires currentRowChanged and shows
    // the first task.
    TaskList->setCurrentRow(0);
    emit tasksReady();
}

void TAssignment::showTask(int index) {
    // Drops the -1 row sent while the list is being cleared.
    if (index < 0 || index >= m_tasks.size())
        return;
    m_current = index;
    const assignment::Task& t = m_tasks[index];
    TaskMap->setFunction({t.variables, t.ones});
    TaskAxes->setText(MapAxesText(t.variables));
    TaskFunction->setText(assignment::onesText(t));
    TaskFormLabel->setText(formText(t.form));
    // setText emits no textEdited, so showing a task does not mark anything unsaved.
    TaskAnswer->setText(m_answers.value(index));
    TaskCheck->clear();
}

void TAssignment::TaskAnswerReturn() {
    if (m_current < 0 || m_current >= m_tasks.size())
        return;
    // Grades only the shown task and announces the text in TaskCheck; nothing is saved or sent.
    platform::setLiveText(TaskCheck, assignment::grade(m_tasks[m_current], TaskAnswer->text()).text);
}

void TAssignment::SubmitAssignmentClick() {
    if (m_tasks.isEmpty())
        return;
    // Saves first so that the answers file matches what is sent.
    saveAnswers();
    QList<assignment::Grade> grades;
    QList<assignment::Verdict> verdicts;
    AssignmentVerdicts->setRowCount(int(m_tasks.size()));
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        // Grades m_answers rather than the box; the edit handler keeps the two in step.
        grades << assignment::grade(m_tasks[i], m_answers[i]);
        verdicts << grades.back().verdict;
        const int row = int(i);
        AssignmentVerdicts->setItem(row, 0, new QTableWidgetItem(QString::number(i + 1)));
        // Answers are cut to 200 characters in the table only; makeRecord gets them in full.
        AssignmentVerdicts->setItem(row, 1, new QTableWidgetItem(m_answers[i].left(200)));
        AssignmentVerdicts->setItem(row, 2, new QTableWidgetItem(grades.back().text));
    }
    // Only Minimal verdicts count as right. For example, 7 Minimal of 10 tasks reads "7 из 10"
    // followed by markPercent's figure.
    const int right = int(std::count(verdicts.begin(), verdicts.end(), assignment::Verdict::Minimal));
    platform::setLiveText(AssignmentMark, QStringLiteral("Оценка: %1 из %2 верно и минимально (%3%)")
                                              .arg(right)
                                              .arg(m_tasks.size())
                                              .arg(assignment::markPercent(verdicts)));
    quiz::ClassRecord record = assignment::makeRecord(m_assignment, m_bytes, QFileInfo(m_path).fileName(),
                                                      m_student, m_tasks, m_answers, grades);
    record.version = QStringLiteral(BROVINTA_RECORD_VERSION);
    record.account = platform::userName();
    record.host = QSysInfo::machineHostName();
    record.started = m_opened;
    record.finished = QDateTime::currentDateTime();
    // Each click builds and sends a fresh record with a new finish time.
    m_session.classDelivery().send(record);
    emit submitted(record);
}

void TAssignment::restoreAnswers() {
    QFile file(answersFile());
    // A missing, unreadable or oversized file leaves every answer empty.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxAnswersFileBytes)
        return;
    // Malformed JSON gives an empty array, so nothing is restored; an entry that is not a string
    // becomes an empty answer.
    const QJsonArray saved =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("answers")).toArray();
    for (qsizetype i = 0; i < saved.size() && i < m_answers.size(); ++i)
        m_answers[i] = saved[i].toString();
}

void TAssignment::saveAnswers() {
    m_saveTimer->stop();
    // Nothing is written before tasks exist, or when nothing has changed since the last successful
    // save.
    if (m_tasks.isEmpty() || !m_unsaved)
        return;
    QDir().mkpath(answersFolder());
    // Another student at this machine must not read them.
    QFile::setPermissions(answersFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // QSaveFile writes to a temporary file and replaces the answers file only on commit, so a
    // failed write leaves the previous answers intact.
    QSaveFile file(answersFile());
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("answers"), QJsonArray::fromStringList(m_answers)}})
            .toJson(QJsonDocument::Compact);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // A short write counts as a failure. m_unsaved then stays true, so the next save tries
        // again.
        ok = file.write(bytes) == bytes.size() && file.commit();
    }
    if (ok)
        m_unsaved = false;
    else
        platform::setLiveText(TaskCheck,
                              QStringLiteral("Ответы не удалось сохранить: %1").arg(file.errorString()));
}

void TAssignment::hideEvent(QHideEvent* event) {
    // Hiding saves at once instead of waiting for the timer.
    saveAnswers();
    TForm::hideEvent(event);
}
