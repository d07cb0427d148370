#include "builtinsynth.h"
#include "fluiddriveroutput.h"
#include "fluidlog.h"
#include "fluidparts.h"
#include <midi/synthmodule.h>
#include <midi/midiresult.h>
#include "realtime.h"
#include "soundfontcheck.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>


BuiltinSynthDevice::BuiltinSynthDevice() : BuiltinSynthDevice(Options{}) {}

BuiltinSynthDevice::BuiltinSynthDevice(Options options)
    : m_options(std::move(options)), m_fluid(std::make_unique<FluidParts>()), m_pins(*m_fluid),
      m_reader(*m_fluid,
               {.lock = m_synthLock,
                .loaded = [this] { m_pins.pinChannels(); },
                .play =
                    [this](const MidiMessage& message) {
                        // However much was sent, none of it is dropped by
                        // FluidSynth: a few steps of what sounds meanwhile
                        // go unheard instead.
                        makeRoomUnheard();
                        playHere(message);
                    },
                .played =
                    [this] {
                        m_gate.wake();
                        m_keeper.wake();
                    }},
               m_options.beforeSoundFontRead, m_options.clock),
      m_keeper(m_options.audioDrivers,
               {.sampleRate = kSampleRate,
                .periodFrames = periodFrames(),
                .periods = kPeriods,
                .longestQuantum = kPipeWireLongestQuantum,
                .periodChosen = m_options.bufferFrames > 0,
                .render = [this](float* left, float* right, int frames) { return renderLive(left, right, frames); },
                .stillRestful = [this] { return restful(); },
                .fluidDriver = [this](const std::string& driver) -> std::unique_ptr<SynthOutput> {
                    return FluidDriverOutput::make(driver, m_fluid->settings, &BuiltinSynthDevice::audioCallback,
                                                   this, m_gate);
                }},
               m_gate, m_schedule, m_options.clock, kRealtimePriority,
               {.waitForSynth = [this] { return m_reader.wait(); },
                .unpinWanted = [this] { return m_pins.unpinWanted(); },
                .unpin =
                    [this] {
                        std::lock_guard use(m_synthLock);
                        if (m_pins.unpinUnused())
                            m_gate.wake();
                    },
                .silenceSinceLoss = [this] { silenceSinceLoss(); }})
{
}

BuiltinSynthDevice::~BuiltinSynthDevice()
{
    close();
}

std::string BuiltinSynthDevice::name() const
{
    return kBuiltinSynthName;
}

