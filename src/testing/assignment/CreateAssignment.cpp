/*
 * Builds the teacher's dialog for a new assignment file. It takes a title, a task count, a
 * variable count, an answer form and a numeric seed that starts as a random value. Create turns
 * these fields into an assignment::Assignment and writes it with assignment::writeNewFile into the
 * folder given by teacher::programFolder. Any AssignmentError is reported both in the status label
 * and in a message box. On success the status names the file, the seed box gets a fresh random
 * value, and assignmentWritten carries the path.
 */
#include "CreateAssignment.h"

#include "Announce.h"

#include "Assignment.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "Settings.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

TCreateAssignment* CreateAssignment = nullptr;

namespace {

// Every spin box gets the same 80 by 21 size; setValue clamps value into the range just set.
QSpinBox* newSpin(QWidget* parent, const char* name, int min, int max, int value, int x, int y) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    s->setGeometry(x, y, 80, 21);
    return s;
}

} // namespace

TCreateAssignment::TCreateAssignment(QWidget* parent)
    : TForm(QStringLiteral("CreateAssignment"), QStringLiteral("Создать задание"), parent),
      m_testFolder(teacher::programFolder()) {
    setClientSize(440, 236);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    look::placedLabel(c, "AssignmentTitleLabel", QStringLiteral("Название задания:"), 8, 12,
                      look::tahoma(11));
    AssignmentTitle = new QLineEdit(QStringLiteral("Минимизация функций"), c);
    AssignmentTitle->setObjectName(QStringLiteral("AssignmentTitle"));
    // Caps typing at assignment::MaxTitleLength; the text is trimmed again when the file is
    // created.
    AssignmentTitle->setMaxLength(assignment::MaxTitleLength);
    AssignmentTitle->setGeometry(170, 8, 262, 21);
    AssignmentTitle->setAccessibleName(QStringLiteral("Название задания"));
    look::placedLabel(c, "TaskCountLabel", QStringLiteral("Число задач:"), 8, 40, look::tahoma(11));
    // Starts at 10 tasks; TaskVariables below starts at 4 variables.
    TaskCount = newSpin(c, "TaskCount", assignment::MinTasks, assignment::MaxTasks, 10, 170, 36);
    TaskCount->setAccessibleName(QStringLiteral("Число задач"));
    look::placedLabel(c, "TaskVariablesLabel", QStringLiteral("Число переменных:"), 8, 68, look::tahoma(11));
    TaskVariables =
        newSpin(c, "TaskVariables", assignment::MinVariables, assignment::MaxVariables, 4, 170, 64);
    TaskVariables->setAccessibleName(QStringLiteral("Число переменных"));
    QLabel* formCaption =
        look::placedLabel(c, "TaskFormLabel", QStringLiteral("Форма ответа:"), 8, 96, look::tahoma(11));
    TaskForm = new QComboBox(c);
    TaskForm->setObjectName(QStringLiteral("TaskForm"));
    // In the order of assignment::Forms.
    TaskForm->addItems({QStringLiteral("Сумма произведений"), QStringLiteral("Произведение сумм"),
                        QStringLiteral("Обе формы")});
    TaskForm->setGeometry(170, 92, 200, 22);
    TaskForm->setAccessibleName(QStringLiteral("Форма ответа"));
    // A reader names a drop-down list by its entry; the caption comes to it as the list's label.
    formCaption->setBuddy(TaskForm);
    look::placedLabel(c, "AssignmentSeedLabel", QStringLiteral("Номер варианта (зерно):"), 8, 124,
                      look::tahoma(11));
    AssignmentSeed = new QLineEdit(c);
    AssignmentSeed->setObjectName(QStringLiteral("AssignmentSeed"));
    AssignmentSeed->setGeometry(170, 120, 140, 21);
    AssignmentSeed->setAccessibleName(QStringLiteral("Номер варианта (зерно)"));
    // Accepts only 1 to 12 digits, so no sign, space or letter gets in. An empty box is still
    // possible and fails toLongLong below.
    AssignmentSeed->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,12}")), AssignmentSeed));
    AssignmentSeed->setToolTip(QStringLiteral("То же зерно и те же данные студента дают те же задачи"));
    AssignmentSeed->setText(QString::number(assignment::randomSeed()));

    CreateAssignmentButton = new QPushButton(QStringLiteral("Создать"), c);
    CreateAssignmentButton->setObjectName(QStringLiteral("CreateAssignmentButton"));
    CreateAssignmentButton->setGeometry(8, 154, 120, 25);
    CreateAssignmentStatus = new QLabel(c);
    CreateAssignmentStatus->setObjectName(QStringLiteral("CreateAssignmentStatus"));
    CreateAssignmentStatus->setGeometry(8, 184, 424, 48);
    CreateAssignmentStatus->setWordWrap(true);
    // Lets the written path in the status be selected with the mouse and copied.
    CreateAssignmentStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CreateAssignmentStatus->setAccessibleName(QStringLiteral("Итог"));

    platform::connectHandler(CreateAssignmentButton, &QPushButton::clicked, this,
                             &TCreateAssignment::CreateAssignmentButtonClick);
}

void TCreateAssignment::FormShow() {
    // Only the status is reset on showing; the fields keep their last values.
    CreateAssignmentStatus->clear();
}

void TCreateAssignment::CreateAssignmentButtonClick() {
    assignment::Assignment a;
    a.title = AssignmentTitle->text().trimmed();
    bool number = false;
    // number stays false for an empty box. Twelve digits reach at most 999,999,999,999, which
    // always fits in a long long.
    a.seed = AssignmentSeed->text().toLongLong(&number);
    a.taskCount = TaskCount->value();
    a.variables = TaskVariables->value();
    // The combo index is cast straight to Forms, so entries 0, 1 and 2 become that enumeration's
    // first three values.
    a.forms = static_cast<assignment::Forms>(TaskForm->currentIndex());
    try {
        // A bad seed goes through the same catch as a write error, so both get the status text and
        // the message box.
        if (!number)
            throw assignment::AssignmentError(
                QStringLiteral("Укажите номер варианта (зерно): число от %1 до %2.")
                    .arg(assignment::MinSeed)
                    .arg(assignment::MaxSeed));
        // m_written changes only on success; a throwing write leaves the previous path.
        m_written = assignment::writeNewFile(m_testFolder, a);
    } catch (const assignment::AssignmentError& e) {
        platform::setLiveText(CreateAssignmentStatus, e.reason);
        platform::showErrorReport(e.reason, this);
        return;
    }
    platform::setLiveText(CreateAssignmentStatus, QStringLiteral("Задание записано в файл %1 (зерно %2).")
                                                      .arg(QDir::toNativeSeparators(m_written))
                                                      .arg(a.seed));
    // The next assignment gets a seed of its own unless the teacher types one.
    AssignmentSeed->setText(QString::number(assignment::randomSeed()));
    // The signal carries the path just written; TestingWiring connects it so the testing tab lists
    // the assignments again.
    emit assignmentWritten(m_written);
}
