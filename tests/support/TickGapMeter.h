#pragma once
// How well the event loop keeps answering: a 10 ms timer ticks while the meter lives, and the
// longest time between two ticks (or since the last one) is what a user would have felt as a
// frozen window.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>

class TickGapMeter {
public:
    TickGapMeter() {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_timer.start(10);
    }

    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed() - m_last); }
    // Since the meter started.
    qint64 elapsedMs() const { return m_clock.elapsed(); }
    int ticks() const { return m_ticks; }

    // The longest gap a window may show while it hands off work that fills the time measured,
    // `tookMs`: a window doing the work on its own thread stands still for most of that time, one
    // that hands it off for a small part. A machine busy with other work stretches both alike, so
    // the share holds there where a fixed bound would not; `floorMs` keeps a short measurement from
    // failing on one late tick, and is never under 500 ms.
    static qint64 boundMs(qint64 tookMs, qint64 floorMs = 1000) { return std::max(floorMs, tookMs * 2 / 5); }

private:
    void note() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
