#include "WorkPool.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace platform {
namespace {

// At least four threads, so that a long search, a lock wait and a file read can all be under way
// on a machine of one core.
struct Pool : QThreadPool {
    Pool() { setMaxThreadCount(std::max(4, QThread::idealThreadCount())); }
};

} // namespace

QThreadPool* workPool() {
    // At exit the work still running is waited for, as the global pool does, so that a write
    // under way ends whole; but only so long: work stuck for good (an open that waits for a
    // writer, a share that never answers) must not keep the program from ending, and is left to
    // the end of the process.
    static struct Holder {
        std::unique_ptr<Pool> pool = std::make_unique<Pool>();
        ~Holder() {
            if (!pool->waitForDone(10000))
                (void)pool.release();
        }
    } holder;
    return holder.pool.get();
}

} // namespace platform
