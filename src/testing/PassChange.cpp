/*
 * Changes the teacher password through a small dialog with old and new password in secret boxes.
 * The password store is loaded from the program folder on creation. The OK button checks the old
 * password against the store and asks it to change to the new one only when that check passes.
 * Both boxes are emptied whenever the dialog is shown or hidden, so typed passwords do not stay in
 * the widgets.
 */
#include "PassChange.h"

#include "Authentication.h"
#include "ConnectHandler.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordStore.h"
#include "PlatformErrors.h"
#include "SecretBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPassChange* PassChange = nullptr;

namespace {
QLabel* newLabel(const char* name, const QString& text, QWidget* parent, int x, int y, bool bold = false) {
    return look::placedLabel(parent, name, text, x, y, look::tahoma(bold ? 13 : 11, bold));
}
} // namespace

TPassChange::TPassChange(QWidget* parent)
    : TForm(QStringLiteral("PassChange"), QStringLiteral("Сменить пароль"), parent) {
    setClientSize(260, 166);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    Label1 = newLabel("Label1", QStringLiteral("Изменение пароля"), c, 0, 12, true);
    // The heading is centred by its own width over the 260-pixel client width; a 120-pixel label,
    // for example, lands at x 70.
    Label1->move((260 - Label1->width()) / 2, 12);
    Label2 = newLabel("Label2", QStringLiteral("Старый пароль:"), c, 8, 38);
    Edit1 = teacher::newSecretBox(QStringLiteral("Edit1"), c);
    Edit1->setGeometry(8, 57, 241, 21);
    Label3 = newLabel("Label3", QStringLiteral("Новый пароль:"), c, 8, 84);
    Edit2 = teacher::newSecretBox(QStringLiteral("Edit2"), c);
    Edit2->setGeometry(8, 103, 241, 21);
    Button1 = new QPushButton(QStringLiteral("OK"), c);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(88, 130, 75, 25);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TPassChange::Button1Click);
}

void TPassChange::FormCreate() {
    teacher::installationPassword().load(teacher::programFolder());
}

void TPassChange::FormShow() {
    teacher::emptySecretBox(Edit1);
    teacher::emptySecretBox(Edit2);
}

void TPassChange::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    teacher::emptySecretBox(Edit1);
    teacher::emptySecretBox(Edit2);
}

void TPassChange::Button1Click() {
    teacher::PasswordStore& store = teacher::installationPassword();
    // A wrong old password is reported and this dialog closed, with nothing changed in the store.
    if (!store.check(Edit1->text())) {
        platform::showPlainMessage(QStringLiteral("Старый пароль неверный!"), this);
        hide();
        return;
    }
    try {
        store.change(Edit2->text());
    } catch (const PlatformError& e) {
        // The file stays as it was and so does the password; both dialogs stay open.
        platform::showErrorReport(e.message(), this);
        return;
    }
    // Hiding first also empties both boxes through hideEvent, before the success message is shown.
    hide();
    // The message is parented to the password dialog, which may be null; that dialog is then
    // hidden too when it exists.
    platform::showPlainMessage(QStringLiteral("Пароль успешно изменен!"), Authentication);
    if (Authentication)
        Authentication->hide();
}
