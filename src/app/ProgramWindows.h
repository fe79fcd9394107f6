#pragma once
// The program's windows in one table: the order of creation, the class, the form name and
// whether the colour schemes recolour the window. Start-up, the colour schemes and the tests
// all read it, so a new window is one line in ProgramWindows.cpp.
#include "ConnectHandler.h"
#include "Form.h"

#include <QStringList>
#include <utility>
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

// What start-up did, in order: "<form>" when a window was constructed, "<form>.FormCreate"
// when its creation handler had finished.
void noteCreated(const QString& formName, bool handlerDone);
QStringList creationLog();

// Constructs one window into its global pointer from `args`, then runs its creation handler; an
// error in the handler is reported and the window stays.
template <class Window, class... Args> void createForm(Window*& global, Args&&... args) {
    global = new Window(std::forward<Args>(args)...);
    // The main window owns the taskbar button: the other windows belong to it, stay above it
    // and get no button of their own.
    if (QWidget* owner = TForm::mainForm(); owner && owner != global)
        global->setParent(owner, global->windowFlags());
    noteCreated(global->objectName(), false);
    try {
        global->FormCreate();
    } catch (...) {
        platform::reportCurrentException();
    }
    noteCreated(global->objectName(), true);
}

// Creates the windows of the table in their order, each running its creation handler before the
// next is created. An error in a creation handler is reported and the start goes on.
void createWindows();

// Destroys the windows in reverse order (tests create and destroy them more than once).
void destroyWindows();
