#include "Authentication.h"

#include "Look.h"

TAuthentication* Authentication = nullptr;

TAuthentication::TAuthentication(QWidget* parent) : TForm(QStringLiteral("Authentication"), QStringLiteral("Аутентификация"), parent) {
    setClientSize(273, 184);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}

void TAuthentication::setStudentName(const QString& givenName) {
    Q_UNUSED(givenName);
}
