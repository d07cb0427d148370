// The synthesizer that is always there: FluidSynth with the system's General
// MIDI SoundFont, playing through the desktop's audio server.
#pragma once

#include "eventschedule.h"
#include "idlegate.h"
#include <midi/mididevice.h>
#include "outputlimiter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SynthOutput;


/// The built-in synthesizer as one MIDI device.
///
/// Its threads, what each may do, and what guards what they share:
///
/// | thread | does | may wait for |
/// |---|---|---|
/// | the caller (the window's) | send(): stamps and queues notes; plays instrument changes and resets at once (playHere) | m_synthLock, m_loadMutex (which others hold only for a moment), m_houseMutex (a poke), to wake the sound a resting output's loop lock or a sleeping gate's lock (each held only for a moment then); m_outputLock only tried |
/// | the SoundFont reader (loadSoundFont, soundfontload.cpp) | makes the synth, reads the SoundFont, plays what was sent meanwhile (holding m_loadMutex only to take it) | m_synthLock, m_loadMutex |
/// | the audio thread (the output's: PipeWire's data thread, PulseAudio's loop, a FluidSynth driver's) | renders; takes due messages from the schedule | m_synthLock only tried. PulseAudio's loop renders holding its loop lock, and waits for that lock while another thread holds it: the caller waking the stream (no stream plays then), the output being started or stopped. FluidSynth's ALSA driver's thread sleeps in the gate while silent. |
/// | the housekeeping thread (housekeeping.cpp) | replaces a lost output, lets go of unused instruments, asks RTKit | m_outputLock, m_synthLock, m_houseMutex, m_loadMutex (the SoundFont's read), an output's start and stop |
/// | the outputs' own loops | their servers' events | their own loop locks |
///
/// | shared | guarded by |
/// |---|---|
/// | FluidSynth's synth | m_synthLock for every call but rendering; rendering is the audio thread's alone (the housekeeping thread renders only while no output runs) |
/// | m_schedule | its own atomics: one sender, one taker (the audio thread, or the sender under m_synthLock) |
/// | m_output | replaced under m_outputLock; the caller only tries it |
/// | m_pinned | m_synthLock |
/// | m_early, m_loadFailure | m_loadMutex; m_loadState is atomic and written under it |
/// | m_houseStop, m_poked | m_houseMutex |
/// | m_lastSend, m_houseAsleep, m_noOutput, m_keyWithoutOutput, m_unpinWanted, m_voicesLeft, m_realtimeWanted | atomics |
/// | the gate, the outputs' resting and callback times | atomics (IdleGate, CallbackWatch) |
class BuiltinSynthDevice : public MidiDevice {
public:
    struct Options {
        /// Files tried in turn; the first that exists is loaded.
        std::vector<std::string> soundFonts = defaultSoundFontPaths();
        /// Audio drivers tried in turn. Empty: no audio output at all, the
        /// synth is rendered by the caller with render() (tests, benches).
        std::vector<std::string> audioDrivers = defaultAudioDrivers();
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

    static std::vector<std::string> defaultSoundFontPaths();
    static std::vector<std::string> defaultAudioDrivers();

    /// Sample rate and buffer the synth is set up with for live playing.
    static constexpr int kSampleRate = 48000;
    static constexpr int kPeriodSize = 128;
    static constexpr int kPeriods = 2;
    /// The most periods a PulseAudio stream grows to after running dry
    /// (10.7 ms): a machine that stalls for longer than that gets a gap
    /// rather than a keyboard that answers ever later.
    static constexpr int kMaxPeriods = 4;
    /// The quantum asked of PipeWire: one period, at the graph's rate; the
    /// most it steps back to where the graph's clock shows missed cycles
    /// (on this project's test machine held notes had a quantum of silence
    /// in 26 of 35 tries at one period, in 11 of 35 at two).
    static constexpr int kPipeWireQuantum = kPeriodSize;
    static constexpr int kPipeWireLongestQuantum = 2 * kPeriodSize;
    /// The frames the PulseAudio server asks for at a time, as soon as that
    /// much has played.
    static constexpr int kPulseRequest = 64;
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

    /// How long an output of ours may go without calling back, while not
    /// resting, before it counts as lost and is replaced.
    static constexpr auto kAudioLostAfter = std::chrono::milliseconds(300);
    /// The pause between one failed attempt to start an output and the next.
    static constexpr auto kRestartEvery = std::chrono::seconds(2);
    /// With no output, a key asks for one at once: no sooner than this after
    /// the last try, so that a dead server is not asked at every key.
    static constexpr auto kRestartAtKey = std::chrono::milliseconds(500);
    /// Keys count as being played for this long after the last, and then
    /// outputs are tried only this often.
    static constexpr auto kKeysRecent = std::chrono::seconds(30);
    static constexpr auto kRestartWhenIdle = std::chrono::seconds(15);

private:
    using Clock = std::chrono::steady_clock;
    /// MIDI channels played.
    static constexpr int kChannels = 16;

