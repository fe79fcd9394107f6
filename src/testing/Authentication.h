#pragma once
#include "Form.h"

class TAuthentication : public TForm {
    Q_OBJECT
public:
    explicit TAuthentication(QWidget* parent = nullptr);

    // The student dialog's OK: the given name goes into the user field, the link "Указать" hides.
    void setStudentName(const QString& givenName);
};

extern TAuthentication* Authentication;
