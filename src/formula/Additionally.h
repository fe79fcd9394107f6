#pragma once
#include "Form.h"

class TAdditionally : public TForm {
    Q_OBJECT
public:
    explicit TAdditionally(QWidget* parent = nullptr);
};

extern TAdditionally* Additionally;
