#pragma once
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
