#pragma once
// A FIFO for a test that a reader must refuse, with a guard for the fault that opens it blocking:
// open() of a FIFO waits for a writer for ever, and the test would hang until ctest's limit (on the
// work pool, the pool's destructor would wait for it at the end as well). After `graceMs` the
// guard plays the writer now and then, opening and closing the other end without blocking, so
// that such a reader gets an empty file and the test fails instead of hanging.
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoGuard {
public:
    explicit FifoGuard(const QString& path, int graceMs = 2000)
        : m_path(QFile::encodeName(path)), m_made(::mkfifo(m_path.constData(), 0600) == 0) {
        if (m_made)
            m_writer = std::thread([this, graceMs] { release(graceMs); });
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    ~FifoGuard() {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_writer.joinable())
            m_writer.join();
    }

    bool made() const { return m_made; }
    // How often a reader stuck in open() was let go: a fault when not 0.
    int released() const { return m_released.load(); }

private:
    void release(int graceMs) {
        std::unique_lock lock(m_mutex);
        auto wait = std::chrono::milliseconds(graceMs);
        while (!m_wake.wait_for(lock, wait, [this] { return m_done; })) {
            // Succeeds only while someone has the FIFO open for reading, and never blocks.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                ++m_released;
            }
            wait = std::chrono::milliseconds(100);
        }
    }

    const QByteArray m_path;
    const bool m_made;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic_int m_released{0};
    std::thread m_writer;
};
