#pragma once
// What the two password dialogs (TAuthentication, TPassChange) are built of alike.
#include <QString>

#include <utility>

class QLabel;
class QLineEdit;
class QWidget;
class TForm;

namespace teacher {

// A fixed dialog of the scheme's colour with the given client size and its bold title (Label1)
// centred at `titleTop`. Returns the title.
QLabel* setUpPasswordDialog(TForm* dialog, int width, int height, const QString& title, int titleTop);

// A caption at (8, top) and a password box of the given width under it, which a screen reader
// names `accessibleName`: the caption and the box.
std::pair<QLabel*, QLineEdit*> captionedSecretBox(QWidget* parent, const char* captionName,
                                                  const QString& caption, const QString& boxName,
                                                  const QString& accessibleName, int top, int width);

} // namespace teacher
