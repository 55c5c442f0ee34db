#pragma once

#include <QtGlobal>
#include <atomic>

// Monotonic time base of the whole console: every impulse and every elapsed time is a
// difference of two readings in nanoseconds. Tests move a ManualClock by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // Reading of the monotonic counter in nanoseconds. Safe to call from any thread.
    virtual qint64 nowNs() const = 0;
    // Ticks per second of the counter readings returned by nowNs().
    static constexpr qint64 frequency = 1'000'000'000;
    // Elapsed seconds between two readings, in double precision.
    static double seconds(qint64 earlier, qint64 later) {
        return double(later - earlier) / double(frequency);
    }
};

class SteadyClock final : public Clock {
public:
    qint64 nowNs() const override;
    // The one clock of a running program.
    static SteadyClock &instance();
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(qint64 startNs = 1'000'000'000) : m_now(startNs) {}
    qint64 nowNs() const override { return m_now.load(); }
    void advanceNs(qint64 ns) { m_now.fetch_add(ns); }
    void advanceMs(qint64 ms) { advanceNs(ms * 1'000'000); }
    void setNs(qint64 ns) { m_now.store(ns); }

private:
    std::atomic<qint64> m_now;
};
