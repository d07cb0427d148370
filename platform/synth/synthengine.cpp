#include "synthengine.h"
#include "fluidparts.h"
#include "fluidlog.h"
#include "realtime.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

SynthEngine::SynthEngine(std::function<Clock::time_point()> clock, int bufferFrames, bool effects)
    : m_clock(std::move(clock)), m_bufferFrames(bufferFrames), m_effects(effects),
      m_fluid(std::make_unique<FluidParts>()), m_pins(*m_fluid)
{
}

SynthEngine::~SynthEngine()
{
    close();
}

bool SynthEngine::hasSettings() const
{
    return m_fluid->settings != nullptr;
}

fluid_settings_t* SynthEngine::settings() const
{
    return m_fluid->settings;
}

bool SynthEngine::makeSettings()
{
    fluid_settings_t* settings = m_fluid->settings = new_fluid_settings();
    if (!settings)
        return false;
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", kGain);
    fluid_settings_setint(settings, "synth.midi-channels", FluidParts::kChannels);
    // Only the samples of the instruments in use are kept in memory.
    fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(settings, "audio.period-size", periodFrames());
    fluid_settings_setint(settings, "audio.periods", kPeriods);
    // Otherwise PulseAudio picks its own, far larger buffer.
    fluid_settings_setint(settings, "audio.pulseaudio.adjust-latency", 0);
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
    // A driver's thread is made real-time at its first block, as ours are
    // (becomeAudioThread), with RTKit where the kernel refuses.
    fluid_settings_setint(settings, "audio.realtime-prio", 0);
    // FluidSynth's JACK client leaves its ports unconnected unless told:
    // they go to the first playback ports, as every other output plays to
    // the default device. JACK's tools show the client as the program.
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(settings, "audio.jack.id", "Tonmira");
    if (!m_effects) {
        fluid_settings_setint(settings, "synth.reverb.active", 0);
        fluid_settings_setint(settings, "synth.chorus.active", 0);
    }
    m_pins.clear();
    return true;
}

bool SynthEngine::makeSynth()
{
    m_fluid->synth = new_fluid_synth(m_fluid->settings);
    return m_fluid->synth != nullptr;
}

void SynthEngine::close()
{
    // Tear-down in the reverse order of creation.
    m_live = false;
    if (m_fluid->synth) {
        delete_fluid_synth(m_fluid->synth);
        m_fluid->synth = nullptr;
    }
    m_synthFrames = 0;
    m_untaken = 0;
    if (m_fluid->settings) {
        delete_fluid_settings(m_fluid->settings);
        m_fluid->settings = nullptr;
    }
}

void SynthEngine::playNow(const MidiMessage& message, Clock::time_point stamp)
{
    // The audio thread takes no message meanwhile, so none it took can
    // come after one played here.
    MidiMessage earlier;
    while (m_schedule.takeAny(earlier, stamp))
        play(earlier);
    playHere(message);
}

void SynthEngine::playKept(const MidiMessage& message)
{
    // No audio thread renders the synth yet: a step is rendered here,
    // unheard, whenever FluidSynth holds as many messages as it safely can.
    if (m_untaken.load(std::memory_order_relaxed) >= kMessagesPerStep) {
        std::array<float, 2 * kSynthStep> left{}, right{};
        const long long taken = (m_synthFrames + kSynthStep - 1) / kSynthStep * kSynthStep + kSynthStep;
        renderSynth(left.data(), right.data(), int(taken - m_synthFrames));
    }
    playHere(message);
}

void SynthEngine::playHere(const MidiMessage& message)
{
    play(message);
    if ((message.bytes[0] & 0xF0) == 0xC0 || message.bytes[0] == 0xFF)
        m_pins.pinChannels();
}

void SynthEngine::play(const MidiMessage& message)
{
    const int status = message.bytes[0];
    const int channel = status & 0x0F;
    const int data1 = message.bytes[1];
    const int data2 = message.bytes[2];
    fluid_synth_t* synth = m_fluid->synth;
    m_untaken.fetch_add(1, std::memory_order_relaxed);
    // A note-off for a note that does not sound is not a failure of the
    // device: what FluidSynth answers is not passed on.
    switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(synth, channel, data1); break;
    case 0x90: fluid_synth_noteon(synth, channel, data1, data2); break;
    case 0xA0: fluid_synth_key_pressure(synth, channel, data1, data2); break;
    case 0xB0: fluid_synth_cc(synth, channel, data1, data2); break;
    case 0xC0: fluid_synth_program_change(synth, channel, data1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, channel, data1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, channel, data1 | (data2 << 7)); break;
    default:
        if (status == 0xFF)
            fluid_synth_system_reset(synth);
        break; // other system messages mean nothing to a synth
    }
}

