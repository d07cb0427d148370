// Whether an output's stream still calls back: the same watch for every
// output of ours.
#pragma once

#include "eventschedule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

/// When a stream last asked for sound and when it was last started or
/// woken, read from any thread. A stream started or woken less than
/// `EventSchedule::kWakeGrace` ago never counts as stalled: a device can take
/// a second and more to give its first buffers after a rest (Bluetooth,
/// HDMI, a USB converter), the server asking for one buffer or two at once
/// and then nothing until the device runs; a wake is no outage.
class CallbackWatch {
public:
    using Clock = std::chrono::steady_clock;

    /// The stream's thread: it asked for sound.
    void called() { m_lastCall = ticksNow(); }
    /// The stream was started, or woken from a rest.
    void woken() { m_lastWake = ticksNow(); }

    /// Whether the stream, not resting, has gone longer than `limit`
    /// without calling back (the server stopped, the node unlinked).
    bool stalled(Clock::duration limit) const
    {
        const std::int64_t now = ticksNow(), wake = m_lastWake.load();
        if (now - wake <= Clock::duration(EventSchedule::kWakeGrace).count())
            return false;
        return now - std::max(m_lastCall.load(), wake) > limit.count();
    }

private:
    static std::int64_t ticksNow() { return Clock::now().time_since_epoch().count(); }
    std::atomic<std::int64_t> m_lastCall{0}, m_lastWake{0};
};
