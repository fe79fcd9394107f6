#include "FindingPrimeImplicants.h"

#include "Look.h"

TFindingPrimeImplicants* FindingPrimeImplicants = nullptr;

TFindingPrimeImplicants::TFindingPrimeImplicants(QWidget* parent) : TForm(QStringLiteral("FindingPrimeImplicants"), QStringLiteral("Нахождение простых импликант"), parent) {
    setClientSize(392, 294);
    setBorder(Border::Dialog);
    setPosition(Position::DesktopCenter);
    setFormColor(look::clBtnFace());
}
