// The built-in synth's engine: FluidSynth's parts and the lock around them,
// what is played into them, the one render step every output calls, and
// the chores that keep it tidy, all in one place.
#pragma once

#include "eventschedule.h"
#include "idlegate.h"
#include "instrumentpins.h"
#include "limiter.h"

#include <midi/midimessage.h>

#include <fluidsynth/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

struct FluidParts;

/// FluidSynth's settings and synth, the synth's lock, the schedule and the
/// gate, the limiter and the pins. Who calls what:
/// - the sender: playNow() (instrument changes, resets, a full schedule),
///   under lock();
/// - the SoundFont's reader: makeSynth() and, under lock(), soundFontIn()
///   and playKept(), then live();
/// - the audio thread: render() (our outputs through renderLive(), and
///   FluidSynth's drivers through fluidCallback());
/// - the housekeeping thread: tidy() and silenceSinceLoss().
class SynthEngine {
public:
    using Clock = std::chrono::steady_clock;

    /// Sample rate and buffer the synth is set up with for live playing.
    static constexpr int kSampleRate = 48000;
    static constexpr int kPeriodSize = 128;
    static constexpr int kPeriods = 2;
    /// The quantum asked of PipeWire: one period, at the graph's rate; the
    /// most it steps back to where the graph's clock shows missed cycles
    /// (on this project's test machine held notes had a quantum of silence
    /// in 26 of 35 tries at one period, in 11 of 35 at two).
    static constexpr int kPipeWireQuantum = kPeriodSize;
    static constexpr int kPipeWireLongestQuantum = 2 * kPeriodSize;
    /// Output gain: a piano note at velocity 127 peaks near -14 dBFS, so it
    /// sounds full; louder chords are held under full scale by the limiter.
    static constexpr double kGain = 1.0;
    /// FluidSynth starts what it is told only between steps of this many
    /// frames (its internal block).
    static constexpr int kSynthStep = 64;
    /// FluidSynth queues what it is told for its next step, in a queue of 64
    /// entries per voice of its polyphony (256), and drops what does not fit
    /// (a lost note-off is a note that sounds for ever). A message costs up
    /// to an entry for each voice it touches, a note-on some fifty for each
    /// voice it takes from another note: no more than this many messages
    /// are told it before it renders a step.
    static constexpr int kMessagesPerStep = 32;
    /// From the port taking a message to the frame it sounds at, on top of
    /// the output's own latency: the largest block the output asks for and
    /// this to spare (a message is placed on the synth's step at or before
    /// its frame).
    static constexpr std::chrono::microseconds kEventMargin{250};
    /// Real-time priority asked for the thread that feeds the outputs:
    /// above ordinary threads, below the audio servers' own.
    static constexpr int kRealtimePriority = 4;

    /// `clock` stamps each message and times each block; `bufferFrames` is
    /// the period chosen (0: the automatic one); `effects`: reverb and
    /// chorus.
    SynthEngine(std::function<Clock::time_point()> clock, int bufferFrames, bool effects);
    ~SynthEngine();

    /// The opener: FluidSynth's settings for live playing (false: no memory).
    bool makeSettings();
    /// The reader, under lock(): the synth, made with those settings.
    bool makeSynth();
    /// Tear-down, no other thread running: the synth, then its settings.
    void close();
    bool hasSettings() const;
    FluidParts& fluid() { return *m_fluid; }
    fluid_settings_t* settings() const;

    const std::function<Clock::time_point()>& clock() const { return m_clock; }
    /// The period: chosen, or the automatic one's first; whether chosen.
    int periodFrames() const { return m_bufferFrames > 0 ? m_bufferFrames : kPeriodSize; }
    bool periodChosen() const { return m_bufferFrames > 0; }
    IdleGate& gate() { return m_gate; }
    EventSchedule& schedule() { return m_schedule; }

    /// Held by whoever calls FluidSynth, other than to render: the sender,
    /// the reader and the housekeeping thread wait for it, the audio thread
    /// only tries it (and, when it is held, renders with no message taken).
    /// So FluidSynth's own lock is never waited for on the audio thread.
    std::mutex& lock() { return m_synthLock; }

    /// The sender, under lock(): plays what waits in the schedule, then
    /// `message`, at once (instrument changes load samples, which must not
    /// happen on the audio thread; a note-off must never overtake its
    /// note-on).
    void playNow(const MidiMessage& message, Clock::time_point stamp);

