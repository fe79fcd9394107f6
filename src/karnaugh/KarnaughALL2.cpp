#include "KarnaughALL2.h"

#include "Look.h"

TKarnaughALL2* KarnaughALL2 = nullptr;

TKarnaughALL2::TKarnaughALL2(QWidget* parent) : TForm(QStringLiteral("KarnaughALL2"), QStringLiteral("Количество переменных"), parent) {
    setClientSize(289, 90);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
