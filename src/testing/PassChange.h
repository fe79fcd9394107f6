#pragma once
#include "Form.h"

class TPassChange : public TForm {
    Q_OBJECT
public:
    explicit TPassChange(QWidget* parent = nullptr);
};

extern TPassChange* PassChange;
