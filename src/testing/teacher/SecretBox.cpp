#include "SecretBox.h"

namespace teacher {

QLineEdit* newSecretBox(const QString& objectName, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setEchoMode(QLineEdit::Password);
    return box;
}

void emptySecretBox(QLineEdit* box) {
    QString typed = box->text();
    box->clear();
    wipe(typed); // the box let go of its buffer, so this copy is the last one
}

Secret takeSecretBox(QLineEdit* box) {
    Secret secret = Secret::fromText(box->text());
    emptySecretBox(box);
    return secret;
}

} // namespace teacher
