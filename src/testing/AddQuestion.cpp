/*
 * Sets up the question-adding dialog's window: a fixed dialog border, a 509 by 266 client area,
 * centred on the main form.
 */
#include "AddQuestion.h"

#include "Look.h"

TAddQuestion* AddQuestion = nullptr;

TAddQuestion::TAddQuestion(QWidget* parent) : TForm(QStringLiteral("AddQuestion"), QStringLiteral("Добавление новых вопросов"), parent) {
    setClientSize(509, 266);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
