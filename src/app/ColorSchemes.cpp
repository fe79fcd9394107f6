/*
 * Provides the colour scheme table for the view menu and paints a set of windows and their named
 * child panels in one colour.
 */
#include "ColorSchemes.h"

#include "Form.h"
#include "Look.h"

QColor ColorScheme::color() const {
    // qRgb always sets full alpha, so even black is 0xFF000000 and never collides with the 0
    // marker.
    return rgb == 0 ? look::clHighlight() : QColor::fromRgb(rgb);
}

const std::vector<ColorScheme>& colorSchemes() {
    // Built once on first call; later calls return the same vector.
    static const std::vector<ColorScheme> schemes = {
        {"N19", u"(По умолчанию)", 0},          {"N34", u"Красный", qRgb(255, 0, 0)},
        {"N35", u"Желтый", qRgb(255, 255, 0)},  {"N36", u"Зеленый", qRgb(0, 128, 0)},
        {"N37", u"Аква", qRgb(0, 255, 255)},    {"N38", u"Серый", qRgb(128, 128, 128)},
        {"N39", u"Салатовый", qRgb(0, 255, 0)}, {"N40", u"Розовый", qRgb(255, 0, 255)},
    };
    return schemes;
}

namespace {
void paint(QWidget* w, const QColor& color) {
    if (!w)
        return;
    // Forms recolour through setFormColor, and any other widget through its background. Panels
    // that findChild could not find arrive null and are skipped.
    if (auto* form = qobject_cast<TForm*>(w)) {
        form->setFormColor(color);
        return;
    }
    look::setBackground(w, color);
}
} // namespace

void applyColorScheme(const QColor& color, const std::vector<RecolouredWindow>& windows) {
    for (const RecolouredWindow& w : windows) {
        if (!w.form)
            continue;
        paint(w.form, color);
        for (const QString& panel : w.panels)
            paint(w.form->findChild<QWidget*>(panel), color);
    }
}
