#pragma once
#include "Form.h"
#include "OffThread.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Changing the teacher password. The dialog that opened it applies the outcome to itself
// (passwordChanged); this one knows no other window.
class TPassChange : public TForm {
    Q_OBJECT
public:
    explicit TPassChange(QWidget* parent = nullptr);
    ~TPassChange() override;

    // A change is under way: the hashes take a noticeable time and another copy may hold the
    // settings file's lock, so it runs off the window's thread and OK waits for it.
    bool isChanging() const;

    QLabel* Label1 = nullptr; // heading
    QLabel* Label2 = nullptr; // "Старый пароль:"
    QLabel* Label3 = nullptr; // "Новый пароль:"
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;

    struct ChangeAnswer {
        bool changed = false;
        QString error;
    };

public slots:
    void Button1Click();

signals:
    // The new password is stored, and this dialog has hidden.
    void passwordChanged();
    // A change has been answered, whatever the answer.
    void changeFinished();

protected:
    void FormShow() override;
    void hideEvent(QHideEvent* event) override;

private:
    void showChangeAnswer(const ChangeAnswer& answer);
    void setChanging(bool changing);
    bool m_changing = false;

    platform::OffThread m_change{this};
};

extern TPassChange* PassChange;
