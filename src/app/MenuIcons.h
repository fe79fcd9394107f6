#pragma once
#include <QIcon>
#include <QPixmap>

// The 16 x 16 pictures of the main menu's image list, drawn rather than stored.
enum class MenuIcon {
    NewWindow,
    Exit,
    Account,
    Karnaugh,
    QuineMcCluskey,
    Formula,
    Rerun,
    Associate,
    OnTop,
    Scheme,
    Help,
    About
};

QIcon menuIcon(MenuIcon icon);

// The program's emblem: a small Karnaugh map with one group ringed, `size` logical pixels square
// (75 in the About box).
QPixmap programEmblem(int size = 75, qreal devicePixelRatio = 1.0);

// The emblem at the icon sizes the desktop asks for, up to 256 pixels.
inline constexpr int kProgramIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
QIcon programIcon();
