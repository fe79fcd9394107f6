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
#include "MessageBox.h"
#include "PassChange.h"
#include "PlatformErrors.h"
#include "StudentInfo.h"

#include <exception>

BrovintaApplication::BrovintaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Brovinta"));
    setApplicationDisplayName(QStringLiteral("Brovinta"));
    setQuitOnLastWindowClosed(false);
    look::registerFonts();
    setFont(look::tahoma(11));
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

template <class Window> void create(Window*& global) {
    global = new Window;
    try {
        global->FormCreate();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace

void createWindows() {
    create(MainForm);
    create(About);
    create(AddQuestion);
    create(History);
    create(FindingPrimeImplicants);
    create(StudentInfo);
    create(KarnaughALL);
    create(KarnaughALL2);
    create(Authentication);
    create(PassChange);
    create(Additionally);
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
