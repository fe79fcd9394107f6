#include "PassChange.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "SecretBox.h"
#include "TeacherGuard.h"
#include "WorkPool.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

TPassChange* PassChange = nullptr;

TPassChange::TPassChange(QWidget* parent)
    : TForm(QStringLiteral("PassChange"), QStringLiteral("Сменить пароль"), parent) {
    setClientSize(260, 166);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    Label1 =
        look::placedLabel(c, "Label1", QStringLiteral("Изменение пароля"), 0, 12, look::tahoma(13, true));
    Label1->move((260 - Label1->width()) / 2, 12);
    Label2 = look::placedLabel(c, "Label2", QStringLiteral("Старый пароль:"), 8, 38, look::tahoma(11));
    Edit1 = teacher::newSecretBox(QStringLiteral("Edit1"), c);
    Edit1->setAccessibleName(QStringLiteral("Старый пароль"));
    Edit1->setGeometry(8, 57, 241, 21);
    Label3 = look::placedLabel(c, "Label3", QStringLiteral("Новый пароль:"), 8, 84, look::tahoma(11));
    Edit2 = teacher::newSecretBox(QStringLiteral("Edit2"), c);
    Edit2->setAccessibleName(QStringLiteral("Новый пароль"));
    Edit2->setGeometry(8, 103, 241, 21);
    Button1 = new QPushButton(QStringLiteral("OK"), c);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(88, 130, 75, 25);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TPassChange::Button1Click);
    platform::connectHandler(&m_change, &QFutureWatcher<ChangeAnswer>::finished, this,
                             &TPassChange::showChangeAnswer);
}

// A change still running finishes on its own, under its lock.
TPassChange::~TPassChange() = default;

void TPassChange::FormShow() {
    teacher::emptySecretBox(Edit1);
    teacher::emptySecretBox(Edit2);
}

void TPassChange::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    teacher::emptySecretBox(Edit1);
    teacher::emptySecretBox(Edit2);
}

bool TPassChange::isChanging() const {
    return m_changing;
}

void TPassChange::setChanging(bool changing) {
    m_changing = changing;
    Button1->setEnabled(!changing);
    Edit1->setReadOnly(changing);
    Edit2->setReadOnly(changing);
    if (changing)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TPassChange::Button1Click() {
    if (isChanging() || teacherui::refusedToStudent(teacher::programFolder(), this))
        return;
    auto oldPassword = std::make_shared<teacher::Secret>(teacher::takeSecretBox(Edit1));
    auto newPassword = std::make_shared<teacher::Secret>(teacher::takeSecretBox(Edit2));
    setChanging(true);
    m_change.setFuture(QtConcurrent::run(
        platform::workPool(), [folder = teacher::programFolder(), oldPassword, newPassword] {
            ChangeAnswer answer;
            try {
                answer.changed = teacher::changePassword(folder, *oldPassword, *newPassword) ==
                                 teacher::ChangeOutcome::Changed;
            } catch (...) {
                answer.error = currentErrorText();
            }
            return answer;
        }));
}

void TPassChange::showChangeAnswer() {
    setChanging(false);
    const ChangeAnswer answer = m_change.result();
    const auto finished = qScopeGuard([this] { emit changeFinished(); });
    if (!answer.error.isEmpty()) {
        // The file stays as it was and so does the password; both dialogs stay open.
        platform::showErrorReport(answer.error, this);
        return;
    }
    if (!answer.changed) {
        platform::showPlainMessage(QStringLiteral("Старый пароль неверный!"), this);
        hide();
        return;
    }
    hide();
    emit passwordChanged();
}
