#pragma once
#include "Form.h"

#include <array>

namespace karnaugh {
struct lesvariables;
}

class QGroupBox;
class QPushButton;
class QRadioButton;

// The modal dialog that asks for the number of variables of a new map.
class TKarnaughALL2 : public TForm {
    Q_OBJECT
public:
    explicit TKarnaughALL2(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 7> RadioButtons{}; // RadioButton1..RadioButton7: "2".."8"
    QPushButton* Button1 = nullptr;
    // The calculator whose variable count "OK" sets; the calculator names itself before it opens
    // the dialog.
    karnaugh::lesvariables* Target = nullptr;

public slots:
    void Button1Click();
};

extern TKarnaughALL2* KarnaughALL2;