    /// The output for `driver`, not started; none when FluidSynth has no
    /// driver of that name.
    std::unique_ptr<SynthOutput> makeOutput(const std::string& driver);
    /// FluidSynth's settings for live playing.
    bool makeSettings();
    /// Starts the first output that plays; `afterLoss`: one that replaces
    /// an output that was lost.
    bool startAudio(std::string& tried, bool afterLoss);
    void stopAudio();
    bool audioLost() const;
    /// The housekeeping thread: replaces a lost output, and lets go of the
    /// samples of instruments no longer used, both off the audio thread and
    /// off the caller's.
    void housekeep();
    /// Until the next look is due, or a poke; false once the thread is to end.
    bool houseWait(std::unique_lock<std::mutex>& lock);
    void houseLook();
    /// How long after the last try at an output the next is due.
    Clock::duration retryEvery() const;
    void poke();
    void silenceSinceLoss();
    void pinChannelPresets();
    void unpinUnused();
    void wakeOutput();
    static int audioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    /// Renders a block with each message due in it at its own frame; returns
    /// whether it may count as silence when its samples are (false while
    /// another thread holds the synth).
    bool renderBlock(float* left, float* right, int frames);
    /// Renders `frames` of FluidSynth's sound, which takes in what it was told
    /// at each step begun.
    void renderSynth(float* left, float* right, int frames);
    /// Under m_synthLock, while no audio thread renders (the SoundFont's
    /// read): when FluidSynth holds as many messages as it safely can,
    /// renders a step (unheard) for it to take them in.
    void makeRoomUnheard();
    void play(const MidiMessage& message);
    /// Plays a message on the calling thread, under m_synthLock: the samples
    /// of an instrument a channel takes are pinned there, off the audio
    /// thread, and those of the one it leaves stay pinned while it may
    /// sound.
    void playHere(const MidiMessage& message);
    bool renderLive(float* left, float* right, int frames);
    /// The next block of a stream: the schedule's clock, the quiet path.
    bool renderNext(float* left, float* right, int frames);
    /// Renders a block and tells the gate whether it was silence.
    void renderForGate(float* left, float* right, int frames);

    Options m_options;
    const bool m_offline = m_options.audioDrivers.empty();
    OutputLimiter m_limiter;
    /// The period, and the longest block the schedule times.
    int periodFrames() const { return m_options.bufferFrames > 0 ? m_options.bufferFrames : kPeriodSize; }
    EventSchedule m_schedule{kSampleRate, kEventMargin,
                             m_options.bufferFrames > 0 ? m_options.bufferFrames : kPipeWireLongestQuantum};
    long long m_synthFrames = 0; // frames FluidSynth has rendered (audio thread)
    /// Messages told FluidSynth that it has not taken in yet (at the start of
    /// its next step): raised under m_synthLock, lowered by whoever renders.
    std::atomic<int> m_untaken{0};
    std::atomic<std::int64_t> m_longestRenderNs{0}; // written by the audio thread, taken by a bench
    std::atomic<int> m_longestRenderFrames{0};
    /// Held by whoever calls FluidSynth, other than to render: the caller and
    /// the housekeeping thread wait for it, the audio thread only tries it
    /// (and, when it is held, renders with no message taken). So FluidSynth's
    /// own lock is never waited for on the audio thread.
    std::mutex m_synthLock;
    /// The instruments whose samples are kept in memory whatever plays
    /// (FluidSynth's pins: font, bank, program), under m_synthLock; and
    /// whether some of them no channel holds any more, for the housekeeping
    /// thread to let go of once nothing sounds.
    std::vector<std::array<int, 3>> m_pinned;
    std::atomic<bool> m_unpinWanted{false};
    /// Whether the housekeeping thread, waiting to let go of instruments,
    /// found voices that still sound below the output's silence: the audio
    /// thread renders them out instead of resting.
    std::atomic<bool> m_voicesLeft{false};
    bool restful() const { return m_gate.restful() && !m_voicesLeft; }
    IdleGate m_gate;
    struct Fluid; // FluidSynth's settings, synth and driver, kept out of this header
    std::unique_ptr<Fluid> m_fluid;
    /// Held while an output is made or replaced; the caller only tries it.
    std::mutex m_outputLock;
    /// The output that plays (PipeWire natively, a PulseAudio server, or one
    /// of FluidSynth's drivers); replaced only under m_outputLock.
    std::unique_ptr<SynthOutput> m_output;
    /// How many of the options' drivers a new output may be sought among:
    /// all at first, then those up to the one that played.
    std::size_t m_driversToTry = 0;
    /// An audio thread the kernel would not make real-time, for the
    /// housekeeping thread to ask RTKit about (0: none).
    std::atomic<long> m_realtimeWanted{0};
    /// When the caller last sent (steady clock ticks), and whether the
    /// housekeeping thread sleeps until it is poked: only then does a send
    /// take its lock to wake it.
    std::atomic<Clock::rep> m_lastSend{0};
    std::atomic<bool> m_houseAsleep{false};
    /// Whether the last try at an output failed (the housekeeping thread
    /// writes it), and whether a message was sent since (the caller).
    std::atomic<bool> m_noOutput{false};
    std::atomic<bool> m_keyWithoutOutput{false};
    std::thread m_housekeeper;
    std::mutex m_houseMutex;
    std::condition_variable m_houseWake;
    bool m_houseStop = false; // under m_houseMutex
    bool m_poked = false;     // likewise
    Clock::time_point m_lastTry{}; // the housekeeping thread's last try at an output
    std::string m_soundFontPath;
    /// The SoundFont is read on a thread of its own once the file has been
    /// checked and the output is playing, so that the opener learns at once
    /// whether there is sound. Messages sent meanwhile wait in m_early and
    /// are played once it is read, by the reading thread, outside
    /// m_loadMutex: the sender never waits for the read, nor for the samples
    /// of an instrument chosen meanwhile.
    void loadSoundFont();
    bool waitForSoundFont();
    void clearReadHook();
    enum LoadState { kLoading, kLoaded, kLoadFailed };
    std::atomic<int> m_loadState{kLoading};
    std::thread m_loader;
    mutable std::mutex m_loadMutex;
    std::condition_variable m_loadDone;
    std::vector<MidiMessage> m_early; // under m_loadMutex
    std::string m_loadFailure;        // likewise
};
