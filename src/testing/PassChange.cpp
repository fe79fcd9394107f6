#include "PassChange.h"

#include "Look.h"

TPassChange* PassChange = nullptr;

TPassChange::TPassChange(QWidget* parent) : TForm(QStringLiteral("PassChange"), QStringLiteral("Сменить пароль"), parent) {
    setClientSize(260, 166);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
