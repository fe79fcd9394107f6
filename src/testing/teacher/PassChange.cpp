/*
 * Builds the password-change dialog and runs the change away from the window. Button1Click first
 * checks that the account may change the data folder. It then takes both typed passwords out of
 * their boxes, which empties them, and marks the dialog busy. It hands teacher::changePassword to
 * m_change, which passes the answer on to showChangeAnswer. That method clears the busy state,
 * reports the outcome and always emits changeFinished.
 */
#include "PassChange.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordDialog.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "SecretBox.h"
#include "TeacherGuard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>
#include <tuple>

TPassChange* PassChange = nullptr;

TPassChange::TPassChange(QWidget* parent)
    : TForm(QStringLiteral("PassChange"), QStringLiteral("Сменить пароль"), parent) {
    Label1 = teacher::setUpPasswordDialog(this, 260, 166, QStringLiteral("Изменение пароля"), 12);
    QWidget* c = client();
    std::tie(Label2, Edit1) =
        teacher::captionedSecretBox(c, "Label2", QStringLiteral("Старый пароль:"), QStringLiteral("Edit1"),
                                    QStringLiteral("Старый пароль"), 38, 241);
    std::tie(Label3, Edit2) =
        teacher::captionedSecretBox(c, "Label3", QStringLiteral("Новый пароль:"), QStringLiteral("Edit2"),
                                    QStringLiteral("Новый пароль"), 84, 241);
    Button1 = new QPushButton(QStringLiteral("OK"), c);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(88, 130, 75, 25);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TPassChange::Button1Click);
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

// While a change runs, OK is disabled and both boxes are read-only. A second click cannot start
// another change, and Button1Click checks isChanging as well.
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
    // The secrets are held by shared pointers, so the background lambda copies only the pointers.
    // Both boxes are already empty before any work starts.
    auto oldPassword = std::make_shared<teacher::Secret>(teacher::takeSecretBox(Edit1));
    auto newPassword = std::make_shared<teacher::Secret>(teacher::takeSecretBox(Edit2));
    setChanging(true);
    m_change.start(
        [folder = teacher::programFolder(), oldPassword, newPassword] {
            ChangeAnswer answer;
            try {
                answer.changed = teacher::changePassword(folder, *oldPassword, *newPassword) ==
                                 teacher::ChangeOutcome::Changed;
            } catch (...) {
                answer.error = currentErrorText();
            }
            return answer;
        },
        [this](const ChangeAnswer& answer) { showChangeAnswer(answer); });
}

void TPassChange::showChangeAnswer(const ChangeAnswer& answer) {
    setChanging(false);
    // The guard emits changeFinished on whichever return path runs below, after setChanging(false)
    // has already freed the dialog.
    const auto finished = qScopeGuard([this] { emit changeFinished(); });
    if (!answer.error.isEmpty()) {
        // The file stays as it was and so does the password; both dialogs stay open.
        platform::showErrorReport(answer.error, this);
        return;
    }
    // For a wrong old password the dialog reports it and hides, but does not emit passwordChanged.
    if (!answer.changed) {
        platform::showPlainMessage(QStringLiteral("Старый пароль неверный!"), this);
        hide();
        return;
    }
    hide();
    emit passwordChanged();
}
