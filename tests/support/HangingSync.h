#pragma once
// Storage whose fsync hangs until the test lets it go: installed as the writers' sync call for as
// long as it lives. The hang is bounded, so that a fault fails the test instead of hanging it.
#include "TextFile.h"

#include <QDeadlineTimer>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

class HangingSync {
public:
    explicit HangingSync(int limitMs = 20000) {
        textfile::setWriterCalls(textfile::WriterCalls{[this, limitMs](int fd) {
                                                           m_entered = true;
                                                           QDeadlineTimer limit(limitMs);
                                                           while (!m_released && !limit.hasExpired())
                                                               std::this_thread::sleep_for(
                                                                   std::chrono::milliseconds(5));
                                                           return ::fsync(fd);
                                                       },
                                                       nullptr});
    }
    ~HangingSync() {
        release();
        textfile::setWriterCalls(std::nullopt);
    }
    HangingSync(const HangingSync&) = delete;
    HangingSync& operator=(const HangingSync&) = delete;

    // Whether a writer has reached the sync.
    bool entered() const { return m_entered; }
    void release() { m_released = true; }

private:
    std::atomic<bool> m_entered{false}, m_released{false};
};
