/*
 * Reads the steady clock as nanoseconds since its epoch and serves one shared instance.
 */
#include "Clock.h"

#include <chrono>

qint64 SteadyClock::nowNs() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SteadyClock &SteadyClock::instance() {
    static SteadyClock clock;
    return clock;
}
