/*
 * Lays out the two password dialogs alike. One call sizes, frames, places, colours and sets the
 * font of the dialog and adds its centred bold title. The other adds a caption and a masked
 * password box beneath it.
 */
#include "PasswordDialog.h"

#include "Form.h"
#include "Look.h"
#include "SecretBox.h"

#include <QLabel>
#include <QLineEdit>

namespace teacher {

QLabel* setUpPasswordDialog(TForm* dialog, int width, int height, const QString& title, int titleTop) {
    dialog->setClientSize(width, height);
    dialog->setBorder(TForm::Border::Dialog);
    dialog->setPosition(TForm::Position::MainFormCenter);
    dialog->setFormColor(look::clHighlight());
    QWidget* c = dialog->client();
    c->setFont(look::tahoma(11));
    QLabel* label = look::placedLabel(c, "Label1", title, 0, titleTop, look::tahoma(13, true));
    // The title is placed at x 0 first so that its width is known, then centred. For example, a
    // width of 260 and a label 140 wide give x = 60.
    label->move((width - label->width()) / 2, titleTop);
    return label;
}

std::pair<QLabel*, QLineEdit*> captionedSecretBox(QWidget* parent, const char* captionName,
                                                  const QString& caption, const QString& boxName,
                                                  const QString& accessibleName, int top, int width) {
    QLabel* label = look::placedLabel(parent, captionName, caption, 8, top, look::tahoma(11));
    QLineEdit* box = newSecretBox(boxName, parent);
    box->setAccessibleName(accessibleName);
    // The box sits 19 pixels below the caption's top. For example, top 38 puts the box at y 57, 21
    // high.
    box->setGeometry(8, top + 19, width, 21);
    return {label, box};
}

} // namespace teacher
