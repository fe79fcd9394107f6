#pragma once
// One gluing step of the Quine-McCluskey method over the conjunctions the user types.
#include "Form.h"

class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFindingPrimeImplicants : public TForm {
    Q_OBJECT
public:
    explicit TFindingPrimeImplicants(QWidget* parent = nullptr);

    void FormCreate() override;

    QWidget* Panel1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* FindingPrimeButton = nullptr;

public slots:
    void FindingPrimeButtonClick();

protected:
    void FormShow() override;
};

extern TFindingPrimeImplicants* FindingPrimeImplicants;
