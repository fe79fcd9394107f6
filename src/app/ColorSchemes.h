#pragma once
#include <QColor>
#include <QStringList>
#include <vector>

class TForm;

// The eight colour schemes of the "Вид" menu; each recolours the same thirteen surfaces.
struct ColorScheme {
    const char* itemName;
    const char16_t* caption;
    QRgb rgb; // 0 stands for the system highlight colour
    QColor color() const;
};

const std::vector<ColorScheme>& colorSchemes();

// A window the schemes recolour, and the child panels recoloured along with it.
struct RecolouredWindow {
    TForm* form;
    QStringList panels;
};

// Recolours the windows handed in (the program's window table says which they are).
void applyColorScheme(const QColor& color, const std::vector<RecolouredWindow>& windows);
