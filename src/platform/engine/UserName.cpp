/*
 * Returns the login name: on Unix the effective user's password entry or else $USER, on Windows
 * %USERNAME%, cut to 255 characters.
 */
#include "UserName.h"

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

QString userName() {
#ifndef Q_OS_WIN
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
#else
    return qEnvironmentVariable("USERNAME").left(255);
#endif
}

} // namespace platform
