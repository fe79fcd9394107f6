#pragma once
#include "Form.h"

class TAuthentication : public TForm {
    Q_OBJECT
public:
    explicit TAuthentication(QWidget* parent = nullptr);
};

extern TAuthentication* Authentication;
