#pragma once
#include "Form.h"

#include <array>
#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;

// The modal dialog that asks for the number of variables of a new map. It answers its caller and
// changes nothing else: the caller applies the count.
class TKarnaughALL2 : public TForm {
    Q_OBJECT
public:
    explicit TKarnaughALL2(QWidget* parent = nullptr);

    // Shows the dialog modally under `caption` with `checked` (2..8) chosen. Returns the count of
    // the first checked button when closed by "OK"; nothing when closed otherwise or with none
    // checked.
    std::optional<int> askVariableCount(const QString& caption, int checked);

    QGroupBox* GroupBox1 = nullptr;
    std::array<QRadioButton*, 7> RadioButtons{}; // RadioButton1..RadioButton7: "2".."8"
    QPushButton* Button1 = nullptr;

public slots:
    void Button1Click();

private:
    std::optional<int> m_chosen;
};

extern TKarnaughALL2* KarnaughALL2;
