// Where the built-in synth's sound goes: one interface for every output,
// ours (PipeWire, PulseAudio) and FluidSynth's own drivers (ALSA, JACK).
#pragma once

#include <chrono>
#include <string>

class SynthOutput {
public:
    virtual ~SynthOutput() = default;

    /// Starts playing; false with `why` when the output cannot (no server,
    /// no device, no answer within a second or two).
    virtual bool start(std::string& why) = 0;
    /// Any thread: sound is coming; a resting stream plays again at once.
    virtual void wake() {}
    /// Whether the stream rests (let go of while nothing sounds).
    virtual bool resting() const { return false; }
    /// Whether the output is gone or has stopped calling back for longer
    /// than `limit` while it should play: time for another.
    virtual bool lost(std::chrono::steady_clock::duration limit) const = 0;
};
