/*
 * Puts a password check in front of the authoring window, or in front of a tool another form asks
 * for. The constructor lays out the user field, the "Указать" link, a masked password box and two
 * buttons, and FormCreate loads the installation password from the program folder. OK checks the
 * typed text against that store. On a right password it runs the callback that askFor left, or
 * else opens AddQuestion, and it hides the dialog either way. Hiding empties the password box and,
 * unless the system did the hiding, drops the pending callback.
 */
#include "Authentication.h"

#include "AddQuestion.h"
#include "ConnectHandler.h"
#include "LinkLabel.h"
#include "Look.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PasswordStore.h"
#include "SecretBox.h"
#include "StudentInfo.h"

#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

TAuthentication* Authentication = nullptr;

namespace {
QLabel* newLabel(const char* name, const QString& text, QWidget* parent, int x, int y, bool bold = false) {
    return look::placedLabel(parent, name, text, x, y, look::tahoma(bold ? 13 : 11, bold));
}
} // namespace

TAuthentication::TAuthentication(QWidget* parent)
    : TForm(QStringLiteral("Authentication"), QStringLiteral("Аутентификация"), parent) {
    setClientSize(273, 184);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    QWidget* c = client();
    c->setFont(look::tahoma(11));

    Label1 = newLabel("Label1", QStringLiteral("Для входа введите пароль"), c, 0, 16, true);
    // Centred by its measured width: a label 200 pixels wide lands at (273 - 200) / 2 = 36.
    Label1->move((273 - Label1->width()) / 2, 16);
    Label2 = newLabel("Label2", QStringLiteral("Пользователь:"), c, 8, 48);
    Label3 = new LinkLabel(QStringLiteral("Указать"), c);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Blue link text on the blue of the scheme cannot be read: the link keeps a white ground.
    look::setBackground(Label3, look::clWhite());
    look::setFontColor(Label3, look::clBlue());
    Label3->adjustSize();
    Label3->move(90, 48);
    Edit1 = new QLineEdit(c);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(8, 67, 257, 21);
    Label4 = newLabel("Label4", QStringLiteral("Пароль:"), c, 8, 102);
    Edit2 = teacher::newSecretBox(QStringLiteral("Edit2"), c);
    Edit2->setGeometry(8, 121, 257, 21);
    Button1 = new QPushButton(QStringLiteral("OK"), c);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(8, 148, 75, 25);
    Button2 = new QPushButton(QStringLiteral("Сменить пароль"), c);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(85, 148, 108, 25);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Button1);
    setTabOrder(Button1, Button2);

    platform::connectHandler(Button1, &QPushButton::clicked, this, &TAuthentication::Button1Click);
    platform::connectHandler(Button2, &QPushButton::clicked, this, &TAuthentication::Button2Click);
    platform::connectHandler(Label3, &LinkLabel::clicked, this, &TAuthentication::Label3Click);
}

void TAuthentication::FormCreate() {
    // Button1Click checks every typed password against what this loads.
    teacher::installationPassword().load(teacher::programFolder());
    // The link comes back on each creation, even after setStudentName hid it.
    Label3->show();
}

void TAuthentication::FormShow() {
    // Each showing starts with an empty password box, so nothing typed before is offered again.
    teacher::emptySecretBox(Edit2);
}

void TAuthentication::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    if (!event->spontaneous()) // a minimised program still has the question open
        m_granted = {};
    // The password is wiped on every hide, spontaneous or not; only the callback survives a
    // minimise.
    teacher::emptySecretBox(Edit2);
}

void TAuthentication::setStudentName(const QString& givenName) {
    Edit1->setText(givenName);
    // With a name given, the link is hidden so the student dialog is not offered again until
    // FormCreate shows it.
    Label3->hide();
}

void TAuthentication::Button1Click() {
    // Read before anything hides the dialog, because hiding empties the box this text comes from.
    const bool right = teacher::installationPassword().check(Edit2->text());
    // Taken first: the dialog hides below, and a later opening by the link asks for the authoring window.
    const std::function<void()> granted = std::exchange(m_granted, {});
    if (!right)
        platform::showPlainMessage(QStringLiteral("Неверный пароль!"), this);
    else if (granted)
        granted();
    else if (AddQuestion)
        AddQuestion->showOrRaise();
    // Hides on every outcome, including after the wrong-password message; m_granted is already
    // empty, so the hide has nothing left to drop.
    hide();
}

void TAuthentication::askFor(std::function<void()> granted) {
    // A second askFor before OK replaces the first callback; only the latest one runs.
    m_granted = std::move(granted);
    showOrRaise();
}

void TAuthentication::Button2Click() {
    if (PassChange)
        PassChange->showOrRaise();
}

void TAuthentication::Label3Click() {
    if (StudentInfo)
        StudentInfo->showOrRaise();
}
