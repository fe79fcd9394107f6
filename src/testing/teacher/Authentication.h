#pragma once
#include "Form.h"
#include "OffThread.h"

#include <functional>

#include <functional>

class LinkLabel;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quiz {
class TestingSession;
}

// The password dialog in front of the authoring window; the student named in `session` is its user.
// The windows it leads to are the program's business: the dialog asks for them by its signals.
class TAuthentication : public TForm {
    Q_OBJECT
public:
    explicit TAuthentication(quiz::TestingSession& session, QWidget* parent = nullptr);
    ~TAuthentication() override;

    void FormCreate() override;

    // A student named in the session: the given name goes into the user field, the link "Указать"
    // hides.
    void setStudentName(const QString& givenName);

    // A password is being checked: the hash takes a noticeable time and the settings file may lie
    // on a slow share, so the check runs off the window's thread, and OK and "Сменить пароль"
    // wait for it.
    bool isChecking() const;
    // Shows the dialog for another teacher's tool: a right password runs `granted` in place of
    // opening the authoring window, once.
    void askFor(std::function<void()> granted);

    // Shows the dialog for another teacher's task: the right password runs `then` (after the
    // dialog has closed) instead of opening the authoring window.
    void showFor(std::function<void()> then);

    QLabel* Label1 = nullptr;    // heading
    QLabel* Label2 = nullptr;    // "Пользователь:"
    LinkLabel* Label3 = nullptr; // "Указать"
    QLabel* Label4 = nullptr;    // "Пароль:"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    // The answer of one check: right or wrong, or the error that kept it from being made.
    struct CheckAnswer {
        bool right = false;
        QString error;
    };

public slots:
    void Button1Click();
    void Button2Click();
    void Label3Click();
    // The password change dialog has changed the password: told, and the dialog closes.
    void passwordChanged();

signals:
    // A check has been answered (or its answer dropped because the dialog was closed meanwhile).
    void checkFinished();
    // The right password, with no other tool waiting for it: the authoring window should show.
    void authoringWanted();
    // "Сменить пароль" past the teacher check: the password change dialog should show.
    void passwordChangeWanted();
    // "Указать": the student dialog should show.
    void studentFormWanted();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void showCheckAnswer(const CheckAnswer& answer);
    void setChecking(bool checking);
    bool m_checking = false;

    platform::OffThread m_check{this};
    // A check's answer counts only for the showing of the dialog it was asked in.
    quint64 m_showing = 0;
    quint64 m_askedIn = 0;
    std::function<void()> m_granted;
};

extern TAuthentication* Authentication;
