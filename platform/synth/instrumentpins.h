// The samples of the instruments in use, kept off the audio thread: pinned
// when a channel takes an instrument, let go of once nothing sounds.
#pragma once

#include <array>
#include <atomic>
#include <vector>

struct FluidParts;

/// The instruments whose samples are kept in memory whatever plays
/// (FluidSynth's pins: font, bank, program). When the last note of an
/// instrument no channel holds ends, on whatever thread sees it, FluidSynth
/// lets go of its samples: a mutex, munlock and free on the audio thread. A
/// pinned instrument's samples stay, and are let go of by the housekeeping
/// thread once nothing sounds.
///
/// The pins are the synth's state: they are changed only under the lock
/// held by whoever calls FluidSynth (the synth's lock), which pinChannels()
/// and unpinUnused() are called under. What the other threads read of them
/// is atomic.
class InstrumentPins {
public:
    explicit InstrumentPins(const FluidParts& fluid) : m_fluid(fluid) {}

    /// Under the synth's lock, after a channel took an instrument: pins it,
    /// and marks pinned ones that no channel holds any more for unpinUnused.
    void pinChannels();
    /// Under the synth's lock, off the audio thread: lets go of the pinned
    /// instruments no channel holds, once nothing sounds. True when it first
    /// finds voices still sounding: the audio thread is to be woken to
    /// render them out.
    bool unpinUnused();
    /// Whether some pinned instruments no channel holds any more, for the
    /// housekeeping thread to let go of once nothing sounds.
    bool unpinWanted() const { return m_unpinWanted; }
    /// Whether the housekeeping thread, waiting to let go of instruments,
    /// found voices that still sound below the output's silence: the audio
    /// thread renders them out instead of resting.
    bool voicesLeft() const { return m_voicesLeft; }
    /// A synth made anew: nothing pinned.
    void clear();

private:
    const FluidParts& m_fluid;
    std::vector<std::array<int, 3>> m_pinned; // under the synth's lock
    std::atomic<bool> m_unpinWanted{false};
    std::atomic<bool> m_voicesLeft{false};
};
