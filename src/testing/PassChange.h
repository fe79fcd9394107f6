#pragma once
#include "Form.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Changing the teacher password, opened from the password dialog.
class TPassChange : public TForm {
    Q_OBJECT
public:
    explicit TPassChange(QWidget* parent = nullptr);

    void FormCreate() override;

    QLabel* Label1 = nullptr; // heading
    QLabel* Label2 = nullptr; // "Старый пароль:"
    QLabel* Label3 = nullptr; // "Новый пароль:"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;

public slots:
    void Button1Click();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;
};

extern TPassChange* PassChange;
