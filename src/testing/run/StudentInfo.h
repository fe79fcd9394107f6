#pragma once
#include "Form.h"
#include "TestingSession.h"

class QLineEdit;
class QPushButton;

// "Данные студента": six fields taken over as typed by OK, which hands them to `session`; the
// student tab and the password dialog show them from there. Nothing is checked; the fields keep
// their texts between showings.
class TStudentInfo : public TForm {
    Q_OBJECT
public:
    explicit TStudentInfo(quiz::TestingSession& session, QWidget* parent = nullptr);

    // The six texts as they stand in the fields.
    quiz::StudentRecord record() const;

public slots:
    void Button2Click();

signals:
    void accepted(const quiz::StudentRecord& student);

private:
    QLineEdit* m_edits[6] = {};
};

extern TStudentInfo* StudentInfo;
