#pragma once
#include "Form.h"

class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(QWidget* parent = nullptr);
};

extern THistory* History;