bool BuiltinSynthDevice::makeSettings()
{
    m_fluid->settings = new_fluid_settings();
    if (!m_fluid->settings)
        return false;
    fluid_settings_setnum(m_fluid->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(m_fluid->settings, "synth.gain", kGain);
    fluid_settings_setint(m_fluid->settings, "synth.midi-channels", FluidParts::kChannels);
    // Only the samples of the instruments in use are kept in memory.
    fluid_settings_setint(m_fluid->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m_fluid->settings, "audio.period-size", periodFrames());
    fluid_settings_setint(m_fluid->settings, "audio.periods", kPeriods);
    // Otherwise PulseAudio picks its own, far larger buffer.
    fluid_settings_setint(m_fluid->settings, "audio.pulseaudio.adjust-latency", 0);
    fluid_settings_setstr(m_fluid->settings, "audio.pulseaudio.media-role", "music");
    fluid_settings_setint(m_fluid->settings, "audio.realtime-prio", 0);
    // FluidSynth's JACK client leaves its ports unconnected unless told:
    // they go to the first playback ports, as every other output plays to
    // the default device. JACK's tools show the client as the program.
    fluid_settings_setint(m_fluid->settings, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(m_fluid->settings, "audio.jack.id", "Tonmira");
    if (!m_options.effects) {
        fluid_settings_setint(m_fluid->settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_fluid->settings, "synth.chorus.active", 0);
    }
    return true;
}

std::uint32_t BuiltinSynthDevice::open(std::string& detail)
{
    quietFluidLog();
    close();
    std::string soundFont;
    for (const std::string& path : m_options.soundFonts) {
        if (isRegularFile(path)) {
            soundFont = path;
            break;
        }
    }
    if (soundFont.empty())
        return MIDIERR_NOSOUNDFONT;

    // What the opener must know at once: a SoundFont that can be read and an
    // output that plays. The synth itself is made, and the SoundFont read,
    // on a thread of its own afterwards; the output plays silence meanwhile
    // and the first messages wait for them.
    if (!makeSettings())
        return MMSYSERR_NOMEM;
    if (const std::string problem = soundFontProblem(soundFont); !problem.empty()) {
        detail = "SoundFont: " + soundFont + " " + problem + ".";
        close();
        return MIDIERR_BADSOUNDFONT;
    }
    m_pins.clear();

    if (!m_offline) {
        std::string tried;
        if (!m_keeper.start(tried)) {
            detail = "Tried: " + (tried.empty() ? std::string("none available") : tried) + ".";
            close();
            return MIDIERR_NOAUDIO;
        }
    }
    m_reader.start(soundFont);
    m_keeper.startHousekeeping();
    return MMSYSERR_NOERROR;
}

std::uint32_t BuiltinSynthDevice::send(const MidiMessage& message)
{
    if (!m_fluid->settings)
        return MMSYSERR_INVALHANDLE;
    const Clock::time_point stamp = m_options.clock();
    // Only the first messages after the open can come before the SoundFont:
    // they wait for it, the sender does not.
    if (!m_reader.loaded()) {
        switch (m_reader.keep(message, stamp)) {
        case SoundFontReader::Sent::kFailed: return MIDIERR_BADSOUNDFONT;
        case SoundFontReader::Sent::kKept: m_keeper.sentEarly(); return MMSYSERR_NOERROR;
        case SoundFontReader::Sent::kLoaded: break;
        }
    }
    const int kind = message.bytes[0] & 0xF0;
    // A program change loads its instrument's samples, which must not happen
    // on the audio thread: it is played here, at once, after whatever was
    // sent before it. So is a reset, and a message that finds the schedule
    // full (an output that stopped calling back): a note-off must never
    // overtake its note-on.
    const bool now = kind == 0xC0 || message.bytes[0] == 0xFF;
    // Into silence (read before the gate is woken below), a message has no
    // note to keep in time with: it plays in the next block.
    if (now || !m_schedule.push(message, stamp, m_gate.quiet())) {
        // The audio thread takes no message meanwhile, so none it took can
        // come after one played here.
        std::lock_guard use(m_synthLock);
        MidiMessage earlier;
        while (m_schedule.takeAny(earlier, stamp))
            play(earlier);
        playHere(message);
    }
    m_gate.wake();
    m_keeper.wake();
    m_keeper.sent();
    return MMSYSERR_NOERROR;
}

void BuiltinSynthDevice::playHere(const MidiMessage& message)
{
    play(message);
    if ((message.bytes[0] & 0xF0) == 0xC0 || message.bytes[0] == 0xFF)
        m_pins.pinChannels();
}

void BuiltinSynthDevice::play(const MidiMessage& message)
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

bool BuiltinSynthDevice::render(float* left, float* right, int frames)
{
    if (!m_fluid->settings || !m_offline) {
        std::memset(left, 0, sizeof(float) * std::size_t(frames));
        std::memset(right, 0, sizeof(float) * std::size_t(frames));
        return false;
    }
    // Offline, the caller's thread is the audio thread: it may wait, and a
    // note sent before the SoundFont is read sounds in the first block.
    if (m_reader.loading())
        m_reader.wait();
    return renderNext(left, right, frames);
}

int BuiltinSynthDevice::audioCallback(void* self, int frames, int nfx, float* fx[], int nout,
                                      float* out[])
{
    for (int i = 0; i < nfx; ++i)
        if (fx && fx[i]) std::memset(fx[i], 0, sizeof(float) * std::size_t(frames));
    if (nout < 2 || !out || !out[0] || !out[1])
        return FLUID_FAILED;
    for (int i = 2; i < nout; ++i)
        if (out[i]) std::memset(out[i], 0, sizeof(float) * std::size_t(frames));
    auto* synth = static_cast<BuiltinSynthDevice*>(self);
    synth->becomeAudioThread();
    // ALSA's thread sleeps here while silent; JACK's may not, and its
    // silent cycles take the quiet path instead of the synth's work.
    synth->m_gate.waitWhileIdle();
    synth->renderNext(out[0], out[1], frames);
    return FLUID_OK;
}

void BuiltinSynthDevice::becomeAudioThread()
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
            m_keeper.realtimeRefused(realtime::currentThreadId());
    }
}

