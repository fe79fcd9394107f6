#pragma once
#include "Form.h"

class QLabel;

// The About box: title, credits, the current user's name and a picture.
class TAbout : public TForm {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);

    // Runs each time the box becomes active: shows the current user's name.
    void FormActivate();
    void Button1Click();

protected:
    bool event(QEvent* event) override;

private:
    QLabel* m_userValue = nullptr;
};

extern TAbout* About;
