#pragma once
#include "Form.h"

class TFindingPrimeImplicants : public TForm {
    Q_OBJECT
public:
    explicit TFindingPrimeImplicants(QWidget* parent = nullptr);
};

extern TFindingPrimeImplicants* FindingPrimeImplicants;
