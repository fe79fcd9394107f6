#pragma once
#include "Form.h"

class TAddQuestion : public TForm {
    Q_OBJECT
public:
    explicit TAddQuestion(QWidget* parent = nullptr);
};

extern TAddQuestion* AddQuestion;
