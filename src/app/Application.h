#pragma once
#include <QApplication>

// The application object: the title, the fonts, and the standard error report for every
// exception that escapes an event handler.
class BrovintaApplication : public QApplication {
    Q_OBJECT
public:
    BrovintaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Reports an exception the way an escaped handler error is reported. Call inside a catch block.
void reportCurrentException();

// Creates the eleven windows in their fixed order, each running its creation handler before the
// next is created. An error in a creation handler is reported and the start goes on.
void createWindows();

// Destroys the windows in reverse order (tests create and destroy them more than once).
void destroyWindows();
