// When the built-in synth's audio may rest: after a while of silence, until
// the next message; and whether its output still calls back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>

/// Lets the audio thread sleep while the synth is silent, so that a window
/// waiting for the next key costs no CPU; a MIDI message wakes it at once.
/// It also knows when the audio thread last ran, so that an output that has
/// stopped calling back can be told from one that sleeps here.
///
/// Its state is atomic: the audio thread never waits for a lock here. Only a
/// gate that may sleep (an audio thread of a driver's own, not a server's)
/// takes a lock, to sleep and to be woken.
class IdleGate {
public:
    using Clock = std::chrono::steady_clock;
    explicit IdleGate(std::function<Clock::time_point()> now = Clock::now) : m_now(std::move(now)) {}

    /// Silence that must pass (no voice, output below -120 dBFS) before the
    /// audio thread sleeps: long enough for the reverb's tail to die away.
    static constexpr std::int64_t kSilentFramesBeforeSleep = 24000;
    /// Silence after which an output of our own lets its stream rest, so that
    /// the audio server (and a real sound card) can rest too: 10 s at 48 kHz.
    /// Until then it plays silence without rendering, ready for the next note
    /// at its usual latency.
    static constexpr std::int64_t kSilentFramesBeforeRest = 10 * 48000;

    /// Any thread: something is about to sound.
    void wake();
    /// Any thread: let the audio thread go for good (before it is joined).
    void stop();
    /// Re-arms the gate for a new audio thread. A gate that may not sleep
    /// never holds the thread (JACK calls back from a thread of its
    /// own, which must not block).
    void reset(bool maySleep = true);
    /// Audio thread, before a block: returns at once, or after sleeping
    /// until woken when the output has been silent long enough.
    void waitWhileIdle();
    /// Audio thread, after a block of `frames`.
    void blockRendered(bool silent, int frames);
    /// Whether the audio thread is asleep now.
    bool sleeping() const;
    /// Whether the output has been silent long enough that rendering can stop:
    /// silence can be played without asking the synth.
    bool quiet() const;
    /// Whether the output has been silent long enough to rest (an output
    /// that can pause its stream instead of sleeping in the gate).
    bool restful() const;
    /// Whether the audio thread, not asleep here, has not been seen for
    /// longer than `limit`: its output has stopped calling back. Asleep and
    /// last seen are read together, so a thread just woken is never taken
    /// for one that is gone.
    bool silentFor(Clock::duration limit) const;

private:
    void seen() { m_lastSeen = m_now().time_since_epoch().count(); }

    std::function<Clock::time_point()> m_now;
    std::atomic<Clock::rep> m_lastSeen{m_now().time_since_epoch().count()};
    std::mutex m_sleepMutex; // only to sleep and to be woken
    std::condition_variable m_wakeUp;
    std::atomic<bool> m_woken{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_sleeping{false};
    std::atomic<bool> m_maySleep{true};
    std::atomic<std::int64_t> m_silentFrames{0};
};
