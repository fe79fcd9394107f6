#include "WorkPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace platform {
namespace {

// At least four threads, so that a long search, a lock wait and a file read can all be under way
// on a machine of one core.
struct Pool : QThreadPool {
    Pool() { setMaxThreadCount(std::max(4, QThread::idealThreadCount())); }
};

} // namespace

QThreadPool* workPool() {
    // Destroyed at exit, it waits for the work still running, as the global pool does: a write
    // under way ends whole.
    static Pool pool;
    return &pool;
}

} // namespace platform
