#include "Authentication.h"

#include "ConnectHandler.h"
#include "LinkLabel.h"
#include "Look.h"
#include "MessageBox.h"
#include "PasswordDialog.h"
#include "PasswordStore.h"
#include "SecretBox.h"
#include "TeacherGuard.h"
#include "TestingSession.h"

#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>
#include <tuple>
#include <utility>

TAuthentication* Authentication = nullptr;

TAuthentication::TAuthentication(quiz::TestingSession& session, QWidget* parent)
    : TForm(QStringLiteral("Authentication"), QStringLiteral("Аутентификация"), parent) {
    Label1 = teacher::setUpPasswordDialog(this, 273, 184, QStringLiteral("Для входа введите пароль"), 16);
    QWidget* c = client();
    Label2 = look::placedLabel(c, "Label2", QStringLiteral("Пользователь:"), 8, 48, look::tahoma(11));
    Label3 = new LinkLabel(QStringLiteral("Указать"), c);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Blue link text on the blue of the scheme cannot be read: the link keeps a white ground.
    look::setBackground(Label3, look::clWhite());
    look::setFontColor(Label3, look::clBlue());
    Label3->adjustSize();
    Label3->move(90, 48);
    Edit1 = new QLineEdit(c);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Пользователь"));
    Edit1->setGeometry(8, 67, 257, 21);
    std::tie(Label4, Edit2) = teacher::captionedSecretBox(
        c, "Label4", QStringLiteral("Пароль:"), QStringLiteral("Edit2"), QStringLiteral("Пароль"), 102, 257);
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

    // A student named in the session is the user here.
    connect(&session, &quiz::TestingSession::studentChanged, this, [this, &session] {
        if (const auto student = session.student())
            setStudentName(student->givenName);
    });
}

// A check still running finishes on its own; its answer has nowhere to go.
TAuthentication::~TAuthentication() = default;

void TAuthentication::FormCreate() {
    Label3->show();
}

void TAuthentication::FormShow() {
    teacher::emptySecretBox(Edit2);
}

void TAuthentication::hideEvent(QHideEvent* event) {
    TForm::hideEvent(event);
    if (!event->spontaneous()) // a minimised program still has the question open
        m_granted = {};
    teacher::emptySecretBox(Edit2);
    ++m_showing;
}

void TAuthentication::setStudentName(const QString& givenName) {
    Edit1->setText(givenName);
    Label3->hide();
}

bool TAuthentication::isChecking() const {
    return m_checking;
}

void TAuthentication::setChecking(bool checking) {
    m_checking = checking;
    Button1->setEnabled(!checking);
    Button2->setEnabled(!checking);
    Edit2->setReadOnly(checking);
    if (checking)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TAuthentication::Button1Click() {
    if (isChecking())
        return;
    auto entered = std::make_shared<teacher::Secret>(teacher::takeSecretBox(Edit2));
    m_askedIn = m_showing;
    setChecking(true);
    m_check.start(
        [folder = teacher::programFolder(), entered] {
            CheckAnswer answer;
            try {
                answer.right = teacher::checkPassword(folder, *entered);
            } catch (...) {
                answer.error = currentErrorText();
            }
            return answer;
        },
        [this](const CheckAnswer& answer) { showCheckAnswer(answer); });
}

void TAuthentication::showCheckAnswer(const CheckAnswer& answer) {
    setChecking(false);
    const auto finished = qScopeGuard([this] { emit checkFinished(); });
    if (m_askedIn != m_showing || !isVisible())
        return;
    if (!answer.error.isEmpty()) {
        // Nobody is let in; the dialog stays for another try once the file is mended.
        platform::showErrorReport(answer.error, this);
        return;
    }
    // Taken first: the dialog hides below, and a later opening by the link asks for the authoring window.
    const std::function<void()> granted = std::exchange(m_granted, {});
    if (!answer.right) {
        platform::showPlainMessage(QStringLiteral("Неверный пароль!"), this);
    } else if (granted) {
        // Out of the way first: the tool may ask for a folder or open a window of its own.
        hide();
        granted();
        return;
    } else {
        emit authoringWanted();
    }
    hide();
}

void TAuthentication::askFor(std::function<void()> granted) {
    m_granted = std::move(granted);
    showOrRaise();
}

void TAuthentication::showFor(std::function<void()> then) {
    // A question asked before is forgotten with the hide; this one replaces it.
    if (isVisible())
        hide();
    askFor(std::move(then));
}

void TAuthentication::Button2Click() {
    if (teacherui::refusedToStudent(teacher::programFolder(), this))
        return;
    emit passwordChangeWanted();
}

void TAuthentication::passwordChanged() {
    platform::showPlainMessage(QStringLiteral("Пароль успешно изменен!"), this);
    hide();
}

void TAuthentication::Label3Click() {
    emit studentFormWanted();
}
