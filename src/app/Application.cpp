#include "Application.h"

#include "About.h"
#include "AddQuestion.h"
#include "Additionally.h"
#include "Authentication.h"
#include "FindingPrimeImplicants.h"
#include "History.h"
#include "KarnaughALL.h"
#include "KarnaughALL2.h"
#include "Look.h"
#include "MainForm.h"
#include "MenuIcons.h"
#include "MessageBox.h"
#include "PassChange.h"
#include "PlatformErrors.h"
#include "StudentInfo.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <exception>
#include <memory>

BrovintaApplication::BrovintaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Brovinta"));
    setApplicationDisplayName(QStringLiteral("Brovinta"));
    setQuitOnLastWindowClosed(false);
    look::registerFonts();
    setFont(look::tahoma(11));
    setWindowIcon(programIcon());
    installRussianQtTexts();
}

bool installRussianQtTexts() {
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // A portable copy may carry its own catalogue beside the executable; an installed one uses
    // the system's (Debian's qt6-translations-l10n).
    const QStringList dirs = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& dir : dirs) {
        if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                             QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(translator.get())) {
            installed = translator.release();
            return true;
        }
    }
    return false;
}

void reportCurrentException() {
    try {
        throw;
    } catch (const PlatformError& e) {
        platform::showErrorReport(e.message());
    } catch (const std::exception& e) {
        platform::showErrorReport(QString::fromUtf8(e.what()));
    } catch (...) {
        platform::showErrorReport(QStringLiteral("Unknown error"));
    }
}

bool BrovintaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
    }
    return false;
}

namespace {
QStringList g_creationLog;
}

void noteCreated(const QString& formName, bool handlerDone) {
    g_creationLog << (handlerDone ? formName + QStringLiteral(".FormCreate") : formName);
}

QStringList creationLog() {
    return g_creationLog;
}

void createWindows() {
    g_creationLog.clear();
    createForm(MainForm);
    createForm(About);
    createForm(AddQuestion);
    createForm(History);
    createForm(FindingPrimeImplicants);
    createForm(StudentInfo);
    createForm(KarnaughALL);
    createForm(KarnaughALL2);
    createForm(Authentication);
    createForm(PassChange);
    createForm(Additionally);
}

void destroyWindows() {
    auto drop = [](auto*& w) {
        delete w;
        w = nullptr;
    };
    drop(Additionally);
    drop(PassChange);
    drop(Authentication);
    drop(KarnaughALL2);
    drop(KarnaughALL);
    drop(StudentInfo);
    drop(FindingPrimeImplicants);
    drop(History);
    drop(AddQuestion);
    drop(About);
    drop(MainForm);
}
