#pragma once
#include "ConnectHandler.h"
#include "Form.h"

#include <QApplication>
#include <QStringList>

// The application object: the title, the fonts, and the standard error report for every
// exception that escapes an event handler.
class BrovintaApplication : public QApplication {
    Q_OBJECT
public:
    BrovintaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Loads Qt's own texts (context menus, standard buttons) in Russian, from a "translations"
// folder beside the executable or from Qt's translations path. Returns false when neither has
// them; the program then goes on with Qt's English texts.
bool installRussianQtTexts();

using platform::reportCurrentException;

// Constructs one window into its global pointer, then runs its creation handler; an error in
// the handler is reported and the window stays.
template <class Window> void createForm(Window*& global) {
    global = new Window;
    // The main window owns the taskbar button: the other windows belong to it, stay above it
    // and get no button of their own.
    if (QWidget* owner = TForm::mainForm(); owner && owner != global)
        global->setParent(owner, global->windowFlags());
    noteCreated(global->objectName(), false);
    try {
        global->FormCreate();
    } catch (...) {
        reportCurrentException();
    }
    noteCreated(global->objectName(), true);
}

// What start-up did, in order: "<form>" when a window was constructed, "<form>.FormCreate"
// when its creation handler had finished.
void noteCreated(const QString& formName, bool handlerDone);
QStringList creationLog();

// Creates the windows of programWindows() in their fixed order, each running its creation handler before the
// next is created. An error in a creation handler is reported and the start goes on.
void createWindows();

// Destroys the windows in reverse order (tests create and destroy them more than once).
void destroyWindows();
