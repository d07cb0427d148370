#include "builtinsynth.h"
#include "fluidlog.h"
#include <midi/midiresult.h>
#include "pipewireoutput.h"
#include "pulseoutput.h"
#include "realtime.h"
#include "soundfontcheck.h"
#include <midi/synthmodule.h>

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
    return kBuiltinSynthName;
}

namespace {
// SoundFont reads that a test can hold: FluidSynth's own file calls, with the
// options' hook before each read.
std::atomic<const std::function<void()>*> g_beforeRead{nullptr};

void* openSoundFont(const char* path)
{
    return std::fopen(path, "rb");
}

int readSoundFont(void* buffer, fluid_long_long_t count, void* file)
{
    if (const std::function<void()>* hook = g_beforeRead.load())
        (*hook)();
    return std::fread(buffer, static_cast<std::size_t>(count), 1, static_cast<FILE*>(file)) == 1 ? FLUID_OK
                                                                                                 : FLUID_FAILED;
}

int seekSoundFont(void* file, fluid_long_long_t offset, int origin)
{
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin) == 0 ? FLUID_OK : FLUID_FAILED;
}

fluid_long_long_t tellSoundFont(void* file)
{
    return ftello(static_cast<FILE*>(file));
}

int closeSoundFont(void* file)
{
    return std::fclose(static_cast<FILE*>(file)) == 0 ? FLUID_OK : FLUID_FAILED;
}
} // namespace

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

    // What the opener must know at once: a SoundFont that can be read and an
    // output that plays. The synth itself is made, and the SoundFont read,
    // on a thread of its own afterwards; the output plays silence meanwhile
    // and the first message waits for them.
    m_fluid->settings = new_fluid_settings();
    if (!m_fluid->settings)
        return MMSYSERR_NOMEM;
    fluid_settings_setnum(m_fluid->settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(m_fluid->settings, "synth.gain", kGain);
    fluid_settings_setint(m_fluid->settings, "synth.midi-channels", 2 * kChannels);
    // Only the samples of the instruments in use are kept in memory.
    fluid_settings_setint(m_fluid->settings, "synth.dynamic-sample-loading", 1);
    fluid_settings_setint(m_fluid->settings, "audio.period-size", kPeriodSize);
    fluid_settings_setint(m_fluid->settings, "audio.periods", kPeriods);
    // Otherwise PulseAudio picks its own, far larger buffer.
    fluid_settings_setint(m_fluid->settings, "audio.pulseaudio.adjust-latency", 0);
    fluid_settings_setstr(m_fluid->settings, "audio.pulseaudio.media-role", "music");
    fluid_settings_setint(m_fluid->settings, "audio.realtime-prio", 0);
    if (!m_options.effects) {
        fluid_settings_setint(m_fluid->settings, "synth.reverb.active", 0);
        fluid_settings_setint(m_fluid->settings, "synth.chorus.active", 0);
    }

    if (const std::string problem = soundFontProblem(m_soundFontPath); !problem.empty()) {
        detail = "SoundFont: " + m_soundFontPath + " " + problem + ".";
        close();
        return MIDIERR_BADSOUNDFONT;
    }
    m_keeping.fill(false);
    m_anyKept = false;

    if (!m_offline) {
        std::string tried;
        m_driversToTry = m_options.audioDrivers.size();
        if (!startAudio(tried)) {
            detail = "Tried: " + (tried.empty() ? std::string("none available") : tried) + ".";
            close();
            return MIDIERR_NOAUDIO;
        }
    }
    m_loadState = kLoading;
    m_houseStop = false;
    m_loader = std::thread([this] { loadSoundFont(); });
    m_housekeeper = std::thread([this] { housekeep(); });
    return MMSYSERR_NOERROR;
}

void BuiltinSynthDevice::loadSoundFont()
{
    // Below the threads that put the window on the screen, which run
    // meanwhile: the first note only waits for what is left of the read.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    bool loaded;
    {
        std::lock_guard use(m_synthLock);
        m_fluid->synth = new_fluid_synth(m_fluid->settings);
        if (m_fluid->synth && m_options.beforeSoundFontRead) {
            g_beforeRead = &m_options.beforeSoundFontRead;
            if (fluid_sfloader_t* loader = new_fluid_defsfloader(m_fluid->settings)) {
                fluid_sfloader_set_callbacks(loader, openSoundFont, readSoundFont, seekSoundFont, tellSoundFont,
                                             closeSoundFont);
                fluid_synth_add_sfloader(m_fluid->synth, loader);
            }
        }
        loaded = m_fluid->synth && fluid_synth_sfload(m_fluid->synth, m_soundFontPath.c_str(), 1) != FLUID_FAILED;
        // The channels that keep instruments for their samples' sake hold
        // none yet.
        for (int channel = kChannels; loaded && channel < 2 * kChannels; ++channel)
            fluid_synth_unset_program(m_fluid->synth, channel);
        takeFluidError();
    }
    {
        std::lock_guard lock(m_loadMutex);
        m_loadState = loaded ? kLoaded : kLoadFailed;
    }
    m_loadDone.notify_all();
}

