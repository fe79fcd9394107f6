/*
 * Builds the dialog that asks for a variable count: seven radio buttons for 2 to 8 variables and
 * an OK button. askVariableCount opens it modally, and Button1Click records the checked count
 * before closing it with mrOk.
 */
#include "KarnaughALL2.h"

#include "ConnectHandler.h"
#include "Look.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

TKarnaughALL2* KarnaughALL2 = nullptr;

TKarnaughALL2::TKarnaughALL2(QWidget* parent)
    : TForm(QStringLiteral("KarnaughALL2"), QStringLiteral("Количество переменных"), parent) {
    setClientSize(289, 90);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
    client()->setFont(look::tahomaPt(8));

    GroupBox1 = new QGroupBox(QStringLiteral("Количество пременных:"), client());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 4, 273, 45);
    GroupBox1->setFont(look::tahomaPt(8));
    // Radio button i is labelled i + 2 and placed 37 pixels to the right of the previous one,
    // starting at x = 12.
    for (int i = 0; i < 7; ++i) {
        auto* radio = new QRadioButton(QString::number(i + 2), GroupBox1);
        radio->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        radio->setFont(look::tahomaPt(8));
        radio->setGeometry(12 + 37 * i, 20, 33, 17);
        RadioButtons[i] = radio;
    }
    Button1 = new QPushButton(QStringLiteral("OK"), client());
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(107, 57, 75, 25);
    platform::connectHandler(Button1, &QPushButton::clicked, this, &TKarnaughALL2::Button1Click);
}

std::optional<int> TKarnaughALL2::askVariableCount(const QString& caption, int checked) {
    setWindowTitle(caption);
    GroupBox1->setTitle(QStringLiteral("Количество пременных:"));
    // An out-of-range checked value leaves the previous choice checked.
    if (checked >= 2 && checked <= 8)
        RadioButtons[size_t(checked - 2)]->setChecked(true);
    // The answer is cleared before showing, so an earlier answer cannot be returned.
    m_chosen.reset();
    if (showModal() != mrOk)
        return std::nullopt;
    return m_chosen;
}

void TKarnaughALL2::Button1Click() {
    // If no button is checked, m_chosen stays empty and the caller receives nothing even after OK.
    m_chosen.reset();
    for (int i = 0; i < 7; ++i)
        if (RadioButtons[size_t(i)]->isChecked()) {
            m_chosen = i + 2;
            break;
        }
    setModalResult(mrOk);
}
