#pragma once
#include <QIcon>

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
