#include "SystemServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace platform {

void startNewInstance() {
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

bool openHelpFile() {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Help.chm"));
    if (!QFileInfo(path).isFile())
        return false;
#ifdef Q_OS_WIN
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#else
    // xdg-open would fall back to a browser or a text editor for a type nobody handles, so ask
    // first whether any application is registered for compiled HTML help.
    const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    const QString open = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (query.isEmpty() || open.isEmpty())
        return false;
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    QProcess ask;
    ask.start(query, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!ask.waitForFinished(5000)) {
        ask.kill();
        ask.waitForFinished(1000);
        return false;
    }
    if (ask.exitStatus() != QProcess::NormalExit || ask.exitCode() != 0 ||
        ask.readAllStandardOutput().trimmed().isEmpty())
        return false;
    return QProcess::startDetached(open, {path});
#endif
}

QRandomGenerator& programRandom() {
    static QRandomGenerator generator;
    return generator;
}

} // namespace platform
