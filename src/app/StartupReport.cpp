/*
 * Builds the installation test's report as newline-ended "key: value" lines, read from the running
 * program after start-up: its folders, each entry of the testing tab's test box, the help index
 * when that file exists, and the translated undo text.
 */
#include "StartupReport.h"

#include "HelpWindow.h"
#include "MainForm.h"
#include "Settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>

bool startupReportRequested() {
    return qEnvironmentVariable("BROVINTA_TEST") == QLatin1String("startup-report");
}

QString startupReport() {
    QStringList lines;
    lines << QStringLiteral("folder: ") + QCoreApplication::applicationDirPath();
    lines << QStringLiteral("data: ") + teacher::programFolder();
    // Without a main window, or without a child combo box named TestBox, the report has no test
    // lines.
    if (MainForm)
        if (const auto* box = MainForm->findChild<QComboBox*>(QStringLiteral("TestBox")))
            for (int i = 0; i < box->count(); ++i)
                lines << QStringLiteral("test: ") + box->itemText(i);
    if (QFileInfo(HelpWindow::indexPath()).isFile())
        lines << QStringLiteral("help: ") + HelpWindow::indexPath();
    // The text of the edit boxes' context menu entry, Russian when Qt's catalogue is loaded.
    lines << QStringLiteral("undo: ") + QLineEdit::tr("&Undo");
    return lines.join(u'\n') + u'\n';
}
