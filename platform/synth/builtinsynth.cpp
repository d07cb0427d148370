#include "builtinsynth.h"
#include "fluidlog.h"
#include <mmsystem/mmsystem.h>
#include "pipewireoutput.h"
#include "pulseoutput.h"
#include "soundfontcheck.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <pthread.h>
#include <sched.h>

struct BuiltinSynthDevice::Fluid {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
};

std::vector<std::string> BuiltinSynthDevice::defaultSoundFontPaths()
{
    return {
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2",
        "/usr/share/soundfonts/FluidR3_GM2-2.sf2",
        "/usr/share/sounds/sf3/MuseScore_General.sf3",
        "/usr/share/soundfonts/default.sf3",
    };
}

std::vector<std::string> BuiltinSynthDevice::defaultAudioDrivers()
{
    // Not SDL: FluidSynth's SDL driver has no callback mode, which the
    // schedule and the gate need.
    return {"pipewire", "pulseaudio", "alsa", "jack"};
}

BuiltinSynthDevice::BuiltinSynthDevice() : BuiltinSynthDevice(Options{}) {}

BuiltinSynthDevice::BuiltinSynthDevice(Options options)
    : m_options(std::move(options)), m_fluid(std::make_unique<Fluid>())
{
}

BuiltinSynthDevice::~BuiltinSynthDevice()
{
    close();
}

std::string BuiltinSynthDevice::name() const
{
    return "Built-in synthesizer";
}

