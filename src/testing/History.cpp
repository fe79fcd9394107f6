#include "History.h"

#include "Look.h"

THistory* History = nullptr;

THistory::THistory(QWidget* parent) : TForm(QStringLiteral("History"), QStringLiteral("История"), parent) {
    setClientSize(695, 391);
    setBorder(Border::ToolWindow);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clBtnFace());
}

void THistory::writeResultLine(const QString& testTitle, int rightAnswers) {
    Q_UNUSED(testTitle);
    Q_UNUSED(rightAnswers);
}

void THistory::showHistory() {
    showOrRaise();
}
