#include "Additionally.h"

#include "Look.h"

TAdditionally* Additionally = nullptr;

TAdditionally::TAdditionally(QWidget* parent) : TForm(QStringLiteral("Additionally"), QStringLiteral("Дискретная математика"), parent) {
    setClientSize(676, 495);
    setBorder(Border::Single);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
