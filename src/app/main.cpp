#include "Application.h"
#include "MainForm.h"

int main(int argc, char** argv) {
    BrovintaApplication app(argc, argv);
    createWindows();
    MainForm->show();
    MainForm->activateWindow();
    const int code = app.exec();
    destroyWindows();
    return code;
}
