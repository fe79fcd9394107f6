#pragma once
#include "Form.h"

class THistory : public TForm {
    Q_OBJECT
public:
    explicit THistory(QWidget* parent = nullptr);

    // End of a test run: reloads the list from the log, adds the result line and writes the log.
    void writeResultLine(const QString& testTitle, int rightAnswers);
    // The link on the testing tab: loads the log into the list and shows the window.
    void showHistory();
};

extern THistory* History;
