#pragma once
// The look the windows were designed with: Tahoma at pixel heights, and the named colours.
#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QWidget;

namespace look {

// Registers the Tahoma-compatible font files with Qt (they sit outside fontconfig's folders).
// Returns the family to use; safe to call more than once.
QString registerFonts();

// Tahoma with the given pixel height (VCL's Font.Height = -pixels).
QFont tahoma(int pixelHeight, bool bold = false);
// Tahoma at a point size as a 96-dpi screen shows it (8 pt = 11 px, 10 pt = 13 px).
QFont tahomaPt(int points, bool bold = false);

QColor clHighlight();
QColor clBtnFace();
QColor clWindow();
inline QColor clLime() {
    return QColor(0x00, 0xFF, 0x00);
}
inline QColor clBlack() {
    return QColor(0, 0, 0);
}
inline QColor clWhite() {
    return QColor(0xFF, 0xFF, 0xFF);
}
inline QColor clGrayText() {
    return QColor(0x6D, 0x6D, 0x6D);
}
inline QColor clBlue() {
    return QColor(0, 0, 0xFF);
}
inline QColor clRed() {
    return QColor(0xFF, 0, 0);
}

// The light system palette around a fixed background: white fields, black text, the light button
// face with its bevels, the highlight. A panel the design paints in a fixed colour uses it
// whatever the desktop theme, so nothing on it (indicators, fields, lists) turns dark.
QPalette lightPalette(const QColor& background);
// Paints a widget's own background in a fixed colour and gives it (and the controls on it) the
// light palette, so that a dark desktop theme cannot put light text or dark indicators on a
// light surface. Marks the widget with kFixedLightProperty.
void setBackground(class QWidget* widget, const QColor& background);
// The same for the text area of an edit box, memo, list or grid, around a given field colour.
void setBaseBackground(class QWidget* widget, const QColor& background);
// The property that marks a widget as fixed light, so a test can find every such panel.
inline constexpr char kFixedLightProperty[] = "brovintaFixedLight";

// Contrast ratio of two colours by WCAG 2 (1 to 21); text wants at least 4.5.
double contrastRatio(const QColor& a, const QColor& b);

// Sets a widget's text colour (VCL's Font.Color) and reads it back.
void setFontColor(class QWidget* widget, const QColor& color);

// The labels of the forms, made in one place. A label with the given object name (none for a
// null one), sized to its text and placed at a fixed point.
QLabel* placedLabel(QWidget* parent, const char* objectName, const QString& text, int x, int y,
                    const QFont& font);
// The same in black: a caption on a form of the scheme's colour, which a dark desktop theme must
// not turn light.
QLabel* blackLabel(QWidget* parent, const char* objectName, const QString& text, int x, int y,
                   const QFont& font);
// A caption of a window laid out by a layout, which a screen reader reads as the name of `control`.
QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* control);
QColor fontColor(const class QWidget* widget);

} // namespace look
