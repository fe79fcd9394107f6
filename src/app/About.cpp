#include "About.h"

#include "Look.h"

TAbout* About = nullptr;

TAbout::TAbout(QWidget* parent) : TForm(QStringLiteral("About"), QStringLiteral("О программе"), parent) {
    setClientSize(404, 197);
    setBorder(Border::DialogNoSystemMenu);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