void SynthEngine::becomeAudioThread()
{
    // The thread that feeds the audio server or the card must run when it
    // is asked, or a held note gets gaps: it asks once for real-time
    // scheduling, below the servers' own threads (one that already runs
    // real-time, as JACK's and PipeWire's do, is left as it is). Where the
    // kernel refuses, RTKit is asked by the housekeeping thread; where that
    // is refused too, the thread runs on as it is.
    thread_local bool asked = false;
    if (!std::exchange(asked, true)) {
        markAudioThread();
        if (!realtime::makeCurrentThreadRealtime(kRealtimePriority))
            m_realtimeWanted = realtime::currentThreadId();
    }
}

bool SynthEngine::renderLive(float* left, float* right, int frames, const EventSchedule::GraphTime* heard)
{
    becomeAudioThread();
    return render(left, right, frames, heard);
}

namespace {
// The last note-on heard, for whoever asks: written by one audio thread at
// a time, read by any, as a sequence lock (odd while written).
std::atomic<unsigned> g_heardSequence{0};
std::atomic<std::int64_t> g_heardStamp{0}, g_heardAt{0};
} // namespace

void SynthEngine::noteOnHeard(Clock::time_point stamp, Clock::time_point heard)
{
    const unsigned sequence = g_heardSequence.load(std::memory_order_relaxed);
    g_heardSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    g_heardStamp.store(stamp.time_since_epoch().count(), std::memory_order_relaxed);
    g_heardAt.store(heard.time_since_epoch().count(), std::memory_order_relaxed);
    g_heardSequence.store(sequence + 2, std::memory_order_release);
}

bool SynthEngine::lastNoteOnHeard(NoteOnHeard& noteOn)
{
    for (;;) {
        const unsigned before = g_heardSequence.load(std::memory_order_acquire);
        if (before == 0)
            return false;
        const std::int64_t stamp = g_heardStamp.load(std::memory_order_relaxed);
        const std::int64_t heard = g_heardAt.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1u) == 0 && g_heardSequence.load(std::memory_order_relaxed) == before) {
            noteOn.stamp = Clock::time_point(Clock::duration(stamp));
            noteOn.heard = Clock::time_point(Clock::duration(heard));
            return true;
        }
    }
}

int SynthEngine::fluidCallback(void* self, int frames, int nfx, float* fx[], int nout, float* out[])
{
    for (int i = 0; i < nfx; ++i)
        if (fx && fx[i]) std::memset(fx[i], 0, sizeof(float) * std::size_t(frames));
    if (nout < 2 || !out || !out[0] || !out[1])
        return FLUID_FAILED;
    for (int i = 2; i < nout; ++i)
        if (out[i]) std::memset(out[i], 0, sizeof(float) * std::size_t(frames));
    auto* engine = static_cast<SynthEngine*>(self);
    engine->becomeAudioThread();
    // ALSA's thread sleeps here while silent; JACK's may not, and its
    // silent cycles take the quiet path instead of the synth's work.
    engine->m_gate.waitWhileIdle();
    engine->render(out[0], out[1], frames);
    return FLUID_OK;
}