std::uint32_t BuiltinSynthDevice::open(std::string& detail)
{
    quietFluidLog();
    close();
    m_soundFontPath.clear();

    for (const std::string& path : m_options.soundFonts) {
        if (isRegularFile(path)) {
            m_soundFontPath = path;
            break;
        }
    }
    if (m_soundFontPath.empty())
        return MIDIERR_NOSOUNDFONT;

    // Order matters: settings, synth, SoundFont, and the audio driver last,
    // so that the first buffer it asks for is already real sound.
    m_fluid->settings = new_fluid_settings();
    if (!m_fluid->settings)
        return MMSYSERR_NOMEM;
    fluid_settings_setnum(m_fluid->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(m_fluid->settings, "synth.gain", kGain);
    // Only the samples of the instruments in use are kept in memory.
    fluid_settings_setint(m_fluid->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m_fluid->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(m_fluid->settings, "audio.periods", kPeriods);
    // Otherwise PulseAudio picks its own, far larger buffer.
    fluid_settings_setint(m_fluid->settings, "audio.pulseaudio.adjust-latency", 0);
    fluid_settings_setstr(m_fluid->settings, "audio.pulseaudio.media-role", "music");
    fluid_settings_setint(m_fluid->settings, "audio.realtime-prio", 0);

    m_fluid->synth = new_fluid_synth(m_fluid->settings);
    if (!m_fluid->synth) {
        close();
        return MMSYSERR_NOMEM;
    }
    takeFluidError();
    if (const std::string problem = soundFontProblem(m_soundFontPath); !problem.empty()) {
        detail = "SoundFont: " + m_soundFontPath + " " + problem + ".";
        close();
        return MIDIERR_BADSOUNDFONT;
    }
    if (fluid_synth_sfload(m_fluid->synth, m_soundFontPath.c_str(), 1) == FLUID_FAILED) {
        const std::string why = takeFluidError();
        detail = "SoundFont: " + m_soundFontPath + (why.empty() ? "" : "\n" + why);
        close();
        return MIDIERR_BADSOUNDFONT;
    }

    if (m_offline)
        return MMSYSERR_NOERROR;

    std::string tried;
    if (startAudio(tried))
        return MMSYSERR_NOERROR;
    detail = "Tried: " + (tried.empty() ? std::string("none available") : tried) + ".";
    close();
    return MIDIERR_NOAUDIO;
}

bool BuiltinSynthDevice::startAudio(std::string& tried)
{
    // A new output has a clock of its own.
    m_schedule.restart();
    for (const std::string& driver : m_options.audioDrivers) {
        if (driver == "pipewire") {
            tried += (tried.empty() ? "" : ", ") + driver;
            m_gate.reset(false);
            m_pipewire = std::make_unique<PipeWireOutput>(
                kSampleRate, kPipeWireQuantum, [this](float* l, float* r, int n) { return renderLive(l, r, n); },
                [this] { return m_gate.restful(); });
            std::string why;
            if (m_pipewire->start(why))
                return true;
            m_pipewire.reset();
            continue;
        }
        if (fluid_settings_setstr(m_fluid->settings, "audio.driver", driver.c_str()) != FLUID_OK)
            continue;
        tried += (tried.empty() ? "" : ", ") + driver;
        if (driver == "pulseaudio") {
            // Our own stream, which rests while nothing sounds instead of
            // sleeping in the gate.
            m_gate.reset(false);
            // PulseAudio keeps its buffer full and asks for a few frames at
            // a time, at moments that say little of when they are heard: a
            // message plays in the next of those small blocks.
            m_schedule.restart(false);
            m_pulse = std::make_unique<PulseOutput>(kSampleRate, kPeriodSize, kPeriods, kMaxPeriods,
                                                    [this](float* l, float* r, int n) { return renderLive(l, r, n); });
            std::string why;
            if (m_pulse->start(why))
                return true;
            m_pulse.reset();
            m_schedule.restart();
            continue;
        }
        // ALSA's thread is a loop of its driver's own that may wait in the
        // gate; JACK calls back from a thread that must not block.
        m_gate.reset(driver == "alsa");
        {
            std::unique_ptr<QuietStderr> quiet;
            if (driver != "pulseaudio")
                quiet = std::make_unique<QuietStderr>();
            m_fluid->driver = new_fluid_audio_driver2(m_fluid->settings, &BuiltinSynthDevice::audioCallback, this);
        }
        if (m_fluid->driver)
            return true;
    }
    takeFluidError();
    return false;
}

void BuiltinSynthDevice::stopAudio()
{
    // The audio thread may be asleep in the gate and must be let go before
    // it is joined.
    m_gate.stop();
    m_pipewire.reset();
    m_pulse.reset();
    if (m_fluid->driver) {
        delete_fluid_audio_driver(m_fluid->driver);
        m_fluid->driver = nullptr;
    }
}

void BuiltinSynthDevice::restartAudioIfLost()
{
    // The audio thread ends when its output goes away (the audio server quit
    // or restarted). It runs a callback every few milliseconds unless asleep
    // in the gate; a longer silence means it is gone. Try a new output then,
    // at most every two seconds, so that sound comes back once a server runs.
    if (m_offline)
        return;
    const Clock::time_point now = Clock::now();
    // Our own PulseAudio stream says when its server has gone; FluidSynth's
    // drivers only stop calling back.
    const bool lost = m_pipewire ? m_pipewire->failed()
                      : m_pulse  ? m_pulse->failed()
                                 : (!m_fluid->driver || m_gate.silentFor(kAudioLostAfter));
    if (!lost || now - m_lastRestart < kRestartEvery)
        return;
    m_lastRestart = now;
    stopAudio();
    std::string tried;
    startAudio(tried);
}

std::uint32_t BuiltinSynthDevice::send(const MidiMessage& message, std::uint32_t)
{
    if (!m_fluid->synth)
        return MMSYSERR_INVALHANDLE;
    restartAudioIfLost();
    const int kind = message.bytes[0] & 0xF0;
    // A program change loads its instrument's samples, which must not happen
    // on the audio thread: it is played here, at once, after whatever was
    // sent before it. So is a reset, and a message that finds the schedule
    // full (an output that stopped calling back): a note-off must never
    // overtake its note-on.
    const bool now = kind == 0xC0 || message.bytes[0] == 0xFF;
    if (now || !m_schedule.push(message, m_options.clock())) {
        // The audio thread takes no message meanwhile, so none it took can
        // come after one played here.
        std::lock_guard order(m_order);
        MidiMessage earlier;
        while (m_schedule.takeAny(earlier))
            play(earlier);
        play(message);
    }
    m_gate.wake();
    if (m_pipewire)
        m_pipewire->wake();
    if (m_pulse)
        m_pulse->wake();
    return MMSYSERR_NOERROR;
}

void BuiltinSynthDevice::play(const MidiMessage& message)
{
    const int status = message.bytes[0];
    const int channel = status & 0x0F;
    const int data1 = message.bytes[1];
    const int data2 = message.bytes[2];
    fluid_synth_t* synth = m_fluid->synth;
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

void BuiltinSynthDevice::render(float* left, float* right, int frames)
{
    if (!m_fluid->synth || !m_offline)
        return;
    m_schedule.beginBlock(m_options.clock(), frames);
    renderBlock(left, right, frames);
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
    synth->m_gate.waitWhileIdle();
    synth->m_schedule.beginBlock(synth->m_options.clock(), frames);
    synth->renderForGate(out[0], out[1], frames);
    return FLUID_OK;
}

namespace {
// The thread that feeds the audio server must run when the server asks, or
// a held note gets gaps: it asks once for real-time scheduling, below the
// servers' own threads. Where the system does not allow it (no RTKit, no
// rtprio limit), the thread runs on as it is.
void preferRealtime()
{
    thread_local bool asked = false;
    if (asked)
        return;
    asked = true;
    sched_param param{};
    param.sched_priority = BuiltinSynthDevice::kRealtimePriority;
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
}
} // namespace

bool BuiltinSynthDevice::renderLive(float* left, float* right, int frames)
{
    preferRealtime();
    m_schedule.beginBlock(m_options.clock(), frames);
    // Long silent with no message since: silence, without the synth's work.
    if (m_gate.quiet() && !m_schedule.pending()) {
        std::memset(left, 0, sizeof(float) * std::size_t(frames));
        std::memset(right, 0, sizeof(float) * std::size_t(frames));
        m_gate.blockRendered(true, frames);
        return m_gate.restful();
    }
    renderForGate(left, right, frames);
    return m_gate.restful();
}

void BuiltinSynthDevice::renderForGate(float* left, float* right, int frames)
{
    renderBlock(left, right, frames);
    bool silent = fluid_synth_get_active_voice_count(m_fluid->synth) == 0;
    for (int i = 0; silent && i < frames; ++i)
        silent = std::fabs(left[i]) < 1e-6f && std::fabs(right[i]) < 1e-6f;
    m_gate.blockRendered(silent, frames);
}

void BuiltinSynthDevice::renderBlock(float* left, float* right, int frames)
{
    std::memset(left, 0, sizeof(float) * std::size_t(frames));
    std::memset(right, 0, sizeof(float) * std::size_t(frames));
    int done = 0;
    auto renderTo = [&](int end) {
        if (end <= done)
            return;
        // Reverb and chorus are mixed into the same pair as the dry sound.
        float* pair[2] = {left + done, right + done};
        fluid_synth_process(m_fluid->synth, end - done, 2, pair, 2, pair);
        m_synthFrames += end - done;
        done = end;
    };
    // FluidSynth starts what it is told at its next step. So each message is
    // told just before the step nearest its frame: the synth renders up to
    // there first (a message due in the next block but nearest a step in
    // this one is taken now). While the caller plays what waits itself,
    // this block takes none of it: it never waits for the caller.
    MidiMessage message;
    long at = 0;
    if (std::unique_lock order{m_order, std::try_to_lock})
        while (m_schedule.takeDue(frames + kSynthStep / 2, message, at)) {
            const long long target = m_synthFrames + (at - done);
            const long long step = (target + kSynthStep / 2) / kSynthStep * kSynthStep;
            renderTo(done + int(std::clamp<long long>(step - m_synthFrames, 0, frames - done)));
            play(message);
        }
    renderTo(frames);
    m_limiter.process(left, right, frames);
}

void BuiltinSynthDevice::close()
{
    // Tear-down in the reverse order of creation.
    stopAudio();
    if (m_fluid->synth) {
        delete_fluid_synth(m_fluid->synth);
        m_fluid->synth = nullptr;
    }
    if (m_fluid->settings) {
        delete_fluid_settings(m_fluid->settings);
        m_fluid->settings = nullptr;
    }
}
