#pragma once
#include "Form.h"

#include <functional>

class LinkLabel;
class QLabel;
class QLineEdit;
class QPushButton;

// The password dialog in front of the authoring window.
class TAuthentication : public TForm {
    Q_OBJECT
public:
    explicit TAuthentication(QWidget* parent = nullptr);

    void FormCreate() override;

    // The student dialog's OK: the given name goes into the user field, the link "Указать" hides.
    void setStudentName(const QString& givenName);

    // Shows the dialog for another teacher's tool: a right password runs `granted` in place of
    // opening the authoring window, once.
    void askFor(std::function<void()> granted);

    QLabel* Label1 = nullptr;    // heading
    QLabel* Label2 = nullptr;    // "Пользователь:"
    LinkLabel* Label3 = nullptr; // "Указать"
    QLabel* Label4 = nullptr;    // "Пароль:"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

public slots:
    void Button1Click();
    void Button2Click();
    void Label3Click();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    std::function<void()> m_granted;
};

extern TAuthentication* Authentication;
