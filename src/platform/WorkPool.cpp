#include "WorkPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace platform {

QThreadPool* workPool() {
    // At least four threads, so that a long search, a lock wait and a file read can all be under
    // way on a machine of one core. Destroyed at exit, it waits for the work still running, as
    // the global pool does: a write under way ends whole.
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
        return true;
    }();
    (void)sized;
    return &pool;
}

} // namespace platform
