#pragma once
#include "Form.h"

class TAbout : public TForm {
    Q_OBJECT
public:
    explicit TAbout(QWidget* parent = nullptr);
};

extern TAbout* About;
