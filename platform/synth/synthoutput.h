// Where the built-in synth's sound goes: one interface for every output,
// ours (PipeWire, PulseAudio) and FluidSynth's own drivers (ALSA, JACK).
#pragma once

#include "callbackwatch.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

class SynthOutput {
public:
    /// Renders `frames` stereo frames; returns whether they were silence long
    /// enough that the stream may rest. Runs on the output's own thread.
    /// `heard`: when the block is heard, where the output's graph tells it
    /// (null elsewhere, and in a cycle whose clock says nothing).
    using Render = std::function<bool(float* left, float* right, int frames, const EventSchedule::GraphTime* heard)>;
    /// Whether the output may still rest (nothing was sent meanwhile).
    using StillRestful = std::function<bool()>;

    virtual ~SynthOutput() = default;

    /// Starts playing; false with `why` when the output cannot (no server,
    /// no device, no answer within a second or two).
    virtual bool start(std::string& why) = 0;
    /// Any thread: sound is coming; a resting stream plays again at once.
    virtual void wake() {}
    /// Whether the stream rests (let go of while nothing sounds; only ours
    /// do).
    bool resting() const { return m_resting; }
    /// Whether the output is gone or has stopped calling back for longer
    /// than `limit` while it should play: time for another. Ours: their
    /// server has gone or their stream failed, or the stream, not resting,
    /// has not been asked for sound for longer than `limit` (the server
    /// stopped, the node unlinked; one just woken is given longer, see
    /// CallbackWatch).
    virtual bool lost(std::chrono::steady_clock::duration limit) const
    {
        return m_failed || (!m_resting && m_watch.stalled(limit));
    }

protected:
    /// Our own outputs' state, which lost() reads: the server or the stream
    /// failed; the stream rests (set on the output's loop, under its lock;
    /// read anywhere, so that a wake takes the lock only when there is a
    /// rest to end); when the stream last asked for sound and was last
    /// started or woken.
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_resting{false};
    CallbackWatch m_watch;
};
