#include "WorkPool.h"

#include <QDateTime>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

// At least four threads, so that a long search, a lock wait and a file read can all be under way
// on a machine of one core.
struct Pool : QThreadPool {
    Pool() { setMaxThreadCount(std::max(4, QThread::idealThreadCount())); }
};

// At exit the work still running gets a little time to end whole; a write that hangs on the
// storage must not keep the program from closing, so after that the pool is left to the end of
// the process (what such a write leaves is a temporary file, removed at the next start).
struct Holder {
    Pool* pool = new Pool;
    ~Holder() {
        if (pool->waitForDone(exitWaitLeftMs()))
            delete pool;
    }
};

std::atomic<qint64> g_exitBy{0}; // ms since the epoch, 0 before the deadline started

} // namespace

void startExitDeadline() {
    qint64 none = 0;
    g_exitBy.compare_exchange_strong(none, QDateTime::currentMSecsSinceEpoch() + ExitWaitMs);
}

int exitWaitLeftMs() {
    const qint64 by = g_exitBy.load();
    if (by == 0)
        return ExitWaitMs;
    return int(std::clamp<qint64>(by - QDateTime::currentMSecsSinceEpoch(), 0, ExitWaitMs));
}

QThreadPool* workPool() {
    static Holder holder;
    return holder.pool;
}

} // namespace platform