    /// The reader, under lock(), once the SoundFont is in: the channels'
    /// instruments are pinned.
    void soundFontIn() { m_pins.pinChannels(); }
    /// The reader, under lock(): a message sent during the read. However
    /// much was sent, none of it is dropped by FluidSynth: a few steps of
    /// what sounds meanwhile go unheard instead.
    void playKept(const MidiMessage& message);
    /// The reader, once what was kept is played: the audio thread renders
    /// the synth from now on.
    void goLive() { m_live.store(true, std::memory_order_release); }

    /// The one render step, on the audio thread: the next block of a
    /// stream whose clock is clock(), each message due in it at its own
    /// frame, silence without the synth's work while long quiet; returns
    /// whether the stream may rest.
    /// `heard`: when the block is heard, where the output's graph tells it.
    bool render(float* left, float* right, int frames, const EventSchedule::GraphTime* heard = nullptr);
    /// Our outputs' render: the audio thread is made real-time first.
    bool renderLive(float* left, float* right, int frames, const EventSchedule::GraphTime* heard);
    /// FluidSynth's drivers' callback (`self`: the engine): likewise, and
    /// a driver's thread that may sleep does so in the gate while silent.
    static int fluidCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    /// Whether the stream may rest: silent long enough, and no voice left
    /// for the housekeeping thread to see out.
    bool restful() const { return m_gate.restful() && !m_pins.voicesLeft(); }

    /// An audio thread the kernel would not make real-time, for the
    /// housekeeping thread to ask RTKit about (0: none); taking it clears it.
    long takeRealtimeWanted() { return m_realtimeWanted.exchange(0); }

    /// The housekeeping thread: whether instruments no channel holds wait
    /// to be let go of, and letting go of them once nothing sounds.
    bool tidyWanted() const { return m_pins.unpinWanted(); }
    void tidy();
    /// The housekeeping thread, no audio thread running (the output was
    /// lost): what sounded then dies away unheard.
    void silenceSinceLoss();

    /// The longest the audio thread took to render one block since the last
    /// call (benchmarks), and the longest block in frames.
    std::chrono::nanoseconds takeLongestRender(int* frames = nullptr);

    /// A note-on as the device has it: the time the port took it, and when
    /// the synth's step that starts it is heard.
    struct NoteOnHeard {
        Clock::time_point stamp, heard;
    };
    /// Any thread: the last note-on played by any engine of this program in
    /// a block whose output's graph told when it is heard (benchmarks:
    /// key to sound at the device); false while there was none. The audio
    /// thread notes it without a lock, and only for a note-on.
    static bool lastNoteOnHeard(NoteOnHeard& noteOn);

private:
    void play(const MidiMessage& message);
    /// Under lock(): plays a message; the samples of an instrument a
    /// channel takes are pinned there, off the audio thread, and those of
    /// the one it leaves stay pinned while it may sound.
    void playHere(const MidiMessage& message);
    /// Renders `frames` of FluidSynth's sound, which takes in what it was
    /// told at each step begun.
    void renderSynth(float* left, float* right, int frames);
    /// Marks an audio thread, on its first block, and makes it real-time.
    void becomeAudioThread();
    /// The audio thread: notes a note-on heard at `heard`.
    static void noteOnHeard(Clock::time_point stamp, Clock::time_point heard);

    const std::function<Clock::time_point()> m_clock;
    const int m_bufferFrames;
    const bool m_effects;
    std::unique_ptr<FluidParts> m_fluid;
    std::mutex m_synthLock;
    IdleGate m_gate;
    /// Times blocks up to the period chosen, or the longest automatic one.
    EventSchedule m_schedule{kSampleRate, kEventMargin, m_bufferFrames > 0 ? m_bufferFrames : kPipeWireLongestQuantum};
    Limiter m_limiter;
    InstrumentPins m_pins;
    /// Whether the audio thread renders the synth: the SoundFont is in and
    /// what was sent during its read is played.
    std::atomic<bool> m_live{false};
    long long m_synthFrames = 0; // frames FluidSynth has rendered (whoever renders)
    /// Messages told FluidSynth that it has not taken in yet (at the start of
    /// its next step): raised under the synth's lock, lowered by whoever
    /// renders.
    std::atomic<int> m_untaken{0};
    std::atomic<long> m_realtimeWanted{0};
    std::atomic<std::int64_t> m_longestRenderNs{0}; // written by the audio thread, taken by a bench
    std::atomic<int> m_longestRenderFrames{0};
};
