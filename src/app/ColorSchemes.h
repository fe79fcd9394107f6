#pragma once
#include <QColor>
#include <vector>

// The eight colour schemes of the "Вид" menu; each recolours the same thirteen surfaces.
struct ColorScheme {
    const char* itemName;
    const char16_t* caption;
    QRgb rgb; // 0 stands for the system highlight colour
    QColor color() const;
};

const std::vector<ColorScheme>& colorSchemes();

void applyColorScheme(const QColor& color);
