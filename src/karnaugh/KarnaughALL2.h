#pragma once
#include "Form.h"

class TKarnaughALL2 : public TForm {
    Q_OBJECT
public:
    explicit TKarnaughALL2(QWidget* parent = nullptr);
};

extern TKarnaughALL2* KarnaughALL2;
