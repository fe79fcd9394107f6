#include "Application.h"
#include "ClassDelivery.h"
#include "MainForm.h"
#include "ProgramWindows.h"
#include "Settings.h"
#include "StartupReport.h"
#include "TestingSession.h"
#include "TextFile.h"
#include "WorkPool.h"

#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    BrovintaApplication app(argc, argv);
    teacher::setBuildDataFolder(QStringLiteral(BROVINTA_DATA_DIR));
    createWindows();
    MainForm->show();
    MainForm->activateWindow();
    // After showing, so that a damaged test's error stands over the main window.
    MainForm->openTestArgument(QCoreApplication::arguments());
    quiz::TestingSession::program().classDelivery().deliverWaiting();
    // What earlier runs left behind: lines that waited for the history log, and the temporary
    // files of writes that were stopped before their rename.
    quiz::TestingSession::program().writeWaitingLines();
    textfile::removeLeftovers(quiz::TestingSession::program().testFolder());
    if (startupReportRequested())
        QTimer::singleShot(0, &app, [] {
            std::fputs(startupReport().toUtf8().constData(), stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    const int code = app.exec();
    // Records and lines of the last runs get what is left of one short wait, shared with the
    // history log and the pool; whatever has not been written by then waits for the next start.
    platform::startExitDeadline();
    quiz::TestingSession::program().classDelivery().waitUntilIdle(platform::exitWaitLeftMs());
    destroyWindows();
    return code;
}
