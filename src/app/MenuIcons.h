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

// The program's emblem, 75 x 75: a small Karnaugh map with one group ringed. Also its icon.
QPixmap programEmblem();
