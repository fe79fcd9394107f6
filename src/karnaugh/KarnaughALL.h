#pragma once
#include "Form.h"

class TKarnaughALL : public TForm {
    Q_OBJECT
public:
    explicit TKarnaughALL(QWidget* parent = nullptr);
};

extern TKarnaughALL* KarnaughALL;
