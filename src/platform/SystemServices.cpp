#include "SystemServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

void startNewInstance() {
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void openHelp() {
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("Help.chm"));
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString userName() {
#ifndef Q_OS_WIN
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
#else
    return qEnvironmentVariable("USERNAME").left(255);
#endif
}

QRandomGenerator& programRandom() {
    static QRandomGenerator generator;
    return generator;
}

} // namespace platform
