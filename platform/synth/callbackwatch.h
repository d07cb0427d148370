// Whether an output's stream still calls back: the same watch for every
// output of ours.
#pragma once

#include "eventschedule.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

/// When a stream last asked for sound and when it was last started or
/// woken, read from any thread. A stream started or woken never counts as
/// stalled until it runs: a device can take a second and more to give its
/// first buffers after a rest (Bluetooth, HDMI, a USB converter), the server
/// asking for one buffer or two at once and then nothing until the device
/// runs; a wake is no outage. It runs at the first call that comes at least
/// half the one before it after it, paced by the device (as the schedule
/// reckons it), and at the latest `EventSchedule::kWakeGrace` after the
/// wake. From then on a stream that stops calling back is stalled as any.
class CallbackWatch {
public:
    using Clock = std::chrono::steady_clock;

    /// The stream's thread: it asked for `length` of sound.
    void called(Clock::duration length)
    {
        const std::int64_t now = ticksNow(), last = m_lastCall.load(), wake = m_lastWake.load();
        if (m_ranAt.load() < wake && last >= wake && now - last >= m_lastLength.load() / 2)
            m_ranAt = now;
        m_lastLength = length.count();
        m_lastCall = now;
    }
    /// The stream was started, or woken from a rest.
    void woken()
    {
        m_ranAt = kNever;
        m_lastWake = ticksNow();
    }

    /// Whether the stream, not resting, has gone longer than `limit`
    /// without calling back (the server stopped, the node unlinked).
    bool stalled(Clock::duration limit) const
    {
        const std::int64_t now = ticksNow(), wake = m_lastWake.load();
        if (m_ranAt.load() < wake && now - wake <= Clock::duration(EventSchedule::kWakeGrace).count())
            return false;
        return now - std::max(m_lastCall.load(), wake) > limit.count();
    }

private:
    static constexpr std::int64_t kNever = INT64_MIN;
    static std::int64_t ticksNow() { return Clock::now().time_since_epoch().count(); }
    std::atomic<std::int64_t> m_lastCall{0}, m_lastWake{0}, m_lastLength{0}, m_ranAt{kNever};
};
