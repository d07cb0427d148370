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

class PipeWireOutput;
class PulseOutput;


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
    /// The quantum asked of PipeWire: two periods. At one period, held notes
    /// on this project's test machine had a quantum of silence in 26 of 35
    /// tries, at two in 11 of 35, for the same key-to-sound time.
    static constexpr int kPipeWireQuantum = 2 * kPeriodSize;
    /// Output gain: a piano note at velocity 127 peaks near -14 dBFS, so it
    /// sounds full; louder chords are held under full scale by the limiter.
    static constexpr double kGain = 1.0;
    /// FluidSynth starts what it is told only between steps of this many
    /// frames (its internal block).
    static constexpr int kSynthStep = 64;
    /// From the port taking a message to the frame it sounds at, on top of
    /// the output's own latency: the largest block the output asks for, half
    /// a step (a message is placed on the synth's step nearest its frame),
    /// and this to spare.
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

    /// Renders `frames` stereo frames as an output of our own would have
    /// them rendered (schedule, gate, its quiet path), the next block of a
    /// stream whose clock is the options' clock; returns whether the stream
    /// may rest. Only for a synth opened without audio.
    bool render(float* left, float* right, int frames);

    /// Buffer latency in milliseconds: periods × period size ÷ rate.
    static double bufferLatencyMs() { return 1000.0 * kPeriods * kPeriodSize / kSampleRate; }

    /// How long an output of ours may go without calling back, while not
    /// resting, before it counts as lost and is replaced.
    static constexpr auto kAudioLostAfter = std::chrono::milliseconds(300);
    /// The pause between one failed attempt to start an output and the next.
    static constexpr auto kRestartEvery = std::chrono::seconds(2);

private:
    using Clock = std::chrono::steady_clock;
    /// MIDI channels played; as many more hold an instrument that still
    /// sounds after its channel changed to another (see keepSamples()).
    static constexpr int kChannels = 16;

    bool startAudio(std::string& tried);
    void stopAudio();
    bool audioLost() const;
    /// The housekeeping thread: replaces a lost output, and lets go of the
    /// samples of instruments no longer used, both off the audio thread and
    /// off the caller's.
    void housekeep();
    void poke();
    void silenceSinceLoss();
    void keepSamples(int channel);
    void releaseKeptSamples(bool evenIfSounding);
    void wakeOutput();
    static int audioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    /// Renders a block with each message due in it at its own frame; returns
    /// whether the synth is known to have no voice left.
    bool renderBlock(float* left, float* right, int frames);
    void play(const MidiMessage& message);
    bool renderLive(float* left, float* right, int frames);
    /// The next block of a stream: the schedule's clock, the quiet path.
    bool renderNext(float* left, float* right, int frames);
    /// Renders a block and tells the gate whether it was silence.
    void renderForGate(float* left, float* right, int frames);

    Options m_options;
    const bool m_offline = m_options.audioDrivers.empty();
    OutputLimiter m_limiter;
    EventSchedule m_schedule{kSampleRate, kSynthStep / 2, kEventMargin, kPipeWireQuantum};
    long long m_synthFrames = 0; // frames FluidSynth has rendered (audio thread)
    /// Held by whoever calls FluidSynth, other than to render: the caller and
    /// the housekeeping thread wait for it, the audio thread only tries it
    /// (and, when it is held, renders with no message taken). So FluidSynth's
    /// own lock is never waited for on the audio thread.
    std::mutex m_synthLock;
    /// Channels kChannels and up: which hold an instrument for its samples'
    /// sake (under m_synthLock).
    std::array<bool, kChannels> m_keeping{};
    std::atomic<bool> m_anyKept{false};
    IdleGate m_gate;
    struct Fluid; // FluidSynth's settings, synth and driver, kept out of this header
    std::unique_ptr<Fluid> m_fluid;
    /// Held while an output is made or replaced; the caller only tries it.
    std::mutex m_outputLock;
    // Our own outputs: PipeWire natively, else a PulseAudio server.
    std::unique_ptr<PipeWireOutput> m_pipewire;
    std::unique_ptr<PulseOutput> m_pulse;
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
    std::thread m_housekeeper;
    std::mutex m_houseMutex;
    std::condition_variable m_houseWake;
    bool m_houseStop = false; // under m_houseMutex
    bool m_poked = false;     // likewise
    std::string m_soundFontPath;
    /// The SoundFont is read on a thread of its own once the file has been
    /// checked and the output is playing, so that the opener learns at once
    /// whether there is sound; the first message waits for it.
    void loadSoundFont();
    bool waitForSoundFont();
    enum LoadState { kLoading, kLoaded, kLoadFailed };
    std::atomic<int> m_loadState{kLoading};
    std::thread m_loader;
    std::mutex m_loadMutex;
    std::condition_variable m_loadDone;
};
