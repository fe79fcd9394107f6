/*
 * Supplies the designed look: a font family found by registering Tahoma-compatible files, fonts
 * built from it at pixel heights, named colours, and a light palette that survives any desktop
 * theme. registerFonts has to run before tahoma, which reads the stored family and otherwise asks
 * for the name Tahoma. setBackground and setBaseBackground both build on lightPalette and mark
 * their widgets with kFixedLightProperty. setBackground also keeps a text field's colours that are
 * already light and readable, as judged by contrastRatio.
 */
#include "Look.h"

#include <QLabel>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace look {
namespace {
// The family used until registerFonts finds a file that loads.
QString g_family = QStringLiteral("Tahoma");
bool g_registered = false;
} // namespace

// Later calls return the first result without searching again, even when the first search found
// nothing.
QString registerFonts() {
    if (g_registered)
        return g_family;
    g_registered = true;
    QStringList dirs = {QStringLiteral("/usr/share/wine/fonts"),
                        QStringLiteral("/usr/share/fonts/truetype/wine")};
    // Each prepend goes before the others, so the search order is the environment folder, then the
    // fonts folder beside the executable, then the system folders.
    if (QCoreApplication::instance())
        dirs.prepend(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    const QString own = qEnvironmentVariable("BROVINTA_FONT_DIR");
    if (!own.isEmpty())
        dirs.prepend(own);
    // Each of the two files is taken from the first folder that holds it, even if Qt then fails to
    // load it. The family of the last file that did load wins, and a failed load leaves the family
    // unchanged.
    for (const QString& name : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        for (const QString& dir : dirs) {
            const QString path = QDir(dir).filePath(name);
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                g_family = families.first();
            break;
        }
    }
    return g_family;
}

QFont tahoma(int pixelHeight, bool bold) {
    QFont f(g_family);
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

QFont tahomaPt(int points, bool bold) {
    // Points become pixels at 96 dpi and are then rounded: 8 pt gives 10.67, so 11 px, and 9 pt
    // gives exactly 12.
    return tahoma(int(std::lround(points * 96.0 / 72.0)), bold);
}

QColor clHighlight() {
    return QColor(0x00, 0x78, 0xD7);
}
QColor clBtnFace() {
    return QColor(0xF0, 0xF0, 0xF0);
}
QColor clWindow() {
    return QColor(0xFF, 0xFF, 0xFF);
}

QPalette lightPalette(const QColor& background) {
    // Derived from the button face the way the system derives its light scheme: white fields,
    // black text, bevels and shadows of the face.
    QPalette p(clBtnFace());
    // The constructor derived the bevel and shadow roles from the button face; the roles set below
    // then override the rest.
    p.setColor(QPalette::Window, background);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, clBlack());
    p.setColor(QPalette::Base, clWindow());
    p.setColor(QPalette::AlternateBase, clBtnFace());
    p.setColor(QPalette::Highlight, clHighlight());
    p.setColor(QPalette::HighlightedText, clWhite());
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    p.setColor(QPalette::ToolTipText, clBlack());
    p.setColor(QPalette::PlaceholderText, clGrayText());
    p.setColor(QPalette::Link, clBlue());
    p.setColor(QPalette::BrightText, clWhite());
    // A disabled control must still look disabled: the system's grey text (clGrayText).
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, clGrayText());
    return p;
}

void setBackground(QWidget* widget, const QColor& background) {
    const QPalette old = widget->palette();
    QPalette p = lightPalette(background);
    // A text area made light before keeps its own field and text colours.
    const QColor base = old.color(QPalette::Base), text = old.color(QPalette::Text);
    // A Base lighter than 200 of 255 whose text reaches 4.5:1 counts as already light. White with
    // black text (ratio 21) is kept, while a dark-theme Base of lightness 40 becomes white.
    if (base.lightness() > 200 && contrastRatio(text, base) >= 4.5) {
        p.setColor(QPalette::Base, old.color(QPalette::Base));
        p.setColor(QPalette::Text, old.color(QPalette::Text));
    }
    widget->setPalette(p);
    // Without auto-fill the Window colour would not be painted behind the widget's children.
    widget->setAutoFillBackground(true);
    widget->setProperty(kFixedLightProperty, true);
}

void setBaseBackground(QWidget* widget, const QColor& background) {
    const QColor window = widget->palette().color(QPalette::Window);
    // The surround keeps the widget's own Window colour only when it is light; otherwise it uses
    // the button face, so a dark theme's window colour does not survive.
    QPalette p = lightPalette(window.lightness() > 200 ? window : clBtnFace());
    p.setColor(QPalette::Base, background);
    widget->setPalette(p);
    widget->setProperty(kFixedLightProperty, true);
}

namespace {
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, each plus 0.05. Black on white gives 1.05 / 0.05 = 21, and two equal
    // colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

void setFontColor(QWidget* widget, const QColor& color) {
    // The colour goes into every colour group, disabled included, so it replaces the grey that
    // lightPalette gives disabled text.
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

QColor fontColor(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

QLabel* placedLabel(QWidget* parent, const char* objectName, const QString& text, int x, int y,
                    const QFont& font) {
    auto* l = new QLabel(text, parent);
    if (objectName)
        l->setObjectName(QString::fromLatin1(objectName));
    l->setFont(font);
    // With no layout, adjustSize is what sizes the label to its text in the given font.
    l->adjustSize();
    l->move(x, y);
    return l;
}

QLabel* blackLabel(QWidget* parent, const char* objectName, const QString& text, int x, int y,
                   const QFont& font) {
    QLabel* l = placedLabel(parent, objectName, text, x, y, font);
    setFontColor(l, clBlack());
    return l;
}

QLabel* buddyLabel(QWidget* parent, const QString& text, QWidget* control) {
    // Neither position nor font is set here; the owning layout places the label.
    auto* l = new QLabel(text, parent);
    l->setBuddy(control);
    return l;
}

} // namespace look