bool BuiltinSynthDevice::waitForSoundFont()
{
    std::unique_lock lock(m_loadMutex);
    m_loadDone.wait(lock, [this] { return m_loadState != kLoading; });
    return m_loadState == kLoaded;
}

bool BuiltinSynthDevice::startAudio(std::string& tried)
{
    // A new output has a clock of its own; the key that asked for it is
    // played on it.
    m_schedule.restart(true, m_options.clock());
    // After a loss, only what played before and what is preferred to it:
    // a PulseAudio server that does not answer yet must not leave the synth
    // on ALSA's slower way to that same server for good.
    const std::size_t drivers = std::min(m_driversToTry, m_options.audioDrivers.size());
    for (std::size_t index = 0; index < drivers; ++index) {
        const std::string& driver = m_options.audioDrivers[index];
        m_driversToTry = index + 1;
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
            m_schedule.restart(false, m_options.clock());
            m_pulse = std::make_unique<PulseOutput>(kSampleRate, kPeriodSize, kPeriods, kMaxPeriods,
                                                    [this](float* l, float* r, int n) { return renderLive(l, r, n); },
                                                    [this] { return m_gate.restful(); });
            std::string why;
            if (m_pulse->start(why))
                return true;
            m_pulse.reset();
            m_schedule.restart(true, m_options.clock());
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
    m_driversToTry = drivers;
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

bool BuiltinSynthDevice::audioLost() const
{
    // Our own outputs say when their server has gone, and when they stopped
    // calling back while not resting (a server stopped, a node unlinked);
    // FluidSynth's drivers only stop calling back.
    if (m_pipewire)
        return m_pipewire->failed() || m_pipewire->stalled(kAudioLostAfter);
    if (m_pulse)
        return m_pulse->failed() || m_pulse->stalled(kAudioLostAfter);
    if (m_fluid->driver)
        return m_gate.silentFor(kAudioLostAfter);
    return true;
}

void BuiltinSynthDevice::poke()
{
    {
        std::lock_guard lock(m_houseMutex);
        m_poked = true;
    }
    m_houseWake.notify_one();
}

void BuiltinSynthDevice::housekeep()
{
    // Nothing to keep before there is a synth.
    if (!waitForSoundFont())
        return;
    // A playing output is looked at every tenth of a second, and a resting
    // one is left alone until the next message. Without an output a new one
    // is tried every two seconds while keys are being pressed, and every
    // fifteen once none has been for half a minute: sound comes back soon
    // after the server does, at next to no cost while there is none.
    constexpr auto kLook = std::chrono::milliseconds(100);
    constexpr auto kKeysRecent = std::chrono::seconds(30);
    constexpr auto kRestartWhenIdle = std::chrono::seconds(15);
    Clock::time_point lastTry{};
    m_lastSend = Clock::now().time_since_epoch().count();
    const auto pacing = [this, kKeysRecent, kRestartWhenIdle] {
        const Clock::time_point lastSend{Clock::duration(m_lastSend.load())};
        return Clock::now() - lastSend < kKeysRecent ? kRestartEvery : kRestartWhenIdle;
    };
    std::unique_lock lock(m_houseMutex);
    while (!m_houseStop) {
        // Sends from here on are seen by the look below, or poke.
        const Clock::rep sentBefore = m_lastSend;
        const Clock::time_point now = Clock::now();
        const bool output = m_pipewire || m_pulse || m_fluid->driver;
        const bool resting = m_pipewire ? m_pipewire->resting() : m_pulse ? m_pulse->resting() : false;
        Clock::duration wait = Clock::duration::max();
        if (m_anyKept || (output && !resting))
            wait = kLook;
        if (!m_offline && !output)
            wait = std::min<Clock::duration>(wait, std::max<Clock::duration>(lastTry + pacing() - now, kLook));
        const auto woken = [this] { return m_houseStop || m_poked; };
        if (wait == Clock::duration::max()) {
            // Asleep is said before the last look at the sends: a send
            // either comes before that look, or sees this thread asleep and
            // pokes it.
            m_houseAsleep = true;
            if (m_lastSend == sentBefore)
                m_houseWake.wait(lock, woken);
            m_houseAsleep = false;
        } else {
            m_houseWake.wait_for(lock, wait, woken);
        }
        if (m_houseStop)
            break;
        m_poked = false;
        lock.unlock();

        if (m_anyKept) {
            std::lock_guard use(m_synthLock);
            releaseKeptSamples(false);
        }
        // Refused too, the thread runs on as it is; nothing to tell.
        if (const long thread = m_realtimeWanted.exchange(0))
            (void)realtime::askRealtimeKit(thread, kRealtimePriority);
        // A new output, paced from the end of the last try: a server that
        // takes the connection and never answers costs this thread two
        // seconds a try, and the caller nothing.
        if (!m_offline && Clock::now() - lastTry >= pacing() && audioLost()) {
            std::lock_guard outputs(m_outputLock);
            stopAudio();
            silenceSinceLoss();
            std::string tried;
            startAudio(tried);
            lastTry = Clock::now();
        }
        lock.lock();
    }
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

void BuiltinSynthDevice::keepSamples(int channel)
{
    // Under m_synthLock, before `channel` changes instrument. The notes of
    // the old instrument still sound a while (their release); when the last
    // one ends, on whatever thread sees it, FluidSynth frees the samples of
    // an instrument no channel holds. A spare channel holds it until all is
    // quiet, so that they are freed by the housekeeping thread instead, never
    // on the audio thread.
    fluid_synth_t* synth = m_fluid->synth;
    if (channel >= kChannels || !fluid_synth_get_channel_preset(synth, channel))
        return;
    int font = 0, bank = 0, program = 0;
    if (fluid_synth_get_program(synth, channel, &font, &bank, &program) != FLUID_OK)
        return;
    auto spare = std::find(m_keeping.begin(), m_keeping.end(), false);
    if (spare == m_keeping.end()) {
        releaseKeptSamples(false);
        spare = std::find(m_keeping.begin(), m_keeping.end(), false);
    }
    // Sixteen instruments changed while one note sounds on: the oldest kept
    // is no longer held (its samples may then be freed where its last note
    // ends).
    if (spare == m_keeping.end())
        spare = m_keeping.begin();
    const int keeper = kChannels + int(spare - m_keeping.begin());
    fluid_synth_program_select(synth, keeper, font, unsigned(bank), unsigned(program));
    *spare = true;
    m_anyKept = true;
}

void BuiltinSynthDevice::releaseKeptSamples(bool evenIfSounding)
{
    // Under m_synthLock. Nothing sounds, so no note holds a sample: what a
    // spare channel lets go of is freed here and now.
    if (!m_anyKept || (!evenIfSounding && fluid_synth_get_active_voice_count(m_fluid->synth) > 0))
        return;
    for (std::size_t i = 0; i < m_keeping.size(); ++i)
        if (std::exchange(m_keeping[i], false))
            fluid_synth_unset_program(m_fluid->synth, kChannels + int(i));
    m_anyKept = false;
}

void BuiltinSynthDevice::wakeOutput()
{
    // An output being replaced is not waited for: the new one starts
    // playing.
    std::unique_lock outputs(m_outputLock, std::try_to_lock);
    if (!outputs)
        return;
    if (m_pipewire)
        m_pipewire->wake();
    if (m_pulse)
        m_pulse->wake();
}

std::uint32_t BuiltinSynthDevice::send(const MidiMessage& message)
{
    if (!m_fluid->settings)
        return MMSYSERR_INVALHANDLE;
    // Only the first messages after the open can come before the SoundFont.
    if (m_loadState.load(std::memory_order_acquire) != kLoaded && !waitForSoundFont())
        return MIDIERR_BADSOUNDFONT;
    const Clock::time_point stamp = m_options.clock();
    const int kind = message.bytes[0] & 0xF0;
    // A program change loads its instrument's samples, which must not happen
    // on the audio thread: it is played here, at once, after whatever was
    // sent before it. So is a reset, and a message that finds the schedule
    // full (an output that stopped calling back): a note-off must never
    // overtake its note-on.
    const bool now = kind == 0xC0 || message.bytes[0] == 0xFF;
    if (now || !m_schedule.push(message, stamp)) {
        // The audio thread takes no message meanwhile, so none it took can
        // come after one played here.
        std::lock_guard use(m_synthLock);
        MidiMessage earlier;
        while (m_schedule.takeAny(earlier, stamp))
            play(earlier);
        if (kind == 0xC0)
            keepSamples(message.bytes[0] & 0x0F);
        play(message);
        if (message.bytes[0] == 0xFF) {
            // Every channel, the spare ones too, holds its first instrument
            // again.
            m_keeping.fill(true);
            m_anyKept = true;
        }
    }
    m_gate.wake();
    wakeOutput();
    m_lastSend = Clock::now().time_since_epoch().count();
    if (m_houseAsleep)
        poke();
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

bool BuiltinSynthDevice::render(float* left, float* right, int frames)
{
    if (!m_fluid->settings || !m_offline) {
        std::memset(left, 0, sizeof(float) * std::size_t(frames));
        std::memset(right, 0, sizeof(float) * std::size_t(frames));
        return false;
    }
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
    thread_local bool marked = false;
    if (!std::exchange(marked, true))
        markAudioThread();
    synth->m_gate.waitWhileIdle();
    synth->m_schedule.beginBlock(synth->m_options.clock(), frames);
    synth->renderForGate(out[0], out[1], frames);
    return FLUID_OK;
}

bool BuiltinSynthDevice::renderLive(float* left, float* right, int frames)
{
    // The thread that feeds the audio server must run when the server asks,
    // or a held note gets gaps: it asks once for real-time scheduling, below
    // the servers' own threads. Where the kernel refuses, RTKit is asked by
    // the housekeeping thread; where that is refused too, the thread runs on
    // as it is.
    thread_local bool asked = false;
    if (!std::exchange(asked, true)) {
        markAudioThread();
        if (!realtime::makeCurrentThreadRealtime(kRealtimePriority))
            m_realtimeWanted = realtime::currentThreadId();
    }
    return renderNext(left, right, frames);
}

bool BuiltinSynthDevice::renderNext(float* left, float* right, int frames)
{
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
    bool silent = renderBlock(left, right, frames);
    for (int i = 0; silent && i < frames; ++i)
        silent = std::fabs(left[i]) < 1e-6f && std::fabs(right[i]) < 1e-6f;
    m_gate.blockRendered(silent, frames);
}

bool BuiltinSynthDevice::renderBlock(float* left, float* right, int frames)
{
    std::memset(left, 0, sizeof(float) * std::size_t(frames));
    std::memset(right, 0, sizeof(float) * std::size_t(frames));
    // No synth yet (its SoundFont is still being read): silence.
    if (m_loadState.load(std::memory_order_acquire) != kLoaded)
        return true;
    int done = 0;
    auto renderTo = [&](int end) {
        if (end <= done)
            return;
        // Reverb and chorus are mixed into the same pair as the dry sound.
        // Rendering takes no lock of FluidSynth's.
        float* pair[2] = {left + done, right + done};
        fluid_synth_process(m_fluid->synth, end - done, 2, pair, 2, pair);
        m_synthFrames += end - done;
        done = end;
    };
    // FluidSynth starts what it is told at its next step. So each message is
    // told just before the step nearest its frame: the synth renders up to
    // there first (a message due in the next block but nearest a step in
    // this one is taken now). While another thread calls FluidSynth (a
    // program change loading its samples), this block takes no message and
    // asks nothing: it never waits.
    MidiMessage message;
    long at = 0;
    std::unique_lock use{m_synthLock, std::try_to_lock};
    if (use)
        while (m_schedule.takeDue(frames + kSynthStep / 2, message, at)) {
            const long long target = m_synthFrames + (at - done);
            const long long step = (target + kSynthStep / 2) / kSynthStep * kSynthStep;
            renderTo(done + int(std::clamp<long long>(step - m_synthFrames, 0, frames - done)));
            play(message);
        }
    renderTo(frames);
    m_limiter.process(left, right, frames);
    return use && fluid_synth_get_active_voice_count(m_fluid->synth) == 0;
}

void BuiltinSynthDevice::close()
{
    // Tear-down in the reverse order of creation.
    if (m_loader.joinable())
        m_loader.join();
    if (m_housekeeper.joinable()) {
        {
            std::lock_guard lock(m_houseMutex);
            m_houseStop = true;
        }
        m_houseWake.notify_one();
        m_housekeeper.join();
    }
    stopAudio();
    if (m_fluid->synth) {
        delete_fluid_synth(m_fluid->synth);
        m_fluid->synth = nullptr;
    }
    if (m_fluid->settings) {
        delete_fluid_settings(m_fluid->settings);
        m_fluid->settings = nullptr;
    }
    if (g_beforeRead == &m_options.beforeSoundFontRead)
        g_beforeRead = nullptr;
    m_loadState = kLoading;
}
