#include "KarnaughALL.h"

#include "Look.h"

TKarnaughALL* KarnaughALL = nullptr;

TKarnaughALL::TKarnaughALL(QWidget* parent) : TForm(QStringLiteral("KarnaughALL"), QStringLiteral("Вычисление выражений методом Карт Карно"), parent) {
    setClientSize(735, 530);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
