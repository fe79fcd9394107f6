#include "Delay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace platform {
namespace {

TickSource& injectedSource() {
    static TickSource source;
    return source;
}

std::uint32_t realTicks() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

} // namespace

std::uint32_t tickCount() {
    const TickSource& s = injectedSource();
    return s ? s() : realTicks();
}

void setTickSource(TickSource source) {
    injectedSource() = std::move(source);
}

void Delay(std::int32_t milliseconds) {
    const std::uint32_t start = tickCount();
    // Rather than spin, the loop sleeps in the event dispatcher until an event arrives or the
    // remaining time (capped, so an injected clock is re-read often) has passed.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        const auto elapsed = static_cast<std::int32_t>(tickCount() - start);
        if (elapsed > milliseconds)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (QCoreApplication::instance() == nullptr)
            continue;
        const auto now = static_cast<std::int32_t>(tickCount() - start);
        if (now > milliseconds)
            return;
        const std::int64_t remaining = std::int64_t(milliseconds) - now + 1;
        wake.start(int(std::clamp<std::int64_t>(remaining, 1, 20)));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace platform
