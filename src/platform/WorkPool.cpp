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

// At exit the work still running gets a little time to end whole; a write that hangs on the
// storage must not keep the program from closing, so after that the pool is left to the end of
// the process (what such a write leaves is a temporary file, removed at the next start).
constexpr int ExitWaitMs = 2000;

struct Holder {
    Pool* pool = new Pool;
    ~Holder() {
        if (pool->waitForDone(ExitWaitMs))
            delete pool;
    }
};

} // namespace

QThreadPool* workPool() {
    static Holder holder;
    return holder.pool;
}

} // namespace platform
