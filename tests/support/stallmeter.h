#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// A 10-ms timer on the thread under test: the longest gap between two of its ticks, less the
// interval, is the longest the thread's event loop stood still while the meter ran. For the
// record only (a busy machine stretches every gap), never a pass mark.
class StallMeter {
public:
    static constexpr int kIntervalMs = 10;

    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kIntervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.restart() - kIntervalMs);
            ++m_ticks;
        });
    }
    void start() {
        m_longest = 0;
        m_ticks = 0;
        m_clock.start();
        m_timer.start();
    }
    // The gap still open when the meter stops counts too.
    void stop() {
        m_longest = std::max(m_longest, m_clock.elapsed() - kIntervalMs);
        m_timer.stop();
    }
    [[nodiscard]] qint64 longestMs() const { return std::max<qint64>(m_longest, 0); }
    [[nodiscard]] int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