bool BuiltinSynthDevice::renderLive(float* left, float* right, int frames)
{
    becomeAudioThread();
    return renderNext(left, right, frames);
}

bool BuiltinSynthDevice::renderNext(float* left, float* right, int frames)
{
    m_schedule.beginBlock(m_options.clock(), frames);
    // Long silent with no message since: silence, without the synth's work.
    if (m_gate.quiet() && !m_schedule.pending() && !m_pins.voicesLeft()) {
        std::memset(left, 0, sizeof(float) * std::size_t(frames));
        std::memset(right, 0, sizeof(float) * std::size_t(frames));
        m_gate.blockRendered(true, frames);
        return restful();
    }
    renderForGate(left, right, frames);
    return restful();
}

std::chrono::nanoseconds BuiltinSynthDevice::takeLongestRender(int* frames)
{
    if (frames)
        *frames = m_longestRenderFrames.exchange(0);
    return std::chrono::nanoseconds(m_longestRenderNs.exchange(0));
}

void BuiltinSynthDevice::renderForGate(float* left, float* right, int frames)
{
    const auto start = Clock::now();
    bool silent = renderBlock(left, right, frames);
    const std::int64_t took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    if (took > m_longestRenderNs.load(std::memory_order_relaxed)) {
        m_longestRenderNs.store(took, std::memory_order_relaxed);
        m_longestRenderFrames.store(frames, std::memory_order_relaxed);
    }
    for (int i = 0; silent && i < frames; ++i)
        silent = std::fabs(left[i]) < 1e-6f && std::fabs(right[i]) < 1e-6f;
    m_gate.blockRendered(silent, frames);
}

bool BuiltinSynthDevice::renderBlock(float* left, float* right, int frames)
{
    std::memset(left, 0, sizeof(float) * std::size_t(frames));
    std::memset(right, 0, sizeof(float) * std::size_t(frames));
    // No synth yet (its SoundFont is still being read): silence.
    if (!m_reader.loaded())
        return true;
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
            if (!m_schedule.takeDue(frames, message, at))
                break;
            const long long target = m_synthFrames + (at - done);
            const long long step = target / kSynthStep * kSynthStep;
            renderTo(done + int(std::clamp<long long>(step - m_synthFrames, 0, frames - done)));
            play(message);
        }
    renderTo(frames);
    m_limiter.process(left, right, frames);
    // Whether this block may count as silence is judged from its samples;
    // asking FluidSynth how many voices are left would be one more call that
    // may free a finished voice's samples here.
    return use.owns_lock();
}

void BuiltinSynthDevice::renderSynth(float* left, float* right, int frames)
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

void BuiltinSynthDevice::makeRoomUnheard()
{
    if (m_untaken.load(std::memory_order_relaxed) < kMessagesPerStep)
        return;
    std::array<float, 2 * kSynthStep> left{}, right{};
    const long long taken = (m_synthFrames + kSynthStep - 1) / kSynthStep * kSynthStep + kSynthStep;
    renderSynth(left.data(), right.data(), int(taken - m_synthFrames));
}

void BuiltinSynthDevice::close()
{
    // Tear-down in the reverse order of creation.
    m_reader.join();
    m_keeper.stop();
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
    m_reader.reset();
}

std::string BuiltinSynthDevice::failureDetail() const
{
    return m_reader.failure();
}

void BuiltinSynthDevice::silenceSinceLoss()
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
