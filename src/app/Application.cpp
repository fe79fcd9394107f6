/*
 * Sets up the application object: names, fonts, icon and Russian Qt texts. Any exception that
 * escapes an event handler, or work run off the window's thread, goes to the platform's standard
 * error report instead of ending the program.
 */
#include "Application.h"

#include "ConnectHandler.h"
#include "Look.h"
#include "MenuIcons.h"
#include "MessageBox.h"
#include "OffThread.h"
#include "PlatformErrors.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <exception>
#include <memory>

BrovintaApplication::BrovintaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Brovinta"));
    setApplicationDisplayName(QStringLiteral("Brovinta"));
    // Closing windows never ends the program by itself; the main window's closeEvent calls quit.
    setQuitOnLastWindowClosed(false);
    look::registerFonts();
    setFont(look::tahoma(11));
    setWindowIcon(programIcon());
    installRussianQtTexts();
    // Errors of work run off the window's thread that its owner does not handle itself.
    platform::setOffThreadErrorReport(&platform::reportCurrentException);
}

bool installRussianQtTexts() {
    // The QPointer turns null if the translator is deleted, so a later call loads it again;
    // otherwise repeated calls return true without loading twice.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    // The application is the parent; until release, the unique_ptr deletes the translator if no
    // folder yields a catalogue.
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // A portable copy may carry its own catalogue beside the executable; an installed one uses
    // the system's (Debian's qt6-translations-l10n).
    const QStringList dirs = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // The folder beside the executable is tried first, so a bundled catalogue wins over the
    // system's.
    for (const QString& dir : dirs) {
        if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                             QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(translator.get())) {
            // Ownership passes to the application parent, and the pointer is remembered for later
            // calls.
            installed = translator.release();
            return true;
        }
    }
    return false;
}

// An exception is reported, and false is returned as if the event went unhandled, so the event
// loop keeps running.
bool BrovintaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::reportCurrentException();
    }
    return false;
}
