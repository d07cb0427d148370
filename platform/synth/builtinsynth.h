// The synthesizer that is always there: FluidSynth with the system's General
// MIDI SoundFont, playing through the desktop's audio server.
#pragma once

#include "eventschedule.h"
#include "idlegate.h"
#include "instrumentpins.h"
#include "limiter.h"
#include "outputkeeper.h"
#include "soundfontreader.h"
#include <midi/mididevice.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct FluidParts;

/// The built-in synthesizer as one MIDI device: the device and its
/// rendering; its SoundFont's read, its outputs and its instruments' samples
/// are objects of their own, each with its own lock.
///
/// | thread | does | may wait for |
/// |---|---|---|
/// | the caller (the window's) | send(): stamps and queues notes; plays instrument changes and resets at once (playHere) | m_synthLock, the reader's lock and the keeper's house lock (which others hold only for a moment), to wake the sound a resting output's loop lock or a sleeping gate's lock (each held only for a moment then); the keeper's output lock only tried |
/// | the SoundFont reader (SoundFontReader) | makes the synth, reads the SoundFont, plays what was sent meanwhile (holding its lock only to take it) | m_synthLock, the reader's lock |
/// | the audio thread (the output's: PipeWire's data thread, PulseAudio's loop, a FluidSynth driver's) | renders; takes due messages from the schedule | m_synthLock only tried. PulseAudio's loop renders holding its loop lock, and waits for that lock while another thread holds it: the caller waking the stream (no stream plays then), the output being started or stopped. FluidSynth's ALSA driver's thread sleeps in the gate while silent. |
/// | the housekeeping thread (OutputKeeper) | replaces a lost output, lets go of unused instruments (InstrumentPins), asks RTKit | the keeper's output and house locks, m_synthLock, the reader's lock (the SoundFont's read), an output's start and stop |
/// | the outputs' own loops | their servers' events | their own loop locks |
///
/// | shared | guarded by |
/// |---|---|
/// | FluidSynth's synth, m_pins | m_synthLock for every call but rendering; rendering is the audio thread's alone (the housekeeping thread renders only while no output runs) |
/// | m_schedule | its own atomics: one sender, one taker (the audio thread, or the sender under m_synthLock) |
/// | the output (m_keeper) | replaced under the keeper's output lock; the caller only tries it |
/// | what is sent during the read (m_reader) | the reader's lock; its state is atomic, written under it |
/// | the gate, the pins' and the keeper's flags, the outputs' resting and callback times | atomics (IdleGate, InstrumentPins, OutputKeeper, CallbackWatch) |
class BuiltinSynthDevice : public MidiDevice {
public:
    struct Options {
        /// Files tried in turn; the first that exists is loaded.
        std::vector<std::string> soundFonts = SoundFontReader::defaultPaths();
        /// Audio drivers tried in turn. Empty: no audio output at all, the
        /// synth is rendered by the caller with render() (tests, benches).
        std::vector<std::string> audioDrivers = OutputKeeper::defaultDrivers();
        /// The clock that stamps each message and times each block (tests
        /// give their own).
        std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
        /// Called before each read from the SoundFont file, on the reading
        /// thread (tests hold a read there).
        std::function<void()> beforeSoundFontRead;
        /// Reverb and chorus, as far as the SoundFont's instruments send to
        /// them (a channel's controllers 91 and 93 at 0 leave an
        /// instrument's own send). Tests that time note starts go without:
        /// the tail of the note before is no start.
        bool effects = true;
        /// The period in frames (one of kBufferChoices) for those who choose
        /// it: PipeWire's quantum, half of PulseAudio's buffer, the period
        /// of FluidSynth's drivers; kept whatever the machine. 0: the
        /// automatic choice, which starts at kPeriodSize and grows where the
        /// machine cannot hold it.
        int bufferFrames = 0;
    };

    static std::vector<std::string> defaultSoundFontPaths() { return SoundFontReader::defaultPaths(); }
    static std::vector<std::string> defaultAudioDrivers() { return OutputKeeper::defaultDrivers(); }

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
    /// The periods one may choose (--buffer).
    static constexpr int kBufferChoices[] = {64, 128, 256, 512};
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
    /// Real-time priority asked for the thread that feeds our own outputs:
    /// above ordinary threads, below the audio servers' own.
    static constexpr int kRealtimePriority = 4;

