#pragma once
#include "Form.h"

class TStudentInfo : public TForm {
    Q_OBJECT
public:
    explicit TStudentInfo(QWidget* parent = nullptr);
};

extern TStudentInfo* StudentInfo;
