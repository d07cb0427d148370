// The synthesizer that is always there: FluidSynth with the system's General
// MIDI SoundFont, playing through the desktop's audio server.
#pragma once

#include "housekeeper.h"
#include "soundfontreader.h"
#include "synthengine.h"
#include <midi/mididevice.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// The built-in synthesizer as one MIDI device: its engine (SynthEngine),
/// the SoundFont's read (SoundFontReader) and its outputs and housekeeping
/// (Housekeeper), each with its own lock. Its threads and what each may
/// wait for are in docs/architecture.md.
class BuiltinSynthDevice : public MidiDevice {
public:
    struct Options {
        /// Files tried in turn; the first that exists is loaded.
        std::vector<std::string> soundFonts = SoundFontReader::defaultPaths();
        /// Audio drivers tried in turn. Empty: no audio output at all, the
        /// synth is rendered by the caller with render() (tests, benches).
        std::vector<std::string> audioDrivers = Housekeeper::defaultDrivers();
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
        /// The period in frames (64, 128, 256 or 512) for those who choose
        /// it: PipeWire's quantum, half of PulseAudio's buffer, the period
        /// of FluidSynth's drivers; kept whatever the machine. 0: the
        /// automatic choice, which starts at kPeriodSize and grows where the
        /// machine cannot hold it.
        int bufferFrames = 0;
    };

    static std::vector<std::string> defaultSoundFontPaths() { return SoundFontReader::defaultPaths(); }
    static std::vector<std::string> defaultAudioDrivers() { return Housekeeper::defaultDrivers(); }

    /// The engine's sizes and times (SynthEngine says what each is).
    static constexpr int kSampleRate = SynthEngine::kSampleRate;
    static constexpr int kPeriodSize = SynthEngine::kPeriodSize;
    static constexpr int kPeriods = SynthEngine::kPeriods;
    static constexpr int kPipeWireQuantum = SynthEngine::kPipeWireQuantum;
    static constexpr int kPipeWireLongestQuantum = SynthEngine::kPipeWireLongestQuantum;
    static constexpr int kSynthStep = SynthEngine::kSynthStep;
    static constexpr std::chrono::microseconds kEventMargin = SynthEngine::kEventMargin;
    static constexpr int kRealtimePriority = SynthEngine::kRealtimePriority;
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
    std::chrono::nanoseconds takeLongestRender(int* frames = nullptr) { return m_engine.takeLongestRender(frames); }

    /// Buffer latency in milliseconds: periods × period size ÷ rate.
    static double bufferLatencyMs() { return 1000.0 * kPeriods * kPeriodSize / kSampleRate; }

private:
    const Options m_options;
    const bool m_offline = m_options.audioDrivers.empty();
    SynthEngine m_engine{m_options.clock, m_options.bufferFrames, m_options.effects};
    Housekeeper m_keeper{m_options.audioDrivers, m_engine};
    SoundFontReader m_reader{m_engine, m_keeper, m_options.beforeSoundFontRead};
};
