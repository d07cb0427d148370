// The synthesizer that is always there: FluidSynth with the system's General
// MIDI SoundFont, playing through the desktop's audio server.
#pragma once

#include "mididevice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using fluid_settings_t = struct _fluid_hashtable_t;
using fluid_synth_t = struct _fluid_synth_t;
using fluid_audio_driver_t = struct _fluid_audio_driver_t;
class PulseOutput;

/// Keeps the output below full scale: a loud chord is turned down at once and
/// let back up over about a tenth of a second, so it never clips.
class OutputLimiter {
public:
    static constexpr float kCeiling = 0.89f; // -1 dBFS
    void process(float* left, float* right, int frames);
    float gain() const { return m_gain; }

private:
    static constexpr float kRelease = 1.0f / 4800.0f;
    float m_gain = 1.0f;
};

/// Lets the audio thread sleep while the synth is silent, so that a window
/// waiting for the next key costs no CPU; a MIDI message wakes it at once.
/// It also knows when the audio thread last ran, so that an output that has
/// stopped calling back can be told from one that sleeps here.
class IdleGate {
public:
    using Clock = std::chrono::steady_clock;
    explicit IdleGate(std::function<Clock::time_point()> now = Clock::now) : m_now(std::move(now)) {}

    /// Silence that must pass (no voice, output below -120 dBFS) before the
    /// audio thread sleeps: long enough for the reverb's tail to die away.
    static constexpr long kSilentFramesBeforeSleep = 24000;

    /// Any thread: something is about to sound.
    void wake();
    /// Any thread: let the audio thread go for good (before it is joined).
    void stop();
    /// Re-arms the gate for a new audio thread. A gate that may not sleep
    /// never holds the thread (JACK and SDL call back from threads of their
    /// own, which must not block).
    void reset(bool maySleep = true);
    /// Audio thread, before a block: returns at once, or after sleeping
    /// until woken when the output has been silent long enough.
    void waitWhileIdle();
    /// Audio thread, after a block of `frames`.
    void blockRendered(bool silent, int frames);
    /// Whether the audio thread is asleep now.
    bool sleeping() const;
    /// Whether the output has been silent long enough to rest (an output
    /// that can pause its stream instead of sleeping in the gate).
    bool restful() const;
    /// Whether the audio thread, not asleep here, has not been seen for
    /// longer than `limit`: its output has stopped calling back. Asleep and
    /// last seen are read together, so a thread just woken is never taken
    /// for one that is gone.
    bool silentFor(Clock::duration limit) const;

private:
    std::function<Clock::time_point()> m_now;
    Clock::time_point m_lastSeen = m_now();
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    bool m_woken = false;
    bool m_stopped = false;
    bool m_sleeping = false;
    bool m_maySleep = true;
    long m_silentFrames = 0;
};

class BuiltinSynthDevice : public MidiDevice {
public:
    struct Options {
        /// Files tried in turn; the first that exists is loaded.
        std::vector<std::string> soundFonts = defaultSoundFontPaths();
        /// Audio drivers tried in turn. Empty: no audio output at all, the
        /// synth is rendered by the caller with render() (tests, benches).
        std::vector<std::string> audioDrivers = defaultAudioDrivers();
    };

    static std::vector<std::string> defaultSoundFontPaths();
    static std::vector<std::string> defaultAudioDrivers();

    /// Sample rate and buffer the synth is set up with for live playing.
    static constexpr int kSampleRate = 48000;
    static constexpr int kPeriodSize = 128;
    static constexpr int kPeriods = 2;
    /// Output gain: a piano note at velocity 127 peaks near -14 dBFS, so it
    /// sounds full; louder chords are held under full scale by the limiter.
    static constexpr double kGain = 1.0;

    BuiltinSynthDevice();
    explicit BuiltinSynthDevice(Options options);
    ~BuiltinSynthDevice() override;

    std::string name() const override;
    std::uint32_t open(std::string& detail) override;
    std::uint32_t send(const MidiMessage& message, std::uint32_t word) override;
    void close() override;

    /// Renders `frames` stereo frames; only for a synth opened without audio.
    void render(float* left, float* right, int frames);

    /// Buffer latency in milliseconds: periods × period size ÷ rate.
    static double bufferLatencyMs() { return 1000.0 * kPeriods * kPeriodSize / kSampleRate; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kAudioLostAfter = std::chrono::milliseconds(300);
    static constexpr auto kRestartEvery = std::chrono::seconds(2);

    bool startAudio(std::string& tried);
    void stopAudio();
    void restartAudioIfLost();
    static int audioCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[]);
    void renderBlock(float* left, float* right, int frames);
    bool renderLive(float* left, float* right, int frames);

    Options m_options;
    const bool m_offline = m_options.audioDrivers.empty();
    OutputLimiter m_limiter;
    IdleGate m_gate;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_audio_driver_t* m_driver = nullptr;
    std::unique_ptr<PulseOutput> m_pulse; // our own output, when the server speaks PulseAudio
    Clock::time_point m_lastRestart{};
    std::string m_soundFontPath;
};
