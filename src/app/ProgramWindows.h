#pragma once
// The program's windows in one table: the order of creation, the class, the form name and
// whether the colour schemes recolour the window. Start-up, the colour schemes and the tests
// all read it, so a new window is one line in ProgramWindows.cpp.
#include "Form.h"

#include <QStringList>
#include <vector>

struct ProgramWindow {
    const char* formName;  // objectName of the window
    const char* className; // its class, as the metaobject names it
    // Recoloured by the colour schemes, with these child panels of it.
    bool followsColorScheme;
    QStringList colouredPanels;
    void (*create)();     // createForm() into the window's global pointer
    void (*destroy)();    // deletes it and empties the pointer
    TForm* (*instance)(); // the global pointer
};

// In the order of creation.
const std::vector<ProgramWindow>& programWindows();
