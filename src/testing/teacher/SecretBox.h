#pragma once
// Password boxes of the teacher dialogs.
#include "Secret.h"

#include <QLineEdit>

namespace teacher {

// A box that shows a mask character for each typed one.
QLineEdit* newSecretBox(const QString& objectName, QWidget* parent);

// Empties the box and overwrites the text it held, so the typed password does not linger in
// memory once the dialog is hidden.
void emptySecretBox(QLineEdit* box);

// The typed text as a secret, and the box emptied as above.
Secret takeSecretBox(QLineEdit* box);

} // namespace teacher
