#pragma once
#include "Form.h"

class QLineEdit;
class QPushButton;

// "Данные студента": six fields whose texts go to the student tab, the given name also to the
// teacher password dialog. Nothing is checked; the fields keep their texts between showings.
class TStudentInfo : public TForm {
    Q_OBJECT
public:
    explicit TStudentInfo(QWidget* parent = nullptr);

public slots:
    void Button2Click();

private:
    QLineEdit* m_edits[6] = {};
};

extern TStudentInfo* StudentInfo;
