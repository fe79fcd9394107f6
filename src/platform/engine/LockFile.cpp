/*
 * Takes a QLockFile by short random retries instead of its own wait, clearing on the way an empty
 * lock file left by a killed copy. Removal happens under a second lock on "<path>.rmlock", and the
 * file is checked again before it is removed.
 */
#include "LockFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <thread>

namespace platform {
namespace {

bool looksAbandoned(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.size() == 0 &&
           info.lastModified().msecsTo(QDateTime::currentDateTime()) >= AbandonedLockAgeMs;
}

// Two waiters must not both remove it: the second would remove the lock the first then took.
void removeIfAbandoned(const QString& path) {
    if (!looksAbandoned(path))
        return;
    QLockFile removal(path + QStringLiteral(".rmlock"));
    // The second look avoids removing a lock that a live copy took after another waiter had
    // already cleared the file. The removal lock is released by its destructor.
    if (removal.tryLock(0) && looksAbandoned(path))
        QFile::remove(path);
}

} // namespace

bool lockWithin(QLockFile& lock, int waitMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError)
            return false;
        removeIfAbandoned(lock.fileName());
        if (lock.tryLock(0))
            return true;
        if (lock.error() != QLockFile::LockFailedError || clock.elapsed() >= waitMs)
            return false;
        // bounded(10) yields 0 to 9, so each pause lasts 2 to 11 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 + QRandomGenerator::global()->bounded(10)));
    }
}

} // namespace platform
