/*
 * Sets up the student data dialog: a 381 by 229 dialog window, centred on the main form, in the
 * highlight colour.
 */
#include "StudentInfo.h"

#include "Look.h"

TStudentInfo* StudentInfo = nullptr;

TStudentInfo::TStudentInfo(QWidget* parent) : TForm(QStringLiteral("StudentInfo"), QStringLiteral("Данные студента"), parent) {
    setClientSize(381, 229);
    setBorder(Border::Dialog);
    setPosition(Position::MainFormCenter);
    setFormColor(look::clHighlight());
}
