#include "OffThread.h"

#include <QDebug>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

std::function<void()>& errorReport() {
    static std::function<void()> report;
    return report;
}

} // namespace

void setOffThreadErrorReport(std::function<void()> report) {
    errorReport() = std::move(report);
}

void reportOffThreadError() {
    if (errorReport())
        errorReport()();
    else
        qCritical().noquote() << currentErrorText();
}

OffThread::OffThread(QObject* owner, QThreadPool* pool) : m_pool(pool) {
    m_line->owner = owner;
}

OffThread::~OffThread() {
    stop();
    {
        const std::lock_guard lock(m_line->mutex);
        m_line->owner = nullptr;
    }
    // At the program's end every owner shares the one exit deadline rather than waiting in turn.
    waitForIdle(std::min(m_closingWaitMs, exitWaitLeftMs()));
}

OffThread::Ticket OffThread::begin() {
    stop();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_line->pending = true;
    {
        const std::lock_guard lock(m_line->mutex);
        ++m_line->running;
    }
    return Ticket{m_line, m_line->generation.load(), m_stop};
}

OffThread::Ticket OffThread::join() {
    if (!m_addedStop)
        m_addedStop = std::make_shared<std::atomic<bool>>(false);
    {
        const std::lock_guard lock(m_line->mutex);
        ++m_line->running;
    }
    return Ticket{m_line, m_line->generation.load(), m_addedStop, true};
}

bool OffThread::stop() {
    ++m_line->generation;
    const bool was = m_line->pending.exchange(false);
    if (m_stop)
        m_stop->store(true);
    m_stop.reset();
    if (m_addedStop)
        m_addedStop->store(true);
    m_addedStop.reset();
    return was;
}

void OffThread::finish(const Ticket& ticket, std::function<void()> deliver) {
    Line& line = *ticket.line;
    const std::lock_guard lock(line.mutex);
    // Under the lock the owner cannot go between the look and the posting; a posted answer whose
    // owner goes before it runs is dropped with the owner's events.
    if (QObject* owner = line.owner.load())
        QMetaObject::invokeMethod(owner, std::move(deliver), Qt::QueuedConnection);
    if (--line.running == 0)
        line.idle.notify_all();
}

bool OffThread::waitForIdle(int ms) const {
    std::unique_lock lock(m_line->mutex);
    return m_line->idle.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return m_line->running == 0; });
}

} // namespace platform
