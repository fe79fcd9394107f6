#include "Application.h"

#include "Look.h"
#include "MainForm.h"
#include "MenuIcons.h"
#include "MessageBox.h"
#include "PlatformErrors.h"
#include "ProgramWindows.h"

#include <exception>

BrovintaApplication::BrovintaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Brovinta"));
    setApplicationDisplayName(QStringLiteral("Brovinta"));
    setQuitOnLastWindowClosed(false);
    look::registerFonts();
    setFont(look::tahoma(11));
    setWindowIcon(QIcon(programEmblem()));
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
    for (const ProgramWindow& w : programWindows())
        w.create();
}

void destroyWindows() {
    const auto& windows = programWindows();
    for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        w->destroy();
}