    BuiltinSynthDevice();
    explicit BuiltinSynthDevice(Options options);
    ~BuiltinSynthDevice() override;

    std::string name() const override;
    std::uint32_t open(std::string& detail) override;
    std::uint32_t send(const MidiMessage& message) override;
    void close() override;
    /// After a SoundFont that would not load: the file, and FluidSynth's reason.
    std::string failureDetail() const override;

    /// Renders `frames` stereo frames as an output of our own would have
    /// them rendered (schedule, gate, its quiet path), the next block of a
    /// stream whose clock is the options' clock; returns whether the stream
    /// may rest. Only for a synth opened without audio; the first block
    /// waits for the SoundFont.
    bool render(float* left, float* right, int frames);

    /// The longest the audio thread took to render one block since the last
    /// call (benchmarks), and the longest block in frames.
    std::chrono::nanoseconds takeLongestRender(int* frames = nullptr);

    /// Buffer latency in milliseconds: periods × period size ÷ rate.
    static double bufferLatencyMs() { return 1000.0 * kPeriods * kPeriodSize / kSampleRate; }

private:
    using Clock = std::chrono::steady_clock;

    /// FluidSynth's settings for live playing.
    bool makeSettings();
    /// The period: chosen, or the automatic one's first.
    int periodFrames() const { return m_options.bufferFrames > 0 ? m_options.bufferFrames : kPeriodSize; }
    bool restful() const { return m_gate.restful() && !m_pins.voicesLeft(); }
    void play(const MidiMessage& message);
    /// Plays a message on the calling thread, under m_synthLock: the samples
    /// of an instrument a channel takes are pinned there, off the audio
    /// thread, and those of the one it leaves stay pinned while it may
    /// sound.
    void playHere(const MidiMessage& message);
    /// Under m_synthLock, while no audio thread renders (the SoundFont's
    /// read): when FluidSynth holds as many messages as it safely can,
    /// renders a step (unheard) for it to take them in.
    void makeRoomUnheard();
    /// The housekeeping thread, no audio thread running: what sounded when
    /// the output went dies away unheard.
    void silenceSinceLoss();
    /// FluidSynth's drivers' callback.
    static int audioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    /// On an audio thread's first block: marks it, and makes it real-time.
    void becomeAudioThread();
    /// Our outputs' callback: the audio thread is made real-time first.
    bool renderLive(float* left, float* right, int frames);
    /// The next block of a stream: the schedule's clock, the quiet path.
    bool renderNext(float* left, float* right, int frames);
    /// Renders a block and tells the gate whether it was silence.
    void renderForGate(float* left, float* right, int frames);
    /// Renders a block with each message due in it at its own frame; returns
    /// whether it may count as silence when its samples are (false while
    /// another thread holds the synth).
    bool renderBlock(float* left, float* right, int frames);
    /// Renders `frames` of FluidSynth's sound, which takes in what it was told
    /// at each step begun.
    void renderSynth(float* left, float* right, int frames);

    Options m_options;
    const bool m_offline = m_options.audioDrivers.empty();
    Limiter m_limiter;
    /// Times blocks up to the period chosen, or the longest automatic one.
    EventSchedule m_schedule{kSampleRate, kEventMargin,
                             m_options.bufferFrames > 0 ? m_options.bufferFrames : kPipeWireLongestQuantum};
    long long m_synthFrames = 0; // frames FluidSynth has rendered (audio thread)
    /// Messages told FluidSynth that it has not taken in yet (at the start of
    /// its next step): raised under m_synthLock, lowered by whoever renders.
    std::atomic<int> m_untaken{0};
    std::atomic<std::int64_t> m_longestRenderNs{0}; // written by the audio thread, taken by a bench
    std::atomic<int> m_longestRenderFrames{0};
    /// Held by whoever calls FluidSynth, other than to render: the caller,
    /// the reader and the housekeeping thread wait for it, the audio thread
    /// only tries it (and, when it is held, renders with no message taken).
    /// So FluidSynth's own lock is never waited for on the audio thread.
    std::mutex m_synthLock;
    IdleGate m_gate;
    std::unique_ptr<FluidParts> m_fluid; // FluidSynth's settings and synth, kept out of this header
    InstrumentPins m_pins;
    SoundFontReader m_reader;
    OutputKeeper m_keeper;
};