bool SynthEngine::render(float* left, float* right, int frames, const EventSchedule::GraphTime* heard)
{
    m_schedule.beginBlock(m_clock(), frames, heard);
    std::memset(left, 0, sizeof(float) * std::size_t(frames));
    std::memset(right, 0, sizeof(float) * std::size_t(frames));
    // No synth yet (its SoundFont is still being read), or long silent with
    // no message since: silence, without the synth's work.
    if (!m_live.load(std::memory_order_acquire)
        || (m_gate.quiet() && !m_schedule.pending() && !m_pins.voicesLeft())) {
        m_gate.blockRendered(true, frames);
        return restful();
    }
    const auto start = Clock::now();
    int done = 0;
    auto renderTo = [&](int end) {
        if (end <= done)
            return;
        renderSynth(left + done, right + done, end - done);
        done = end;
    };
    // FluidSynth starts what it is told at its next step. So each message is
    // told just before the step at or before its frame: the synth renders up
    // to there first, and every message sounds within a step before its
    // frame, never after it. While another thread calls FluidSynth (a
    // program change loading its samples), this block takes no message and
    // asks nothing: it never waits.
    MidiMessage message;
    long at = 0;
    Clock::time_point stamp;
    std::unique_lock use{m_synthLock, std::try_to_lock};
    if (use)
        for (;;) {
            // FluidSynth holds as many as it safely can: the rest waits for
            // the step after the next, or for the next block (played late,
            // in order, rather than lost).
            if (m_untaken.load(std::memory_order_relaxed) >= kMessagesPerStep) {
                const long long taken = (m_synthFrames + kSynthStep - 1) / kSynthStep * kSynthStep + kSynthStep;
                if (taken - m_synthFrames > frames - done)
                    break;
                renderTo(done + int(taken - m_synthFrames));
                continue;
            }
            if (!m_schedule.takeDue(frames, message, at, &stamp))
                break;
            const long long target = m_synthFrames + (at - done);
            const long long step = target / kSynthStep * kSynthStep;
            renderTo(done + int(std::clamp<long long>(step - m_synthFrames, 0, frames - done)));
            play(message);
            // It sounds from the synth's next step on.
            Clock::time_point heardAt;
            if ((message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] != 0
                && m_schedule.heardAt(done + long((kSynthStep - m_synthFrames % kSynthStep) % kSynthStep), heardAt))
                noteOnHeard(stamp, heardAt);
        }
    renderTo(frames);
    m_limiter.process(left, right, frames);
    const std::int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    if (took > m_longestRenderNs.load(std::memory_order_relaxed)) {
        m_longestRenderNs.store(took, std::memory_order_relaxed);
        m_longestRenderFrames.store(frames, std::memory_order_relaxed);
    }
    // Whether this block counts as silence is judged from its samples (false
    // while another thread held the synth); asking FluidSynth how many
    // voices are left would be one more call that may free a finished
    // voice's samples here.
    bool silent = use.owns_lock();
    for (int i = 0; silent && i < frames; ++i)
        silent = std::fabs(left[i]) < 1e-6f && std::fabs(right[i]) < 1e-6f;
    m_gate.blockRendered(silent, frames);
    return restful();
}

void SynthEngine::renderSynth(float* left, float* right, int frames)
{
    // FluidSynth takes in what it was told when it begins a step: what was
    // told before this call is taken in if a step begins in it.
    const int told = m_untaken.load(std::memory_order_relaxed);
    const long long nextStep = (m_synthFrames + kSynthStep - 1) / kSynthStep * kSynthStep;
    // Reverb and chorus are mixed into the same pair as the dry sound.
    // Rendering takes no lock of FluidSynth's.
    float* pair[2] = {left, right};
    fluid_synth_process(m_fluid->synth, frames, 2, pair, 2, pair);
    if (nextStep < m_synthFrames + frames)
        m_untaken.fetch_sub(told, std::memory_order_relaxed);
    m_synthFrames += frames;
}

std::chrono::nanoseconds SynthEngine::takeLongestRender(int* frames)
{
    if (frames)
        *frames = m_longestRenderFrames.exchange(0);
    return std::chrono::nanoseconds(m_longestRenderNs.exchange(0));
}

void SynthEngine::tidy()
{
    std::lock_guard use(m_synthLock);
    // Voices still sounding below the output's silence: the audio thread
    // renders them out rather than resting.
    if (m_pins.unpinUnused())
        m_gate.wake();
}

void SynthEngine::silenceSinceLoss()
{
    // No audio thread runs. What sounded when the output went stays where it
    // was, voices and the reverb's and chorus's tails alike: the new output
    // must start in silence, not with sound from long ago. The voices stop;
    // the tails die away here, rendered and dropped (at most ten seconds of
    // them). Rendering takes no lock, as on the audio thread: a program
    // change sent meanwhile does not wait for it.
    {
        std::lock_guard use(m_synthLock);
        fluid_synth_all_sounds_off(m_fluid->synth, -1);
    }
    constexpr int kBlock = 1024;
    std::vector<float> left(kBlock), right(kBlock);
    int silentBlocks = 0;
    for (int block = 0; block < 10 * kSampleRate / kBlock && silentBlocks < kSampleRate / 4 / kBlock; ++block) {
        float* pair[2] = {left.data(), right.data()};
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        fluid_synth_process(m_fluid->synth, kBlock, 2, pair, 2, pair);
        const bool silent = std::all_of(left.begin(), left.end(), [](float v) { return std::fabs(v) < 1e-6f; })
                            && std::all_of(right.begin(), right.end(), [](float v) { return std::fabs(v) < 1e-6f; });
        silentBlocks = silent ? silentBlocks + 1 : 0;
    }
}
